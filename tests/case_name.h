#ifndef QUARTERWAVE_CASE_NAME_H
#define QUARTERWAVE_CASE_NAME_H

// Test names spelled from the case itself, so that `ctest -R '14[._]2'` finds
// the cases for 14.2 (a transcript's name keeps its point): letters and
// digits as they are, a point or a space as '_', signs and other blanks as
// words, any other byte in hex. Long texts keep
// their head and tail, where such cases differ. GoogleTest refuses two cases
// of one name, so a pair that spells alike fails at once.

#include <charconv>
#include <cstdio>
#include <string>

inline std::string case_name(const std::string &text)
{
    std::string name;
    for (const char c : text) {
        const bool alphanumeric =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alphanumeric) {
            name += c;
        } else if (c == '.' || c == ' ') {
            name += '_';
        } else if (c == '-') {
            name += "minus";
        } else if (c == '+') {
            name += "plus";
        } else if (c == '\t') {
            name += "_tab_";
        } else if (c == '\n') {
            name += "_lf_";
        } else if (c == '\r') {
            name += "_cr_";
        } else {
            char hex[8];
            (void)std::snprintf(hex, sizeof hex, "_x%02X_", static_cast<unsigned char>(c));
            name += hex;
        }
    }
    if (name.empty()) {
        return "empty";
    }
    const std::size_t longest = 48;
    if (name.size() > longest) {
        name = name.substr(0, 20) + "_etc_" + name.substr(name.size() - 20);
    }
    return name;
}

// The shortest decimal that reads back as `value`, as a name.
template <typename Float>
std::string value_name(Float value)
{
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return case_name(std::string(text, end.ptr));
}

#endif
