// A helper thread that converts one colour entry at a time for the frame
// handler, so that the conversion runs while the interface thread serves the
// entries before it. The thread waits for work between frames without using
// the processor.
#pragma once

#include "mv3d_rgbd.h"

#include <opencv2/core.hpp>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

class CConversionHelper {
public:
    // Starts the helper thread; throws std::system_error when it cannot.
    CConversionHelper();
    // Waits for a conversion in progress, then ends the thread.
    ~CConversionHelper();
    CConversionHelper(const CConversionHelper&) = delete;
    CConversionHelper& operator=(const CConversionHelper&) = delete;

    // Starts ConvertColourEntry(entry, bgr) on the helper thread. Until Finish
    // returns, the entry's pixels must stay put and nothing else may touch
    // bgr. One conversion at a time: the one before must have been finished.
    void Start(const Mv3dImageEntry& entry, cv::Mat& bgr);

    // Waits for the conversion started last and returns its result, or throws
    // what it threw. Returns false at once when none was started since the
    // last Finish.
    bool Finish();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cvWork; // a conversion was started, or the helper stops
    std::condition_variable m_cvDone; // the conversion has ended
    const Mv3dImageEntry* m_pEntry = nullptr;
    cv::Mat* m_pBgr = nullptr;
    bool m_bStarted = false; // started and not yet finished by the caller
    bool m_bDone = false;
    bool m_bResult = false;
    std::exception_ptr m_pError;
    bool m_bStopping = false;
    std::thread m_thread;
};
