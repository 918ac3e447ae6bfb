/*
 * Turns an import file of one of five kinds into rows of texts, one per configured column in
 * column order. LoadImportFile picks the reader by file type. Spreadsheets and Word tables become
 * a TableGrid whose header row is found by caption, text and CSV files are decoded and split into
 * lines, and an Access database is read with its lookup keys turned back into display names. Every
 * text is cut to the target field's size. A failure leaves a message and its style in the result,
 * and some failures also ask the dialog to close.
 */
#include "import/ImportLoaders.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>

#include "db/TextRules.h"
#include "import/ImportText.h"
#include "import/SourceDatabase.h"
#include "import/SpreadsheetReader.h"
#include "import/WordTableReader.h"
#include "platform/Prompt.h"

namespace {

// Turns a zero-based row and a one-based column into a cell name in bijective base 26. Column 1
// gives A and 26 gives Z. For 27, (26 % 26) gives A, then c becomes 1 and gives another A, so the
// name is AA. Row 0 gives 1.
QString cellName(int row, int column) {
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// Sets a critical message and asks the dialog to close.
ImportLoadResult spreadsheetFailure(int number, const QString& description) {
    ImportLoadResult r;
    r.message = kUnexpectedError + QString::number(number) + QLatin1Char(' ') + description;
    r.style = vbCritical;
    r.closeDialog = true;
    return r;
}

ImportLoadResult cellErrorFailure(const GridCell& cell, int row) {
    return spreadsheetFailure(
        kReadErrCellError,
        QStringLiteral("Несоответствие типа: ячейка %1 содержит значение ошибки %2.")
            .arg(cellName(row, cell.column), cell.errorText.trimmed()));
}

// Any rows already gathered stay in r; only the message and the exclamation style are set.
void stop(ImportLoadResult* r, const QString& message) {
    r->message = message;
    r->style = vbExclamation;
}

void stopWithError(ImportLoadResult* r, int number, const QString& description) {
    stop(r, kLoaderStopped + QString::number(number) + QLatin1Char(' ') + description);
}

// Renders a source value as a file would hold it. Null or invalid becomes empty, and flags go
// through FlagText. A date-time at exactly midnight shows as a date alone, and any other date-time
// keeps its time.
QString valueText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
        case QMetaType::Bool:
            return FlagText(v.toBool());
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                            : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return NumberText(v.toDouble());
        default:
            return v.toString();
    }
}

// The number at the start of a text (after blanks), 0 when there is none.
qint64 leadingNumber(const QString& text) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        negative = s.at(i++) == QLatin1Char('-');
    qint64 v = 0;
    // Digits stop being taken once the value reaches 10^12, which keeps it from overflowing. A
    // sign without digits gives 0. "  -42 кг" gives -42.
    for (; i < s.size() && s.at(i).isDigit() && v < 1000000000000LL; ++i)
        v = v * 10 + s.at(i).digitValue();
    return negative ? -v : v;
}

// Grid columns count from 1, so 0 marks a column whose caption was not found.
QList<int> unmapped(const ImportKindConfig& config) { return QList<int>(config.columns.size(), 0); }

bool tooLargeText(const QByteArray& bytes) { return bytes.size() > kMaxEntryBytes; }

// A text file over the limits is refused whole, as a workbook is: no rows, and the
// dialog closes. The message names the limit the file is over: its lines, or its bytes.
ImportLoadResult refusedTextFile(const QString& message) {
    ImportLoadResult r;
    stop(&r, message);
    r.closeDialog = true;
    return r;
}

ImportLoadResult textTooManyRows() {
    return refusedTextFile(
        QStringLiteral("Файл слишком велик для импорта (не более %1 строк).").arg(kMaxGridRows));
}

ImportLoadResult textTooManyBytes() {
    return refusedTextFile(QStringLiteral("Файл слишком велик для импорта (не более %1 МБ).")
                               .arg(kMaxEntryBytes / (1024 * 1024)));
}

}  // namespace

