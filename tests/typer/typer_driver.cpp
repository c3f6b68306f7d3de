// Test driver of the atom typer (built with the tests, never installed): types the molecules
// of JSON-lines files through the C++ AtomTyper, with ring sizes from tolvix's own ring
// search, and prints how many atoms received their reference type, overall and per element,
// and how many received a name that the data never shows with their atom's number of bonded
// neighbours (a contradiction: the reference types of all input molecules, whether typed or
// not, tell which neighbour counts each name shows).
//
//   typer_driver [--ids FILE] [--dump FILE] MOLECULES.jsonl...
//
// Each line holds one molecule: {"id": ..., "atoms": [{"element": ..., "type": ...}, ...],
// "bonds": [[i, j], ...], ...} with 0-based atom indices; other members are ignored.
// --ids FILE   types only the molecules whose ids FILE lists, one per line; every listed
//              id must occur in the input.
// --dump FILE  writes one line per typed atom: id, atom index, element, ring size, reference
//              type, the type given and the probabilities of all names of the element's
//              network, tab-separated, the probabilities space-separated with 17 digits.
// Exit status 0 on success, 2 on a usage error or an unreadable or malformed input.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AtomTyper.h"
#include "PeriodicTable.h"
#include "Topology.h"
#include "TopologyTestAccess.h"

using miravel::AtomTyper;
using miravel::PeriodicTable;
using miravel::Topology;

namespace {

// ---- a small JSON reader: whole values, strict syntax, no extensions ----

struct Json {
    // Only the member matching kind carries meaning: boolean for Bool, number for Number, text for
    // String, items for Array, members for Object.
    enum Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;                            // Array
    std::vector<std::pair<std::string, Json>> members;  // Object, in input order

    // A linear search that returns the first member with that name, or null when there is none. A
    // non-object has no members, so it always yields null.
    const Json* Member(const std::string& name) const {
        for (const auto& m : members)
            if (m.first == name) return &m.second;
        return nullptr;
    }
};

class JsonReader {
public:
    // The reader keeps a reference to source, so the text must outlive it. TypeFile builds one
    // reader per line and uses it within that iteration.
    explicit JsonReader(const std::string& source) : s(source) {}

    // Reads the one value that fills the text; false (with error set) otherwise.
    bool ReadDocument(Json& value) {
        if (!ReadValue(value, 0)) return false;
        SkipSpace();
        // Fail always returns false, so this yields true only when nothing but whitespace follows
        // the value.
        return pos == s.size() || Fail("text after the value");
    }

    std::string error;

private:
    // Deeper nesting than this is no molecule and would only deepen the recursion.
    static constexpr int MaxDepth = 32;

    bool Fail(const char* what) {
        // pos is 0-based, so the message reports a 1-based character position.
        error = std::string(what) + " at character " + std::to_string(pos + 1);
        return false;
    }

    // Only the four whitespace characters that JSON allows are skipped.
    void SkipSpace() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    }

    // Steps over c when it comes next.
    bool Take(char c) {
        if (pos >= s.size() || s[pos] != c) return false;
        ++pos;
        return true;
    }

    bool Literal(const char* word) {
        const std::string w(word);
        // Callers have checked pos < s.size(), and compare clips the length at the end of the
        // text. A prefix such as "tru" therefore does not match.
        if (s.compare(pos, w.size(), w) != 0) return false;
        pos += w.size();
        return true;
    }

    bool ReadValue(Json& v, int depth) {
        // Depth grows by one per nested array or object, so at most 33 levels are read before this
        // rejects.
        if (depth > MaxDepth) return Fail("nesting too deep");
        SkipSpace();
        if (pos >= s.size()) return Fail("missing value");
        const char c = s[pos];
        if (c == '{') return ReadObject(v, depth);
        if (c == '[') return ReadArray(v, depth);
        if (c == '"') {
            v.kind = Json::String;
            return ReadString(v.text);
        }
        if (Literal("true")) {
            v.kind = Json::Bool;
            v.boolean = true;
            return true;
        }
        if (Literal("false")) {
            v.kind = Json::Bool;
            return true;
        }
        if (Literal("null")) {
            v.kind = Json::Null;
            return true;
        }
        // Anything that is not a string, object, array or keyword falls through to ReadNumber,
        // which reports "value expected" when no number starts here.
        return ReadNumber(v);
    }

