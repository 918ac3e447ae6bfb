#pragma once
// The keys of a PC keyboard as the desktop reports them to the program: the key code,
// the modifiers and the text of the layout in effect, with the native values of X11 (the
// key's code, evdev + 8, its keysym and the modifier state). The US and the Russian
// layouts, with and without Shift; the keypad with Num Lock on.

#include <QList>
#include <QModelIndex>
#include <QString>
#include <Qt>
#include <utility>

class QWidget;

struct TypedKey {
    QString name;  // for a failure's trace: "ж", "Shift+4 (US)", "keypad 7", "Ctrl+Ф"
    int key = 0;   // Qt's key code
    Qt::KeyboardModifiers modifiers;
    QString text;
    quint32 scanCode = 0;  // the X11 key code
    quint32 keysym = 0;
    quint32 nativeModifiers = 0;
    int latinKey = 0;  // the key code the key has in the US layout, unshifted
};

// Every key that types a character but the space bar: the main block's letters, digits
// and signs in both layouts, each with and without Shift, and the keypad's digits and
// signs.
QList<TypedKey> PrintableKeys();

// Ctrl with each letter key of both layouts.
QList<TypedKey> CtrlLetterKeys();

// Every key of the numeric keypad, with and without Shift, with Num Lock on and off, as
// the desktop's keyboard map sends them: a key that carries a digit (or the decimal
// sign) and a second meaning (Insert, End, Down, Page Down, Left, the key between the
// arrows, Right, Home, Up, Page Up, Delete) types its digit when exactly one of Num Lock
// and Shift is on, else it is that other key; the signs and Enter are the same in every
// state. The decimal key in both layouts: "." in the US one, "," in the Russian one.
struct KeypadKey : TypedKey {
    bool shift = false;
    bool numLock = false;
    int digit = -1;  // the digit it types; -1 for another character or key
};
QList<KeypadKey> KeypadKeys();

// A user types a character, looks, and types the next one seconds later: a view's search
// as the user types then takes each character as a search of its own, not as the next
// letter of one word. While it lives, keys sent a moment apart are taken so.
class SpacedTyping {
public:
    SpacedTyping();
    ~SpacedTyping();
    SpacedTyping(const SpacedTyping&) = delete;
    SpacedTyping& operator=(const SpacedTyping&) = delete;

private:
    int interval_;
};

// A click of the key on the widget, as the application delivers a key the desktop sends:
// a shortcut of the window takes it first, else the widget gets the press and release.
void PressKey(QWidget* target, const TypedKey& key);

// A view's cell as its row and column, readable in a failure: the cell a key left
// current.
inline std::pair<int, int> RowAndColumn(const QModelIndex& index) {
    return {index.row(), index.column()};
}
