// The snapshots still being written when the display goes: the program then
// ends from inside the dialog's loop and never returns to InitInstance, which
// finishes them after the dialog. They need no display, so they are finished
// here too, with the same notice and limit.
#include <afxwin.h>

#include "presentation/snapshot.h"

namespace {

const bool g_bSnapshotsFinishedWithoutDisplay = [] {
    mfc::AddDisplayLossStep([] { FinishSnapshots(); });
    return true;
}();

} // namespace
