// tessora-xlsx: writes one worksheet as an .xlsx workbook with libxlsxwriter.
//
// It is a program of its own because libxlsxwriter packs the workbook through the
// system's minizip, whose function names QuaZip (linked into the main program for the
// import and the database archives) also exports with other signatures: in one
// process one of the two would call the other's functions.
//
// Usage: tessora-xlsx FILE [TEMPORARY], the sheet as JSON on standard input (up to
// 64 MB):
//   {"sheet": name, "landscape": bool, "freezeRows": n, "widths": [w...],
//    "cells": [[row, column, kind, value, style]...]}
// kind "s" text, "n" number, "d" date ("yyyy-MM-dd"), "b" blank; style 0 plain,
// 1 title, 2 caption, 3 cell, 4 total, 5 date. A character XML cannot carry (a control
// character other than tab and line break, U+FFFE, U+FFFF, half of a surrogate pair)
// is written as U+FFFD. A cell's text that holds "_xHHHH_" (four hexadecimal digits,
// which a workbook's reader takes for the character HHHH) is written with that
// underscore as "_x005F_", so that what is read back is the text given.
//
// The workbook is written into a temporary beside FILE, open to its owner only, and
// renamed over FILE once it is whole and on disk: a failure or a kill at any moment
// leaves an earlier FILE as it was. FILE a symbolic link, the file it leads to is
// written and the link stays. The temporary is TEMPORARY, an empty file the caller made
// beside FILE and keeps note of; without it the writer makes one of its own under a
// short name of its process ("tessora-<process>-<n>.part"), and clears there what
// killed writers left. libxlsxwriter does not survive every failed
// allocation of its own, so it runs in a child process: memory running out there ends
// the child, and this process says so. Exit status 0 when the file is written;
// otherwise a reason in Russian on standard error.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/FileWrite.h"

namespace {

constexpr qint64 kMaxInput = 64LL * 1024 * 1024;
constexpr int kMaxRow = 1048575;
constexpr int kMaxColumn = 16383;
constexpr int kMaxText = 32767;
constexpr int kMaxSheetName = 31;
// The child's exit status when it has said why it failed.
constexpr int kReported = 3;

const QString kNoMemory = QStringLiteral("не хватило памяти для записи книги");

// Where the reasons go: standard error, kept aside in the child while the library's own
// English messages go nowhere.
FILE* g_messages = stderr;

int fail(const QString& reason) {
    std::fputs(reason.toUtf8().constData(), g_messages);
    std::fputc('\n', g_messages);
    std::fflush(g_messages);
    return 1;
}

// In the child: says why, for the parent to pass on.
int report(const QString& reason) {
    fail(reason);
    return kReported;
}

struct Cell {
    int row = 0;
    int column = 0;
    char kind = 'b';
    int style = 0;
    double number = 0;
    QByteArray text;
    lxw_datetime date{};
};

struct Sheet {
    QByteArray name;
    bool landscape = false;
    int freezeRows = 0;
    std::vector<double> widths;
    std::vector<Cell> cells;
};

// Standard input to its end: a pipe gives it in parts, as the other side writes.
bool readInput(QByteArray* input, QString* reason) {
    QByteArray data;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            *reason = QStringLiteral("не удалось прочитать лист со стандартного ввода");
            return false;
        }
        if (data.size() + got > kMaxInput) {
            *reason = QStringLiteral("лист больше 64 МБ");
            return false;
        }
        data.append(buffer, got);
    }
    *input = std::move(data);
    return true;
}

