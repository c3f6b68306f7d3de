// What the harnesses share: the readers take file names, so every input is written into a
// private scratch directory first, and fatal errors of both programs arrive as exceptions.
#ifndef PRAVEX_FUZZSUPPORT_H
#define PRAVEX_FUZZSUPPORT_H

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tolvix/src/FatalError.h"
#include "quenvar/src/RunStatus.h"

namespace fuzz {

// Empties and removes the scratch directory, which holds plain files only.
inline void RemoveDirectory(const std::string& dir) {
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
        }
        closedir(listing);
    }
    rmdir(dir.c_str());
}

// A fresh directory of this process, in memory where /dev/shm allows, removed at exit.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::string made;
        const char* const bases[] = {"/dev/shm", std::getenv("TMPDIR"), "/tmp"};
        for (const char* base : bases) {
            if (base == nullptr) continue;
            std::string pattern = std::string(base) + "/pravex-fuzz-XXXXXX";
            if (mkdtemp(&pattern[0]) != nullptr) {
                made = pattern;
                break;
            }
        }
        if (made.empty()) {
            std::perror("fuzz: no scratch directory");
            std::abort();
        }
        return made;
    }();
    static const bool removed = std::atexit([] { RemoveDirectory(ScratchDir()); }) == 0;
    (void)removed;
    return dir;
}

// Writes size bytes into the scratch file name and returns its path.
inline std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchDir() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

inline std::string WriteScratchFile(const std::string& name, const std::string& text) {
    return WriteScratchFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Runs read(); true when it went through, false when the reader refused the input with a
// fatal error of either program.
template <typename Read>
bool Accepted(Read read) {
    try {
        read();
        return true;
    } catch (const quenvar::ErrorTerminationThrown&) {
        return false;
    } catch (const miravel::FatalErrorThrown&) {
        return false;
    }
}

}  // namespace fuzz

#endif
