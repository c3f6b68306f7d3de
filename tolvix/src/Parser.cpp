/*
 * Implements the shared text helpers with plain character loops and Boost Spirit Classic parsers.
 * Trim and Regularize cut comments and edge white space, and SplitSentence breaks a line into
 * words. Each number parser succeeds only when its parse consumed the whole string, as the full
 * flag of the result reports. ParseRealVector applies ParseRealNumber to the words after a
 * keyword.
 */
#include "Parser.h"

#include <boost/spirit/include/classic_actor.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <cctype>
#include <cstdio>

namespace miravel {

namespace {

using namespace BOOST_SPIRIT_CLASSIC_NS;

// Trimming strips only these four, so a vertical tab or form feed at an edge survives Trim,
// although SplitSentence separates on it.
bool IsTrimmed(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string Parser::Trim(char comment, const std::string& text) {
    // With no comment character, find returns npos and substr keeps the whole text; a comment
    // character at position 0 leaves an empty result.
    const std::string::size_type cut = text.find(comment);
    const std::string line = text.substr(0, cut);
    std::string::size_type end = line.size();
    while (end > 0 && IsTrimmed(line[end - 1])) --end;
    std::string::size_type begin = 0;
    while (begin < end && IsTrimmed(line[begin])) ++begin;
    return line.substr(begin, end - begin);
}

// With '#', "a # x\n\n b" gives "a\nb": the empty line is dropped, and the last line gets no line
// feed because it had none.
std::string Parser::Regularize(char comment, const std::string& text) {
    std::string result;
    std::string::size_type begin = 0;
    while (begin < text.size()) {
        const std::string::size_type feed = text.find('\n', begin);
        const bool terminated = feed != std::string::npos;
        const std::string::size_type end = terminated ? feed : text.size();
        const std::string line = Trim(comment, text.substr(begin, end - begin));
        if (!line.empty()) {
            result += line;
            if (terminated) result += '\n';
        }
        begin = end + 1;
    }
    return result;
}

std::string Parser::ToUpperCase(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string Parser::ToLowerCase(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

void Parser::SplitSentence(const std::string& text, std::vector<std::string>& words) {
    words.clear();
    std::string::size_type i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        const std::string::size_type begin = i;
        while (i < text.size() && !IsSeparator(text[i])) ++i;
        // The check keeps trailing separators from adding an empty word, so " a\tb " gives exactly
        // "a" and "b".
        if (i > begin) words.push_back(text.substr(begin, i - begin));
    }
}

bool Parser::ParseInteger(const std::string& text, int& value) {
    const int_parser<int> integer;
    return parse(text.c_str(), *blank_p >> integer[assign_a(value)] >> *blank_p).full;
}

bool Parser::ParseNumberRange(const std::string& text, std::pair<int, int>& range) {
    const int_parser<int> integer;
    // Both forms read through int_parser, which takes a sign, so "-3" gives (-3, -3); the two
    // bounds are not compared, so "5-2" gives (5, 2).
    if (parse(text.c_str(), integer[assign_a(range.first)]).full) {
        range.second = range.first;
        return true;
    }
    return parse(text.c_str(),
                 integer[assign_a(range.first)] >> ch_p('-') >> integer[assign_a(range.second)])
        .full;
}

bool Parser::ParseRealNumber(const std::string& text, double& value) {
    return parse(text.c_str(), *blank_p >> real_p[assign_a(value)] >> *blank_p).full;
}

bool Parser::ParseRealVector(const std::vector<std::string>& words, std::vector<double>& values) {
    // Without a keyword there is nothing the values could belong to.
    if (words.empty()) return false;
    for (std::vector<std::string>::size_type i = 1; i < words.size(); ++i) {
        double value = 0.0;
        // Values are appended, not cleared, and a failing word returns after the earlier values
        // were already pushed: {"k", "1", "x"} leaves 1.0 in values.
        if (!ParseRealNumber(words[i], value)) {
            std::printf("Invalid argument \"%s\" for \"%s\"!", words[i].c_str(), words[0].c_str());
            return false;
        }
        values.push_back(value);
    }
    return true;
}

}  // namespace miravel
