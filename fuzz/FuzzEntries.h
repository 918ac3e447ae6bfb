#pragma once
// What each fuzz target feeds its input to. The fuzz targets call these with
// libFuzzer's inputs; the normal tests call them with the saved corpus.

#include <QByteArray>

void FuzzSpreadsheetZip(const QByteArray& data);  // .xlsx and .ods
void FuzzXls(const QByteArray& data);             // .xls through FreeXL
void FuzzWordTable(const QByteArray& data);       // .docx and .odt
void FuzzJet(const QByteArray& data);             // Jet .mdb through libmdb
void FuzzProgramDb(const QByteArray& data);       // a database file of the program (SQLite)
void FuzzCsv(const QByteArray& data);             // decoding, lines and CSV splitting
