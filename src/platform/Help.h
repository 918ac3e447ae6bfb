#pragma once
// The user manual is opened by the help services. Dialogs with a "Помощь" button or
// an F1 key ask for it here; until an opener is installed, they do not offer help:
// their help buttons are disabled, and they come alive as soon as one is installed.

#include <functional>

class QAction;
class QPushButton;
class QWidget;

void SetUserManualOpener(std::function<void()> opener);
bool HasUserManualOpener();
// Opens the manual through the installed opener; nothing when none is installed.
void RequestUserManual();

// Keeps a help button or action enabled exactly while an opener is installed, also
// when one is installed or removed later.
void FollowUserManualOpener(QWidget* helpControl);
void FollowUserManualOpener(QAction* helpAction);

// A dialog's "Помощь" button and F1 key: both open the manual; the button is enabled
// only while an opener is installed.
void WireHelp(QWidget* dialog, QPushButton* helpButton);
