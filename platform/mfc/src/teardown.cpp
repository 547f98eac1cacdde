// The order of the end: worker threads joined, then the image windows, all
// while the QApplication still exists (OpenCV's next call would crash without it).
#include "teardown.h"

#include "mfc/thread.h"
#include "win32/window.h"

#include <opencv2/highgui.hpp>

namespace mfc::detail {

void EndMainWindow() {
    // A worker blocked in a send to this thread must not hold the join up.
    win32::RefuseCrossThreadSends();
    JoinThreads();
    win32::AcceptCrossThreadSends();
    cv::destroyAllWindows();
    cv::waitKey(1);
}

} // namespace mfc::detail
