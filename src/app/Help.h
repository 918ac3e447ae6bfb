#pragma once
// The user manual is opened by the help services. Dialogs with a "Помощь" button or
// an F1 key ask for it here; until an opener is installed, they do not offer help.

#include <functional>

void SetUserManualOpener(std::function<void()> opener);
bool HasUserManualOpener();
// Opens the manual through the installed opener; nothing when none is installed.
void RequestUserManual();
