// The parent's console is the standard output this process inherited; the
// console devices are the inherited streams themselves.
#include "win32/console.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {

enum class Inherited { Unknown, Open, Closed };

std::atomic<Inherited> g_inherited{Inherited::Unknown};
std::atomic<bool> g_attached{false};

// glibc ignores a change of buffering mode without a buffer once the stream
// has been used, so the line buffer is given explicitly. Never freed: the
// stream uses it until the process ends.
char g_stdoutBuffer[BUFSIZ];

bool StandardOutputIsOpen() {
    return fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

bool IsConsoleDevice(const char* path) {
    return strcasecmp(path, "CONIN$") == 0 || strcasecmp(path, "CONOUT$") == 0;
}

} // namespace

BOOL AttachConsole(DWORD dwProcessId) {
    if (dwProcessId != ATTACH_PARENT_PROCESS || g_attached) {
        return FALSE;
    }
    const Inherited inherited = g_inherited.load();
    const bool open =
        inherited == Inherited::Unknown ? StandardOutputIsOpen() : inherited == Inherited::Open;
    if (!open) {
        return FALSE;
    }
    g_attached = true;
    return TRUE;
}

BOOL FreeConsole() {
    if (!g_attached.exchange(false)) {
        return FALSE;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return TRUE;
}

errno_t freopen_s(FILE** pFile, const char* path, const char* mode, FILE* stream) {
    if (pFile == nullptr || path == nullptr || mode == nullptr || stream == nullptr) {
        return EINVAL;
    }
    *pFile = nullptr;
    if (!IsConsoleDevice(path)) {
        *pFile = std::freopen(path, mode, stream);
        return *pFile != nullptr ? 0 : errno;
    }
    if (!g_attached) {
        return EBADF;
    }
    if (stream == stdout) {
        std::fflush(stdout);
        std::setvbuf(stdout, g_stdoutBuffer, _IOLBF, sizeof g_stdoutBuffer);
    }
    *pFile = stream;
    return 0;
}

namespace win32 {

void RecordInheritedStandardOutput() {
    g_inherited = StandardOutputIsOpen() ? Inherited::Open : Inherited::Closed;
}

} // namespace win32
