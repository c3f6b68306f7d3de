#include "RunStatus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "ForkCapture.h"

using quenvar::RunStatus;

namespace {
char* volatile allocation_sink;  // keeps the compiler from leaving an allocation out
}  // namespace

TEST(RunStatus, RunningTimeText) {
    struct Case { long seconds; std::string text; };
    const std::vector<Case> cases = {
        {0, "0 days 0 hours 0 minutes 0 seconds"},
        {90061, "1 days 1 hours 1 minutes 1 seconds"},
        {3 * 86400 + 59, "3 days 0 hours 0 minutes 59 seconds"},
    };
    for (const Case& c : cases) {
        unsigned s = 99;
        EXPECT_EQ(RunStatus::GetRunningTime(1000 + c.seconds, 1000, s), c.text);
        EXPECT_EQ(s, static_cast<unsigned>(c.seconds));
    }
}

TEST(RunStatus, ErrorTerminationCutsLongMessagesAndExitsOne) {
    const std::string longText(5000, 'x');
    const ChildResult r =
        RunInChild([&] { RunStatus::ErrorTermination("bad line: %s", longText.c_str()); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.find("\n===== (@ o @) =====\nError occurs: bad line: xxx"), 0u) << r.output;
    // The message keeps at most 2047 characters of the formatted text.
    EXPECT_NE(r.output.find("bad line: " + std::string(2047 - 10, 'x') + "\nError termination at "),
              std::string::npos);
    EXPECT_NE(r.output.find("Total run time: "), std::string::npos);
}

TEST(RunStatus, FormatCharactersInArgumentsAreText) {
    const ChildResult r = RunInChild([] { RunStatus::ErrorTermination("near %s", "%s%n%d"); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Error occurs: near %s%n%d\n"), std::string::npos);
}

TEST(RunStatus, CaughtSignalsEndWithTheSignalBlock) {
    struct Case { int signal; std::string text; };
    const std::vector<Case> cases = {
        {SIGINT, "SIGINT: Interrupt (Value: 2)."},
        {SIGTERM, "SIGTERM: Software termination from kill (Value: 15)."},
        {SIGSEGV, "SIGSEGV: Segment violation (Value: 11)."},
        {SIGABRT, "SIGABRT: Termination by abort call (Value: 6)."},
    };
    for (const Case& c : cases) {
        const ChildResult r = RunInChild([&] {
            RunStatus::ProcessSignal();
            raise(c.signal);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("===== (@ o @) =====\nError occurs: Recieve signal: " + c.text +
                                "\nError termination at "),
                  std::string::npos)
            << r.output;
    }
}

// The error block computes its local time without the C library (signal safety); it must read
// exactly like the library's own text.
TEST(RunStatus, ErrorBlockTimeMatchesLocalTime) {
    const time_t before = std::time(nullptr);
    const ChildResult r = RunInChild([] { RunStatus::ErrorTermination("stop"); });
    const time_t after = std::time(nullptr);
    const std::string head = "Error termination at ";
    const std::size_t at = r.output.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::string shown = r.output.substr(at + head.size(), 24);
    bool matched = false;
    for (time_t t = before; t <= after; ++t) {
        struct tm local;
        char text[64];
        localtime_r(&t, &local);
        asctime_r(&local, text);
        matched = matched || shown == std::string(text, 24);
    }
    EXPECT_TRUE(matched) << shown;
}

// Outside a signal handler the error block shows the local time of its own moment under the
// zone's rules then, not an offset fixed when the program started (a daylight-saving change
// during a run must show). Changing the zone in the child stands for such a change.
TEST(RunStatus, ErrorBlockTimeFollowsTheZoneOfTheMoment) {
    const std::vector<std::string> zones = {"AAA-5:30", "BBB+7", "CET-1CEST,M3.5.0,M10.5.0/3"};
    for (const std::string& zone : zones) {
        SCOPED_TRACE(zone);
        const ChildResult r = RunInChild([&] {
            setenv("TZ", zone.c_str(), 1);
            tzset();
            const time_t now = std::time(nullptr);
            for (time_t t = now; t <= now + 1; ++t) {
                struct tm local;
                char text[64];
                localtime_r(&t, &local);
                asctime_r(&local, text);
                std::printf("may show: %.24s\n", text);
            }
            RunStatus::ErrorTermination("stop");
        });
        const std::string head = "Error termination at ";
        const std::size_t at = r.output.find(head);
        ASSERT_NE(at, std::string::npos) << r.output;
        const std::string shown = r.output.substr(at + head.size(), 24);
        EXPECT_NE(r.output.find("may show: " + shown + "\n"), std::string::npos) << r.output;
    }
}

namespace {
// Runs out of memory on the main thread or inside a parallel loop. The error block is written
// to standard output; it goes to standard error here, where the death test reads it.
void AllocateTooMuch(bool parallel) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    RunStatus::ProcessSignal();
    const std::size_t huge = std::size_t(1) << 62;
    if (!parallel) {
        allocation_sink = new char[huge];
        return;
    }
#pragma omp parallel for num_threads(2)
    for (int i = 0; i < 2; ++i)
        if (i == 1) allocation_sink = new char[huge];
}
}  // namespace

// A failed allocation, on the main thread or inside a parallel loop, ends the run with the
// error block and status 1, not with an abort. Each case runs in a fresh start of this test
// program, not in a fork: a child forked after an OpenMP loop of this process has run has none
// of its pool threads and would wait for them forever in its own parallel loop.
TEST(RunStatus, AFailedAllocationEndsWithNotEnoughMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reports a failed allocation itself";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel loop" : "main thread");
        EXPECT_EXIT(AllocateTooMuch(parallel), testing::ExitedWithCode(1),
                    "\n===== \\(@ o @\\) =====\nError occurs: Not enough memory");
    }
}

TEST(RunStatus, NormalTerminationReturnsZero) {
    const ChildResult r = RunInChild([] {
        const int status = RunStatus::NormalTermination();
        std::fflush(stdout);
        _exit(status == 0 ? 7 : 8);
    });
    EXPECT_EQ(r.status, 7);
    EXPECT_NE(r.output.find("===== (^ _ ^) =====\nNormal termination at "), std::string::npos);
}

TEST(RunStatus, ReportAndEnvironment) {
    setenv("OMP_NUM_THREADS", "", 1);
    EXPECT_EQ(RunStatus::Get_OMP_NUM_THREADS(), "");
    unsetenv("OMP_NUM_THREADS");
    EXPECT_EQ(RunStatus::Get_OMP_NUM_THREADS(), "Unset");
    RunStatus::GetUserInfo();
    EXPECT_FALSE(RunStatus::GetUser().empty());
    EXPECT_GT(RunStatus::GetNCPUCores(), 0);
    long t = 0;
    const std::string now = RunStatus::GetTime(t);
    EXPECT_GT(t, 0);
    EXPECT_EQ(now.size(), 24u) << now;  // Www Mmm dd hh:mm:ss yyyy
}
