// Saving the documents. The workbook writer as the program runs it and as a user may run
// it by hand: a sheet of several megabytes, a sheet fed slowly, texts XML cannot carry,
// wrong input, memory running out. The PDF and the workbook saves killed at the system
// calls they make on their files (an earlier file is always whole, and the next start
// clears what the kill left), and the messages of a save that failed.
//
// The kills and the write errors come from strace, which stops a process at a chosen
// call of a chosen file as kill -9 would, or makes the call fail as a full disk would.
#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstdio>

#include "import/SpreadsheetReader.h"
#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/PrintForm.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentRender.h"
#include "reports/DocumentXlsx.h"
#include "support/BadFiles.h"
#include "support/ChildTest.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/PrintToFile.h"
#include "support/SyscallTrace.h"
#include "support/TestSupport.h"

namespace {

QString writerProgram() {
    return JoinPath(QCoreApplication::applicationDirPath(), QStringLiteral("tessora-xlsx"));
}

// The writer as it ships: the test build's own copy without the sanitizers when there
// is one (they reserve terabytes of address space, so no memory limit can hold them).
QString shippedWriterProgram() {
    const QString plain =
        JoinPath(QCoreApplication::applicationDirPath(), QStringLiteral("tessora-xlsx-plain"));
    return QFileInfo(plain).isExecutable() ? plain : writerProgram();
}

// A sheet as the program sends it: `rows` rows of a number and `columns - 1` texts of
// `width` characters.
QByteArray sheetJson(int rows, int columns, int width = 8) {
    QByteArray json = "{\"sheet\":\"Лист\",\"freezeRows\":1,\"widths\":[10,20],\"cells\":[";
    for (int r = 0; r < rows; ++r) {
        json += "[" + QByteArray::number(r) + ",0,\"n\"," + QByteArray::number(r * 3) + ",3]";
        for (int c = 1; c < columns; ++c) {
            QByteArray text = "т" + QByteArray::number(r) + "-" + QByteArray::number(c) + " ";
            while (text.size() < width) text += 'x';
            json += ",[" + QByteArray::number(r) + "," + QByteArray::number(c) + ",\"s\",\"" +
                    text + "\",3]";
        }
        if (r + 1 < rows) json += ',';
    }
    return json + "]}";
}

struct Finished {
    bool started = false;
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QString error;  // standard error
};

Finished finish(QProcess& process, int timeoutMs = 120000) {
    Finished f;
    f.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        f.crashed = true;
    }
    f.crashed = f.crashed || process.exitStatus() != QProcess::NormalExit;
    f.exitCode = process.exitCode();
    f.error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return f;
}

// Runs the writer on target with input, all of it written at once.
Finished runWriter(const QString& target, const QByteArray& input,
                   const QString& program = writerProgram(), const QStringList& more = {}) {
    QProcess process;
    process.start(program, QStringList{target} + more);
    if (!process.waitForStarted(10000)) return {};
    process.write(input);
    process.closeWriteChannel();
    return finish(process);
}

// The rows of a workbook as the import reads it: each row's texts, column by column.
QList<QStringList> workbookRows(const QString& path, QString* error = nullptr) {
    TableGrid grid;
    ReadError readError;
    if (!ReadSpreadsheetFile(path, &grid, &readError)) {
        if (error) *error = readError.description;
        return {};
    }
    QList<QStringList> rows;
    for (const QList<GridCell>& row : grid.rows) {
        QStringList texts;
        for (const GridCell& cell : row) texts << cell.text;
        rows << texts;
    }
    return rows;
}

QByteArray zipEntry(const QString& path, const QString& entry) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry)) return QByteArray();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

// ---- the process as the system sees it ----

// The system call the process is in, from /proc: "0 0x0 ..." is read() of descriptor 0.
bool waitsOnInput(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 && parts.at(0) == "0" && parts.at(1) == "0x0";
}

// The bytes the process has read so far.
qint64 bytesRead(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/io").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

}  // namespace

// ---- the writer ----

TEST(WorkbookWriter, ASheetOfSeveralMegabytesIsWrittenWhole) {
    // 4,000 rows of 6 columns, 3.6 MB: far more than a pipe holds at once.
    const QByteArray json = sheetJson(4000, 6, 160);
    ASSERT_GT(json.size(), 3 * 1024 * 1024);
    const QString target = TestFile(QStringLiteral("большой.xlsx"));
    const Finished f = runWriter(target, json);
    ASSERT_FALSE(f.crashed);
    ASSERT_EQ(f.exitCode, 0) << f.error.toStdString();
    // Every row there, up to the last cell of the last one.
    const QByteArray sheet = zipEntry(target, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(sheet.count("<row "), 4000);
    EXPECT_TRUE(sheet.contains("<c r=\"A4000\" s=\"1\"><v>11997</v></c>"));
    EXPECT_TRUE(sheet.contains("<c r=\"F4000\""));
    EXPECT_TRUE(zipEntry(target, QStringLiteral("xl/sharedStrings.xml"))
                    .contains(QStringLiteral("т3999-5 xxx").toUtf8()));
    EXPECT_EQ(filesIn(TestFolder()), QStringList{QStringLiteral("большой.xlsx")});
}

TEST(WorkbookWriter, ASheetFedSlowlyIsReadToItsEnd) {
    const QByteArray json = sheetJson(40, 3);
    const int cut = int(json.indexOf("],[")) + 2;  // the opening and the first cell
    const QString target = TestFile(QStringLiteral("медленный.xlsx"));
    QProcess process;
    process.start(writerProgram(), {target});
    ASSERT_TRUE(process.waitForStarted(10000));
    const qint64 pid = process.processId();
    ASSERT_TRUE(PollUntil(process, [pid] { return waitsOnInput(pid); }));
    const qint64 before = bytesRead(pid);
    process.write(json.left(cut));
    ASSERT_TRUE(process.waitForBytesWritten(10000));
    // The first part is read, and the writer waits for the rest.
    const bool waits = PollUntil(process, [pid, before, cut] {
        return bytesRead(pid) >= before + cut && waitsOnInput(pid);
    });
    EXPECT_TRUE(waits) << "the writer stopped after the first part";
    if (waits) {
        process.write(json.mid(cut));
    }
    process.closeWriteChannel();
    const Finished f = finish(process);
    ASSERT_FALSE(f.crashed);
    ASSERT_EQ(f.exitCode, 0) << f.error.toStdString();
    const QList<QStringList> rows = workbookRows(target);
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows.last(), (QStringList{"117", "т39-1 x", "т39-2 x"}));
}

