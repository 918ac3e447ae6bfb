#pragma once
// The printed form of a directory list: a title, and one table with the row numbers
// and the columns chosen in frmUrDial.

#include <QList>
#include <QString>
#include <QStringList>

struct DirectoryPrintData {
    QString title;
    QString subtitle;         // the list's filter (a teacher, a group); may be empty
    QStringList captions;     // the list's shown columns, left to right
    QList<QStringList> rows;  // their texts, one entry per caption
};

// The form as HTML for a QTextDocument. Character 1 of mask is the row-number column
// "№ п/п", character i + 1 the caption i; "1" prints the column. A column the mask
// does not reach is not printed.
QString DirectoryPrintHtml(const DirectoryPrintData& data, const QString& mask);