    bool ReadObject(Json& v, int depth) {
        v.kind = Json::Object;
        ++pos;  // '{'
        SkipSpace();
        if (Take('}')) return true;
        for (;;) {
            SkipSpace();
            std::string name;
            if (pos >= s.size() || s[pos] != '"') return Fail("member name expected");
            if (!ReadString(name)) return false;
            SkipSpace();
            if (!Take(':')) return Fail("':' expected");
            Json member;
            if (!ReadValue(member, depth + 1)) return false;
            // Repeated member names are all kept in order. Member then returns the first one.
            v.members.emplace_back(std::move(name), std::move(member));
            SkipSpace();
            if (Take(',')) continue;
            if (Take('}')) return true;
            return Fail("',' or '}' expected");
        }
    }

    bool ReadArray(Json& v, int depth) {
        v.kind = Json::Array;
        ++pos;  // '['
        SkipSpace();
        if (Take(']')) return true;
        for (;;) {
            Json item;
            if (!ReadValue(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
            SkipSpace();
            if (Take(',')) continue;
            if (Take(']')) return true;
            return Fail("',' or ']' expected");
        }
    }

    bool ReadHex4(unsigned& code) {
        // Checks in advance that four characters remain, so the loop below never reads past the
        // end of the text.
        if (pos + 4 > s.size()) return Fail("short \\u escape");
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s[pos++];
            code <<= 4;
            if (h >= '0' && h <= '9') code |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f') code |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') code |= unsigned(h - 'A' + 10);
            else return Fail("bad \\u escape");
        }
        return true;
    }

    static void AppendUtf8(unsigned code, std::string& out) {
        // Code points are encoded as 1 to 4 UTF-8 bytes. For example, 0xE9 becomes 0xC3 0xA9,
        // since 0xC0 | 3 and 0x80 | 0x29.
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    bool ReadString(std::string& out) {
        ++pos;  // '"'
        out.clear();
        while (pos < s.size()) {
            const char c = s[pos++];
            if (c == '"') return true;
            // Raw characters below 0x20 are not allowed inside JSON strings and must be escaped.
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the end of the text leaves the loop and is reported as an
            // unterminated string.
            if (pos >= s.size()) break;
            const char e = s[pos++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    if (!ReadHex4(code)) return false;
                    // A high surrogate joins the low one that must follow it.
                    if (code >= 0xD800 && code < 0xDC00) {
                        unsigned low = 0;
                        if (!Literal("\\u")) return Fail("unpaired surrogate");
                        if (!ReadHex4(low)) return false;
                        if (low < 0xDC00 || low >= 0xE000) return Fail("unpaired surrogate");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        return Fail("unpaired surrogate");
                    }
                    AppendUtf8(code, out);
                    break;
                }
                default: return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }

    // JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool ReadNumber(Json& v) {
        const std::size_t start = pos;
        const auto digits = [&] {
            const std::size_t from = pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
            return pos > from;
        };
        // A leading zero may not be followed by more integer digits. In "01" only "0" is read
        // here, and the caller then fails on the "1" that remains.
        if (pos < s.size() && s[pos] == '-') ++pos;
        if (pos < s.size() && s[pos] == '0') ++pos;
        else if (!digits()) return Fail("value expected");
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            if (!digits()) return Fail("digits expected after '.'");
        }
        if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
            ++pos;
            if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
            if (!digits()) return Fail("digits expected in the exponent");
        }
        v.kind = Json::Number;
        // strtod sees only the substring that the grammar has already accepted, so its end pointer
        // is not needed.
        v.number = std::strtod(s.substr(start, pos - start).c_str(), nullptr);
        return true;
    }

    const std::string& s;
    std::size_t pos = 0;
};