TEST(WorkbookWriter, ATextXmlCannotCarryIsWrittenWithItsCharactersReplaced) {
    // As JSON escapes: U+FFFE, U+FFFF, a lone half of a surrogate pair each way, control
    // characters, DEL and a C1 control; a tab, a line break and a whole pair stay.
    const QByteArray json =
        "{\"cells\":["
        "[0,0,\"s\",\"a\\uFFFEb\\uFFFFc\",0],"
        "[1,0,\"s\",\"d\\uD800e\\uDC00f\",0],"
        "[2,0,\"s\",\"g\\u0001h\\u001Fi\\u007Fj\\u0085k\",0],"
        "[3,0,\"s\",\"l\\tm\\nn\\r\\no\\rp\",0],"
        "[4,0,\"s\",\"q\\uD83D\\uDE00r\",0]],"
        "\"sheet\":\"Лист\\uFFFE\"}";
    const QString target = TestFile(QStringLiteral("знаки.xlsx"));
    const Finished f = runWriter(target, json);
    ASSERT_FALSE(f.crashed);
    ASSERT_EQ(f.exitCode, 0) << f.error.toStdString();
    for (const QString& part :
         {QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("xl/workbook.xml")}) {
        SCOPED_TRACE(part.toStdString());
        const QByteArray xml = zipEntry(target, part);
        ASSERT_FALSE(xml.isEmpty());
        // Read by a strict reader to its end.
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) reader.readNext();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        for (const char* raw : {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xED\xA0\x80", "\xED\xB0\x80"})
            EXPECT_FALSE(xml.contains(raw));
    }
    const QString r = QString(QChar(0xFFFD));
    const QList<QStringList> rows = workbookRows(target);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].value(0), "a" + r + "b" + r + "c");
    EXPECT_EQ(rows[1].value(0), "d" + r + "e" + r + "f");
    EXPECT_EQ(rows[2].value(0), "g" + r + "h" + r + "i" + r + "j" + r + "k");
    EXPECT_EQ(rows[3].value(0), QStringLiteral("l\tm\nn\no\np"));
    EXPECT_EQ(rows[4].value(0), QStringLiteral("q😀r"));
}

TEST(WorkbookWriter, WrongInputIsRefusedInRussianAndAnEarlierFileStays) {
    const QString target = TestFile(QStringLiteral("ведомость.xlsx"));
    const QByteArray earlier = "an earlier workbook";
    const struct {
        const char* name;
        QByteArray input;
        const char* reason;
    } cases[] = {
        {"cells an object", "{\"cells\":{\"0\":[0,0,\"s\",\"a\",0]}}",
         "ячейки листа (cells) не заданы массивом"},
        {"cells a text", "{\"cells\":\"[0,0]\"}", "ячейки листа (cells) не заданы массивом"},
        {"no cells", "{\"sheet\":\"Лист\"}", "ячейки листа (cells) не заданы массивом"},
        {"a cell not an array", "{\"cells\":[[0,0,\"s\",\"a\",0],5]}",
         "ячейка 2 листа записана неверно"},
        {"a row out of range", "{\"cells\":[[1048576,0,\"n\",1,0]]}",
         "ячейка 1 листа записана неверно"},
        {"a text that is a number", "{\"cells\":[[0,0,\"s\",1,0]]}",
         "ячейка 1 листа записана неверно"},
        {"a wrong date", "{\"cells\":[[0,0,\"d\",\"2023-02-30\",5]]}",
         "ячейка 1 листа записана неверно"},
        {"cut short", "{\"cells\":[[0,0,\"s\",\"a\",0]", "лист не записан в формате JSON"},
        {"nothing", "", "лист не записан в формате JSON"},
        {"over 64 MB", QByteArray(64 * 1024 * 1024 + 1, ' '), "лист больше 64 МБ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile(target, earlier);
        const Finished f = runWriter(target, c.input);
        EXPECT_FALSE(f.crashed);
        EXPECT_EQ(f.exitCode, 1);
        EXPECT_EQ(f.error, QString::fromUtf8(c.reason));
        EXPECT_EQ(filesIn(TestFolder()), QStringList{QStringLiteral("ведомость.xlsx")});
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), earlier);
    }
    // Called wrongly.
    QProcess process;
    process.start(writerProgram(), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const Finished f = finish(process);
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_EQ(f.error, QStringLiteral("вызов: tessora-xlsx ФАЙЛ [ВРЕМЕННЫЙ_ФАЙЛ] < лист.json"));
}

