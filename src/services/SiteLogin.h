#pragma once
// The question that asks for the site account before a request that needs it.

#include <QString>
#include <functional>

// Reads the site account (ReadSiteAccount: the login and the password in the clear)
// into login and password. When both are set, returns 0 and asks nothing. Otherwise
// asks whether to enter them: No returns vbNo; Yes opens the account editor (the
// options dialog on its network page), then reads the account again and returns 0.
int AskSiteLogin(QString& login, QString& password);
// The question AskSiteLogin asks.
QString SiteLoginQuestion();

// The main window installs the editor of the site account; without one, Yes only
// reads the account again.
void SetSiteAccountEditor(std::function<void()> editor);
