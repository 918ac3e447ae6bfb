#include "record_editor/RecordCard.h"

#include "platform/Prompt.h"
#include "record_editor/frmSD1.h"

CardResult ShowRecordCard(const CardRequest& request, QWidget* parent) {
    frmSD1 card(parent);
    // A card that cannot load is never shown; it has said why where it must.
    if (!card.load(request)) return card.cardResult();
    RunModal(&card);
    return card.cardResult();
}