TEST(WorkbookWriter, ItsFilesAreOpenToTheirOwnerOnly) {
    const QString target = TestFile(QStringLiteral("ведомость.xlsx"));
    WriteTestFile(target, "earlier");
    ASSERT_TRUE(QFile::setPermissions(
        target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const mode_t mask = ::umask(022);
    const Finished f = runWriter(target, sheetJson(3, 2));
    ::umask(mask);
    ASSERT_EQ(f.exitCode, 0) << f.error.toStdString();
    // The file it replaced was for others to read too, and stays so; a new one is not.
    EXPECT_EQ(PermissionBits(target), 0644);
    const QString fresh = TestFile(QStringLiteral("новая ведомость.xlsx"));
    ::umask(022);
    const Finished made = runWriter(fresh, sheetJson(3, 2));
    ::umask(mask);
    ASSERT_EQ(made.exitCode, 0) << made.error.toStdString();
    EXPECT_EQ(PermissionBits(fresh), 0600);
    // A link planted where a temporary goes is not followed: one a dead writer's name
    // goes with the writer's next run, the file it leads to stays; one handed to the
    // writer as its temporary is refused.
    const QString elsewhere = WriteTestFile(QStringLiteral("чужой файл"), "not to be touched");
    long long dead = 4000000;
    while (::kill(pid_t(dead), 0) == 0 || errno == EPERM) ++dead;
    const QString planted = TemporaryNameIn(TestFolder(), dead, 1);
    const QString handed = TestFile(QStringLiteral("временный"));
    for (const QString& link : {planted, handed})
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                            QFile::encodeName(link).constData()),
                  0);
    const Finished again = runWriter(target, sheetJson(4, 2));
    EXPECT_EQ(again.exitCode, 0) << again.error.toStdString();
    EXPECT_EQ(workbookRows(target).size(), 4);
    EXPECT_FALSE(QFileInfo(planted).isSymLink());
    const Finished refused = runWriter(target, sheetJson(5, 2), writerProgram(), {handed});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(
        refused.error,
        QStringLiteral("на месте временного файла временный находится другой файл или ссылка"));
    EXPECT_EQ(workbookRows(target).size(), 4);
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("not to be touched"));
    EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
}

// The writer killed while its child still writes the workbook, as a kill of the writer
// alone would end it: once the program has removed the temporary it handed over, nothing
// the child does afterwards leaves a file in the folder.
TEST(WorkbookWriter, AWriterKilledWhileItsChildWritesLeavesNothingBehind) {
    const QString target = TestFile(QStringLiteral("ведомость.xlsx"));
    const QString part = CreateTemporaryBeside(target);
    ASSERT_FALSE(part.isEmpty());
    QProcess writer;
    writer.start(writerProgram(), {target, part});
    ASSERT_TRUE(writer.waitForStarted(10000));
    writer.write(sheetJson(30000, 6, 40));
    writer.closeWriteChannel();
    // The child that runs the library, once the writer has started it.
    const qint64 pid = writer.processId();
    qint64 child = 0;
    ASSERT_TRUE(PollUntil(writer, [pid, &child] {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (!children.open(QIODevice::ReadOnly)) return false;
        child = children.readAll().trimmed().split(' ').first().toLongLong();
        return child > 0;
    }));
    ::kill(pid_t(pid), SIGKILL);
    writer.waitForFinished(10000);
    // What the program does when its writer fails.
    ASSERT_TRUE(QFile::remove(part));
    // The child has ended (or is left to its new parent to be reaped).
    const auto ended = [child] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    };
    QElapsedTimer clock;
    clock.start();
    while (!ended() && clock.elapsed() < 60000) QThread::msleep(10);
    EXPECT_TRUE(ended());
    EXPECT_EQ(filesIn(TestFolder()), QStringList());
}

// The writer under a limit of its address space, from far too little to enough: it
// writes the workbook whole or says that memory ran out, never crashes, and an earlier
// file stays as it was until the new one is whole.
TEST(WorkbookWriterMemorySweep, MemoryRunningOutEndsInAMessageNotACrash) {
    const QString program = shippedWriterProgram();
    const QByteArray json = sheetJson(8000, 6);  // 1 MB of small cells
    const QString target = TestFile(QStringLiteral("ведомость.xlsx"));
    const QByteArray earlier = "an earlier workbook";
    int outOfMemory = 0;
    int written = 0;
    for (qint64 megabytes = 48; megabytes <= 400 && written < 2; megabytes += 8) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        WriteTestFile(target, earlier);
        QProcess process;
        const rlim_t limit = rlim_t(megabytes) * 1024 * 1024;
        process.setChildProcessModifier([limit] {
            const rlimit space{limit, limit};
            ::setrlimit(RLIMIT_AS, &space);
        });
        process.start(program, {target});
        ASSERT_TRUE(process.waitForStarted(10000));
        process.write(json);
        process.closeWriteChannel();
        const Finished f = finish(process);
        EXPECT_FALSE(f.crashed) << f.error.toStdString();
        if (f.exitCode == 127) continue;  // too little to load its libraries
        if (f.exitCode == 0) {
            ++written;
            EXPECT_EQ(workbookRows(target).size(), 8000);
        } else {
            ++outOfMemory;
            EXPECT_EQ(f.exitCode, 1);
            EXPECT_TRUE(f.error == QStringLiteral("не хватило памяти для записи книги") ||
                        f.error.startsWith(QStringLiteral("запись книги прервана (сигнал ")))
                << f.error.toStdString();
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), earlier);
        }
        EXPECT_EQ(filesIn(TestFolder()), QStringList{QStringLiteral("ведомость.xlsx")});
        std::fprintf(stderr, "%lld MB: %s\n", static_cast<long long>(megabytes),
                     f.exitCode == 0 ? "written" : f.error.toUtf8().constData());
    }
    EXPECT_GT(outOfMemory, 0);
    EXPECT_GT(written, 0);
}

