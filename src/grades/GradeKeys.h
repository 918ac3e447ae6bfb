#pragma once
// What a key pressed in the grades grid does: enter a grade code, clear the cell,
// recompute the figures under the grid, or rebuild the grid.

#include <Qt>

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
GradeKeyCommand GradeKeyFor(int key, Qt::KeyboardModifiers modifiers);
