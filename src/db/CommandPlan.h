#pragma once
// The shape of every command that writes: a plan computed without widgets (the rows to
// write, the refusals with their texts, the questions to ask), then a thin window
// method that asks the questions through the prompt layer and applies the plan in one
// transaction.

#include <QList>
#include <QString>
#include <QVariantList>

// A message a command shows before it writes.
struct CommandPrompt {
    QString text;
    int style = 0;         // MsgBox buttons, icon and default button
    bool refusal = false;  // shown, then the command stops whatever the answer
};

// Shows the prompts in order. False as soon as a refusal was shown or a question was
// answered other than "Да"; the prompts after it are not shown.
bool AskCommandPrompts(const QList<CommandPrompt>& prompts);

// "?, ?, ?" for an IN list of n bound values (n ≥ 1).
QString SqlPlaceholders(qsizetype n);
// The keys as bound values, in order.
QVariantList KeyParams(const QList<qint64>& keys);