// ---- saves killed at their system calls ----

namespace {

const char* const kFormatVar = "TESSORA_SAVE_FORMAT";
const char* const kFolderVar = "TESSORA_SAVE_FOLDER";
const char* const kTargetVar = "TESSORA_SAVE_TARGET";
const char* const kTitleVar = "TESSORA_SAVE_TITLE";
constexpr int kRows = 150;
const QString kEarlierTitle = QStringLiteral("Ведомость за август");
const QString kNewTitle = QStringLiteral("Ведомость за сентябрь");

// A statement of `rows` students over several pages.
Document sampleDocument(const QString& title, int rows = kRows) {
    Document doc;
    doc.kind = DocumentKind::PosMonth;
    doc.institution = QStringLiteral("Колледж связи");
    doc.title = title;
    doc.groupName = QStringLiteral("П-11");
    doc.periodText = QStringLiteral("Сентябрь 2023");
    doc.made = QDate(2023, 10, 2);
    DocumentPage page;
    page.heading << QStringLiteral("Группа: П-11");
    page.table.captions = {QStringLiteral("№"), QStringLiteral("ФИО студента"),
                           QStringLiteral("Пропущено, час.")};
    for (int i = 1; i <= rows; ++i)
        page.table.rows << QList<DocumentCell>{
            {QString::number(i), DocumentCellKind::Number},
            {QStringLiteral("Студент %1").arg(i), DocumentCellKind::Text},
            {QString::number(i * 2), DocumentCellKind::Number}};
    doc.pages << page;
    return doc;
}

// Answers Qt's print dialog as a user who prints to a file does: the PDF file printer,
// the file's name, OK.
void answerPrintDialogs(const QString& target) {
    static QPointer<QDialog> answered;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        if (!dialog || dialog == answered) continue;
        answered = dialog;
        QDialogButtonBox* buttons = ChoosePrintToFile(dialog, target);
        ASSERT_TRUE(buttons);
        QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok), &QAbstractButton::click);
    }
}

// The preview's print command, pressed as on its toolbar; the print dialog it opens is
// answered by answerPrintDialogs whether it comes through the prompt layer or not.
void printFromPreview(QDialog* preview, const QString& target) {
    const QString text = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    QAction* print = nullptr;
    for (QAction* action : preview->findChildren<QAction*>())
        if (action->text() == text) print = action;
    ASSERT_TRUE(print);
    QTimer answering;
    answering.setInterval(20);
    QObject::connect(&answering, &QTimer::timeout, [target] { answerPrintDialogs(target); });
    answering.start();
    print->trigger();
}

// Saves the document as the user does: the PDF from the choice of the print form, or
// printed from the preview to the PDF file printer; the workbook from the preview's
// command; each through its dialog, an earlier file replaced with "Да".
void saveAs(const QString& format, const Document& doc, const QString& target) {
    const bool earlier = QFileInfo::exists(SaveTargetOf(target));
    if (format == QLatin1String("xlsx")) {
        PromptScript::current()->answerText(target);
        if (earlier) PromptScript::current()->answer(vbYes);
        SaveDocumentSpreadsheet(doc);
        return;
    }
    if (format == QLatin1String("pdf")) {
        PromptScript::current()->answer(vbNo).answerText(target);
        if (earlier) PromptScript::current()->answer(vbYes);
    } else {
        PromptScript::current()
            ->answer(vbYes)
            .drive([target](QDialog* preview) { printFromPreview(preview, target); })
            .drive([target](QDialog* dialog) {
                // Answered once it is shown, and closed by its own OK.
                answerPrintDialogs(target);
                QPointer<QDialog> shown(dialog);
                QElapsedTimer clock;
                clock.start();
                while (shown && shown->isVisible() && clock.elapsed() < 30000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            })
            .answer(vbYes);
    }
    QTextDocument form;
    form.setHtml(DocumentHtml(doc));
    OutputPrintForm(form, DocumentFileName(doc), nullptr, doc.landscape);
}

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

// The save in a process of its own, which the parent runs under strace.
CHILD_TEST(SaveChild, SavesAStatement, kFormatVar) {
    const QString folder = qEnvironmentVariable(kFolderVar);
    SetProgramFolder(folder);
    SetSettingsFile(JoinPath(folder, QStringLiteral("tessora.ini")));
    FakeShell shell;
    ScopedShell scoped(&shell);
    const Document doc = sampleDocument(qEnvironmentVariable(kTitleVar));
    // strace, started by the parent beside this process, may watch it; the save starts
    // once it does.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    say(QStringLiteral("ready"));
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin)) return;
    PromptScript script;
    saveAs(qEnvironmentVariable(kFormatVar), doc, qEnvironmentVariable(kTargetVar));
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::MessageBox && r.icon != vbQuestion)
            say(QStringLiteral("message ") + r.text);
    say(QStringLiteral("status ") + shell.statusText());
    SetProgramFolder(TestFolder());
}

