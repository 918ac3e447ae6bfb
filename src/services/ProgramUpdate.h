#pragma once
// The update request to the maker's service and the start of the updater.

#include <QString>

#include "platform/ServiceClient.h"

// What the program does with the service's answer.
struct UpdateVerdict {
    bool permitted = false;  // "Y" in any letter case: start the updater
    QString message;         // otherwise the critical message to show
};
UpdateVerdict JudgeUpdateAnswer(const ServiceAnswer& answer);

// The message for a request that did not reach the service.
QString UpdateConnectionErrorText();

// Asks the service whether this account may update the program and starts the updater
// when it may. True only when the updater was started; false at once while another
// update request runs.
bool RunProgramUpdate();
// Whether an update request runs.
bool ProgramUpdateBusy();
