// Stands in for the framework's message maps: a static table per class that
// routes a message (and, for WM_COMMAND, a notification code and control id)
// to a member handler, chained to the table of the base class.
//
// Each entry holds a captureless lambda that static_casts the target to the
// class that declared the entry and calls the handler through an ordinary
// member pointer, so no member-pointer casts are involved.
#pragma once

#include "win32/messages.h"
#include "win32/types.h"

class CCmdTarget;

using AFX_MSG_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;        // WM_COMMAND: notification code
    UINT nID;          // WM_COMMAND: first control or command id
    UINT nLastID;      // WM_COMMAND: last id of the range
    AFX_MSG_THUNK pfn; // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Marks message handlers in class declarations.
#define afx_msg

// Declared as the platform declares it, without `override`, so that a class
// that names its own virtual functions without it stays consistent (clang
// warns about a class that marks some overrides and not others; classes with
// a map therefore mark none).
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static_assert(sizeof(ThisClass) > 0 && sizeof(TheBaseClass) > 0);                          \
        static const AFX_MSGMAP_ENTRY kMessageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP kMessageMap = {&TheBaseClass::GetThisMessageMap, &kMessageEntries[0]}; \
    return &kMessageMap;                                                                           \
    }

#define ON_WM_PAINT()                                                                              \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {                        \
         static_cast<ThisClass*>(target)->OnPaint();                                               \
         return 0;                                                                                 \
     }},

#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON, 0, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {                \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(target)->OnQueryDragIcon());     \
     }},

#define ON_WM_INITDIALOG()                                                                         \
    {WM_INITDIALOG, 0, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {                   \
         return static_cast<ThisClass*>(target)->OnInitDialog();                                   \
     }},

#define ON_WM_CLOSE()                                                                              \
    {WM_CLOSE, 0, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {                        \
         static_cast<ThisClass*>(target)->OnClose();                                               \
         return 0;                                                                                 \
     }},

#define ON_WM_TIMER()                                                                              \
    {WM_TIMER, 0, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM) -> LRESULT {                 \
         static_cast<ThisClass*>(target)->OnTimer(static_cast<UINT_PTR>(wParam));                  \
         return 0;                                                                                 \
     }},

// memberFxn: &Class::Handler, LRESULT Handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                             \
    {static_cast<UINT>(message), 0, 0, 0,                                                          \
     [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT {                             \
         constexpr LRESULT (ThisClass::*handler)(WPARAM, LPARAM) = memberFxn;                      \
         return (static_cast<ThisClass*>(target)->*handler)(wParam, lParam);                       \
     }},

// memberFxn: &Class::Handler, void Handler().
#define ON_COMMAND_EX_CODE_(code, id, memberFxn)                                                   \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),            \
     [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {                                           \
         constexpr void (ThisClass::*handler)() = memberFxn;                                       \
         (static_cast<ThisClass*>(target)->*handler)();                                            \
         return 0;                                                                                 \
     }},

#define ON_COMMAND(id, memberFxn) ON_COMMAND_EX_CODE_(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND_EX_CODE_(BN_CLICKED, id, memberFxn)