namespace {

// The process a kill may stop that runs no program of its own.
const QString kWritersChild = QStringLiteral("the writer's child that runs libxlsxwriter");

// Runs the writer by hand on target, traced as TraceProcess says, with the sheet in
// inputFile on its standard input once strace watches it.
Traced runWriterTraced(const QString& target, const WatchedFiles& watched, const QString& inject,
                       const QString& inputFile) {
    QProcess process;
    process.setProcessEnvironment(TracedEnvironment());
    process.start(writerProgram(), {target});
    if (!process.waitForStarted(10000)) return {};
    QFile input(inputFile);
    if (!input.open(QIODevice::ReadOnly)) return {};
    const QByteArray sheet = input.readAll();
    return TraceProcess(process, watched, inject, [&process, &sheet] {
        process.write(sheet);
        process.closeWriteChannel();
    });
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What a save left under the target's name.
QString foundAt(const QString& format, const QString& target, const QByteArray& earlier) {
    if (!QFileInfo::exists(target)) return QStringLiteral("nothing");
    const QByteArray now = contentOf(target);
    if (now == earlier) return QStringLiteral("the earlier file, whole");
    if (now.isEmpty()) return QStringLiteral("an empty file");
    if (format == QLatin1String("pdf")) {
        const QString text = pdfText(target);
        if (text.contains(kNewTitle) && text.contains(QStringLiteral("Студент %1").arg(kRows)))
            return QStringLiteral("the new file, whole");
    } else {
        const QList<QStringList> rows = workbookRows(target);
        if (rows.size() > kRows && rows.value(1).value(0) == kNewTitle &&
            rows.contains(QStringList{QString::number(kRows),
                                      QStringLiteral("Студент %1").arg(kRows),
                                      QString::number(kRows * 2)}))
            return QStringLiteral("the new file, whole");
    }
    return QStringLiteral("a damaged file (%1 bytes)").arg(now.size());
}

bool whole(const QString& found) {
    return found == QLatin1String("the earlier file, whole") ||
           found == QLatin1String("the new file, whole");
}

QStringList linesStarting(const QByteArray& out, const QString& head) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
        if (line.startsWith(head)) lines << line.mid(head.size());
    return lines;
}

class SaveKillSweep : public testing::Test {
protected:
    void SetUp() override {
        const QString problem = StraceProblem();
        if (!problem.isEmpty()) GTEST_SKIP() << problem.toStdString();
        folder_ = TestFile(QStringLiteral("Документы"));
        QDir().mkpath(folder_);
    }

    // The save of the statement, as a process of its own under strace.
    Traced save(const QString& format, const QString& target, const QString& inject) {
        QProcessEnvironment env = TracedEnvironment();
        env.insert(QString::fromLatin1(kFormatVar), format);
        env.insert(QString::fromLatin1(kFolderVar), TestFolder());
        env.insert(QString::fromLatin1(kTargetVar), target);
        env.insert(QString::fromLatin1(kTitleVar), kNewTitle);
        return RunChildTraced(
            QStringLiteral("SaveChild.SavesAStatement"), env,
            [target](qint64 pid) {
                return QStringList{writerProgram(), target} + TemporariesOf(target, pid);
            },
            inject);
    }

    // Kills the save of `format` over an earlier file at every call of its plan; after
    // each kill the target holds the earlier file or the new one, whole, and the next
    // start removes everything the kill left beside it.
    void killSeries(const QString& format) {
        const QString file = format == QLatin1String("preview") ? QStringLiteral("pdf") : format;
        const QString target = JoinPath(folder_, QStringLiteral("ведомость.") + file);
        {
            PromptScript script;
            saveAs(file, sampleDocument(kEarlierTitle), target);
            ASSERT_EQ(script.texts().size(), file == QLatin1String("pdf") ? 2 : 1)
                << script.texts().join('|').toStdString();
        }
        const QByteArray earlier = contentOf(target);
        ASSERT_EQ(filesIn(folder_), QStringList{QFileInfo(target).fileName()});

        // The save run to its end shows the calls it makes on its files.
        const Traced full = save(format, target, QString());
        ASSERT_TRUE(full.finished);
        EXPECT_EQ(linesStarting(full.out, QStringLiteral("message ")), QStringList());
        EXPECT_EQ(foundAt(file, target, earlier), QStringLiteral("the new file, whole"))
            << full.out.toStdString();
        const QMap<QString, int> counts = CallCounts(full.log);
        EXPECT_TRUE(counts.contains(QStringLiteral("rename"))) << full.log.join('\n').toStdString();

        for (const auto& [call, n] : KillPlan(counts)) {
            SCOPED_TRACE((call + QStringLiteral(" #%1").arg(n)).toStdString());
            WriteTestFile(target, earlier);
            const Traced t = save(format, target, KillAt(call, n));
            ASSERT_TRUE(t.finished);
            const Stopped stopped = StoppedCall(t, kWritersChild);
            const QString found = foundAt(file, target, earlier);
            EXPECT_TRUE(whole(found)) << found.toStdString();
            QStringList left = filesIn(folder_);
            left.removeAll(QFileInfo(target).fileName());
            const QStringList messages = linesStarting(t.out, QStringLiteral("message "));
            // The next start clears what the kill left, and only that.
            RemoveLeftoverTemporaryFiles();
            EXPECT_EQ(filesIn(folder_), QStringList{QFileInfo(target).fileName()});
            EXPECT_EQ(foundAt(file, target, earlier), found);
            std::fprintf(
                stderr,
                "%s save, kill at %s #%d: %s in %s\n  found: %s; beside it: %s; message: %s\n",
                format.toUtf8().constData(), call.toUtf8().constData(), n,
                stopped.call.isEmpty() ? "(not reached)" : stopped.call.toUtf8().constData(),
                stopped.program.toUtf8().constData(), found.toUtf8().constData(),
                left.isEmpty() ? "nothing" : left.join(", ").toUtf8().constData(),
                messages.isEmpty() ? "none" : messages.join(" | ").toUtf8().constData());
        }
    }

    QString folder_;
};

}  // namespace

TEST_F(SaveKillSweep, APdfSavedOverAnEarlierOneIsNeverLost) { killSeries(QStringLiteral("pdf")); }

