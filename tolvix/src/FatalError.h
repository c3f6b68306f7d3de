// The one way tolvix stops on an error: a single message on standard output naming where it
// was raised, then exit status 1.
#ifndef MIRAVEL_FATALERROR_H
#define MIRAVEL_FATALERROR_H

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace miravel {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The fuzz build reads input after input in one process: there FatalError throws this, with
// the message formatted but not printed, and the harness catches it.
struct FatalErrorThrown {};
#endif

// Prints "Error occurs: <message> (in <source> at line <line>, <function>)" and a line feed,
// then ends the process with status 1. The format is always one of the program's own texts;
// outside input only ever fills its %s fields.
[[noreturn]] inline void FatalError(const char* source, int line, const char* function,
                                    const char* format, ...) __attribute__((format(printf, 4, 5)));

inline void FatalError(const char* source, int line, const char* function, const char* format, ...) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)source, (void)line, (void)function;
    va_list checked;
    va_start(checked, format);
    std::vsnprintf(nullptr, 0, format, checked);
    va_end(checked);
    throw FatalErrorThrown();
#endif
    std::fputs("Error occurs: ", stdout);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf(" (in %s at line %d, %s)\n", source, line, function);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace miravel

// Raises a fatal error from the calling function; SOURCE names the reporting source file.
#define MIRAVEL_FATAL(SOURCE, ...) ::miravel::FatalError(SOURCE, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)

#endif
