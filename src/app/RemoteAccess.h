#pragma once
// The main window's remote-access commands: the tool through which the maker's staff
// connect to the user's computer, the page of another such tool, and the maker's
// instructions. An installed tool is preferred; a download is offered only when the
// deployment names its address and its SHA-256.

#include <QString>

class QWidget;

// The remote-access help message in wording 1 (before the tool starts) or 2 (before
// the other tool's page), unless "Settings"/"УдаленДоступСооб" switched it off; "Нет"
// switches it off for both.
void ShowRemoteAccessHelp(int wording);
QString RemoteAccessHelpText(int wording);

// The folder of a downloaded tool: the program folder's subfolder named after the
// product (without ":"), and the tool's file in it.
QString RemoteAccessFolder();
QString RemoteAccessToolPath();

// The installed tool: the command "Settings"/"RemoteAccessCommand" (default: the
// deployment's "RemoteAccessCommand"), else "anydesk" on PATH; empty when none.
QString InstalledRemoteAccessTool();

// "AnyDesk": starts the installed tool, or a verified downloaded copy, or offers the
// download (path and address as given), or says how to get the tool.
void mnuAnyDesk_Click();
void OpenRemoteAccessTool(const QString& path, const QString& address);
void LaunchRemoteAccessTool(const QString& program);
// "AmmyyAdmin" and "Открыть инструкцию": a page in the web-page window.
void mnuAA_Click(QWidget* owner);
void mnuSpravUD_Click(QWidget* owner);
