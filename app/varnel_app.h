// The application object: connects the process to the console of the program
// that started it, runs the main dialog modally, and says goodbye.
#pragma once

#include "mfc/mfc.h"

class CVarnelApp : public CWinApp {
public:
    CVarnelApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CVarnelApp theApp;
