#pragma once
// What the program's own small windows show about it.

#include <QIcon>
#include <QImage>
#include <QString>

// The program's version: stamped into every file it checks.
constexpr int kAppMajor = 4;
constexpr int kAppMinor = 0;
constexpr int kAppRevision = 0;
constexpr long kAppVersionNumber = kAppMajor * 1000000L + kAppMinor * 1000L + kAppRevision;

// "Версия 4.0.0": the program's version as both version labels show it; "4.0.0" alone
// for the command line and the package.
QString VersionText();
QString VersionNumberText();

// The program's icon (drawn, so the program needs no picture files), and one size of it
// as an image: the installed icon theme's pictures are made from it.
QIcon ProgramIcon();
QImage ProgramIconImage(int size);
inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The product name of the version information: the program code of the update
// service.
QString ProductName();

// The maker's name on the splash and in the about box.
QString CompanyName();
