/*
 * Prints the program's banner: logo, version and build record, contributors, and a closing note on
 * contact and citation, all from static constants defined here. The build record comes from macros
 * the build may define with -D; where one is missing, a fallback text is used. The compile date
 * and time are those of this file's own compilation, and the platform is the fixed text
 * "LINUX/UNIX". PrintCodeInfo runs the four print steps in a fixed order, and each step can also
 * be called alone.
 */
#include "CodeInfo.h"

#include <cstdio>

#ifndef QUENVAR_COMPILER
// Each fallback applies only when the macro is not already defined, so this file compiles with or
// without the build flags.
#define QUENVAR_COMPILER "unknown compiler"
#endif
#ifndef QUENVAR_OPTIONS
#define QUENVAR_OPTIONS ""
#endif
#ifndef QUENVAR_BUILD_USER
#define QUENVAR_BUILD_USER "unknown"
#endif
#ifndef QUENVAR_BUILD_HOST
#define QUENVAR_BUILD_HOST "unknown"
#endif

namespace quenvar {

// The version line prints these as name, major, dot, minor; with the values here that is "Quenvar
// 1.0".
const std::string CodeInfo::name = "Quenvar";
const std::string CodeInfo::flag = "official version";
const std::string CodeInfo::majorversion = "1";
const std::string CodeInfo::minorversion = "0";
// PrintCodeAuthors prints only the name and contribution of each entry, so the affiliation never
// appears in the output.
const std::vector<Author> CodeInfo::authors = {
    {"The Quenvar developers", "The Quenvar project", "Design and coding."}};
// The initializer is positional, so its order must match CompilingInfo's fields: compiler,
// options, user, date, host, platform. The date joins the literals __DATE__ and __TIME__ at
// compile time, so it changes only when this file is rebuilt.
const CompilingInfo CodeInfo::compilerinfo = {QUENVAR_COMPILER, QUENVAR_OPTIONS, QUENVAR_BUILD_USER,
                                              __DATE__ " " __TIME__, QUENVAR_BUILD_HOST, "LINUX/UNIX"};

// A blank line separates each pair of sections; the prologue ends the banner.
void CodeInfo::PrintCodeInfo() {
    PrintCodeLogo();
    std::printf("\n");
    PrintCodeVersion();
    std::printf("\n");
    PrintCodeAuthors();
    std::printf("\n");
    PrintPrologue();
}

void CodeInfo::PrintCodeLogo() {
    // The backslashes are escaped in the literals, so each one prints once and the columns line up
    // only in the printed output.
    static const char* const Logo[] = {
        "   ___                                              ",
        "  / _ \\  _   _   ___  _ __ __   __  __ _  _ __      ",
        " | | | || | | | / _ \\| '_ \\\\ \\ / / / _` || '__|     ",
        " | |_| || |_| ||  __/| | | |\\ V / | (_| || |        ",
        "  \\__\\_\\ \\__,_| \\___||_| |_| \\_/   \\__,_||_|        ",
        "                                                    ",
        "     crystal structure search for rigid molecules   ",
        "                                                    ",
    };
    // Each row already carries its trailing spaces, so a newline is all that is added.
    for (const char* line : Logo) std::printf("%s\n", line);
}

void CodeInfo::PrintCodeVersion() {
    std::printf("%s %s.%s\n", name.c_str(), majorversion.c_str(), minorversion.c_str());
    std::printf("Specific flag:  %s\n", flag.c_str());
    std::printf("Platform:       %s\n", compilerinfo.platform.c_str());
    // Printed as user@host; with neither macro defined this is "unknown@unknown".
    std::printf("Compiled by:    %s@%s\n", compilerinfo.user.c_str(), compilerinfo.host.c_str());
    std::printf("Compiling date: %s\n", compilerinfo.date.c_str());
    std::printf("Compiler:       %s\n", compilerinfo.compiler.c_str());
    // Empty by default, which leaves the label with nothing after it.
    std::printf("Options:        %s\n", compilerinfo.options.c_str());
}

void CodeInfo::PrintCodeAuthors() {
    std::printf("Contributors:\n");
    // Prints one line per entry, in list order.
    for (const Author& author : authors)
        std::printf("%s: %s\n", author.name.c_str(), author.contribution.c_str());
}

void CodeInfo::PrintPrologue() {
    std::printf("For any suggestions, comments, and questions on the theory and\n");
    std::printf("implementation of %s, please feel free to contact:\n", name.c_str());
    std::printf("\n");
    std::printf("The Quenvar developers, through the project's issue tracker.\n");
    std::printf("\n");
    std::printf("If you used this program in your work, please cite this reference:\n");
    std::printf("\n");
    std::printf("Quenvar 1.0: crystal structure prediction of rigid molecules by an\n");
    std::printf("Artificial Bee Colony search with L-BFGS relaxation of lattice energies.\n");
}

}  // namespace quenvar
