#pragma once
// Import source files written by the tests themselves: workbooks (.xlsx, .ods, the
// older binary .xls), documents (.docx, .odt) and a database of the program.
//
// A cell text may carry a marker that writes a typed cell instead of a text:
//   "#NUM:1.5"  a number        "#DATE:2005-09-01"  a date
//   "#BOOL:1"   a flag          "#ERR:#DIV/0!"      an error value (a failed formula)
//   "#MERGE:t"  (documents) a cell of text t spanning two columns

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

using Rows = QList<QStringList>;

QByteArray MakeXlsx(const Rows& rows, const Rows& secondSheet = {}, int activeSheet = 0);
QByteArray MakeOds(const Rows& rows, const Rows& secondSheet = {}, int activeSheet = 0);
// sstSplit > 0: the shared strings end their first record near that many bytes and
// go on in a CONTINUE record (inside a string's characters where it falls there).
QByteArray MakeXls(const Rows& rows, int sstSplit = 0);
QByteArray MakeDocx(const Rows& table, bool withTable = true);
QByteArray MakeOdt(const Rows& table, bool withTable = true);
// A zip archive of the given parts (name, content).
QByteArray MakeZip(const QList<std::pair<QString, QByteArray>>& parts);

// Text in Windows-1251.
QByteArray ToCp1251(const QString& text);

// The five students every format of the same-table test carries, header first.
Rows FiveStudents(const QString& group);
