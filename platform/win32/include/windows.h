// The platform's header for its user and kernel services, as the system code
// includes it: everything of them that Varnel uses. It names no Qt header, so
// that code which calls only the kernel's services (files, processor, thread
// priority: varnel_win32_kernel) builds and links without Qt.
#pragma once

#include "win32/console.h"
#include "win32/file.h"
#include "win32/last_error.h"
#include "win32/local_time.h"
#include "win32/messages.h"
#include "win32/paint.h"
#include "win32/processor.h"
#include "win32/styles.h"
#include "win32/tchar.h"
#include "win32/thread_priority.h"
#include "win32/timer.h"
#include "win32/types.h"
#include "win32/version.h"
#include "win32/window.h"
