# shellcheck shell=bash
# Finding the program's windows on an X display, for the scripts that drive it
# from outside (soak, screenshot). Sourced; the finding is the whole-program
# tests' own, through the build tree's varnel-e2e-windows (tests/e2e/support):
# VARNEL_WINDOWS_TOOL names it, else it is looked for beside the program the
# script runs ($program, in a build tree's app/).
windows_tool=${VARNEL_WINDOWS_TOOL:-$(dirname "$program")/../tests/e2e/support/varnel-e2e-windows}
if [ ! -x "$windows_tool" ]; then
  echo "windows.sh: no $windows_tool (a build tree with the tests builds it)" >&2
  exit 1
fi

# top_windows PID: the program's viewable top-level windows, one id a line (a
# dialog's controls, windows of their own inside it, are left out).
top_windows() { "$windows_tool" top "$1" 2>/dev/null; }

# window_area ID: "x y width height" of the window's client area on the screen.
window_area() { "$windows_tool" area "$1"; }

# child_named ID NAME: the id of the window's viewable child of exactly that
# name (a dialog's control is named by its caption); nothing if it has none.
child_named() { "$windows_tool" child "$1" "$2" 2>/dev/null; }