// ---- molecules ----

struct Record {
    std::string id;
    std::vector<int> atomicNumbers;
    std::vector<std::string> referenceTypes;
    std::vector<std::pair<int, int>> bonds;
};

bool IsIndex(const Json& v, int count) {
    // Accepts only whole, non-negative numbers below count. With count 3, the values 2 and 2.0
    // pass, while 2.5, -1 and 3 fail.
    return v.kind == Json::Number && v.number >= 0.0 && v.number < count && v.number == std::floor(v.number);
}

// Fills record from one parsed line; false with a message in error otherwise.
bool ToRecord(const Json& line, Record& record, std::string& error) {
    const Json* id = line.Member("id");
    const Json* atoms = line.Member("atoms");
    const Json* bonds = line.Member("bonds");
    // Member is called before the kind check, which is harmless because a non-object has no
    // members and so yields null.
    if (line.kind != Json::Object || id == nullptr || id->kind != Json::String || atoms == nullptr ||
        atoms->kind != Json::Array || bonds == nullptr || bonds->kind != Json::Array) {
        error = "an object with a string \"id\" and arrays \"atoms\" and \"bonds\" is expected";
        return false;
    }
    // Resets the record, so data from an earlier call never mixes into this molecule.
    record = Record();
    record.id = id->text;
    for (const Json& atom : atoms->items) {
        const Json* element = atom.Member("element");
        const Json* type = atom.Member("type");
        if (element == nullptr || element->kind != Json::String || type == nullptr || type->kind != Json::String) {
            error = record.id + ": every atom needs a string \"element\" and \"type\"";
            return false;
        }
        PeriodicTable::ElementInformation info;
        // Element symbols are resolved to atomic numbers here. An unrecognised symbol rejects the
        // whole line.
        const int z = PeriodicTable::GetElementInformation(element->text, info);
        if (z == PeriodicTable::UnknownElement) {
            error = record.id + ": unknown element \"" + element->text + "\"";
            return false;
        }
        record.atomicNumbers.push_back(z);
        record.referenceTypes.push_back(type->text);
    }
    const int n = int(record.atomicNumbers.size());
    for (const Json& bond : bonds->items) {
        if (bond.kind != Json::Array || bond.items.size() != 2 || !IsIndex(bond.items[0], n) ||
            !IsIndex(bond.items[1], n) || bond.items[0].number == bond.items[1].number) {
            error = record.id + ": every bond must be a pair of two different atom indices below " + std::to_string(n);
            return false;
        }
        record.bonds.emplace_back(int(bond.items[0].number), int(bond.items[1].number));
    }
    return true;
}

// ---- typing and tallies ----

struct Count {
    long correct = 0;
    long total = 0;
};

// A name given to an atom with a number of neighbours, for the coordination check.
struct Given {
    std::string where;
    std::string type;
    int neighbours;
};

struct Tally {
    long molecules = 0;
    std::map<int, Count> byElement;
    // Ids of the molecules actually typed. main checks every id listed in --ids against this set.
    std::set<std::string> ids;
    std::map<std::string, std::set<int>> shownCounts;  // reference type -> neighbour counts
    // One entry per typed atom, checked in Report against shownCounts.
    std::vector<Given> given;
};

struct Options {
    std::string idsPath;
    std::string dumpPath;
    std::vector<std::string> inputs;
};

int Usage() {
    std::fprintf(stderr, "usage: typer_driver [--ids FILE] [--dump FILE] MOLECULES.jsonl...\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The ternary selects which option string receives the value. An option given twice keeps
        // its last value. A trailing --ids or --dump without a value falls to the next branch and
        // fails.
        if ((arg == "--ids" || arg == "--dump") && i + 1 < argc) {
            (arg == "--ids" ? options.idsPath : options.dumpPath) = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return false;
        } else {
            options.inputs.push_back(arg);
        }
    }
    // At least one input file is required.
    return !options.inputs.empty();
}

