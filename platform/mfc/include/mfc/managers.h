// Stands in for the framework's shell manager and visual managers. They
// change nothing visible here: Qt draws the controls in its own style.
#pragma once

#include "mfc/object.h"

class CShellManager : public CObject {};

class CMFCVisualManager : public CObject {
public:
    static CRuntimeClass classCMFCVisualManager;
    static void SetDefaultManager(CRuntimeClass* pRTI);
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
public:
    static CRuntimeClass classCMFCVisualManagerWindows;
};
