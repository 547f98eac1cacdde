# shellcheck shell=bash
# Finding the program's windows on an X display, for the scripts that drive it
# from outside (soak, screenshot). Sourced; needs xdotool, xwininfo and xprop.

# top_windows PID: the program's viewable top-level windows, one id a line. A
# dialog's controls are windows of their own inside it, with the same process
# id: a window whose parent belongs to the program is left out. The parent is
# asked itself, since a search may see a child become viewable just after it
# saw the parent not yet so.
top_windows() {
  local id parent props
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    parent=$(xwininfo -children -id "$id" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-fA-F]*\).*/\1/p')
    [ -n "$parent" ] || continue
    # A parent without the property says so; one that cannot be asked is left out.
    props=$(xprop -id "$parent" _NET_WM_PID 2>/dev/null) || continue
    [ "$(sed -n 's/.* = \([0-9]*\)$/\1/p' <<<"$props")" = "$1" ] || echo "$id"
  done
}

# window_area ID: "x y width height" of the window's client area on the screen.
window_area() {
  xwininfo -id "$1" | sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *\(-\?[0-9]*\)$/\2/p' | tr '\n' ' '
}

# child_named ID NAME: the id of the window's child of exactly that name (a
# dialog's control is named by its caption); nothing if it has none.
child_named() {
  xwininfo -children -id "$1" | awk -v name="\"$2\":" 'index($0, name) { print $1; exit }'
}
