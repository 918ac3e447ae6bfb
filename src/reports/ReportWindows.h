#pragma once
// What the other windows may open of the reports without their window headers.

#include <optional>

#include "reports/DocumentChoice.h"

// Opens the rating window, or brings the open one to the front.
void OpenRatingWindow();
// Shows the documents dialog, ticking the box of the opener's document when given.
void OpenDocumentsDialog(std::optional<DocumentBox> preset = std::nullopt);
// The rating window's print command: its print choice, shown again as it was left.
void OpenRatingPrintChoice();
