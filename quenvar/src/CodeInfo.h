// Identity of the program: name, version, contributors and the build record.
#ifndef QUENVAR_CODEINFO_H
#define QUENVAR_CODEINFO_H

#include <string>
#include <vector>

namespace quenvar {

// One contributor entry, filled by the aggregate initializer in CodeInfo.cpp.
struct Author {
    std::string name;
    std::string affiliation;
    std::string contribution;
};

// Build record; its field order is the order the positional initializer in CodeInfo.cpp relies on.
struct CompilingInfo {
    std::string compiler;
    std::string options;
    std::string user;
    std::string date;
    std::string host;
    std::string platform;
};

// Every member is static, so callers never need an instance; the constructor and destructor do
// nothing.
class CodeInfo {
public:
    CodeInfo() {}
    ~CodeInfo() {}

    static void PrintCodeInfo();
    static void PrintCodeLogo();
    static void PrintCodeVersion();
    static void PrintCodeAuthors();
    static void PrintPrologue();

    // These return copies of the private constants, so callers cannot change them.
    static std::string GetName() { return name; }
    static std::string GetMajorVersion() { return majorversion; }
    static std::string GetMinorVersion() { return minorversion; }

private:
    static const std::string name;
    static const std::string flag;
    static const std::string majorversion;
    static const std::string minorversion;
    static const std::vector<Author> authors;
    static const CompilingInfo compilerinfo;
};

}  // namespace quenvar

#endif
