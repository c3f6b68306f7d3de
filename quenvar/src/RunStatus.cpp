#include "RunStatus.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "CodeInfo.h"
#include "tinyfun.h"

namespace quenvar {

long RunStatus::starttime = 0;
long RunStatus::terminationtime = 0;
std::string RunStatus::user;
std::string RunStatus::hostname;
unsigned RunStatus::pid = 0;

namespace {

const std::size_t MessageSize = 2048;

// The error block is written with async-signal-safe means only, so the same code serves the
// signal handler, which can interrupt stdio, malloc or an OpenMP worker.
struct SafeText {
    char text[4 * MessageSize];
    std::size_t size = 0;

    void Add(const char* s) {
        while (*s && size < sizeof text) text[size++] = *s++;
    }
    void AddUnsigned(unsigned long v, int width = 0, char pad = ' ') {
        char digits[24];
        int n = 0;
        do { digits[n++] = static_cast<char>('0' + v % 10); v /= 10; } while (v);
        for (int i = n; i < width; ++i) Add(pad == '0' ? "0" : " ");
        while (n) { const char c[2] = {digits[--n], 0}; Add(c); }
    }
    const char* Text() {
        text[size < sizeof text ? size : sizeof text - 1] = 0;
        return text;
    }
    void Flush() {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t w = write(STDOUT_FILENO, text + done, size - done);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
        }
        size = 0;
    }
};

// Offset of local time from UTC, read when the program loads; localtime() is not
// signal-safe, so the termination text is computed from it by arithmetic alone.
long ReadLocalOffset() {
    const time_t now = std::time(nullptr);
    struct tm local;
    return localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

const long local_offset = ReadLocalOffset();

// Appends t as local time in the C library's asctime form, without its line feed.
void AddAscTime(SafeText& out, long t) {
    static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const long local = t + local_offset;
    long days = local / 86400, secs = local % 86400;
    if (secs < 0) { secs += 86400; --days; }
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const long z = days + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.Add(Days[weekday]);
    out.Add(" ");
    out.Add(Months[month - 1]);
    out.Add(" ");
    out.AddUnsigned(static_cast<unsigned long>(day), 2, ' ');
    out.Add(" ");
    out.AddUnsigned(static_cast<unsigned long>(secs / 3600), 2, '0');
    out.Add(":");
    out.AddUnsigned(static_cast<unsigned long>(secs % 3600 / 60), 2, '0');
    out.Add(":");
    out.AddUnsigned(static_cast<unsigned long>(secs % 60), 2, '0');
    out.Add(" ");
    out.AddUnsigned(static_cast<unsigned long>(year));
}

void AddRunningTime(SafeText& out, unsigned s) {
    out.AddUnsigned(s / 86400);
    out.Add(" days ");
    out.AddUnsigned((s % 86400) / 3600);
    out.Add(" hours ");
    out.AddUnsigned((s % 3600) / 60);
    out.Add(" minutes ");
    out.AddUnsigned(s % 60);
    out.Add(" seconds");
}

// The C library's asctime text of local time t without its line feed, empty when t cannot be
// converted. Allocates nothing: the out-of-memory error block uses it.
void LocalTimeText(time_t t, char (&text)[64]) {
    struct tm local;
    if (!localtime_r(&t, &local) || !asctime_r(&local, text)) text[0] = 0;
    text[std::strcspn(text, "\n")] = 0;
}

// Writes the whole error block for `message`, ended at time `end` shown as `end_text`;
// allocates nothing.
void WriteErrorBlock(const char* message, const char* end_text, long start, long end) {
    SafeText out;
    out.Add("\n===== (@ o @) =====\nError occurs: ");
    out.Add(message);
    out.Add("\nError termination at ");
    out.Add(end_text);
    out.Add(".\nTotal run time: ");
    const unsigned seconds = end >= start ? static_cast<unsigned>(end - start) : 0u;
    out.AddUnsigned(seconds);
    out.Add(" seconds = ");
    AddRunningTime(out, seconds);
    out.Add(".\n");
    out.Flush();
}

// Only the first fatal error, from whichever thread or signal, writes its block.
std::atomic_flag terminating = ATOMIC_FLAG_INIT;

// The temporary file being written, if any; read by the signal handler, hence atomic.
std::atomic<const char*> unfinished_file{nullptr};

void RemoveUnfinishedFile() {
    if (const char* path = unfinished_file.load()) unlink(path);
}

void NoMemory() {
    RunStatus::ErrorTermination(
        "Not enough memory for this run: an allocation failed. A smaller population, cutoff or "
        "number of molecules needs less.");
}

}  // namespace

void RunStatus::Start(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ProcessSignal();
    quenvar::srand();
    CodeInfo::PrintCodeInfo();
    std::printf("\n");
    std::printf("Program starts at %s.\n", GetTime(starttime).c_str());
    std::printf("Command line: \" ");
    for (int i = 0; i < argc; ++i) std::printf("%s ", argv[i]);
    std::printf("\"\n");
    GetUserInfo();
    std::printf("Process ID:   %u\n", pid);
    std::printf("Run by:       %s@%s\n", user.c_str(), hostname.c_str());
    std::printf("Available CPU cores:    %d\n", GetNCPUCores());
    std::printf("Read \"OMP_NUM_THREADS\": %s\n", Get_OMP_NUM_THREADS().c_str());
    std::printf("\n");
}

void RunStatus::ProcessSignal() {
    for (int s : {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT}) std::signal(s, BlockTermSignal);
    // A failed allocation ends the run where it happens, inside a parallel loop too, where an
    // exception could not reach main.
    std::set_new_handler(NoMemory);
}

void BlockTermSignal(int signal) {
    const char* text;
    switch (signal) {
        case SIGINT: text = "SIGINT: Interrupt"; break;
        case SIGILL: text = "SIGILL: Illegal instruction"; break;
        case SIGABRT: text = "SIGABRT: Termination by abort call"; break;
        case SIGFPE: text = "SIGFPE: Floating point exception"; break;
        case SIGSEGV: text = "SIGSEGV: Segment violation"; break;
        case SIGTERM: text = "SIGTERM: Software termination from kill"; break;
        default: text = "Unknown signal"; break;
    }
    if (!terminating.test_and_set()) {
        SafeText message;
        message.Add("Recieve signal: ");
        message.Add(text);
        message.Add(" (Value: ");
        message.AddUnsigned(static_cast<unsigned>(signal));
        message.Add(").");
        RunStatus::terminationtime = static_cast<long>(std::time(nullptr));
        // localtime() is not signal-safe: the time text is computed by arithmetic alone.
        SafeText end;
        AddAscTime(end, RunStatus::terminationtime);
        RemoveUnfinishedFile();
        WriteErrorBlock(message.Text(), end.Text(), RunStatus::starttime,
                        RunStatus::terminationtime);
    }
    _exit(RunStatus::ErrorExit);
}

std::string RunStatus::GetTime(long& t) {
    const time_t now = std::time(nullptr);
    t = static_cast<long>(now);
    char text[64];
    LocalTimeText(now, text);
    return text;
}

void RunStatus::GetUserInfo() {
    pid = static_cast<unsigned>(getpid());
    const uid_t uid = geteuid();
    const struct passwd* entry = getpwuid(uid);
    // Without a password-database entry the numeric uid stands in for the login name.
    user = entry && entry->pw_name ? entry->pw_name : std::to_string(uid);
    char host[2048];
    if (gethostname(host, sizeof host) != 0) host[0] = 0;
    host[sizeof host - 1] = 0;
    hostname = host;
}

int RunStatus::GetNCPUCores() { return get_nprocs(); }

std::string RunStatus::Get_OMP_NUM_THREADS() {
    const char* value = std::getenv("OMP_NUM_THREADS");
    return value ? value : "Unset";
}

std::string RunStatus::GetRunningTime(const long& end, const long& start, unsigned& seconds) {
    seconds = static_cast<unsigned>(std::difftime(static_cast<time_t>(end), static_cast<time_t>(start)));
    SafeText text;
    AddRunningTime(text, seconds);
    return std::string(text.text, text.size);
}

int RunStatus::NormalTermination() {
    std::printf("\n===== (^ _ ^) =====\n");
    const std::string end = GetTime(terminationtime);
    std::printf("Normal termination at %s.\n", end.c_str());
    unsigned seconds = 0;
    const std::string running = GetRunningTime(terminationtime, starttime, seconds);
    std::printf("Total run time: %u seconds = %s.\n", seconds, running.c_str());
    return Succeed;
}

void RunStatus::ErrorTermination(const char* format, ...) {
    char message[MessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);  // a longer message is cut
    va_end(args);
    if (!terminating.test_and_set()) {
        std::fflush(stdout);
        const time_t now = std::time(nullptr);
        terminationtime = static_cast<long>(now);
        // The zone's rules at this moment, so a daylight-saving change during the run shows.
        char end[64];
        LocalTimeText(now, end);
        RemoveUnfinishedFile();
        WriteErrorBlock(message, end, starttime, terminationtime);
        std::exit(ErrorExit);
    }
    // Another thread is already writing its error block and ending the process.
    for (;;) pause();
}

void RunStatus::Warning(const char* format, ...) {
    char message[MessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::printf(" ! ! ! WARNING: %s\n", message);
}

void RunStatus::SetUnfinishedFile(const char* path) { unfinished_file.store(path); }

}  // namespace quenvar
