// Shell and visual managers: the chosen visual manager changes nothing here.
#include "mfc/managers.h"

CRuntimeClass CMFCVisualManager::classCMFCVisualManager = {"CMFCVisualManager"};
CRuntimeClass CMFCVisualManagerWindows::classCMFCVisualManagerWindows = {
    "CMFCVisualManagerWindows"};

// Qt draws the controls in its own style, so the choice is taken and dropped.
void CMFCVisualManager::SetDefaultManager(CRuntimeClass* /*pRTI*/) {}
