/*
 * Drives a card's controls by object name with real key events or a set list index, reads one
 * value back from the shared database, and collects the message-box texts a prompt script
 * recorded.
 */
#include "record_editor/CardSupport.h"

#include <QPlainTextEdit>
#include <QTest>

void TypeInto(QWidget& card, const QString& name, const QString& text) {
    QWidget* w = card.findChild<QWidget*>(name);
    if (!w) return;
    w->setFocus(Qt::OtherFocusReason);
    // Selecting all first makes the keys replace the loaded text instead of adding to it.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->selectAll();
    if (auto* cb = qobject_cast<QComboBox*>(w)) cb->lineEdit()->selectAll();
    // An empty text is typed as Delete over the selection, which clears the box.
    if (text.isEmpty()) {
        QTest::keyClick(w, Qt::Key_Delete);
        return;
    }
    // The test library spells only ASCII keys; other letters go as the key's text.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void ChooseIn(QWidget& card, const QString& name, int position) {
    if (auto* cb = card.findChild<QComboBox*>(name)) {
        cb->setFocus(Qt::OtherFocusReason);
        cb->setCurrentIndex(position);
    }
}

QString ReadBack(const QString& sql, const QVariantList& params) {
    if (!gDatabase) return QStringLiteral("<no database>");
    const QVariant v = gDatabase->scalar(sql, params);
    // Placeholder texts keep a missing database and a NULL apart from a stored empty text.
    return v.isValid() ? v.toString() : QStringLiteral("<null>");
}

QStringList MessageTexts(const PromptScript& script) {
    QStringList texts;
    // Only message boxes are kept, in the script's recorded order.
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox) texts << r.text;
    return texts;
}
