#pragma once
// What the other windows may open of the services without their window headers.

#include <QString>

class QWidget;

// Opens the assistant (byUser false: the start-up call, which heeds "IsOurHelp" and
// says nothing when the page is missing).
void OpenAssistantPage(bool byUser);
// The letter to technical support: a new letter window, shown modally.
void RunSupportLetter(QWidget* parent);
// A web page in the update window's page mode, shown modally; true when the user went
// on to open it.
bool RunWebPageWindow(QWidget* owner, const QString& url);
