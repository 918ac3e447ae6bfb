#include "record_editor/RecordCard.h"

#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "record_editor/frmSD1.h"

bool ShowRecordCard(QWidget* parent) {
    frmSD1 card(parent);
    // A card that cannot load is never shown; it has said why where it must.
    if (!card.load()) return gDialogOk;
    RunModal(&card);
    return gDialogOk;
}
