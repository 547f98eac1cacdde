/*
 * Cuts captured console output into raw lines and checks or sorts them. SplitLines takes the
 * complete lines off a growing buffer. WithoutReadouts and Readouts then divide such a list by the
 * same test, ParseReadout, so a line ends up in exactly one of the two results. LineMatcher
 * compares a single line, ending included, and prints itself through Visible.
 */
#include "console.h"

#include <ostream>

namespace varnel::e2e {

LineMatcher LineMatcher::Exact(std::string rawLine) {
    LineMatcher m;
    // Built first, since rawLine is moved from on the next line.
    m.m_description = Visible(rawLine);
    m.m_exact = std::move(rawLine);
    return m;
}

LineMatcher LineMatcher::Pattern(std::string regex) {
    LineMatcher m;
    m.m_description = "/" + Visible(regex) + "/";
    m.m_regex.emplace(regex, std::regex::ECMAScript);
    return m;
}

bool LineMatcher::Matches(std::string_view rawLine) const {
    // Each factory sets one of the two optionals, so without an exact text there is a regex to
    // dereference.
    if (m_exact) {
        return rawLine == *m_exact;
    }
    return std::regex_match(rawLine.begin(), rawLine.end(), *m_regex);
}

std::ostream& operator<<(std::ostream& out, const LineMatcher& matcher) {
    return out << matcher.Description();
}

std::string Visible(std::string_view rawLine) {
    std::string out;
    for (char c : rawLine) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<Readout> ParseReadout(std::string_view rawLine) {
    // The line feed is part of the pattern, so "x=1 y=2 value=3\r\n" is not a readout.
    static const std::regex kReadout(R"(x=(-?\d+) y=(-?\d+) value=(-?\d+)\n)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(rawLine.begin(), rawLine.end(), m, kReadout)) {
        return std::nullopt;
    }
    return Readout{std::stoi(m[1].str()), std::stoi(m[2].str()), std::stoi(m[3].str())};
}

bool IsReadout(std::string_view rawLine) {
    return ParseReadout(rawLine).has_value();
}

std::vector<std::string> WithoutReadouts(const std::vector<std::string>& rawLines) {
    std::vector<std::string> out;
    for (const std::string& line : rawLines) {
        if (!IsReadout(line)) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<Readout> Readouts(const std::vector<std::string>& rawLines) {
    std::vector<Readout> out;
    for (const std::string& line : rawLines) {
        if (auto r = ParseReadout(line)) {
            out.push_back(*r);
        }
    }
    return out;
}

void SplitLines(std::string& pending, std::vector<std::string>& lines) {
    std::size_t start = 0;
    for (std::size_t nl = pending.find('\n'); nl != std::string::npos;
         nl = pending.find('\n', start)) {
        // With "a\nb\nc" pending, "a\n" and "b\n" are appended and "c" stays for the next call.
        lines.push_back(pending.substr(start, nl + 1 - start));
        start = nl + 1;
    }
    pending.erase(0, start);
}

} // namespace varnel::e2e