// Printed from the preview to the PDF file printer of Qt's print dialog, over an earlier
// file the dialog asks to replace.
TEST_F(SaveKillSweep, APdfPrintedFromThePreviewOverAnEarlierOneIsNeverLost) {
    killSeries(QStringLiteral("preview"));
}

TEST_F(SaveKillSweep, AWorkbookSavedOverAnEarlierOneIsNeverLost) {
    killSeries(QStringLiteral("xlsx"));
}

// The writer run by hand over an earlier workbook and killed at each call it makes on
// its files: the earlier workbook stays whole until the new one takes its place whole.
TEST_F(SaveKillSweep, TheWorkbookWriterByHandNeverCostsAnEarlierFile) {
    const QString target = JoinPath(folder_, QStringLiteral("ведомость.xlsx"));
    const QString input = WriteTestFile(QStringLiteral("лист.json"), sheetJson(kRows, 3));
    {
        PromptScript script;
        saveAs(QStringLiteral("xlsx"), sampleDocument(kEarlierTitle), target);
    }
    const QByteArray earlier = contentOf(target);
    const WatchedFiles watched = [target](qint64 pid) {
        return QStringList{writerProgram(), target} + TemporariesOf(target, pid);
    };
    const Traced full = runWriterTraced(target, watched, QString(), input);
    ASSERT_TRUE(full.finished);
    ASSERT_EQ(workbookRows(target).size(), kRows);
    const QMap<QString, int> counts = CallCounts(full.log);
    EXPECT_TRUE(counts.contains(QStringLiteral("rename"))) << full.log.join('\n').toStdString();
    for (const auto& [call, n] : KillPlan(counts)) {
        SCOPED_TRACE((call + QStringLiteral(" #%1").arg(n)).toStdString());
        WriteTestFile(target, earlier);
        const Traced t = runWriterTraced(target, watched, KillAt(call, n), input);
        ASSERT_TRUE(t.finished);
        const Stopped stopped = StoppedCall(t, kWritersChild);
        const QByteArray now = contentOf(target);
        const bool isEarlier = now == earlier;
        const bool isNew = !isEarlier && workbookRows(target).size() == kRows;
        EXPECT_TRUE(isEarlier || isNew) << now.size() << " bytes";
        QStringList left = filesIn(folder_);
        left.removeAll(QFileInfo(target).fileName());
        // A temporary a kill left is only ever the writer's own, which its next run
        // clears.
        EXPECT_TRUE(left.isEmpty() || left == TemporariesIn(folder_))
            << left.join(", ").toStdString();
        EXPECT_LE(left.size(), 1);
        std::fprintf(stderr,
                     "writer by hand, kill at %s #%d: %s in %s\n  found: %s; beside it: %s\n",
                     call.toUtf8().constData(), n,
                     stopped.call.isEmpty() ? "(not reached)" : stopped.call.toUtf8().constData(),
                     stopped.program.toUtf8().constData(),
                     isEarlier ? "the earlier file, whole"
                     : isNew   ? "the new file, whole"
                               : "damaged",
                     left.isEmpty() ? "nothing" : left.join(", ").toUtf8().constData());
    }
    // The next run takes the place of what the kills left.
    const Traced again = runWriterTraced(target, watched, QString(), input);
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(filesIn(folder_), QStringList{QFileInfo(target).fileName()});
    EXPECT_EQ(workbookRows(target).size(), kRows);
}

// A write that fails as on a full disk: the earlier file stays and the message says why.
TEST_F(SaveKillSweep, AFailedWriteIsToldAndCostsNothing) {
    for (const QString& format : {QStringLiteral("pdf"), QStringLiteral("xlsx")}) {
        SCOPED_TRACE(format.toStdString());
        const QString target = JoinPath(folder_, QStringLiteral("ведомость.") + format);
        {
            PromptScript script;
            saveAs(format, sampleDocument(kEarlierTitle), target);
        }
        const QByteArray earlier = contentOf(target);
        const Traced t = save(format, target, QStringLiteral("write:error=ENOSPC:when=1"));
        ASSERT_TRUE(t.finished);
        EXPECT_EQ(contentOf(target), earlier);
        EXPECT_EQ(filesIn(folder_), QStringList{QFileInfo(target).fileName()});
        const QStringList messages = linesStarting(t.out, QStringLiteral("message "));
        ASSERT_EQ(messages.size(), 1) << t.out.toStdString();
        const QString head =
            QStringLiteral("Не удалось сохранить файл ") + target + QStringLiteral(": ");
        // The printer engine tells no reason; the workbook writer passes the system's on.
        const QStringList reasons =
            format == QLatin1String("pdf")
                ? QStringList{QStringLiteral("при записи на диск произошла ошибка."),
                              QStringLiteral("на диске нет свободного места.")}
                : QStringList{QStringLiteral("на диске нет свободного места.")};
        EXPECT_TRUE(messages[0].startsWith(head) && reasons.contains(messages[0].mid(head.size())))
            << messages[0].toStdString();
        QFile::remove(target);
    }
}

// ---- the messages ----

namespace {

// While it lives, this process acts as an ordinary user when the tests run as root, for
// whom the system allows every write.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : root_(RunningAsRoot()) {
        if (root_) dropped_ = ::setresuid(kNobodyId, kNobodyId, 0) == 0;
    }
    ~AsOrdinaryUser() {
        if (dropped_) ::setresuid(0, 0, 0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    bool ok() const { return !root_ || dropped_; }

private:
    bool root_ = false;
    bool dropped_ = false;
};

}  // namespace

