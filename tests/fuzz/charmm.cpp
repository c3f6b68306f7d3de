// tolvix's CHARMM parameter parser and its lookups: the text is parsed into a fresh library,
// then every entry is looked up by its own key, and runs of the text's words are looked up as
// keys of every length, which sends them through the reversed and the wildcard scans.
#include <cstdlib>

#include "FuzzSupport.h"
#include "tolvix/src/CHARMMParameterFiles.h"
#include "tolvix/src/Parser.h"

namespace {

using Library = miravel::CHARMMParameterFiles;

// The wildcard scan walks the whole table per query: a bound keeps every input fast.
const std::size_t MaxQueries = 32;

void LookUp(const Library& library, const std::vector<std::string>& t) {
    Library::BondParam bond;
    Library::AngleParam angle;
    std::vector<Library::DihedralParam> dihedral;
    Library::ImproperParam improper;
    Library::LennardJonesParam lennardJones;
    library.GetLennardJonesParam(t[0], lennardJones);
    library.GetBondParam(t[0], t[1], bond);
    library.GetAngleParam(t[0], t[1], t[2], angle);
    library.GetDihedralParam(t[0], t[1], t[2], t[3], dihedral);
    library.GetImproperParam(t[0], t[1], t[2], t[3], improper);
}

// An entry must always be found under its own key.
template <typename Table, typename Find>
void CheckOwnKeys(const Table& table, Find find) {
    std::size_t n = 0;
    for (const auto& entry : table) {
        if (n++ == MaxQueries) break;
        if (!find(entry.first)) {
            std::fprintf(stderr, "An entry of the parameter library is not found under its own key.\n");
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Library library;
    if (!fuzz::Accepted([&] { library.Parse(text); })) return 0;

    CheckOwnKeys(library.GetBondTable(), [&](const Library::BondKey& k) {
        Library::BondParam p;
        return library.GetBondParam(k[0], k[1], p);
    });
    CheckOwnKeys(library.GetAngleTable(), [&](const Library::AngleKey& k) {
        Library::AngleParam p;
        return library.GetAngleParam(k[0], k[1], k[2], p);
    });
    CheckOwnKeys(library.GetDihedralTable(), [&](const Library::DihedralKey& k) {
        std::vector<Library::DihedralParam> p;
        return library.GetDihedralParam(k[0], k[1], k[2], k[3], p);
    });
    CheckOwnKeys(library.GetImproperTable(), [&](const Library::ImproperKey& k) {
        Library::ImproperParam p;
        return library.GetImproperParam(k[0], k[1], k[2], k[3], p);
    });
    CheckOwnKeys(library.GetLennardJonesTable(), [&](const std::string& k) {
        Library::LennardJonesParam p;
        return library.GetLennardJonesParam(k, p);
    });

    std::vector<std::string> words;
    miravel::Parser::SplitSentence(text, words);
    words.push_back(Library::AtomWildcard);
    for (std::size_t i = 0; i < words.size() && i < MaxQueries; ++i) {
        std::vector<std::string> types;
        for (std::size_t k = 0; k < 4; ++k) types.push_back(words[(i + k) % words.size()]);
        LookUp(library, types);
    }
    return 0;
}