bool ReadIds(const std::string& path, std::set<std::string>& ids) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Strips a carriage return left at the end of a line, so ids match those in the molecule
        // files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) ids.insert(line);
    }
    // Reaching end of file leaves eof and fail set, but not bad. Only a read error counts as
    // failure.
    return !in.bad();
}

// Types one molecule the way tolvix does once the bonds are known: the ring search and ring
// sizes of Topology, then the typer's probabilities and its choice among eligible names.
void TypeRecord(const Record& record, const AtomTyper& typer, std::vector<int>& ringSizes,
                std::vector<std::vector<double>>& probabilities, std::vector<std::string>& types) {
    Topology topology;
    // The atomic numbers passed on to the typer are those returned by BuildTyperInputs, not the
    // record's own list.
    miravel::TopologyTestAccess::SetGraph(topology, record.atomicNumbers, record.bonds);
    topology.BuildCycles();
    std::vector<int> atomicNumbers;
    Eigen::SparseMatrix<double> adjacency;
    topology.BuildTyperInputs(atomicNumbers, ringSizes, adjacency);
    typer.CalcTAGCN(atomicNumbers, adjacency, probabilities);
    // Neighbour counts are derived from the same adjacency the network used, so type choice and
    // probabilities rest on one graph.
    typer.AssignTypes(atomicNumbers, ringSizes, AtomTyper::NeighbourCounts(adjacency), probabilities, types);
}

void Dump(std::FILE* file, const Record& record, const std::vector<int>& ringSizes,
          const std::vector<std::vector<double>>& probabilities, const std::vector<std::string>& types) {
    for (std::size_t a = 0; a < types.size(); ++a) {
        // ElementSymbols is indexed by atomic number, which ToRecord has already validated.
        std::fprintf(file, "%s\t%zu\t%s\t%d\t%s\t%s\t", record.id.c_str(), a,
                     PeriodicTable::ElementSymbols[record.atomicNumbers[a]], ringSizes[a],
                     record.referenceTypes[a].c_str(), types[a].c_str());
        for (std::size_t j = 0; j < probabilities[a].size(); ++j)
            std::fprintf(file, j == 0 ? "%.17g" : " %.17g", probabilities[a][j]);
        std::fputc('\n', file);
    }
}

