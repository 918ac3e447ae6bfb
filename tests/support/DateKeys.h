#pragma once
// Typing into a date box as a user does: a click that puts the caret inside one of its
// sections, then the keys one by one, at a person's pace where it matters.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

// Clicks after the first character of a section of a "dd.MM.yyyy" box (0 the day, 1 the
// month, 2 the year) and types the keys.
inline void TypeIntoDateSection(QDateEdit* box, int section, const QString& keys) {
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const int before = section * 3 + 1;
    const int x = edit->contentsRect().left() + 2 +
                  QFontMetrics(edit->font()).horizontalAdvance(edit->text().left(before));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    // The keys go where a keyboard sends them: to the widget that has the focus.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), keys);
}

// A date written as a person writes it into a date box (a date picker, or a line edit
// that reads dates): a click at the start of its text (the day of a picker; the whole
// text of a line edit chosen), then the keys one by one, each `paceMs` after the last.
inline void WriteDateKeys(QWidget* box, const QString& keys, int paceMs) {
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (!edit) edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton, {},
                      QPoint(edit->contentsRect().left() + 3, edit->height() / 2));
    if (edit == box) edit->selectAll();
    for (const QChar key : keys) {
        // The keys go where a keyboard sends them: to the widget that has the focus.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QString(key));
        if (paceMs > 0) QTest::qWait(paceMs);
    }
}
