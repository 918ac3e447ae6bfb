#pragma once
// The ways a user pastes into a one-line box, each as the user does it: a key's paste,
// the context menu's Paste, a text dragged from elsewhere and dropped.

class QLineEdit;

enum class PasteBy { CtrlV, ShiftInsert, ContextMenu, Drop };

// A name for messages: "Ctrl+V", "Shift+Insert", "the context menu", "a drop".
const char* PasteByName(PasteBy way);

// The box's whole text chosen, then the clipboard's text put in its place the given way
// (a drop brings the clipboard's text from elsewhere). The focus goes to the box.
void PasteWith(QLineEdit* edit, PasteBy way);
