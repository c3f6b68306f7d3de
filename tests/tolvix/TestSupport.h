// Helpers of the tolvix tests: a private scratch directory and checks of fatal errors, which
// print on standard output and exit with status 1.
#ifndef TOLVIX_TESTS_TESTSUPPORT_H
#define TOLVIX_TESTS_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tolvix_test {

// A directory of this test process alone, ending in "/", so that concurrent test programs
// never share file names. The process that made it removes it at exit (death-test children,
// which exit too, leave it alone).
inline const std::string& ScratchDir() {
    static const pid_t owner = getpid();
    // Never destroyed, so that the exit handler can still read it.
    static const std::string* const dir = [] {
        std::string pattern = testing::TempDir() + "tolvix_tests_XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) return new std::string(testing::TempDir());
        std::atexit([] {
            if (getpid() == owner) std::filesystem::remove_all(*dir);
        });
        return new std::string(pattern + "/");
    }();
    return *dir;
}

// A regular expression matching exactly text.
inline std::string Literal(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::string(".[]{}()*+?^$|\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// The whole output of a fatal error raised in source with the given message.
inline std::string FatalOutput(const std::string& source, const std::string& message) {
    return "^" + Literal("Error occurs: " + message) + " \\(in " + Literal(source) +
           " at line [0-9]+, [^\n]*miravel::[^\n]*\\)\n$";
}

}  // namespace tolvix_test

// Death tests match standard error, so the child's standard output is sent there.
#define EXPECT_FATAL(statement, source, message)                                       \
    EXPECT_EXIT(                                                                       \
        {                                                                              \
            std::fflush(stdout);                                                       \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                        \
            statement;                                                                 \
        },                                                                             \
        testing::ExitedWithCode(1), tolvix_test::FatalOutput(source, message))

#endif
