// Text utilities shared by every reader of tolvix: trimming, splitting, case conversion and
// full-match number parsing.
#ifndef MIRAVEL_PARSER_H
#define MIRAVEL_PARSER_H

#include <string>
#include <utility>
#include <vector>

namespace miravel {

class Parser {
public:
    // The text before the first comment character, without leading and trailing
    // spaces, tabs, line feeds and carriage returns.
    static std::string Trim(char comment, const std::string& text);
    // The non-empty trimmed lines of the text, each keeping the line feed it had.
    static std::string Regularize(char comment, const std::string& text);
    // Only the 26 ASCII letters change case.
    static std::string ToUpperCase(const std::string& text);
    static std::string ToLowerCase(const std::string& text);
    // Empties words, then appends the white-space separated words of the text.
    static void SplitSentence(const std::string& text, std::vector<std::string>& words);

    // The number parsers accept the number alone, optionally surrounded by spaces and tabs,
    // and read the text only up to its first NUL. The output is stored as soon as the number
    // is read, so a false result may leave it changed ("12x" stores 12).
    static bool ParseInteger(const std::string& text, int& value);
    // "a" gives (a, a), "a-b" gives (a, b); no blanks allowed.
    static bool ParseNumberRange(const std::string& text, std::pair<int, int>& range);
    static bool ParseRealNumber(const std::string& text, double& value);
    // Appends the values of words[1..]; words[0] is the keyword the values belong to.
    static bool ParseRealVector(const std::vector<std::string>& words, std::vector<double>& values);
};

}  // namespace miravel

#endif