// Whether an escape of a workbook's text ("_x" four hexadecimal digits "_") starts at i.
bool escapeAt(const QString& text, qsizetype i) {
    if (i + 6 >= text.size() || text.at(i) != u'_' || text.at(i + 1) != u'x' ||
        text.at(i + 6) != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const char16_t c = text.at(k).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The text with every character XML 1.0 cannot carry, and the control characters
// besides tab and line break, replaced by U+FFFD; a carriage return becomes a line
// break. At most `limit` UTF-16 units as written, a surrogate pair never cut in two.
// With `escaped`, the underscore that starts an escape of a workbook's text is written
// as the escape of an underscore, "_x005F_".
QByteArray xmlText(const QString& text, qsizetype limit, bool escaped = false) {
    QString out;
    out.reserve(qMin(text.size(), limit));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escaped && escapeAt(text, i)) {
            const QString underscore = QStringLiteral("_x005F_");
            if (out.size() + underscore.size() > limit) break;
            out += underscore;
            continue;
        }
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            if (out.size() + 2 > limit) break;
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        if (out.size() + 1 > limit) break;
        if (c == u'\r') {
            if (i + 1 >= text.size() || text.at(i + 1) != u'\n') out += u'\n';
            continue;
        }
        const bool carried = c == u'\t' || c == u'\n' || (c >= 0x20 && c < 0x7F) ||
                             (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        out += carried ? QChar(c) : QChar(0xFFFD);
    }
    return out.toUtf8();
}

// The sheet as the program sends it; false with the reason for anything else.
bool parseSheet(const QByteArray& json, Sheet* sheet, QString* reason) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        *reason = QStringLiteral("лист не записан в формате JSON");
        return false;
    }
    const QJsonObject data = doc.object();
    const QJsonValue cells = data.value(QStringLiteral("cells"));
    if (!cells.isArray()) {
        *reason = QStringLiteral("ячейки листа (cells) не заданы массивом");
        return false;
    }
    sheet->name = xmlText(data.value(QStringLiteral("sheet")).toString(), kMaxSheetName);
    sheet->landscape = data.value(QStringLiteral("landscape")).toBool();
    const int freeze = data.value(QStringLiteral("freezeRows")).toInt(0);
    sheet->freezeRows = freeze > 0 && freeze <= kMaxRow ? freeze : 0;
    const QJsonArray widths = data.value(QStringLiteral("widths")).toArray();
    for (qsizetype c = 0; c < widths.size() && c <= kMaxColumn; ++c)
        sheet->widths.push_back(qBound(1.0, widths.at(c).toDouble(), 255.0));

    const QJsonArray list = cells.toArray();
    sheet->cells.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonArray item = list.at(i).toArray();
        Cell cell;
        cell.row = item.at(0).toInt(-1);
        cell.column = item.at(1).toInt(-1);
        const QString kind = item.at(2).toString();
        const QJsonValue value = item.at(3);
        cell.style = item.at(4).toInt(0);
        bool valid = cell.row >= 0 && cell.row <= kMaxRow && cell.column >= 0 &&
                     cell.column <= kMaxColumn && cell.style >= 0 && cell.style <= 5;
        if (kind == QLatin1String("s")) {
            cell.kind = 's';
            valid = valid && value.isString();
            cell.text = xmlText(value.toString(), kMaxText, true);
        } else if (kind == QLatin1String("n")) {
            cell.kind = 'n';
            valid = valid && value.isDouble();
            cell.number = value.toDouble();
        } else if (kind == QLatin1String("d")) {
            cell.kind = 'd';
            const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
            valid = valid && date.isValid();
            cell.date = {date.year(), date.month(), date.day(), 0, 0, 0};
        } else {
            valid = valid && kind == QLatin1String("b");
        }
        if (!valid) {
            *reason = QStringLiteral("ячейка %1 листа записана неверно").arg(i + 1);
            return false;
        }
        sheet->cells.push_back(std::move(cell));
    }
    return true;
}

// A failure of the library, in Russian; errorNumber is the system's error of the step.
QString libraryErrorText(lxw_error error, int errorNumber, const QString& file) {
    switch (error) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return kNoMemory;
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
            return QStringLiteral("не удалось записать временный файл книги") +
                   (errorNumber ? QStringLiteral(": ") +
                                      FileWriteErrorText(errorNumber,
                                                         QDir::tempPath() + QStringLiteral("/x"))
                                : QString());
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return errorNumber ? FileWriteErrorText(errorNumber, file)
                               : QStringLiteral("ошибка записи файла книги");
        default:
            return QStringLiteral("ошибка библиотеки записи книг (код %1)").arg(int(error));
    }
}

// Writes the workbook to file (path names it in messages); 0, or kReported once it has
// said why not.
int writeWorkbook(const Sheet& sheet, const QByteArray& file, const QString& path) {
    lxw_workbook* book = workbook_new(file.constData());
    if (!book) return report(kNoMemory);
    const bool named = !sheet.name.isEmpty() &&
                       workbook_validate_sheet_name(book, sheet.name.constData()) == LXW_NO_ERROR;
    lxw_worksheet* worksheet =
        workbook_add_worksheet(book, named ? sheet.name.constData() : nullptr);
    lxw_format* styles[6] = {nullptr};
    bool made = worksheet != nullptr;
    for (int s = 1; s < 6 && made; ++s) made = (styles[s] = workbook_add_format(book)) != nullptr;
    if (!made) {
        workbook_close(book);
        return report(kNoMemory);
    }
    format_set_bold(styles[1]);
    format_set_font_size(styles[1], 12);
    format_set_bold(styles[2]);
    format_set_text_wrap(styles[2]);
    format_set_align(styles[2], LXW_ALIGN_CENTER);
    format_set_align(styles[2], LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(styles[2], LXW_BORDER_THIN);
    format_set_border(styles[3], LXW_BORDER_THIN);
    format_set_border(styles[4], LXW_BORDER_THIN);
    format_set_bold(styles[4]);
    format_set_num_format(styles[5], "dd.mm.yyyy");
    format_set_align(styles[5], LXW_ALIGN_LEFT);

    lxw_error error = LXW_NO_ERROR;
    for (const Cell& cell : sheet.cells) {
        const auto row = lxw_row_t(cell.row);
        const auto column = lxw_col_t(cell.column);
        lxw_format* format = styles[cell.style];
        switch (cell.kind) {
            case 's':
                error =
                    worksheet_write_string(worksheet, row, column, cell.text.constData(), format);
                break;
            case 'n':
                error = worksheet_write_number(worksheet, row, column, cell.number, format);
                break;
            case 'd':
                error = worksheet_write_datetime(worksheet, row, column,
                                                 const_cast<lxw_datetime*>(&cell.date), format);
                break;
            default:
                error = worksheet_write_blank(worksheet, row, column, format);
                break;
        }
        if (error != LXW_NO_ERROR) break;
    }
    for (size_t c = 0; c < sheet.widths.size() && error == LXW_NO_ERROR; ++c)
        error =
            worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), sheet.widths[c], nullptr);
    if (error != LXW_NO_ERROR) {
        workbook_close(book);
        return report(libraryErrorText(error, 0, path));
    }
    if (sheet.freezeRows > 0) worksheet_freeze_panes(worksheet, lxw_row_t(sheet.freezeRows), 0);
    if (sheet.landscape) worksheet_set_landscape(worksheet);
    errno = 0;
    error = workbook_close(book);
    const int closeErrno = errno;
    if (error != LXW_NO_ERROR) return report(libraryErrorText(error, closeErrno, path));
    return 0;
}

