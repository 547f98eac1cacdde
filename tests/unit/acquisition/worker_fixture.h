// Runs the acquisition worker against the simulated camera and collects what
// a user and the camera would see: the console lines and the library calls.
#pragma once

#include "acquisition_worker.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

class WorkerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Configures the simulated camera for the next run.
    void Configure(const std::string& sim);

    // Starts the worker on its own thread with the running flag set to running.
    void Start(int running);
    // Clears the running flag and waits (bounded) for the worker's exit report.
    void StopAndJoin();
    // Waits (bounded) until at least n lines of the call log start with prefix.
    void WaitForCalls(const std::string& prefix, std::size_t n);

    std::vector<std::string> ConsoleLines();  // raw, each with its line ending
    std::vector<std::string> CallLog() const; // "Call status" lines in order
    // The timeout each FetchFrame was given, in order, from the field the log
    // appends to a fetch's "Call status".
    std::vector<std::string> FetchTimeouts() const;

    std::atomic<int> m_bRunning{0};
    std::atomic<int> m_nExitCount{0};

private:
    varnel::test::ScratchFolder m_folder{"varnel-calls"};
    std::filesystem::path m_logPath = m_folder.Path() / "calls.log";
    std::thread m_worker;
    std::string m_console;
    bool m_capturing = false;
};
