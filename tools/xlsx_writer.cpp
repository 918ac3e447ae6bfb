// tessora-xlsx: writes one worksheet as an .xlsx workbook with libxlsxwriter.
//
// It is a program of its own because libxlsxwriter packs the workbook through the
// system's minizip, whose function names QuaZip (linked into the main program for the
// import and the database archives) also exports with other signatures: in one
// process one of the two would call the other's functions.
//
// Usage: tessora-xlsx FILE, the sheet as JSON on standard input:
//   {"sheet": name, "landscape": bool, "freezeRows": n, "widths": [w...],
//    "cells": [[row, column, kind, value, style]...]}
// kind "s" text, "n" number, "d" date ("yyyy-MM-dd"), "b" blank; style 0 plain,
// 1 title, 2 caption, 3 cell, 4 total, 5 date. Exit status 0 when the file is
// written; otherwise a reason on standard error and no file.

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

constexpr qint64 kMaxInput = 64LL * 1024 * 1024;
constexpr int kMaxRow = 1048575;
constexpr int kMaxColumn = 16383;
constexpr int kMaxText = 32767;

int fail(const char* reason) {
    std::fputs(reason, stderr);
    std::fputc('\n', stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) return fail("usage: tessora-xlsx FILE < sheet.json");
    const QString path = args.at(1);

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return fail("cannot read standard input");
    const QByteArray json = input.read(kMaxInput + 1);
    if (json.size() > kMaxInput) return fail("the sheet is too large");
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) return fail("the sheet is not valid JSON");
    const QJsonObject sheetData = doc.object();

    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book) return fail("cannot create the workbook");
    const QByteArray name = sheetData.value(QStringLiteral("sheet")).toString().left(31).toUtf8();
    lxw_worksheet* sheet =
        workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    if (!sheet) sheet = workbook_add_worksheet(book, nullptr);

    lxw_format* styles[6] = {nullptr};
    styles[1] = workbook_add_format(book);
    format_set_bold(styles[1]);
    format_set_font_size(styles[1], 12);
    styles[2] = workbook_add_format(book);
    format_set_bold(styles[2]);
    format_set_text_wrap(styles[2]);
    format_set_align(styles[2], LXW_ALIGN_CENTER);
    format_set_align(styles[2], LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(styles[2], LXW_BORDER_THIN);
    styles[3] = workbook_add_format(book);
    format_set_border(styles[3], LXW_BORDER_THIN);
    styles[4] = workbook_add_format(book);
    format_set_border(styles[4], LXW_BORDER_THIN);
    format_set_bold(styles[4]);
    styles[5] = workbook_add_format(book);
    format_set_num_format(styles[5], "dd.mm.yyyy");
    format_set_align(styles[5], LXW_ALIGN_LEFT);

    bool ok = true;
    for (const QJsonValue& value : sheetData.value(QStringLiteral("cells")).toArray()) {
        const QJsonArray cell = value.toArray();
        const int row = cell.at(0).toInt(-1);
        const int column = cell.at(1).toInt(-1);
        const QString kind = cell.at(2).toString();
        const int style = cell.at(4).toInt(0);
        if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn || style < 0 ||
            style > 5) {
            ok = false;
            break;
        }
        lxw_format* format = styles[style];
        if (kind == QLatin1String("s")) {
            const QByteArray text = cell.at(3).toString().left(kMaxText).toUtf8();
            worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.constData(),
                                   format);
        } else if (kind == QLatin1String("n")) {
            worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), cell.at(3).toDouble(),
                                   format);
        } else if (kind == QLatin1String("d")) {
            const QDate date = QDate::fromString(cell.at(3).toString(), Qt::ISODate);
            if (!date.isValid()) {
                ok = false;
                break;
            }
            lxw_datetime when = {date.year(), date.month(), date.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, lxw_row_t(row), lxw_col_t(column), &when, format);
        } else {
            worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(column), format);
        }
    }
    const QJsonArray widths = sheetData.value(QStringLiteral("widths")).toArray();
    for (int c = 0; c < widths.size() && c <= kMaxColumn; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                             qBound(1.0, widths.at(c).toDouble(), 255.0), nullptr);
    const int freeze = sheetData.value(QStringLiteral("freezeRows")).toInt(0);
    if (freeze > 0 && freeze <= kMaxRow) worksheet_freeze_panes(sheet, lxw_row_t(freeze), 0);
    if (sheetData.value(QStringLiteral("landscape")).toBool()) worksheet_set_landscape(sheet);

    const lxw_error result = workbook_close(book);
    if (!ok) {
        QFile::remove(path);
        return fail("a cell of the sheet is not valid");
    }
    if (result != LXW_NO_ERROR) {
        QFile::remove(path);
        return fail(lxw_strerror(result));
    }
    return 0;
}
