// Stands in for the generic-text mappings of a Unicode build: TCHAR is a wide
// character and _T("x") a wide literal.
#pragma once

using WCHAR = wchar_t;
using TCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPCTSTR = const wchar_t*;

#define VARNEL_WIDE_LITERAL(x) L##x
#define _T(x) VARNEL_WIDE_LITERAL(x)