// Types the molecules of one file (all of them, or those of wanted when filter is set) into
// tally and dump (when not null); false after a message when the file cannot be read.
bool TypeFile(const std::string& path, const AtomTyper& typer, bool filter, const std::set<std::string>& wanted,
              std::FILE* dump, Tally& tally) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "typer_driver: cannot read \"%s\"\n", path.c_str());
        return false;
    }
    std::string line;
    long lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Blank lines are skipped, but lineNumber still counts them, so messages give the real
        // line in the file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json value;
        JsonReader reader(line);
        Record record;
        std::string error;
        if (!reader.ReadDocument(value)) error = reader.error;
        else ToRecord(value, record, error);
        if (!error.empty()) {
            std::fprintf(stderr, "typer_driver: %s line %ld: %s\n", path.c_str(), lineNumber, error.c_str());
            return false;
        }
        std::vector<int> neighbours(record.atomicNumbers.size(), 0);
        for (const auto& b : record.bonds) {
            ++neighbours[std::size_t(b.first)];
            ++neighbours[std::size_t(b.second)];
        }
        // Reference counts come from every molecule read, including those the id filter skips
        // below, so the contradiction check sees the whole data set.
        for (std::size_t a = 0; a < neighbours.size(); ++a)
            tally.shownCounts[record.referenceTypes[a]].insert(neighbours[a]);
        if (filter && wanted.count(record.id) == 0) continue;
        std::vector<int> ringSizes;
        std::vector<std::vector<double>> probabilities;
        std::vector<std::string> types;
        TypeRecord(record, typer, ringSizes, probabilities, types);
        ++tally.molecules;
        tally.ids.insert(record.id);
        for (std::size_t a = 0; a < types.size(); ++a) {
            Count& c = tally.byElement[record.atomicNumbers[a]];
            // The bool comparison adds 1 for a matching type and 0 otherwise.
            c.correct += types[a] == record.referenceTypes[a];
            ++c.total;
            tally.given.push_back({record.id + " atom " + std::to_string(a), types[a], neighbours[a]});
        }
        if (dump != nullptr) Dump(dump, record, ringSizes, probabilities, types);
    }
    // getline ends the loop at end of file. Only an actual read error sets bad.
    if (in.bad()) {
        std::fprintf(stderr, "typer_driver: error reading \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

void Report(const Tally& tally) {
    Count all;
    for (const auto& e : tally.byElement) {
        all.correct += e.second.correct;
        all.total += e.second.total;
    }
    // An element with no atoms would show 0% rather than divide by zero. For example, 3 correct
    // out of 4 prints 75.00%.
    const auto percent = [](const Count& c) { return c.total == 0 ? 0.0 : 100.0 * double(c.correct) / double(c.total); };
    std::printf("molecules: %ld, atoms: %ld\n", tally.molecules, all.total);
    std::printf("overall: %.2f%% (%ld/%ld)\n", percent(all), all.correct, all.total);
    for (const auto& e : tally.byElement) {
        std::printf("  %-2s %6.2f%% (%ld/%ld)\n", PeriodicTable::ElementSymbols[e.first], percent(e.second),
                    e.second.correct, e.second.total);
    }
    std::vector<const Given*> contradictions;
    for (const Given& g : tally.given) {
        const auto shown = tally.shownCounts.find(g.type);
        // A given name counts as a contradiction if it never appears as a reference type at all,
        // or never appears with that many neighbours.
        if (shown == tally.shownCounts.end() || shown->second.count(g.neighbours) == 0) contradictions.push_back(&g);
    }
    std::printf("contradictions: %zu\n", contradictions.size());
    // All contradictions are counted, but only the first 20 are listed.
    for (std::size_t i = 0; i < contradictions.size() && i < 20; ++i) {
        std::printf("  %s: %s with %d neighbours\n", contradictions[i]->where.c_str(), contradictions[i]->type.c_str(),
                    contradictions[i]->neighbours);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();
    // An empty path means no filter. An ids file with no ids filters out every molecule.
    const bool filter = !options.idsPath.empty();
    std::set<std::string> wanted;
    if (filter && !ReadIds(options.idsPath, wanted)) {
        std::fprintf(stderr, "typer_driver: cannot read the id list \"%s\"\n", options.idsPath.c_str());
        return 2;
    }
    std::FILE* dump = nullptr;
    if (!options.dumpPath.empty() && (dump = std::fopen(options.dumpPath.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "typer_driver: cannot write \"%s\"\n", options.dumpPath.c_str());
        return 2;
    }

    const AtomTyper typer;
    Tally tally;
    bool ok = true;
    for (std::size_t i = 0; ok && i < options.inputs.size(); ++i)
        ok = TypeFile(options.inputs[i], typer, filter, wanted, dump, tally);
    if (dump != nullptr) {
        // The stream error flag is read before fclose, since the FILE may not be used after it is
        // closed. A failure to close also counts.
        const bool failed = std::ferror(dump) != 0;
        // The && ok avoids reporting a write error on top of an earlier failure.
        if ((std::fclose(dump) != 0 || failed) && ok) {
            std::fprintf(stderr, "typer_driver: error writing \"%s\"\n", options.dumpPath.c_str());
            ok = false;
        }
    }
    if (!ok) return 2;
    // Runs only after every file is read, so all missing ids are reported before exiting.
    for (const std::string& id : wanted) {
        if (tally.ids.count(id) == 0) {
            std::fprintf(stderr, "typer_driver: listed id not in the input: %s\n", id.c_str());
            ok = false;
        }
    }
    if (!ok) return 2;
    // The report is printed only when every file and every listed id was handled without error.
    Report(tally);
    return 0;
}
