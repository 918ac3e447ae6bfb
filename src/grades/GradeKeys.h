#pragma once
// What a key pressed in the grades grid does: enter a grade code, clear the cell,
// recompute the figures under the grid, or rebuild the grid.

#include <Qt>

class QKeyEvent;

enum class GradeKeyAction { None, Enter, Stats, Rebuild };

struct GradeKeyCommand {
    GradeKeyAction action = GradeKeyAction::None;
    int code = 0;  // for Enter: 5, 4, 3, 2, 1 ("Зачет") or -1 (clear)
};

// Grade codes.
inline constexpr int kGradeClear = -1;
inline constexpr int kGradePass = 1;

// Delete, Backspace, Space and 0 (main keyboard or keypad) clear; 2..5 enter that
// mark; the key of the Latin P, which carries the letter З in the Russian layout,
// enters "Зачет" unless Ctrl is held (either layout's key code is accepted); the
// arrows recompute the figures; F5 rebuilds. 1 enters nothing.
//
// A digit is known by its physical key, whatever the layout and the shift state: the
// keyboard's native key code (X11 and Wayland: evdev + 8) of the main row's digit keys,
// and of the keypad's while the desktop sends its digit (its keysym is a keypad digit).
// Shift+5 thus enters a 5 though it arrives as "%" (or as another symbol on another
// layout). A keypad key the desktop sends as its other key (Shift under Num Lock, or Num
// Lock off: Insert, End, Down, Page Down, Left, Clear, Right, Home, Up, Page Up, Delete)
// acts as that key. Without native values (a synthesized event) the key code alone
// decides.
GradeKeyCommand GradeKeyFor(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0,
                            quint32 nativeVirtualKey = 0);
GradeKeyCommand GradeKeyFor(const QKeyEvent& event);
