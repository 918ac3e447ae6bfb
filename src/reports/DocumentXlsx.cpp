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
    name = name.simplified().left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Лист1") : name;
}

double numberOf(const QString& text) {
    QString digits = text;
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    return digits.toDouble();
}

// The styles the writer knows.
enum Style { kPlain = 0, kTitle = 1, kCaption = 2, kCell = 3, kTotal = 4, kDate = 5 };

QJsonArray cellOf(int row, int column, const QString& kind, const QJsonValue& value, int style) {
    return QJsonArray{row, column, kind, value, style};
}

// The sheet of the document's first page as the writer reads it.
QJsonObject sheetOf(const Document& doc) {
    const DocumentPage& page = doc.pages.first();
    const DocumentTable& table = page.table;
    QJsonArray cells;
    int row = 0;
    cells << cellOf(row++, 0, QStringLiteral("s"), doc.institution, kPlain);
    cells << cellOf(row++, 0, QStringLiteral("s"), doc.title, kTitle);
    for (const QString& line : page.heading)
        cells << cellOf(row++, 0, QStringLiteral("s"), line, kPlain);
    ++row;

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
            if (cell.text.isEmpty()) {
                cells << cellOf(row, c, QStringLiteral("b"), QJsonValue(), style);
                continue;
            }
            if (cell.kind == DocumentCellKind::Number)
                cells << cellOf(row, c, QStringLiteral("n"), numberOf(cell.text), style);
            else
                cells << cellOf(row, c, QStringLiteral("s"), cell.text, style);
            if (c < widths.size()) widths[c] = std::max(widths[c], int(cell.text.size()));
        }
    }
    ++row;
    for (const QString& line : page.footer)
        cells << cellOf(row++, 0, QStringLiteral("s"), line, kPlain);
    cells << cellOf(row, 0, QStringLiteral("s"), QStringLiteral("Дата составления:"), kPlain);
    cells << cellOf(row, 1, QStringLiteral("d"), doc.made.toString(Qt::ISODate), kDate);

    QJsonArray columnWidths;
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
    if (doc.pages.isEmpty()) return failed(QStringLiteral("Документ пуст."));
    const QString writer = writerPath();
    if (!QFileInfo(writer).isExecutable())
        return failed(QStringLiteral("Не найдена программа записи книг Excel: ") + writer);
    QProcess process;
    process.start(writer, {path});
    if (!process.waitForStarted(10000))
        return failed(QStringLiteral("Не удалось запустить программу ") + writer);
    process.write(QJsonDocument(sheetOf(doc)).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        QFile::remove(path);
        return failed(QStringLiteral("Программа записи книг Excel не ответила."));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QFile::remove(path);
        return failed(QString::fromUtf8(process.readAllStandardError()).trimmed());
    }
    return true;
}

QString SaveDocumentSpreadsheet(const Document& doc) {
    const QString folder = JoinPath(ProgramFolder(), QStringLiteral("Документы"));
    const QString path = JoinPath(folder, DocumentFileName(doc) + QStringLiteral(".xlsx"));
    if (QFileInfo::exists(path) &&
        MsgBox(QStringLiteral("Файл ") + path + QStringLiteral(" уже существует. Заменить его?"),
               vbYesNo | vbQuestion | vbDefaultButton2) != vbYes)
        return QString();
    // Written beside the target first: a failure leaves an earlier file as it was.
    const QString partial = path + QStringLiteral(".part");
    QString error;
    bool saved = MakePrivateFolder(folder);
    if (!saved) error = QStringLiteral("Не удалось создать папку ") + folder + QLatin1Char('.');
    QFile::remove(partial);
    if (saved) saved = WriteDocumentXlsx(doc, partial, &error);
    if (saved && QFileInfo::exists(path)) saved = QFile::remove(path);
    if (saved) saved = QFile::rename(partial, path);
    if (!saved) {
        QFile::remove(partial);
        MsgBox(QStringLiteral("Не удалось сохранить файл ") + path + QLatin1Char('.') +
                   (error.isEmpty() ? QString() : QLatin1Char(' ') + error),
               vbExclamation);
        return QString();
    }
    ShowStatus(QStringLiteral("Книга Excel сохранена: ") + path);
    return path;
}