// The status line says the file was not saved, also after an earlier save went well.
TEST(SaveMessages, AFolderTheUserMayNotWriteIsNamed) {
    FakeShell shell;
    ScopedShell scoped(&shell);
    const QString saved = TestFile(QStringLiteral("Сохраненные"));
    QDir().mkpath(saved);
    const auto saveWell = [&saved](const QString& format) {
        PromptScript script;
        const QString path = JoinPath(saved, QStringLiteral("ведомость.") + format);
        saveAs(format, sampleDocument(kEarlierTitle, 20), path);
        return path;
    };
    const QString folder = TestFile(QStringLiteral("Документы"));
    const QString pdf = WriteTestFile(JoinPath(folder, QStringLiteral("ведомость.pdf")), "earlier");
    const QString xlsx =
        WriteTestFile(JoinPath(folder, QStringLiteral("ведомость.xlsx")), "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(TestFolder()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const Document doc = sampleDocument(kNewTitle, 20);
    const QString reason = QStringLiteral(": нет прав на запись в папку ") + folder + '.';
    EXPECT_EQ(shell.statusText(), QString());
    const QString savedPdf = saveWell(QStringLiteral("pdf"));
    EXPECT_EQ(shell.statusText(), QStringLiteral("Печатная форма сохранена: ") + savedPdf);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        PromptScript script;
        saveAs(QStringLiteral("pdf"), doc, pdf);
        ASSERT_EQ(script.records().size(), 3);
        EXPECT_EQ(script.records()[2].text,
                  QStringLiteral("Не удалось сохранить файл ") + pdf + reason);
        EXPECT_EQ(script.records()[2].icon, vbExclamation);
    }
    EXPECT_EQ(shell.statusText(), QStringLiteral("Печатная форма не сохранена: ") + pdf);
    const QString savedXlsx = saveWell(QStringLiteral("xlsx"));
    EXPECT_EQ(shell.statusText(), QStringLiteral("Книга Excel сохранена: ") + savedXlsx);
    {
        AsOrdinaryUser user;
        PromptScript script;
        saveAs(QStringLiteral("xlsx"), doc, xlsx);
        ASSERT_EQ(script.records().size(), 2);
        EXPECT_EQ(script.records()[1].text,
                  QStringLiteral("Не удалось сохранить файл ") + xlsx + reason);
        EXPECT_EQ(script.records()[1].icon, vbExclamation);
    }
    EXPECT_EQ(shell.statusText(), QStringLiteral("Книга Excel не сохранена: ") + xlsx);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_EQ(contentOf(pdf), QByteArray("earlier"));
    EXPECT_EQ(contentOf(xlsx), QByteArray("earlier"));
    EXPECT_EQ(filesIn(folder), (QStringList{"ведомость.pdf", "ведомость.xlsx"}));
}

// Every reason is Russian, and names the folder where the folder is the cause.
TEST(SaveMessages, TheSystemsReasonsInRussian) {
    const QString file = QStringLiteral("/дом/Документы/ведомость.pdf");
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {EACCES, "нет прав на запись в папку /дом/Документы"},
        {EPERM, "нет прав на запись в папку /дом/Документы"},
        {EROFS, "папка /дом/Документы находится на диске, доступном только для чтения"},
        {ENOSPC, "на диске нет свободного места"},
        {EDQUOT, "превышена дисковая квота пользователя"},
        {ENOENT, "папка /дом/Документы не найдена"},
        {EISDIR, "на месте файла находится папка с тем же именем"},
        {EIO, "ошибка ввода-вывода при записи на диск"},
        {ENOMEM, "не хватило памяти"},
        {EXDEV, "системная ошибка 18"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileWriteErrorText(c.error, file), QString::fromUtf8(c.text)) << c.error;
    EXPECT_EQ(SaveFailureText(file, FileWriteErrorText(ENOSPC, file)),
              QStringLiteral("Не удалось сохранить файл /дом/Документы/ведомость.pdf: на диске нет "
                             "свободного места."));
}

// ---- names ----

