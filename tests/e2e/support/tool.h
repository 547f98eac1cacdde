// Runs the desktop's command-line helpers (xdotool, wmctrl, xwininfo) as child processes, with
// no shell in between, and collects what they print.
#pragma once

#include "deadline.h"

#include <string>
#include <vector>

namespace varnel::e2e {

struct ToolResult {
    int exitCode = -1;  // -1 when the tool could not be started or was killed at the deadline
    std::string output; // standard output
    std::string errors; // standard error

    bool Ok() const { return exitCode == 0; }
};

// Runs argv[0] (looked up in PATH) with the given arguments; a tool still running at the
// deadline is killed.
ToolResult RunTool(const std::vector<std::string>& argv, Deadline deadline);

} // namespace varnel::e2e
