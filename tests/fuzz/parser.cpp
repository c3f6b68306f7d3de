// The text-parsing functions of both programs: tolvix's keyword-block analyser and its
// trimming, splitting and number parsers, and quenvar's trimming, case and replacement
// functions. Two short strings for the replacement come first, each ended by a backslash and
// another character; the last byte is the comment character; the bytes between are the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "quenvar/src/tinyfun.h"
#include "tolvix/src/Parser.h"

namespace {

using miravel::Parser;

bool IsTrimmed(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void ParseWords(const std::string& text) {
    std::vector<std::string> words;
    Parser::SplitSentence(text, words);
    for (const std::string& word : words) {
        int integer = 0;
        std::pair<int, int> range;
        double real = 0.0;
        Parser::ParseInteger(word, integer);
        if (Parser::ParseNumberRange(word, range) && word.find('-', 1) == std::string::npos)
            Check(range.first == range.second, "A single number is a range of one.");
        Parser::ParseRealNumber(word, real);
    }
    std::vector<double> values;
    Parser::ParseRealVector(words, values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const char comment = input.ConsumeIntegral<char>();
    const std::string from = input.ConsumeRandomLengthString(8);
    const std::string to = input.ConsumeRandomLengthString(8);
    const std::string text = input.ConsumeRemainingBytesAsString();

    Parser::Result result;
    std::string error;
    Check(Parser::Analyze(text, result, error) == error.empty(), "Analyze reports an error exactly when it fails.");

    const std::string trimmed = Parser::Trim(comment, text);
    Check(trimmed.find(comment) == std::string::npos, "Trim keeps the comment character.");
    Check(trimmed.empty() || (!IsTrimmed(trimmed.front()) && !IsTrimmed(trimmed.back())), "Trim keeps a blank end.");
    Parser::Regularize(comment, text);
    Check(Parser::ToUpperCase(text).size() == text.size() && Parser::ToLowerCase(text).size() == text.size(),
          "A case change changes the length.");
    ParseWords(text);

    quenvar::triminput(text);
    quenvar::ToLowerCase(text);
    quenvar::ToUpperCase(text);
    quenvar::replaceall(text, from, to);
    quenvar::LineReader reader(text);
    const long lines = std::count(text.begin(), text.end(), '\n') + 1;
    for (long n = 0; n <= lines; ++n) reader.Next();
    return 0;
}
