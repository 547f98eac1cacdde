// Shell and visual managers: the chosen visual manager is only recorded.
#include "mfc/managers.h"

#include <atomic>

namespace {
std::atomic<CRuntimeClass*> g_defaultManager{nullptr};
} // namespace

CRuntimeClass CMFCVisualManager::classCMFCVisualManager = {"CMFCVisualManager"};
CRuntimeClass CMFCVisualManagerWindows::classCMFCVisualManagerWindows = {
    "CMFCVisualManagerWindows"};

void CMFCVisualManager::SetDefaultManager(CRuntimeClass* pRTI) {
    g_defaultManager = pRTI;
}

CRuntimeClass* CMFCVisualManager::GetDefaultManagerClass() {
    return g_defaultManager;
}
