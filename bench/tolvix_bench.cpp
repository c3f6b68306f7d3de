// tolvix benchmark: whole runs of the tolvix program, each in a process of its own, with the
// wall time, the processor time and the peak resident memory of that process.
//  - Straight polyethylene chains H-(CH2)m-H of about 100, 1,000 and 10,000 atoms, generated
//    here: the bond perception, the topology and the typer's propagation as molecules grow.
//  - The fused carbon frameworks of the tests: C60 (every one of its 255,242 chordless rings
//    listed) and the 100-atom graphene flake, whose ring list goes beyond the ring search's
//    limit and ends the run with status 1.
//
//   tolvix_bench [largest chain]     (default: 10000 atoms)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Run {
    double wall, user, system, peakMB;
    int status;
};

// Runs tolvix on the file name in the directory, its report thrown away.
Run RunTolvix(const std::string& dir, const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || chdir(dir.c_str()) != 0) _exit(127);
        execl(TOLVIX_PROGRAM, "tolvix", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        std::perror("tolvix_bench: cannot run tolvix");
        std::exit(1);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return {wall, seconds(usage.ru_utime), seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

// An all-trans chain of `carbons` CH2 groups (C-C 1.54, C-H 1.09 Angstrom) capped by two
// hydrogens; returns the number of atoms.
int WriteChain(const std::string& path, int carbons) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const int atoms = 3 * carbons + 2;
    std::fprintf(file, "%d\npolyethylene\n", atoms);
    for (int i = 0; i < carbons; ++i) {
        const double side = i % 2 == 0 ? 1.0 : -1.0, x = 1.27 * i, y = 0.436 * side;
        std::fprintf(file, "C %.4f %.4f 0\nH %.4f %.4f 0.89\nH %.4f %.4f -0.89\n", x, y, x, y + 0.63 * side, x,
                     y + 0.63 * side);
        if (i == 0) std::fprintf(file, "H %.4f %.4f 0\n", x - 1.03, y + 0.36 * side);
        if (i == carbons - 1) std::fprintf(file, "H %.4f %.4f 0\n", x + 1.03, y + 0.36 * side);
    }
    std::fclose(file);
    return atoms;
}

void Print(const char* what, int atoms, const Run& run) {
    std::printf("%-22s %7d %9.2f %9.2f %9.2f %9.1f %7d\n", what, atoms, run.wall, run.user, run.system, run.peakMB,
                run.status);
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 10000;
    char pattern[] = "/tmp/tolvix_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("tolvix_bench: cannot make a scratch directory");
        return 1;
    }
    const std::string dir = pattern;
    std::printf("%-22s %7s %9s %9s %9s %9s %7s\n", "molecule", "atoms", "wall s", "user s", "system s", "peak MB",
                "status");
    for (int target = 100; target <= largest; target *= 10) {
        const int atoms = WriteChain(dir + "/chain.xyz", (target - 2 + 1) / 3);
        Print("polyethylene chain", atoms, RunTolvix(dir, "chain.xyz"));
    }
    const char* const frameworks[][2] = {{"c60", "C60 (rings listed)"}, {"graphene-100", "graphene flake (limit)"}};
    for (const auto& f : frameworks) {
        const std::string name = std::string(f[0]) + ".xyz";
        std::filesystem::copy_file(std::string(BENCH_ROOT_DIR) + "/tests/data/tolvix/" + name, dir + "/" + name);
        Print(f[1], f[0][0] == 'c' ? 60 : 100, RunTolvix(dir, name));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
