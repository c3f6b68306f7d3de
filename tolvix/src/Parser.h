// Text utilities shared by every reader of tolvix: trimming, splitting, case conversion and
// full-match number parsing.
#ifndef MIRAVEL_PARSER_H
#define MIRAVEL_PARSER_H

#include <map>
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

    // The two tables of a text of keyword lines and named blocks.
    struct Result {
        // lower-cased first word of a keyword line -> its later words, as written
        std::map<std::string, std::vector<std::string>> keywords;
        // lower-cased block name -> the block's lines, untouched
        std::map<std::string, std::vector<std::string>> blocks;
    };
    // The line, in any case, that closes a block.
    static constexpr const char* BlockEndKeyword = "end";
    // Sorts the text into result: a line of two or more words is a keyword entry (the first
    // occurrence of a keyword wins), a line of one word opens a block that runs to a line equal
    // to BlockEndKeyword in any case; lines without words outside a block are skipped. False,
    // with error set and everything gathered kept, when the text ends inside a block.
    static bool Analyze(const std::string& text, Result& result, std::string& error);
};

}  // namespace miravel

#endif