QStringList ImportFileTypeCaptions() {
    return {QStringLiteral("Таблица Microsoft Excel (*.xls *.xlsx *.ods)"),
            QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("CSV-файлы (*.csv)"),
            QStringLiteral("Документ Microsoft Word (*.doc *.docx *.odt)"),
            QStringLiteral("Базы данных Microsoft Access (*.mdb)")};
}

QList<int> ImportFileTypeNumbers() {
    return {kFileSpreadsheet, kFileText, kFileCsv, kFileWord, kFileDatabase};
}

QString CutToField(const ImportKindConfig& config, int column, const QString& text) {
    const int size = config.fieldSizes.value(column);
    if (config.isText(column) && size > 0) return CutAtCharacter(text, size);
    return text;
}

// The first row holding any caption is the header. Every caption in it maps its column, and a
// caption met twice keeps the later cell. Blank and unreadable cells are passed over. With no
// match the map stays all 0 and -1 is returned.
int MatchHeader(const ImportKindConfig& config, const TableGrid& grid, QList<int>* columnMap) {
    *columnMap = unmapped(config);
    for (int r = 0; r < grid.rows.size(); ++r) {
        bool matched = false;
        for (const GridCell& cell : grid.rows.at(r)) {
            if (cell.unreadable) continue;
            const QString text = cell.text.trimmed();
            if (text.isEmpty()) continue;
            for (int k = 0; k < config.columns.size(); ++k) {
                if (text == config.columns.at(k).Caption) {
                    (*columnMap)[k] = cell.column;
                    matched = true;
                }
            }
        }
        if (matched) return r;
    }
    return -1;
}

ImportLoadResult LoadTextLines(const ImportKindConfig& config, const QByteArray& bytes) {
    ImportLoadResult result;
    if (tooLargeText(bytes)) return textTooManyBytes();
    const QStringList lines = SplitImportLines(DecodeImportText(bytes));
    int i = 0;
    while (i < lines.size() && lines.at(i).isEmpty()) ++i;
    // A file of nothing but empty lines gives no rows and no message.
    if (i >= lines.size()) return result;
    int mapped = -1;
    // The first non-empty line must equal a caption exactly. That one column takes every later
    // line, and the other columns get a single blank. With no match there are no rows.
    for (int k = 0; k < config.columns.size() && mapped < 0; ++k)
        if (lines.at(i) == config.columns.at(k).Caption) mapped = k;
    if (mapped < 0) return result;
    const QString blank = QStringLiteral(" ");
    for (++i; i < lines.size(); ++i) {
        // The check comes before the append, so exactly kMaxGridRows data lines pass, and one more
        // refuses the whole file.
        if (result.rows.size() >= kMaxGridRows) return textTooManyRows();
        QStringList row(config.columns.size(), blank);
        const QString& line = lines.at(i);
        row[mapped] = line.isEmpty() ? blank : CutToField(config, mapped, line);
        result.rows << row;
    }
    return result;
}

ImportLoadResult LoadCsvLines(const ImportKindConfig& config, const QByteArray& bytes) {
    ImportLoadResult result;
    if (tooLargeText(bytes)) return textTooManyBytes();
    const QStringList lines = SplitImportLines(DecodeImportText(bytes));
    auto skipped = [](const QString& line) {
        return line.isEmpty() || line.startsWith(QLatin1Char('#'));
    };
    int i = 0;
    while (i < lines.size() && skipped(lines.at(i))) ++i;
    // With nothing but comments and empty lines, the last of them serves as the header.
    const QString header = i < lines.size() ? lines.at(i) : lines.value(lines.size() - 1);
    QStringList words;
    const int last = Translation_line_in_words(header, &words);
    // -1 marks a column the header does not name. Only the first kCsvMaxWords words are matched,
    // and a caption named twice keeps the later word.
    QList<int> map(config.columns.size(), -1);
    for (int f = 0; f <= last && f < kCsvMaxWords; ++f) {
        const QString field = words.value(f).trimmed();
        for (int k = 0; k < config.columns.size(); ++k)
            if (field == config.columns.at(k).Caption) map[k] = f;
    }
    for (++i; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(QLatin1Char('#'))) continue;
        // Comment lines are dropped. An empty line is dropped unless it is the file's last, which
        // still becomes a row.
        if (line.isEmpty() && i != lines.size() - 1) continue;
        if (result.rows.size() >= kMaxGridRows) return textTooManyRows();
        Translation_line_in_words(line, &words);
        QStringList row;
        row.reserve(config.columns.size());
        for (int k = 0; k < config.columns.size(); ++k)
            row << (map.at(k) >= 0 ? CutToField(config, k, words.value(map.at(k))) : QString());
        result.rows << row;
    }
    return result;
}

