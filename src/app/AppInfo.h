#pragma once
// What the program's own small windows show about it.

#include <QIcon>
#include <QString>

// "Версия 4.0.0": the program's version as both version labels show it.
QString VersionText();

// The program's icon (drawn, so the program needs no picture files).
QIcon ProgramIcon();

// The maker's name on the splash and in the about box.
QString CompanyName();
