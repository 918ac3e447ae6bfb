/*
 * Shows a command's prompts in order and stops at the first refusal or non-Yes answer. Also builds
 * the placeholder text and the bound values for a key IN list.
 */
#include "db/CommandPlan.h"

#include <QStringList>

#include "platform/Prompt.h"

bool AskCommandPrompts(const QList<CommandPrompt>& prompts) {
    for (const CommandPrompt& p : prompts) {
        const int answer = MsgBox(p.text, p.style);
        if (p.refusal || answer != vbYes) return false;
    }
    return true;
}

// An n of 0 or less gives the empty text.
QString SqlPlaceholders(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QVariantList KeyParams(const QList<qint64>& keys) {
    QVariantList params;
    params.reserve(keys.size());
    for (qint64 key : keys) params << QVariant(qlonglong(key));
    return params;
}
