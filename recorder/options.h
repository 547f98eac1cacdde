// The command line of varnel-record: what to record, for how long, and where.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::record {

struct RecordOptions {
    std::optional<std::uint64_t> frames; // stop after this many frames are recorded
    std::optional<double> seconds;       // stop after this long streaming
    double depthScale = 1000;            // depth units per metre, for the description
    bool force = false;                  // record into a folder that is not empty
    std::string folder;
};

struct ParsedOptions {
    RecordOptions options;
    bool help = false; // --help: print the usage and succeed
    std::string error; // one line saying what is wrong; empty when the line parsed
};

// The usage text, one line without its "\n".
const char* UsageLine();

// Parses the arguments after the program's name. Accepts "--frames N" and
// "--frames=N" alike (the same for --seconds and --depth-scale), "--" before a folder that starts
// with a dash, and exactly one folder.
[[nodiscard]] ParsedOptions ParseOptions(const std::vector<std::string>& args);

} // namespace varnel::record
