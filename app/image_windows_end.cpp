// The image windows end with the main window. The platform ends the process
// with them still open; here the toolkit is shut down after the framework, and
// the image library's windows must be gone while it still lives (the library's
// next call would crash without it). Their last events are handled too.
#include <afxwin.h>

#include <opencv2/highgui.hpp>

namespace {

const bool g_bImageWindowsEndAdded = [] {
    mfc::AddTeardownStep([] {
        cv::destroyAllWindows();
        cv::waitKey(1);
    });
    return true;
}();

} // namespace