ImportLoadResult LoadSpreadsheetGrid(const ImportKindConfig& config, const TableGrid& grid,
                                     const QString& groupName) {
    ImportLoadResult result;
    QList<int> map;
    const int header = MatchHeader(config, grid, &map);
    // Every cell read while the header was looked for must be readable.
    const int scanned = header >= 0 ? header + 1 : int(grid.rows.size());
    for (int r = 0; r < scanned; ++r)
        for (const GridCell& cell : grid.rows.at(r))
            if (cell.unreadable) return cellErrorFailure(cell, r);
    // For the students the group column ignores the file and takes groupName in every row.
    const int groupColumn = config.kind == kKindStudents ? config.groupColumn() : -1;
    for (int r = header + 1; r < grid.rows.size(); ++r) {
        QStringList row;
        row.reserve(config.columns.size());
        for (int k = 0; k < config.columns.size(); ++k) {
            if (k == groupColumn) {
                row << groupName;
                continue;
            }
            // In data rows, only mapped cells are checked. The first unreadable one refuses the
            // load and names its cell.
            const GridCell* cell = map.at(k) > 0 ? grid.cell(r, map.at(k)) : nullptr;
            if (cell && cell->unreadable) return cellErrorFailure(*cell, r);
            row << (cell ? CutToField(config, k, cell->text) : QString());
        }
        result.rows << row;
    }
    return result;
}

ImportLoadResult LoadWordGrid(const ImportKindConfig& config, const TableGrid& grid) {
    ImportLoadResult result;
    QList<int> map;
    const int header = MatchHeader(config, grid, &map);
    for (int r = header + 1; r < grid.rows.size(); ++r) {
        QStringList row;
        row.reserve(config.columns.size());
        for (int k = 0; k < config.columns.size(); ++k) {
            if (map.at(k) <= 0) {
                row << QString();
                continue;
            }
            const GridCell* cell = grid.cell(r, map.at(k));
            if (!cell || cell->unreadable) {
                // A row with fewer cells or a merged cell: Word cannot give that cell.
                stop(&result, kWordNoTable);
                // The rows gathered before the bad cell stay in the result with the message.
                return result;
            }
            row << CutToField(config, k, cell->text);
        }
        result.rows << row;
    }
    return result;
}

