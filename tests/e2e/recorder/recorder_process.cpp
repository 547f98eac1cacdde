/*
 * Runs the recorder as a child process with a controlled environment, its standard output and
 * error sent to files, and parses what it printed. For a run that ends by itself, RunRecorder
 * starts a RecorderProcess, waits under a deadline and reads both files into a RecorderResult. A
 * test that must signal the child midway holds a RecorderProcess itself. FindSummary searches the
 * lines that RawLines cuts from the captured text.
 */
#include "recorder_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace varnel::record_test {
namespace {

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The inherited environment without any MV3D_* setting of the developer's,
// with the launch's settings on top.
std::vector<std::string> ChildEnvironment(const RecorderLaunch& launch) {
    std::vector<std::pair<std::string, std::string>> settings = launch.environment;
    settings.emplace_back("MV3D_SIM", launch.sim);
    if (!launch.callLog.empty()) {
        settings.emplace_back("MV3D_SIM_LOG", launch.callLog.string());
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        // Dropped even when the launch sets neither kind, so that a write delay exported in the
        // shell cannot slow a run that did not ask for it.
        bool replaced = key.starts_with("MV3D_") || key.starts_with("VARNEL_RECORD_");
        for (const auto& setting : settings) {
            // Without this the child would get two entries for one name, the inherited one first.
            replaced = replaced || key == setting.first;
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    for (const auto& [key, value] : settings) {
        env.push_back(key + "=" + value);
    }
    return env;
}

} // namespace

std::filesystem::path RecorderProgram() {
    return VARNEL_RECORDER;
}

std::filesystem::path RecorderWithSeams() {
    return VARNEL_RECORDER_WITH_SEAMS;
}

std::filesystem::path SignalAtStart() {
    return VARNEL_SIGNAL_AT_START;
}

RecorderProcess::RecorderProcess(const RecorderLaunch& launch,
                                 const std::filesystem::path& outputDir)
    : m_outFile(outputDir / "recorder.out"), m_errFile(outputDir / "recorder.err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // O_TRUNC empties the file at each start, so a second run in the same folder replaces the
    // first one's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv{launch.program.string()};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    e2e::StringArray cArgv(argv);
    e2e::StringArray cEnv(ChildEnvironment(launch));
    // posix_spawn returns the error number instead of setting errno, and does not search PATH for
    // the program.
    const int error =
        posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, cArgv.Get(), cEnv.Get());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // The destructor does not run after a throw here, so no pid is signalled for a child that
        // never started.
        throw std::system_error(error, std::generic_category(), "posix_spawn " + argv[0]);
    }
}

RecorderProcess::~RecorderProcess() {
    if (!m_exit) {
        e2e::EndChild(m_pid, SIGKILL, std::chrono::seconds(10));
    }
}

void RecorderProcess::Signal(int signo) const {
    // Call this only before WaitForExit has given a status; afterwards the pid may no longer be
    // this child's.
    kill(m_pid, signo);
}

std::optional<ExitStatus> RecorderProcess::WaitForExit(Deadline deadline) {
    // A status, once known, is returned again at once whatever the deadline. An empty result is
    // not kept, so the caller may wait again.
    if (!m_exit) {
        m_exit = e2e::WaitForChild(m_pid, deadline);
    }
    return m_exit;
}

std::string RecorderProcess::Errors() const {
    return ReadWhole(m_errFile);
}

std::string RecorderProcess::Output() const {
    return ReadWhole(m_outFile);
}

RecorderResult RunRecorder(const RecorderLaunch& launch, const std::filesystem::path& outputDir) {
    RecorderProcess process(launch, outputDir);
    const std::optional<ExitStatus> status =
        process.WaitForExit(e2e::After(std::chrono::seconds(60)));
    if (!status) {
        ADD_FAILURE() << launch.program << " still running after 60 s";
        // A made-up status: the child is still running here and is killed when `process` is
        // destroyed on return.
        return {ExitStatus{false, 0, SIGKILL}, process.Errors(), process.Output()};
    }
    return {*status, process.Errors(), process.Output()};
}

std::vector<std::string> RawLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each piece keeps its newline, so "a\nb" gives "a\n" and "b", and an empty text gives no
    // lines.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end + 1 - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::optional<Summary> FindSummary(const std::string& errors) {
    static const std::regex kSummary(
        R"((\d+) frames written, (\d+\.\d) fps, backlog (\d+), dropped (\d+)\n)");
    std::optional<Summary> found;
    for (const std::string& line : RawLines(errors)) {
        std::smatch m;
        // The whole line must match, newline included, so one cut short is passed over. If several
        // match, the last one wins.
        if (std::regex_match(line, m, kSummary)) {
            found =
                Summary{std::stoull(m[1]), std::stod(m[2]), std::stoull(m[3]), std::stoull(m[4])};
        }
    }
    return found;
}

} // namespace varnel::record_test
