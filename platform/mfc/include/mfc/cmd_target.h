// Stands in for the framework's command target (CCmdTarget): the root of
// every class with a message map.
#pragma once

#include "mfc/message_map.h"
#include "mfc/object.h"

class CCmdTarget : public CObject {
public:
    // The entry of this object's map chain (most derived class first) for the
    // message; for WM_COMMAND also matching code and id. Null if none.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

    // Runs the command's handler from this object's map; FALSE if it has none.
    BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
