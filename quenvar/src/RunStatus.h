// Run report of quenvar: the opening report, the normal and the error termination.
#ifndef QUENVAR_RUNSTATUS_H
#define QUENVAR_RUNSTATUS_H

#include <string>

namespace quenvar {

// Handler of the caught signals: writes the error block and ends the process.
[[noreturn]] void BlockTermSignal(int signal);

class RunStatus {
public:
    static const int Succeed = 0;
    static const int ErrorExit = 1;

    RunStatus() {}
    ~RunStatus() {}

    static void Start(int argc, char** argv);
    // Installs the signal handler, and the handler of a failed allocation, which ends the run
    // with a "Not enough memory" error block on whichever thread the allocation failed.
    static void ProcessSignal();
    static std::string GetTime(long& t);
    static void GetUserInfo();
    static int GetNCPUCores();
    static std::string Get_OMP_NUM_THREADS();
    static unsigned GetPid() { return pid; }
    static std::string GetUser() { return user; }
    static std::string GetHostname() { return hostname; }
    static std::string GetRunningTime(const long& end, const long& start, unsigned& seconds);
    static int NormalTermination();
    [[noreturn]] static void ErrorTermination(const char* format, ...)
        __attribute__((format(printf, 1, 2)));
    static void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Names the temporary file being written (nullptr once it is complete or gone). A run that
    // ends by an error or a caught signal before then removes it. `path` must stay valid until
    // it is replaced.
    static void SetUnfinishedFile(const char* path);

private:
    friend void BlockTermSignal(int signal);

    static long starttime;
    static long terminationtime;
    static std::string user;
    static std::string hostname;
    static unsigned pid;
};

}  // namespace quenvar

#endif