// The child that runs the library: the sheet is read and written there, so that memory
// running out, however the library meets it, ends only the child. It writes the
// temporary through the descriptor this process opened, never by its name: once the
// temporary is gone (its writer ended, the program removed it), nothing the child
// still writes takes a name in the folder. And it ends with this process.
int runWriter(const QByteArray& input, int partFd, const QString& partPath, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;  // its writer is gone already
    const QByteArray own = "/proc/self/fd/" + QByteArray::number(partFd);
    const QByteArray file =
        ::access(own.constData(), W_OK) == 0 ? own : QFile::encodeName(partPath);
    // No core file of a child that ran out of memory.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (FILE* own = fdopen(dup(STDERR_FILENO), "w")) g_messages = own;
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    try {
        Sheet sheet;
        QString reason;
        if (!parseSheet(input, &sheet, &reason)) return report(reason);
        return writeWorkbook(sheet, file, partPath);
    } catch (const std::bad_alloc&) {
        return report(kNoMemory);
    }
}

// The temporary, opened for the child to write: an empty file of this user's, not a link
// or anything else; -1 for any other.
int openTemporary(const QByteArray& part) {
    const int fd = ::open(part.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
        info.st_uid == ::geteuid())
        return fd;
    ::close(fd);
    return -1;
}

int run(const QByteArray& file, const QByteArray& given) {
    const QString named = QFile::decodeName(file);
    const QString path = SaveTargetOf(named);
    QByteArray input;
    QString reason;
    if (!readInput(&input, &reason)) return fail(reason);

    QString partPath = QFile::decodeName(given);
    if (partPath.isEmpty()) {
        RemoveDeadTemporariesIn(QFileInfo(path).absolutePath());
        partPath = CreateTemporaryBeside(path);
        if (partPath.isEmpty()) return fail(FileWriteErrorText(errno, named));
    }
    const QByteArray part = QFile::encodeName(partPath);
    const int partFd = openTemporary(part);
    if (partFd < 0) {
        if (given.isEmpty()) ::unlink(part.constData());
        return fail(FileWriteErrorText(EEXIST, partPath));
    }

    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = fork();
    if (child < 0) {
        ::unlink(part.constData());
        return fail(FileWriteErrorText(errno, partPath));
    }
    if (child == 0) ::_exit(runWriter(input, partFd, partPath, parent));
    ::close(partFd);
    input = QByteArray();
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::unlink(part.constData());
        if (waited != child) return fail(QStringLiteral("запись книги прервана"));
        if (WIFEXITED(status) && WEXITSTATUS(status) == kReported) return 1;
        const QString how = WIFSIGNALED(status) ? QStringLiteral("сигнал %1").arg(WTERMSIG(status))
                                                : QStringLiteral("код %1").arg(WEXITSTATUS(status));
        return fail(QStringLiteral("запись книги прервана (") + how +
                    QStringLiteral("): вероятно, не хватило памяти"));
    }
    if (const int error = ReplaceFileWith(partPath, path)) {
        ::unlink(part.constData());
        return fail(FileWriteErrorText(error, named));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || !*argv[1] || (argc == 3 && !*argv[2]))
        return fail(QStringLiteral("вызов: tessora-xlsx ФАЙЛ [ВРЕМЕННЫЙ_ФАЙЛ] < лист.json"));
    try {
        return run(QByteArray(argv[1]), argc == 3 ? QByteArray(argv[2]) : QByteArray());
    } catch (const std::bad_alloc&) {
        return fail(kNoMemory);
    }
}
