// varnel-record started as from a shell: its arguments, its own environment,
// standard output and standard error each to a file, read once it has ended.
#pragma once

#include "child_process.h"
#include "deadline.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnel::record_test {

using e2e::Deadline;
using e2e::ExitStatus;

// The program, and its build with test seams (a slower or failing PNG writer).
std::filesystem::path RecorderProgram();
std::filesystem::path RecorderWithSeams();
// A library that, preloaded, sends SIGTERM while the program starts.
std::filesystem::path SignalAtStart();

struct RecorderLaunch {
    std::filesystem::path program = RecorderProgram();
    std::vector<std::string> args = {};
    std::string sim = {};               // MV3D_SIM
    std::filesystem::path callLog = {}; // MV3D_SIM_LOG, when not empty
    std::vector<std::pair<std::string, std::string>> environment = {};
};

class RecorderProcess {
public:
    // Starts the program; its output goes to files in `outputDir`.
    RecorderProcess(const RecorderLaunch& launch, const std::filesystem::path& outputDir);
    // A program still running is ended (SIGKILL after a bounded wait).
    ~RecorderProcess();
    RecorderProcess(const RecorderProcess&) = delete;
    RecorderProcess& operator=(const RecorderProcess&) = delete;

    void Signal(int signo) const;
    std::optional<ExitStatus> WaitForExit(Deadline deadline);

    // Everything written so far.
    std::string Errors() const;
    std::string Output() const;

private:
    pid_t m_pid = -1;
    std::optional<ExitStatus> m_exit;
    std::filesystem::path m_outFile;
    std::filesystem::path m_errFile;
};

struct RecorderResult {
    ExitStatus status;
    std::string errors; // standard error
    std::string output; // standard output
};

// Runs the program to its end (failing the test if it runs past 60 s).
RecorderResult RunRecorder(const RecorderLaunch& launch, const std::filesystem::path& outputDir);

// Standard error's lines, each with its "\n" (or "\r\n").
std::vector<std::string> RawLines(const std::string& text);

// The summary line "W frames written, F fps, backlog B, dropped D".
struct Summary {
    unsigned long long written = 0;
    double fps = 0;
    unsigned long long backlog = 0;
    unsigned long long dropped = 0;
};
std::optional<Summary> FindSummary(const std::string& errors);

} // namespace varnel::record_test
