#include "grades/GradeKeys.h"

namespace {
// The Cyrillic capital and small Ze, as a Russian layout reports the P key.
constexpr int kCyrillicZe = 0x0417;
constexpr int kCyrillicSmallZe = 0x0437;
}  // namespace

GradeKeyCommand GradeKeyFor(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Space:
        case Qt::Key_0:
            return {GradeKeyAction::Enter, kGradeClear};
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
        case Qt::Key_5:
            return {GradeKeyAction::Enter, key - Qt::Key_0};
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
