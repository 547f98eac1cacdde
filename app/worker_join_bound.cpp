// The end of the main window waits for the camera worker as long as it can
// take to end once told to, so that the camera is released before the program
// goes; a worker stuck longer than that is named and left to end with the
// process. The platform does not wait at all.
#include "acquisition_worker.h"

#include <afxwin.h>

#include <chrono>

namespace {

const bool g_bWorkerJoinBoundSet = [] {
    mfc::SetMainWindowJoinBound(std::chrono::milliseconds(kWorkerEndBoundMs));
    return true;
}();

} // namespace
