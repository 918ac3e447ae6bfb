/*
 * Turns the first page of a document into a JSON description of one sheet (its cells, column
 * widths, frozen rows and orientation) and hands it on standard input to a separate writer
 * program. WriteDocumentXlsx checks the page and the writer, creates the temporary file, starts
 * the writer with the target and the temporary's path, and waits for it. SaveDocumentSpreadsheet
 * gets the path from the save dialog, checks each chosen path before writing, and reports the
 * outcome in the status line or a message.
 */
#include "reports/DocumentXlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include "db/TextRules.h"
#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentRender.h"

namespace {

// A sheet name keeps within 31 characters and without []:*?/\.
QString sheetName(const QString& title) {
    QString name = title;
    static const QRegularExpression refused(QStringLiteral("[\\[\\]:*?/\\\\]"));
    name.replace(refused, QStringLiteral(" "));
    // Refused characters become blanks that simplified() then merges, so "Ведомость: март" gives
    // "Ведомость march"-free "Ведомость  март" and then "Ведомость март"; a title left empty takes
    // "Лист1".
    name = CutAtCharacter(name.simplified(), 31).trimmed();
    return name.isEmpty() ? QStringLiteral("Лист1") : name;
}

double numberOf(const QString& text) {
    QString digits = text;
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    return digits.toDouble();
}

// The styles the writer knows.
enum Style { kPlain = 0, kTitle = 1, kCaption = 2, kCell = 3, kTotal = 4, kDate = 5 };

// Each cell is five values: row, column, kind ("s" text, "n" number, "b" blank, "d" date), value
// and style.
QJsonArray cellOf(int row, int column, const QString& kind, const QJsonValue& value, int style) {
    return QJsonArray{row, column, kind, value, style};
}

// The sheet of the document's first page as the writer reads it.
QJsonObject sheetOf(const Document& doc) {
    // The pages are not empty here, because WriteDocumentXlsx refuses an empty document before
    // this is called.
    const DocumentPage& page = doc.pages.first();
    const DocumentTable& table = page.table;
    QJsonArray cells;
    int row = 0;
    cells << cellOf(row++, 0, QStringLiteral("s"), doc.institution, kPlain);
    cells << cellOf(row++, 0, QStringLiteral("s"), doc.title, kTitle);
    for (const QString& line : page.heading)
        cells << cellOf(row++, 0, QStringLiteral("s"), line, kPlain);
    // Leaves one empty row between the heading lines and the caption row.
    ++row;

    // Every column is at least 4 characters wide; a caption of 25 characters widens it to 16.
    QList<int> widths(table.captions.size(), 4);
    const int captionRow = row;
    for (int c = 0; c < table.captions.size(); ++c) {
        cells << cellOf(row, c, QStringLiteral("s"), table.captions.at(c), kCaption);
        // A long caption wraps; it widens its column only up to a point.
        widths[c] = std::max(widths[c], std::min(int(table.captions.at(c).size()), 16));
    }
    ++row;
    const int firstTotal = int(table.rows.size()) - table.totalRows;
    for (int r = 0; r < table.rows.size(); ++r, ++row) {
        const int style = r >= firstTotal || table.headingRows.contains(r) ? kTotal : kCell;
        const QList<DocumentCell>& line = table.rows.at(r);
        for (int c = 0; c < line.size(); ++c) {
            const DocumentCell& cell = line.at(c);
            // An empty cell is still written as a blank with its row's style, with a null value.
            if (cell.text.isEmpty()) {
                cells << cellOf(row, c, QStringLiteral("b"), QJsonValue(), style);
                continue;
            }
            if (cell.kind == DocumentCellKind::Number)
                cells << cellOf(row, c, QStringLiteral("n"), numberOf(cell.text), style);
            else
                cells << cellOf(row, c, QStringLiteral("s"), cell.text, style);
            // A cell beyond the captions is written but widens no column.
            if (c < widths.size()) widths[c] = std::max(widths[c], int(cell.text.size()));
        }
    }
    ++row;
    for (const QString& line : page.footer)
        cells << cellOf(row++, 0, QStringLiteral("s"), line, kPlain);
    cells << cellOf(row, 0, QStringLiteral("s"), QStringLiteral("Дата составления:"), kPlain);
    // The date goes beside its label as ISO text, which the kDate style marks as a date.
    cells << cellOf(row, 1, QStringLiteral("d"), doc.made.toString(Qt::ISODate), kDate);

    QJsonArray columnWidths;
    // Widths are capped at 60 characters, plus 2 for the margin: 70 gives 62, and 4 gives 6.
    for (int w : widths) columnWidths << std::min(w, 60) + 2;
    return QJsonObject{{QStringLiteral("sheet"), sheetName(doc.title)},
                       {QStringLiteral("landscape"), true},
                       {QStringLiteral("freezeRows"), captionRow + 1},
                       {QStringLiteral("widths"), columnWidths},
                       {QStringLiteral("cells"), cells}};
}

QString writerPath() { return PrivateProgramPath(QStringLiteral("tessora-xlsx")); }

}  // namespace

