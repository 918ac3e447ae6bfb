#pragma once
// The user manual: the online manual when the maker's service answers, otherwise the
// "Руководство пользователя.pdf" installed with the program.

#include <QString>

void OpenUserManual();

// The installed manual file's name.
QString LocalManualFileName();
