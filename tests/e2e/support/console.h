// Console lines as the program writes them: kept raw, with their "\n" or "\r\n" ending, so that
// tests can check the endings exactly.
#pragma once

#include <iosfwd>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::e2e {

// Matches one raw console line, terminator included.
class LineMatcher {
public:
    // The line must be exactly `rawLine`, e.g. "Bye\n".
    static LineMatcher Exact(std::string rawLine);
    // The whole raw line must match the ECMAScript regular expression, e.g. R"(x=\d+ y=0 .*\n)".
    static LineMatcher Pattern(std::string regex);

    bool Matches(std::string_view rawLine) const;
    // The text or pattern, with line ends made visible, for failure messages.
    const std::string& Description() const { return m_description; }

private:
    LineMatcher() = default;
    std::optional<std::string> m_exact;
    std::optional<std::regex> m_regex;
    std::string m_description;
};

std::ostream& operator<<(std::ostream& out, const LineMatcher& matcher);

// "\r" and "\n" spelled out, so that a failure shows which ending a line had.
std::string Visible(std::string_view rawLine);

// One probe readout, "x=%d y=%d value=%d\n".
struct Readout {
    int x = 0;
    int y = 0;
    int value = 0;
    friend bool operator==(const Readout&, const Readout&) = default;
};

std::optional<Readout> ParseReadout(std::string_view rawLine);
bool IsReadout(std::string_view rawLine);

// All lines that are not probe readouts, in order.
std::vector<std::string> WithoutReadouts(const std::vector<std::string>& rawLines);
std::vector<Readout> Readouts(const std::vector<std::string>& rawLines);

// Splits a byte stream into raw lines; the part after the last "\n" is left in `pending`.
void SplitLines(std::string& pending, std::vector<std::string>& lines);

} // namespace varnel::e2e
