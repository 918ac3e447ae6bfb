#include "grades/GradeKeys.h"

#include <QKeyEvent>

namespace {
// The Cyrillic capital and small Ze, as a Russian layout reports the P key.
constexpr int kCyrillicZe = 0x0417;
constexpr int kCyrillicSmallZe = 0x0437;

// Native key codes (X11 keycodes, evdev + 8) of the digit keys.
constexpr quint32 kMainRowOne = 10;   // 1 .. 9 are 10 .. 18
constexpr quint32 kMainRowZero = 19;  // 0
// The keypad's 0 .. 9.
constexpr quint32 kKeypadCodes[10] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
// Keysyms of the keypad digits KP_0 .. KP_9.
constexpr quint32 kKeysymKeypadZero = 0xffb0;
constexpr quint32 kKeysymKeypadNine = 0xffb9;

// The digit of the physical key, or -1. A keypad key is its digit only while the
// desktop sends the digit: with Num Lock on and Shift held (or off without Shift) it
// is its other key (Insert, End, Down...), and acts as that key.
int physicalDigit(quint32 scanCode, quint32 keysym) {
    if (scanCode >= kMainRowOne && scanCode <= kMainRowZero)
        return int(scanCode - kMainRowOne + 1) % 10;
    for (int d = 0; d < 10; ++d) {
        if (scanCode != kKeypadCodes[d]) continue;
        return keysym >= kKeysymKeypadZero && keysym <= kKeysymKeypadNine ? d : -1;
    }
    return -1;
}

GradeKeyCommand digitCommand(int digit) {
    if (digit == 0) return {GradeKeyAction::Enter, kGradeClear};
    if (digit >= 2 && digit <= 5) return {GradeKeyAction::Enter, digit};
    return {};
}

}  // namespace

GradeKeyCommand GradeKeyFor(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                            quint32 nativeVirtualKey) {
    const int digit = physicalDigit(nativeScanCode, nativeVirtualKey);
    if (digit >= 0) return digitCommand(digit);
    switch (key) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Space:
            return {GradeKeyAction::Enter, kGradeClear};
        case Qt::Key_0:
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
        case Qt::Key_5:
        case Qt::Key_6:
        case Qt::Key_7:
        case Qt::Key_8:
        case Qt::Key_9:
            return digitCommand(key - Qt::Key_0);
        case Qt::Key_P:
        case kCyrillicZe:
        case kCyrillicSmallZe:
            if (modifiers & Qt::ControlModifier) return {};
            return {GradeKeyAction::Enter, kGradePass};
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return {GradeKeyAction::Stats, 0};
        case Qt::Key_F5:
            return {GradeKeyAction::Rebuild, 0};
        default:
            return {};
    }
}

GradeKeyCommand GradeKeyFor(const QKeyEvent& event) {
    return GradeKeyFor(event.key(), event.modifiers(), event.nativeScanCode(),
                       event.nativeVirtualKey());
}