bool WriteDocumentXlsx(const Document& doc, const QString& path, QString* error) {
    const auto failed = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (doc.pages.isEmpty()) return failed(QStringLiteral("документ пуст"));
    const QString writer = writerPath();
    // Checked before any temporary file is made, so a missing writer leaves nothing behind.
    if (!QFileInfo(writer).isExecutable())
        return failed(QStringLiteral("не найдена программа записи книг Excel ") + writer);
    // The writer writes the book into a temporary beside its place, made and noted here so
    // that the next start clears what a kill left, and renames it over an earlier file in
    // one step. Through a link, the file the link leads to is written.
    const QString target = SaveTargetOf(path);
    TemporaryFile part(target);
    if (!part.create()) return failed(FileWriteErrorText(part.error(), path));
    QProcess process;
    process.start(writer, {target, part.path()});
    if (!process.waitForStarted(10000))
        return failed(QStringLiteral("не удалось запустить программу ") + writer);
    // Closing the write channel gives the writer the end of its input.
    process.write(QJsonDocument(sheetOf(doc)).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    // After two minutes the writer is killed and given up to five seconds to end.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return failed(QStringLiteral("программа записи книг Excel не ответила"));
    }
    // A crash or a non-zero exit reports the writer's standard error, or a general reason when it
    // printed nothing.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString reason = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return failed(reason.isEmpty()
                          ? QStringLiteral("программа записи книг Excel завершилась аварийно")
                          : reason);
    }
    return true;
}

QString SaveDocumentSpreadsheet(const Document& doc) {
    const QString folder = ProgramPlacePath(ProgramPlace::Documents);
    // The folder exists before the dialog proposes a path in it.
    MakePrivateFolder(folder);
    const auto failed = [](const QString& path, const QString& reason) {
        ShowStatus(QStringLiteral("Книга Excel не сохранена: ") + path);
        MsgBox(SaveFailureText(path, reason), vbExclamation);
        return QString();
    };
    SaveTargetChoice choice;
    choice.choose = [&](const QString& chosen) {
        // The first call gets an empty path and proposes the document's name in the folder. Later
        // calls show the path chosen before.
        return GetSaveFileName(
            QStringLiteral("Сохранить книгу Excel"),
            chosen.isEmpty() ? JoinPath(folder, DocumentFileName(doc) + QStringLiteral(".xlsx"))
                             : chosen,
            QStringLiteral("Книги Excel (*.xlsx)"));
    };
    choice.fileOf = [](const QString& chosen) {
        // "Отчёт.XLSX" is kept as it is, while "Отчёт" becomes "Отчёт.xlsx".
        return chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
                   ? chosen
                   : chosen + QStringLiteral(".xlsx");
    };
    // Told before the question, and before the writer, a program of its own, starts.
    choice.mayWrite = [&failed](const QString& path) {
        const int refusal = SaveTargetRefusalAt(path);
        if (refusal == 0) return SaveTargetVerdict::Write;
        // A non-zero refusal is an error code; it is reported here, before any writer starts.
        failed(path, FileWriteErrorText(refusal, path));
        return SaveTargetVerdict::Refused;
    };
    const QString path = ChooseSaveTarget(choice);
    // An empty path means the dialog was cancelled or the path refused, and a refusal has already
    // been reported.
    if (path.isEmpty()) return QString();
    QString error;
    if (!WriteDocumentXlsx(doc, path, &error)) return failed(path, error);
    ShowStatus(QStringLiteral("Книга Excel сохранена: ") + path);
    return path;
}
