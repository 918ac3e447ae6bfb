#pragma once
// What each fuzz target feeds its input to. The fuzz targets call these with
// libFuzzer's inputs; the normal tests call them with the saved corpus and compare
// what each reader made of it: its refusal, or its rows.

#include <QByteArray>
#include <QString>

// Each returns one line per reader: "reader: " and either "отказ <number> <text>" or
// the rows read, a row's cells as "column=text" joined by "|", rows joined by " / "
// (a cell that cannot be read as "column=!error"); control characters show as "<0a>".
QString FuzzSpreadsheetZip(const QByteArray& data);  // .xlsx and .ods
QString FuzzXls(const QByteArray& data);             // .xls through FreeXL
QString FuzzWordTable(const QByteArray& data);       // .docx and .odt
QString FuzzJet(const QByteArray& data);             // Jet .mdb through libmdb: tables and rows
QString FuzzProgramDb(const QByteArray& data);       // a database file of the program: its tables
QString FuzzCsv(const QByteArray& data);             // decoding, lines and CSV splitting: the words
