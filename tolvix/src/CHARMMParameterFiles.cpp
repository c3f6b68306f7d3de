/*
 * Reads CGenFF parameter text line by line into bond, angle, dihedral, improper and Lennard-Jones
 * tables keyed by atom-type names, then answers lookups by type names. Parse sends each data line
 * to the handler of the last section keyword seen. Each handler skips lines with an unexpected
 * word count and stops with a fatal error when a number fails to parse. Lookups for bonded terms
 * accept the type order forward or reversed and allow wildcard entries. Initialize feeds in the
 * built-in text, and Source names the text in error messages.
 */
#include "CHARMMParameterFiles.h"

#include <algorithm>

#include "FatalError.h"
#include "Parser.h"

// The CGenFF 3.1 parameter text, placed into the library by the build (cmake/Tolvix.cmake).
extern "C" const char miravel_cgenff_text_begin[];
// The text is the character range from the begin symbol up to, but not including, the end symbol,
// as the string constructor in Initialize uses them.
extern "C" const char miravel_cgenff_text_end[];

namespace miravel {

namespace {

const char* const SourceFile = "src/CHARMMParameterFiles";

bool Real(const std::string& word, double& value) { return Parser::ParseRealNumber(word, value); }

template <typename Key>
bool MatchesWithWildcards(const Key& entry, const Key& query) {
    // A position matches when the names are equal or the stored entry holds the wildcard; a
    // wildcard in the query only matches a stored wildcard.
    for (std::size_t p = 0; p < entry.size(); ++p) {
        if (entry[p] != query[p] && entry[p] != CHARMMParameterFiles::AtomWildcard) return false;
    }
    return true;
}

// The entry of the exact key, else of the reversed key, else the first entry in key order
// whose wildcards make it match the query forward or reversed; null when none does.
template <typename Key, typename Value>
const Value* FindByTypes(const std::map<Key, Value>& table, const Key& query) {
    const auto exact = table.find(query);
    if (exact != table.end()) return &exact->second;
    Key reversed;
    // For example, the query {A, B, C} becomes {C, B, A}, so one stored angle serves both
    // directions.
    std::reverse_copy(query.begin(), query.end(), reversed.begin());
    const auto backwards = table.find(reversed);
    if (backwards != table.end()) return &backwards->second;
    // This scan is linear in the table size and returns the first match in the map's key order,
    // not the most specific one.
    for (const auto& entry : table) {
        if (MatchesWithWildcards(entry.first, query) || MatchesWithWildcards(entry.first, reversed)) {
            return &entry.second;
        }
    }
    return nullptr;
}

template <typename Key, typename Value>
bool CopyFound(const std::map<Key, Value>& table, const Key& query, Value& result) {
    const Value* found = FindByTypes(table, query);
    // On a miss, result keeps whatever the caller put there.
    if (found) result = *found;
    return found != nullptr;
}

}  // namespace

void CHARMMParameterFiles::Initialize() {
    Parse(std::string(miravel_cgenff_text_begin, miravel_cgenff_text_end));
}

void CHARMMParameterFiles::Parse(const std::string& text) {
    struct Keyword {
        const char* word;
        Handler handler;
    };
    // "CMAP" opens a section whose lines are ignored.
    static const Keyword keywords[] = {
        {"BONDS", &CHARMMParameterFiles::AddBondParams},
        {"ANGLES", &CHARMMParameterFiles::AddAngleParams},
        {"DIHEDRALS", &CHARMMParameterFiles::AddDihedralParams},
        {"IMPROPER", &CHARMMParameterFiles::AddImproperParams},
        {"IMPROPERS", &CHARMMParameterFiles::AddImproperParams},
        {"CMAP", nullptr},
        {"NONBONDED", &CHARMMParameterFiles::AddLennardJonesParams},
    };
    // Null until a handled keyword appears, so lines before the first keyword and lines inside
    // CMAP reach no handler.
    Handler section = nullptr;
    std::vector<std::string> words;
    std::string::size_type begin = 0;
    while (begin < text.size()) {
        std::string::size_type end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        Parser::SplitSentence(Parser::Trim('!', text.substr(begin, end - begin)), words);
        // When the last line has no newline, end is the text size and begin passes it, which ends
        // the loop after that line is processed.
        begin = end + 1;
        if (words.empty()) continue;

        // Only the first word is compared, without regard to case; END stops parsing, and any text
        // after it is never read.
        const std::string first = Parser::ToUpperCase(words[0]);
        if (first == "END") return;
        const Keyword* keyword = std::find_if(std::begin(keywords), std::end(keywords),
                                              [&](const Keyword& k) { return first == k.word; });
        // The keyword line itself never reaches a handler, even if it carries more words.
        if (keyword != std::end(keywords)) {
            section = keyword->handler;
        } else if (section) {
            (this->*section)(words);
        }
    }
}

const char* CHARMMParameterFiles::Source() const {
    // The most recently added file name, or BuiltInTextLabel when no file was added.
    return filenames.empty() ? BuiltInTextLabel : filenames.back().c_str();
}

void CHARMMParameterFiles::AddBondParams(const std::vector<std::string>& words) {
    // Words: two type names, the force constant, then the equilibrium length; other word counts
    // are skipped without error.
    if (words.size() != 4) return;
    BondParam param;
    if (!Real(words[2], param.Kb) || !Real(words[3], param.b0)) {
        MIRAVEL_FATAL(SourceFile,
            "The bond parameters in \"%s\" should be real numbers but not \"%s\" and \"%s\".",
            Source(), words[2].c_str(), words[3].c_str());
    }
    // A repeated key overwrites the earlier line's values.
    bondParams[BondKey{{words[0], words[1]}}] = param;
}

void CHARMMParameterFiles::AddAngleParams(const std::vector<std::string>& words) {
    AngleParam param;
    // Five words give three types plus Ktheta and theta0; seven words add the Urey-Bradley Kub and
    // S0.
    if (words.size() == 5) {
        if (!Real(words[3], param.Ktheta) || !Real(words[4], param.theta0)) {
            MIRAVEL_FATAL(SourceFile,
                "The angle parameters in \"%s\" should be real numbers but not \"%s\" and \"%s\".",
                Source(), words[3].c_str(), words[4].c_str());
        }
    } else if (words.size() == 7) {
        if (!Real(words[3], param.Ktheta) || !Real(words[4], param.theta0) ||
            !Real(words[5], param.Kub) || !Real(words[6], param.S0)) {
            MIRAVEL_FATAL(SourceFile,
                "The angle and Urey-Bradley parameters in \"%s\" should be real numbers but not "
                "\"%s\", \"%s\", \"%s\", and \"%s\".",
                Source(), words[3].c_str(), words[4].c_str(), words[5].c_str(), words[6].c_str());
        }
    } else {
        return;
    }
    angleParams[AngleKey{{words[0], words[1], words[2]}}] = param;
}

void CHARMMParameterFiles::AddDihedralParams(const std::vector<std::string>& words) {
    // Words 0 to 3 are the types, then Kchi, the integer multiplicity n, and delta.
    if (words.size() != 7) return;
    DihedralParam param;
    if (!Real(words[4], param.Kchi) || !Parser::ParseInteger(words[5], param.n) ||
        !Real(words[6], param.delta)) {
        MIRAVEL_FATAL(SourceFile,
            "The dihedral parameters in \"%s\" should be real numbers but not \"%s\", \"%s\" and "
            "\"%s\".",
            Source(), words[4].c_str(), words[5].c_str(), words[6].c_str());
    }
    // Dihedral lines accumulate: each line with the same four types adds another term to that
    // key's list.
    dihedralParams[DihedralKey{{words[0], words[1], words[2], words[3]}}].push_back(param);
}

void CHARMMParameterFiles::AddImproperParams(const std::vector<std::string>& words) {
    if (words.size() != 7) return;
    ImproperParam param;
    // Word 5 is never read; only Kpsi (word 4) and psi0 (word 6) are stored.
    if (!Real(words[4], param.Kpsi) || !Real(words[6], param.psi0)) {
        MIRAVEL_FATAL(SourceFile,
            "The improper parameters in \"%s\" should be real numbers but not \"%s\" and \"%s\".",
            Source(), words[4].c_str(), words[6].c_str());
    }
    improperParams[ImproperKey{{words[0], words[1], words[2], words[3]}}] = param;
}

void CHARMMParameterFiles::AddLennardJonesParams(const std::vector<std::string>& words) {
    // Words 1 and 4 are never read; word 0 names the type, and words 2–3 hold epsilon and Rmin/2.
    if (words.size() != 4 && words.size() != 7) return;
    LennardJonesParam param;
    if (!Real(words[2], param.epsilon) || !Real(words[3], param.RminHalf)) {
        MIRAVEL_FATAL(SourceFile,
            "The Lennard-Jones parameters in \"%s\" should be real numbers but not \"%s\" and "
            "\"%s\".",
            Source(), words[2].c_str(), words[3].c_str());
    }
    // Without the seven-word form, the 1-4 values equal the normal ones.
    param.epsilon14 = param.epsilon;
    param.RminHalf14 = param.RminHalf;
    if (words.size() == 7 && (!Real(words[5], param.epsilon14) || !Real(words[6], param.RminHalf14))) {
        MIRAVEL_FATAL(SourceFile,
            "The Lennard-Jones parameters in \"%s\" should be real numbers but not \"%s\" and "
            "\"%s\".",
            Source(), words[5].c_str(), words[6].c_str());
    }
    // Keyed by a single type name, and a later line for the same type overwrites the earlier one.
    lennardJonesParams[words[0]] = param;
}

bool CHARMMParameterFiles::GetBondParam(const std::string& type1, const std::string& type2,
                                        BondParam& param) const {
    return CopyFound(bondParams, BondKey{{type1, type2}}, param);
}

bool CHARMMParameterFiles::GetAngleParam(const std::string& type1, const std::string& type2,
                                         const std::string& type3, AngleParam& param) const {
    return CopyFound(angleParams, AngleKey{{type1, type2, type3}}, param);
}

bool CHARMMParameterFiles::GetDihedralParam(const std::string& type1, const std::string& type2,
                                            const std::string& type3, const std::string& type4,
                                            std::vector<DihedralParam>& params) const {
    // All terms accumulated for the matched key are copied, so params may receive several entries.
    return CopyFound(dihedralParams, DihedralKey{{type1, type2, type3, type4}}, params);
}

bool CHARMMParameterFiles::GetImproperParam(const std::string& type1, const std::string& type2,
                                            const std::string& type3, const std::string& type4,
                                            ImproperParam& param) const {
    return CopyFound(improperParams, ImproperKey{{type1, type2, type3, type4}}, param);
}

bool CHARMMParameterFiles::GetLennardJonesParam(const std::string& type,
                                                LennardJonesParam& param) const {
    // Unlike the bonded lookups, this one uses only an exact match of the name, with no wildcard.
    const auto found = lennardJonesParams.find(type);
    if (found == lennardJonesParams.end()) return false;
    param = found->second;
    return true;
}

}  // namespace miravel
