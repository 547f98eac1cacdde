// Internal: the end of the application's threads and windows.
#pragma once

namespace mfc::detail {

// When the main window's modal loop has ended, before the dialog object goes:
// the worker threads are joined (senders to this thread get 0 meanwhile; a
// thread that has not ended within the bound is named on standard error and
// left running), then the program's teardown steps run, while the QApplication
// still lives.
void EndMainWindow();

} // namespace mfc::detail