ImportLoadResult LoadSourceDatabase(const ImportKindConfig& config, SourceDatabase& source) {
    ImportLoadResult result;
    if (config.table.isEmpty() || !source.hasTable(config.table)) {
        stop(&result, kDatabaseNoTable);
        return result;
    }
    SourceTable table;
    DbError err;
    if (!source.readTable(config.table, &table, &err)) {
        stopWithError(&result, err.number, err.description);
        return result;
    }
    // Each lookup column's directory in the source, as key → display text; a directory
    // the source lacks matches no key, one it has is read within the same limits.
    QList<QHash<qint64, QString>> lookups(config.columns.size());
    QList<int> fieldIndex(config.columns.size(), -1);
    for (int k = 0; k < config.columns.size(); ++k) {
        const ImportColumnRule& rule = config.columns.at(k);
        // -1 when the source lacks the field. This is refused only when a record is read, so an
        // empty table loads no rows and gives no message.
        fieldIndex[k] = table.column(rule.FieldName);
        if (rule.LookupField.isEmpty() || !source.hasTable(rule.LookupTable)) continue;
        SourceTable lookup;
        if (!source.readTable(rule.LookupTable, &lookup, &err)) {
            stopWithError(&result, err.number, err.description);
            return result;
        }
        // The key is found by the target field's own name in the directory, such as IDP in SPPREP.
        // If that or the display field is missing, the map stays empty, and any non-null value in
        // this column later stops the load.
        const int key = lookup.column(rule.FieldName);
        const int display = lookup.column(rule.LookupField);
        if (key < 0 || display < 0) continue;
        for (const QVariantList& row : std::as_const(lookup.rows)) {
            const qint64 id = leadingNumber(valueText(row.at(key)));
            // For a key repeated in the directory, the first row's text is kept.
            if (!lookups[k].contains(id)) lookups[k].insert(id, valueText(row.at(display)));
        }
    }
    for (const QVariantList& record : std::as_const(table.rows)) {
        QStringList row;
        row.reserve(config.columns.size());
        for (int k = 0; k < config.columns.size(); ++k) {
            const ImportColumnRule& rule = config.columns.at(k);
            if (fieldIndex.at(k) < 0) {
                stopWithError(&result, kErrItemNotFound,
                              QStringLiteral("Элемент не найден в этой коллекции: \"%1\".")
                                  .arg(rule.FieldName));
                return result;
            }
            const QVariant value = record.at(fieldIndex.at(k));
            QString text;
            if (rule.LookupField.isEmpty()) {
                text = valueText(value);
            } else if (value.isValid() && !value.isNull()) {
                const qint64 id = leadingNumber(valueText(value));
                auto it = lookups.at(k).constFind(id);
                if (it == lookups.at(k).constEnd()) {
                    stopWithError(&result, kErrNoCurrentRecord,
                                  QStringLiteral("Нет текущей записи."));
                    return result;
                }
                text = it.value();
            }
            row << CutToField(config, k, text);
        }
        result.rows << row;
    }
    return result;
}

ImportLoadResult LoadImportFile(const ImportKindConfig& config, int fileType, const QString& path,
                                const QString& groupName) {
    ImportLoadResult result;
    switch (fileType) {
        case kFileSpreadsheet: {
            TableGrid grid;
            ReadError err;
            if (!ReadSpreadsheetFile(path, &grid, &err))
                return spreadsheetFailure(err.number, err.description);
            return LoadSpreadsheetGrid(config, grid, groupName);
        }
        case kFileText:
        case kFileCsv: {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return spreadsheetFailure(
                    kReadErrOpen, QStringLiteral("Не удается открыть файл \"%1\".").arg(path));
            // The size is checked before the file is read whole, and the loaders check the bytes
            // again.
            if (file.size() > kMaxEntryBytes) return textTooManyBytes();
            const QByteArray bytes = file.readAll();
            return fileType == kFileText ? LoadTextLines(config, bytes)
                                         : LoadCsvLines(config, bytes);
        }
        case kFileWord: {
            TableGrid grid;
            ReadError err;
            switch (ReadWordTableFile(path, &grid, &err)) {
                case WordTableOutcome::Read:
                    return LoadWordGrid(config, grid);
                case WordTableOutcome::NoTable:
                    stop(&result, kWordNoTable);
                    return result;
                case WordTableOutcome::Failed:
                    // Conversion failures carry their own full text. Other failures get the stop
                    // prefix and their number.
                    if (err.number == kReadErrNoConverter || err.number == kReadErrConversion)
                        stop(&result, err.description);
                    else
                        stopWithError(&result, err.number, err.description);
                    return result;
            }
            // An outcome the switch does not name gives an empty result.
            return result;
        }
        case kFileDatabase: {
            DbError err;
            std::unique_ptr<SourceDatabase> source = SourceDatabase::open(path, &err);
            if (!source && err.number == kErrLeftoverBeside) {
                // What stands beside the file is named, and nothing was read: the dialog
                // has no rows to show.
                stop(&result, err.description);
                result.closeDialog = true;
                return result;
            }
            if (!source) {
                stopWithError(&result, err.number, err.description);
                return result;
            }
            return LoadSourceDatabase(config, *source);
        }
        default:
            // An unknown file type gives an empty result with no message.
            return result;
    }
}