// A name that is a symbolic link: the file it leads to takes the new content and the link
// stays, as the database file is opened through one; a link to no file yet makes that
// file. The PDF saved, the PDF printed from the preview, the workbook.
TEST(SaveNames, ASaveThroughALinkWritesTheFileItLeadsTo) {
    FakeShell shell;
    ScopedShell scoped(&shell);
    const QString documents = TestFile(QStringLiteral("Документы"));
    const QString kept = TestFile(QStringLiteral("Архив ведомостей"));
    QDir().mkpath(documents);
    QDir().mkpath(kept);
    for (const QString& format :
         {QStringLiteral("pdf"), QStringLiteral("preview"), QStringLiteral("xlsx")}) {
        SCOPED_TRACE(format.toStdString());
        const QString file = format == QLatin1String("xlsx") ? format : QStringLiteral("pdf");
        const QString real = JoinPath(kept, format + QStringLiteral(".") + file);
        {
            PromptScript script;
            saveAs(file, sampleDocument(kEarlierTitle), real);
        }
        const QByteArray earlier = contentOf(real);
        // A relative link, as `ln -s` makes one.
        const QString link = JoinPath(documents, format + QStringLiteral(" ссылка.") + file);
        const QByteArray to =
            QStringLiteral("../Архив ведомостей/%1.%2").arg(format, file).toUtf8();
        ASSERT_EQ(::symlink(to.constData(), QFile::encodeName(link).constData()), 0);
        {
            PromptScript script;
            saveAs(format, sampleDocument(kNewTitle), link);
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(foundAt(file, real, earlier), QStringLiteral("the new file, whole"));
        EXPECT_EQ(shell.statusText(),
                  (file == QLatin1String("pdf") ? QStringLiteral("Печатная форма сохранена: ")
                                                : QStringLiteral("Книга Excel сохранена: ")) +
                      link);
        // A link to a file not there yet.
        const QString fresh = JoinPath(kept, format + QStringLiteral(" новая.") + file);
        const QString dangling = JoinPath(documents, format + QStringLiteral(" новая.") + file);
        ASSERT_EQ(::symlink(QFile::encodeName(fresh).constData(),
                            QFile::encodeName(dangling).constData()),
                  0);
        {
            PromptScript script;
            saveAs(format, sampleDocument(kNewTitle), dangling);
        }
        EXPECT_TRUE(QFileInfo(dangling).isSymLink());
        EXPECT_EQ(foundAt(file, fresh, QByteArray()), QStringLiteral("the new file, whole"));
    }
    EXPECT_EQ(TemporariesIn(documents) + TemporariesIn(kept), QStringList());
}

// A name the file system takes, up to its 255 bytes, is saved under that name: the
// temporary beside it has a short name of its own.
TEST(SaveNames, ANameOfUpTo255BytesIsSaved) {
    FakeShell shell;
    ScopedShell scoped(&shell);
    const QString documents = TestFile(QStringLiteral("Документы"));
    QDir().mkpath(documents);
    for (const QString& format :
         {QStringLiteral("pdf"), QStringLiteral("preview"), QStringLiteral("xlsx")}) {
        const QString file = format == QLatin1String("xlsx") ? format : QStringLiteral("pdf");
        const QString extension = QLatin1Char('.') + file;
        for (int bytes : {251, 254, 255}) {
            SCOPED_TRACE((format + QStringLiteral(" %1 bytes").arg(bytes)).toStdString());
            // Cyrillic letters of two bytes, a Latin letter where the count is odd.
            const int stem = bytes - int(extension.size());
            const QString name =
                QString(stem / 2, QChar(0x0416)) + QString(stem % 2, QLatin1Char('x')) + extension;
            ASSERT_EQ(name.toUtf8().size(), bytes);
            const QString target = JoinPath(documents, name);
            PromptScript script;
            saveAs(format, sampleDocument(kNewTitle), target);
            EXPECT_EQ(foundAt(file, target, QByteArray()), QStringLiteral("the new file, whole"));
            EXPECT_TRUE(shell.statusText().endsWith(QStringLiteral(" сохранена: ") + target))
                << shell.statusText().toStdString();
            QFile::remove(target);
        }
    }
    EXPECT_EQ(QDir(documents).entryList(QDir::Files), QStringList());
}

// The name offered for a statement of one subject with a long name fits the file system,
// and the statement is saved under it.
TEST(SaveNames, TheNameOfferedForALongSubjectIsSaved) {
    FakeShell shell;
    ScopedShell scoped(&shell);
    Document doc = sampleDocument(kNewTitle, 20);
    doc.subjectName = QStringLiteral(
        "Информационные технологии в профессиональной деятельности "
        "и основы алгоритмизации и программирования");
    const QString whole =
        QStringList{doc.title, doc.groupName, doc.periodText, doc.subjectName}.join(' ');
    ASSERT_GT(whole.toUtf8().size(), 255);
    EXPECT_TRUE(whole.startsWith(DocumentFileName(doc)));
    EXPECT_LE((DocumentFileName(doc) + QStringLiteral(".xlsx")).toUtf8().size(), 255);
    const QString documents = JoinPath(ProgramFolder(), QStringLiteral("Документы"));
    QDir().mkpath(documents);
    for (const QString& format : {QStringLiteral("pdf"), QStringLiteral("xlsx")}) {
        SCOPED_TRACE(format.toStdString());
        const QString offered =
            JoinPath(documents, DocumentFileName(doc) + QLatin1Char('.') + format);
        PromptScript script;
        if (format == QLatin1String("pdf")) {
            script.answer(vbNo).answerText(offered);
            QTextDocument form;
            form.setHtml(DocumentHtml(doc));
            OutputPrintForm(form, DocumentFileName(doc), nullptr, doc.landscape);
            ASSERT_EQ(script.records().size(), 2);
            EXPECT_EQ(script.records()[1].defaultText, offered);
        } else {
            script.answerText(offered);
            SaveDocumentSpreadsheet(doc);
            ASSERT_EQ(script.records().size(), 1);
            EXPECT_EQ(script.records()[0].defaultText, offered);
        }
        EXPECT_TRUE(QFileInfo::exists(offered));
        EXPECT_EQ(shell.statusText().section(QStringLiteral(": "), 1), offered);
    }
}

// Two saves of one file at once: each writes a temporary of its own, with a short name
// whatever the file's name, and neither removes the other's; the later rename wins, whole.
TEST(SaveNames, TwoWritersOfOneFileKeepTheirOwnTemporaries) {
    const QString target = TestFile(QString(125, QChar(0x0416)) + QStringLiteral(".pdf"));
    ASSERT_EQ(QFileInfo(target).fileName().toUtf8().size(), 254);
    auto first = std::make_unique<TemporaryFile>(target);
    TemporaryFile second(target);
    ASSERT_TRUE(first->create()) << first->error();
    ASSERT_TRUE(second.create()) << second.error();
    EXPECT_NE(first->path(), second.path());
    for (const QString& path : {first->path(), second.path()}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(target).absolutePath());
        EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 40);
        EXPECT_EQ(PermissionBits(path), 0600);
    }
    WriteTestFile(second.path(), "the second");
    const QString firstPath = first->path();
    first.reset();  // a failed save clears its own temporary only
    EXPECT_FALSE(QFileInfo::exists(firstPath));
    ASSERT_TRUE(second.renameTo(target)) << second.error();
    EXPECT_EQ(contentOf(target), QByteArray("the second"));
    EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
}
