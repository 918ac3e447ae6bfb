// The file loaders: the same students from every kind of file, header matching,
// error cells, merged cells, documents without a table, and the source databases.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "db/SharedState.h"
#include "import/ImportCheck.h"
#include "import/ImportConfig.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/SourceDatabase.h"
#include "import/SpreadsheetReader.h"
#include "import/WordTableReader.h"
#include "import/XlsWorkbook.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Group name shared by every fixture: the students carry it, the source database stores it, and
// the loaders receive it as the chosen group. The header test expects it to replace whatever the
// file's group column holds.
const QString kGroup = QStringLiteral("ИС-11");

// Joins each row's cells with ';' and appends end after every row, including the last. For
// example, {{"a","b"},{"c"}} with "\n" gives "a;b\nc\n". An empty row contributes only end.
QString JoinCsv(const Rows& rows, const QString& end) {
    QString out;
    for (const QStringList& r : rows) out += r.join(QLatin1Char(';')) + end;
    return out;
}

// The students table with typed cells, as a spreadsheet program stores it.
Rows TypedStudents() {
    // Row 0 is the header, so the loop starts at 1 and leaves the captions as plain text.
    Rows rows = FiveStudents(kGroup);
    for (int r = 1; r < rows.size(); ++r) {
        // Column 4 becomes a number cell, column 5 a flag (1 only for "Да"), and column 6 a date.
        // For example, "01.09.2005" is read as dd.MM.yyyy and written as "#DATE:2005-09-01".
        rows[r][4] = QStringLiteral("#NUM:") + rows[r][4];
        rows[r][5] = QStringLiteral("#BOOL:") + (rows[r][5] == QStringLiteral("Да") ? "1" : "0");
        const QDate d = QDate::fromString(rows[r][6], QStringLiteral("dd.MM.yyyy"));
        rows[r][6] = QStringLiteral("#DATE:") + d.toString(Qt::ISODate);
    }
    return rows;
}

// A database of the program holding the five students in the group.
QString MakeStudentsDatabase() {
    // OpenEmptyDatabase points gDatabase at a new empty file, so the inserts below land there, not
    // in the sample database. The caller must reopen the sample database afterwards.
    const QString path = OpenEmptyDatabase(QStringLiteral("source.mdb"));
    EXPECT_TRUE(
        gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (NAIM) VALUES (?)"), {kGroup}));
    // The new group's key is written as IDG in each student row, so every student joins this
    // group.
    const qint64 group = gDatabase->lastInsertId();
    const Rows rows = FiveStudents(kGroup);
    // Starts at 1 to skip the header row. The cells follow the column order of FiveStudents.
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList& s = rows.at(r);
        // An empty middle name is stored as NULL, not as an empty text. Column 5 becomes -1 for
        // "Да" and 0 otherwise, and the date is stored as an ISO text. On failure the database's
        // error description is printed with the failed expectation.
        EXPECT_TRUE(gDatabase->execute(
            QStringLiteral("INSERT INTO SPSTUD (FAM, IM, OTCH, IDG, IDGG, POL, D_R) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?)"),
            {s[0], s[1], s[2].isEmpty() ? QVariant() : QVariant(s[2]), group, s[4].toInt(),
             s[5] == QStringLiteral("Да") ? -1 : 0,
             QDate::fromString(s[6], QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate)}))
            << gDatabase->lastError().description.toStdString();
    }
    // Closing the file leaves no database open. The path is returned so the file can later be
    // opened as an import source.
    CloseTestDatabase();
    return path;
}

// Each test starts with the sample database open and gDatabase set. TearDown closes whichever
// database is open at the end, including one a test opened itself.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenSampleDatabase();
        ASSERT_TRUE(gDatabase);
        // A global shared with the code under test. It is reset before each test so that no
        // earlier test's value carries over.
        gSchoolMode = 0;
    }
    void TearDown() override { CloseTestDatabase(); }
    // Builds the import settings for one directory kind against whatever gDatabase is open now.
    // Call it only after the database a test means to import into has been opened.
    ImportKindConfig config(DirectoryKind kind) {
        return MakeImportConfig(kind, 0, gDatabase.get());
    }
};

// Keeps at most the first n cells of each row; shorter rows stay whole. This lets the 13-cell
// loaded rows be compared with 7-column fixture rows.
Rows FirstColumns(const QList<QStringList>& rows, int n) {
    Rows out;
    for (const QStringList& r : rows) out << r.mid(0, n);
    return out;
}

}  // namespace

// Each file format holds the same five students. Each one must load into the same first seven
// columns with no message, and the source database must give the same rows.
TEST_F(LoaderTest, TheSameStudentsFromEveryKindOfFile) {
    const Rows students = FiveStudents(kGroup);
    // Loaded rows carry no header, so the expectation drops row 0.
    const Rows expected = students.mid(1);
    // CRLF line ends, as Windows text files have them.
    const QString csv = JoinCsv(students, QStringLiteral("\r\n"));
    struct Source {
        const char* name;
        int type;
        QByteArray bytes;
    };
    // Both CSV files hold the same text: one as UTF-8 behind the byte-order mark EF BB BF, the
    // other in Windows-1251 with no mark. Workbooks get typed cells; documents get plain texts.
    const QList<Source> sources = {
        {"utf8.csv", kFileCsv, QByteArray("\xEF\xBB\xBF") + csv.toUtf8()},
        {"cp1251.csv", kFileCsv, ToCp1251(csv)},
        {"list.xlsx", kFileSpreadsheet, MakeXlsx(TypedStudents())},
        {"list.ods", kFileSpreadsheet, MakeOds(TypedStudents())},
        {"list.xls", kFileSpreadsheet,
         [] {
             // The .xls writer takes no "#BOOL:" marker, so flags are written back as the words
             // "Да" or "Нет", which the loader must read as the same values.
             Rows rows = TypedStudents();
             for (QStringList& r : rows)  // the binary writer has no flag cells
                 if (r[5].startsWith(QLatin1String("#BOOL:")))
                     r[5] = r[5].endsWith(QLatin1Char('1')) ? QStringLiteral("Да")
                                                            : QStringLiteral("Нет");
             return MakeXls(rows);
         }()},
        {"list.docx", kFileWord, MakeDocx(students)},
        {"list.odt", kFileWord, MakeOdt(students)},
    };
    // MakeStudentsDatabase leaves no database open, so the sample database is reopened. The config
    // is built after that, against the sample.
    const QString database = MakeStudentsDatabase();
    OpenSampleDatabase();
    const ImportKindConfig cfg = config(kKindStudents);
    for (const Source& s : sources) {
        // Each source is written to disk under its own name, because the loader reads from a path.
        const QString path = WriteTestFile(QString::fromLatin1(s.name), s.bytes);
        // kGroup is passed as the chosen group, so the group column of every loaded row is
        // expected to hold it.
        const ImportLoadResult r = LoadImportFile(cfg, s.type, path, kGroup);
        EXPECT_TRUE(r.message.isEmpty()) << s.name << ": " << r.message.toStdString();
        EXPECT_EQ(FirstColumns(r.rows, 7), expected) << s.name;
        // Whatever the source supplies, each loaded row is widened to the 13 cells of the students
        // kind.
        for (const QStringList& row : r.rows) EXPECT_EQ(row.size(), 13) << s.name;
    }
    // The database source is read from its path directly; its file is the one MakeStudentsDatabase
    // filled.
    const ImportLoadResult fromDb = LoadImportFile(cfg, kFileDatabase, database, kGroup);
    EXPECT_TRUE(fromDb.message.isEmpty()) << fromDb.message.toStdString();
    EXPECT_EQ(FirstColumns(fromDb.rows, 7), expected);
}

// Captions may sit below a title and an empty row and start in column B. Rows after the header are
// data even when a cell reads like a caption ("Отчество"). Every row's group cell is replaced by
// kGroup, whatever the file says.
TEST_F(LoaderTest, SpreadsheetHeaderInRowThreeAndTheWindowsGroupInEveryRow) {
    const Rows rows = {{"Список студентов"},
                       {},
                       {"", "Фамилия", "Имя", "Группа"},
                       {"", "Орлов", "Ян", "Чужая"},
                       {"", "Отчество", "Лев"},
                       {"", "Волков", "", "Чужая"}};
    const QString path = WriteTestFile(QStringLiteral("h.xlsx"), MakeXlsx(rows));
    const ImportLoadResult r =
        LoadImportFile(config(kKindStudents), kFileSpreadsheet, path, kGroup);
    // Three data rows are expected: the title and empty rows above the header are not loaded.
    ASSERT_EQ(r.rows.size(), 3);
    // Cells map by caption, not by position: the surname from column B lands in cell 0. The middle
    // name, with no column in the file, stays empty.
    EXPECT_EQ(FirstColumns(r.rows, 4), (Rows{{"Орлов", "Ян", "", kGroup},
                                             {"Отчество", "Лев", "", kGroup},
                                             {"Волков", "", "", kGroup}}));
}

// The workbook's active sheet is the second one (index 1), so its caption and teacher are read,
// and the first sheet's "a" and "b" never appear.
TEST_F(LoaderTest, SpreadsheetWithoutCaptionsGivesEmptyRowsAndTheActiveSheetIsRead) {
    const Rows other = {{"Фамилия И.О."}, {"Зайцев З.З."}};
    const QString path = WriteTestFile(QStringLiteral("s.ods"), MakeOds({{"a"}, {"b"}}, other, 1));
    const ImportLoadResult r =
        LoadImportFile(config(kKindTeachers), kFileSpreadsheet, path, QString());
    // One row is expected: the caption row is not loaded, and the teacher's name lands in cell 1.
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.at(0).at(1), QStringLiteral("Зайцев З.З."));
    // Without any recognised caption, rows are still loaded: each file row gives a teachers row of
    // three empty cells, here two such rows.
    const QString noCaptions = WriteTestFile(QStringLiteral("n.xlsx"), MakeXlsx({{"x"}, {"y"}}));
    EXPECT_EQ(LoadImportFile(config(kKindTeachers), kFileSpreadsheet, noCaptions, QString()).rows,
              (QList<QStringList>{{"", "", ""}, {"", "", ""}}));
}

// An error value in a read column ends the load with a critical message, error number 13, and a
// closed dialog. This holds in both workbook formats, and even when the error cell lies above the
// header row.
TEST_F(LoaderTest, SpreadsheetErrorCellEndsTheLoadAndClosesTheDialog) {
    for (const QByteArray& file : {MakeXlsx({{"Фамилия И.О."}, {"#ERR:#DIV/0!"}}),
                                   MakeOds({{"Фамилия И.О."}, {"#ERR:#DIV/0!"}}),
                                   MakeXlsx({{"#ERR:#NAME?"}, {"Фамилия И.О."}})}) {
        // Every workbook is written under the same name and overwritten on each pass; the
        // spreadsheet kind comes from the type argument.
        const QString path = WriteTestFile(QStringLiteral("e.bin"), file);
        const ImportLoadResult r =
            LoadImportFile(config(kKindTeachers), kFileSpreadsheet, path, QString());
        EXPECT_TRUE(r.closeDialog);
        EXPECT_EQ(r.style, vbCritical);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Произошла непредвиденная ошибка: 13 ")))
            << r.message.toStdString();
    }
    // An error cell in a column nobody reads does not matter.
    const QString ok = WriteTestFile(QStringLiteral("ok.xlsx"),
                                     MakeXlsx({{"Фамилия И.О."}, {"Иванов И.И.", "#ERR:#N/A"}}));
    // The teachers kind reads only the name column, so the error value in column B leaves the
    // dialog open.
    EXPECT_FALSE(
        LoadImportFile(config(kKindTeachers), kFileSpreadsheet, ok, QString()).closeDialog);
}

TEST_F(LoaderTest, XlsWithADirectoryNameLongerThanItsFieldIsRefused) {
    // FreeXL would read a damaged name length's worth of bytes past its sector buffer.
    const QByteArray good = MakeXls({{"Фамилия И.О."}, {"Иванов И.И."}});
    // Little-endian sector shift from the compound-file header at 0x1E. For example, 9 means
    // 512-byte sectors.
    const quint32 shift = quint8(good.at(0x1E)) | quint8(good.at(0x1F)) << 8;
    // First directory sector, from the header at 0x30.
    const quint32 dirStart = quint8(good.at(0x30)) | quint8(good.at(0x31)) << 8;
    // Sector n starts at (n + 1) << shift, because the header fills the first sector. For example,
    // directory sector 1 with shift 9 starts at byte 1024.
    const qsizetype dir = qsizetype(dirStart + 1) << shift;
    // The directory must lie inside the fixture before its entries are rewritten.
    ASSERT_LT(dir + 128, good.size());
    struct Case {
        int entry;
        quint16 length;
        bool read;
    } cases[] = {{0, 64, true}, {0, 66, false}, {1, 0x3504, false}, {3, 0xFFFF, false}};
    for (const Case& c : cases) {
        QByteArray file = good;
        // Each directory entry is 128 bytes, and its 16-bit name length sits at offset 0x40.
        const qsizetype at = dir + c.entry * 128 + 0x40;
        // Writes the length little-endian: low byte first, then high byte.
        file[at] = char(c.length & 0xFF);
        file[at + 1] = char(c.length >> 8);
        SCOPED_TRACE(c.length);
        QBuffer buffer(&file);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // The check works on any QIODevice, here the damaged bytes held in memory.
        EXPECT_EQ(XlsDirectoryNamesFit(&buffer), c.read);
        // A length that fits needs no read; the others must be refused by ReadXls as a format
        // error.
        if (c.read) continue;
        TableGrid grid;
        ReadError err;
        EXPECT_FALSE(ReadXls(WriteTestFile(QStringLiteral("d.xls"), file), &grid, &err));
        EXPECT_EQ(err.number, kReadErrFormat);
    }
    // The unmodified fixture passes the same check, so only the changed lengths cause refusals.
    QByteArray untouched = good;
    QBuffer buffer(&untouched);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(XlsDirectoryNamesFit(&buffer));
}

// A 300-character name is expected to come back as 255 characters, both from a workbook and from a
// plain text line.
TEST_F(LoaderTest, LongNamesAreCutToTheFieldExceptInTextFiles) {
    const QString longName = QString(300, QChar(u'Я'));
    const QString xlsx =
        WriteTestFile(QStringLiteral("l.xlsx"), MakeXlsx({{"Фамилия И.О."}, {longName}}));
    EXPECT_EQ(LoadImportFile(config(kKindTeachers), kFileSpreadsheet, xlsx, QString())
                  .rows.at(0)
                  .at(1)
                  .size(),
              255);
    const QString txt = WriteTestFile(QStringLiteral("l.txt"),
                                      (QStringLiteral("Фамилия И.О.\n") + longName).toUtf8());
    // Text lines are cut like every other source, so the row can still be checked.
    EXPECT_EQ(
        LoadImportFile(config(kKindTeachers), kFileText, txt, QString()).rows.at(0).at(1).size(),
        255);
}

// A surname of 49 letters and an emoji fills 51 of the field's 50 places: the cut
// leaves the emoji out whole, and the row passes the check as the user wrote it.
TEST_F(LoaderTest, ACutLeavesOutACharacterItWouldSplit) {
    // The check in the loop looks the group up, so it must exist in the sample database first.
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (NAIM) VALUES (?)"), {kGroup}));
    // The surname is 49 letters plus a character outside the BMP, which is stored as two UTF-16
    // units.
    const QString letters = QString(49, QChar(u'Я'));
    const QString surname = letters + QStringLiteral("\U0001F600");
    const Rows students = {{"Фамилия", "Имя", "Группа"}, {surname, "Иван", kGroup}};
    const struct {
        const char* name;
        int type;
        QByteArray bytes;
    } sources[] = {
        {"cut.csv", kFileCsv, JoinCsv(students, QStringLiteral("\n")).toUtf8()},
        {"cut.xlsx", kFileSpreadsheet, MakeXlsx(students)},
        {"cut.docx", kFileWord, MakeDocx(students)},
    };
    const ImportKindConfig cfg = config(kKindStudents);
    // The same cut is expected from a CSV file, a workbook and a document table.
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        const QString path = WriteTestFile(QString::fromLatin1(s.name), s.bytes);
        const ImportLoadResult r = LoadImportFile(cfg, s.type, path, kGroup);
        ASSERT_EQ(r.rows.size(), 1);
        // Only the 49 letters remain: the emoji's two units are dropped together, never one alone.
        EXPECT_EQ(r.rows.at(0).at(0), letters);
        // Checks the single loaded row (index 0) against the database.
        const ImportRunResult check = CheckOrImportRows(gDatabase.get(), cfg, r.rows, {0}, true);
        // The cut row passes, and no text is reported as unsafe, because no lone surrogate is left
        // behind.
        EXPECT_EQ(check.good, QList<bool>{true});
        EXPECT_EQ(check.unsafeTexts, QStringList());
    }
}

// The escapes of a workbook's texts: "_xHHHH_" is the UTF-16 unit HHHH, "_x005F_" an
// underscore that would otherwise start an escape; anything else stays as written.
TEST(XlsxEscapes, DecodedAsTheWorkbookFormatDefines) {
    // The cases cover: control and direction characters from escapes; CR LF from two escapes in a
    // row; "_x005F_" before "x0041_" giving a literal "_x0041_"; lowercase hex accepted; and a
    // surrogate pair becoming one character. Two hex digits, a non-hex digit, a missing closing
    // underscore or a capital X each leave the text untouched.
    const struct {
        QString written, meant;
    } cases[] = {
        {QStringLiteral("Орлов_x0007_"), QStringLiteral("Орлов\u0007")},
        {QStringLiteral("_x202E_вонавирг"), QStringLiteral("\u202Eвонавирг")},
        {QStringLiteral("Строка_x000D__x000A_вторая"), QStringLiteral("Строка\r\nвторая")},
        {QStringLiteral("Ким_x005F_x0041_"), QStringLiteral("Ким_x0041_")},
        {QStringLiteral("a_x005f_b"), QStringLiteral("a_b")},
        {QStringLiteral("_xD83D__xDE00_"), QStringLiteral("\U0001F600")},
        {QStringLiteral("под_черк _x41_ _x00G1_ _x0041"),
         QStringLiteral("под_черк _x41_ _x00G1_ _x0041")},
        {QStringLiteral("_X0041_"), QStringLiteral("_X0041_")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        EXPECT_EQ(DecodeXlsxEscapes(c.written), c.meant);
    }
}

// Shared strings (also in rich-text runs), inline strings and a formula's text result
// are decoded; the text rule then refuses what they stand for.
TEST_F(LoaderTest, XlsxEscapedCharactersAreDecodedAndThenRefused) {
    // The zip holds only the workbook, the shared strings and one sheet. The loader is expected to
    // read that with no message.
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    // The third shared string splits "_x0007_" across two rich-text runs, so neither run holds a
    // whole escape.
    const QByteArray sst = QStringLiteral(
                               "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                               "2006/main\"><si><t>Фамилия И.О.</t></si>"
                               "<si><t>Орлов_x0007_</t></si>"
                               "<si><r><t>Рыжов_x00</t></r><r><t>07_</t></r></si></sst>")
                               .toUtf8();
    // Rows hold, in order: the caption, a shared string, an inline string, a formula's text
    // result, the split rich-text string, and an inline string with an escaped underscore.
    const QByteArray sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>In_x202E_line</t></is></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A9</f><v>Form_x0009_ula</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>Under_x005F_x0007_</t></is></c></row>"
        "</sheetData></worksheet>";
    const QString path =
        WriteTestFile(QStringLiteral("escaped.xlsx"),
                      MakeZip({{QStringLiteral("xl/workbook.xml"), workbook},
                               {QStringLiteral("xl/sharedStrings.xml"), sst},
                               {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}}));
    // The teachers kind puts the name in cell 1, which is what the loop below collects.
    const ImportKindConfig cfg = config(kKindTeachers);
    const ImportLoadResult r = LoadImportFile(cfg, kFileSpreadsheet, path, QString());
    ASSERT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    QStringList names;
    // value(1) gives an empty text for a row with fewer than two cells.
    for (const QStringList& row : r.rows) names << row.value(1);
    // Runs are decoded one by one: an escape is never read across two of them.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Орлов\u0007"), QStringLiteral("In\u202Eline"),
                                  QStringLiteral("Form\tula"), QStringLiteral("Рыжов_x0007_"),
                                  QStringLiteral("Under_x0007_")}));
    // The tab in a one-line name is one blank, as a one-line box takes it in.
    const ImportRunResult check =
        CheckOrImportRows(gDatabase.get(), cfg, r.rows, {0, 1, 2, 3, 4}, true);
    // BEL and the direction override are refused; the tab and the two texts that only spell an
    // escape pass.
    EXPECT_EQ(check.good, (QList<bool>{false, false, true, true, true}));
}

// In both document formats the table holds: a merged title, the captions, one teacher, a merged
// "Итого" row, then a teacher who must not be read.
TEST_F(LoaderTest, WordTableMergedCellsAndDocumentsWithoutATable) {
    const Rows table = {{"#MERGE:Список"},
                        {"Фамилия И.О.", "Примечание"},
                        {"Иванов И.И.", "совместитель"},
                        {"#MERGE:Итого"},
                        {"Петров П.П.", ""}};
    // Each document is written under a ".doc" name; the word kind is given by the type argument.
    for (const QByteArray& doc : {MakeDocx(table), MakeOdt(table)}) {
        const QString path = WriteTestFile(QStringLiteral("t.doc"), doc);
        const ImportLoadResult r =
            LoadImportFile(config(kKindTeachers), kFileWord, path, QString());
        // The merged title row counts as empty; the merged row among the data stops.
        ASSERT_EQ(r.rows.size(), 1);
        // The note column lands in cell 2 and the name in cell 1; cell 0 stays empty.
        EXPECT_EQ(r.rows.at(0), (QStringList{"", "Иванов И.И.", "совместитель"}));
        // A message is given even though one row was loaded; it is only a warning, so the dialog
        // stays open.
        EXPECT_EQ(r.message, kWordNoTable);
        EXPECT_EQ(r.style, vbExclamation);
        EXPECT_FALSE(r.closeDialog);
    }
    // With withTable false the documents hold no table at all, and the same message is expected
    // with no rows.
    for (const QByteArray& doc : {MakeDocx({}, false), MakeOdt({}, false)}) {
        const QString path = WriteTestFile(QStringLiteral("n.docx"), doc);
        const ImportLoadResult r =
            LoadImportFile(config(kKindTeachers), kFileWord, path, QString());
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_EQ(r.message, kWordNoTable);
    }
}

// PATH points at an empty directory, so no converter program can be found for the old binary
// document format.
TEST_F(LoaderTest, LegacyDocumentWithoutLibreOfficeSaysToSaveAsDocx) {
    const QString empty = TestFile(QStringLiteral("bin"));
    QDir().mkpath(empty);
    ScopedEnv path("PATH", empty);
    // The compound-file signature followed by zeros is enough to be taken as an old .doc file.
    const QString doc =
        WriteTestFile(QStringLiteral("old.doc"),
                      QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(600, '\0'));
    const ImportLoadResult r = LoadImportFile(config(kKindTeachers), kFileWord, doc, QString());
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.style, vbExclamation);
    // The message is expected to name the .docx format and the converter the user could save with.
    EXPECT_TRUE(r.message.contains(QStringLiteral(".docx"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("LibreOffice")));
}

// The CSV type reads a file named ".txt" as semicolon-separated. The code "01" keeps its leading
// zero, and the abbreviation lands in cell 2 with cell 1 empty.
TEST_F(LoaderTest, CsvTypeReadsATxtFileAsCsv) {
    const QString path =
        WriteTestFile(QStringLiteral("specialities.txt"), "Код;Сокращение\n01;ИС\n");
    const ImportLoadResult r = LoadImportFile(config(kKindSpecialities), kFileCsv, path, QString());
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.at(0), (QStringList{"01", "", "ИС"}));
}

// First, a database file holding none of the program's tables. Then a groups file whose third
// group points at a teacher key the file lacks.
TEST_F(LoaderTest, DatabaseWithoutTheTableAndWithBrokenLookups) {
    // The shared Jet file holds none of the program's tables.
    const QString jet = WriteTestFile(QStringLiteral("jet.mdb"), [] {
        // The shared Jet fixture is copied to a new test file, so the source file itself is never
        // opened.
        QFile f(QStringLiteral(TESSORA_JET_FIXTURE));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // With no groups table in the file, the loader returns no rows and the kDatabaseNoTable
    // message.
    ImportLoadResult r = LoadImportFile(config(kKindGroups), kFileDatabase, jet, QString());
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.message, kDatabaseNoTable);

    // Groups: one without a class teacher loads with an empty one; a teacher key the
    // source lacks stops the load, the groups before it staying.
    const QString path = OpenEmptyDatabase(QStringLiteral("groups.mdb"));
    // Return values are not checked here; the row counts expected at the end depend on these
    // inserts.
    gDatabase->execute(
        QStringLiteral("INSERT INTO SPOTD (KOD, NAIM, SOKR) VALUES ('09', 'ИС', 'ИС')"));
    gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Петров П.П.')"));
    // The teacher keys are 1, NULL, 7 and 1. Only one teacher row exists, so key 7 has no match.
    gDatabase->execute(
        QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP) VALUES "
                       "(1, 1, 'ИС-11', 1), (1, 2, 'ИС-21', NULL), (1, 3, 'ИС-31', 7), "
                       "(1, 4, 'ИС-41', 1)"));
    CloseTestDatabase();
    OpenSampleDatabase();
    // The sample database is open again, so the config matches it while the groups come from the
    // file just written.
    r = LoadImportFile(config(kKindGroups), kFileDatabase, path, QString());
    // ИС-11 and ИС-21 load; ИС-31's missing teacher stops the load with error 3021, so ИС-41,
    // though valid, is not loaded.
    ASSERT_EQ(r.rows.size(), 2);
    // The first four cells hold the department abbreviation, the course, the group name, and the
    // teacher's name looked up by key.
    EXPECT_EQ(r.rows.at(0).mid(0, 4), (QStringList{"ИС", "1", "ИС-11", "Петров П.П."}));
    EXPECT_EQ(r.rows.at(1).mid(0, 4), (QStringList{"ИС", "2", "ИС-21", ""}));
    EXPECT_EQ(r.message, kLoaderStopped + QStringLiteral("3021 Нет текущей записи."));
}

// Opens the Jet fixture directly and reads its one table by a lowercase name, so table lookup
// ignores case.
TEST(SourceDatabaseReader, ListsAndReadsTheJetFile) {
    DbError err;
    auto source = SourceDatabase::open(QStringLiteral(TESSORA_JET_FIXTURE), &err);
    ASSERT_TRUE(source) << err.description.toStdString();
    EXPECT_EQ(source->kind(), SourceDatabase::Kind::Jet);
    EXPECT_EQ(source->tableNames(), QStringList{QStringLiteral("DateTest")});
    SourceTable table;
    ASSERT_TRUE(source->readTable(QStringLiteral("datetest"), &table, &err));
    EXPECT_EQ(table.columns, (QStringList{"IDCol", "DateTimeCol", "DateCol", "TimeCol",
                                          "LongTextCol", "ShortTextCol"}));
    ASSERT_FALSE(table.rows.isEmpty());
    // The ID column comes back as a 64-bit integer; the date column is null or a date or
    // date-time, never a text.
    for (const QVariantList& row : table.rows) {
        EXPECT_EQ(row.at(0).typeId(), QMetaType::LongLong);
        const int t = row.at(2).typeId();
        EXPECT_TRUE(!row.at(2).isValid() || t == QMetaType::QDate || t == QMetaType::QDateTime)
            << row.at(2).toString().toStdString();
    }
    // A table the file lacks is reported with kErrTableNotFound, not as an empty read.
    EXPECT_FALSE(source->readTable(QStringLiteral("SPSTUD"), &table, &err));
    EXPECT_EQ(err.number, kErrTableNotFound);
}

// A read through a filter keeps, and holds against the limits, only the rows the filter
// takes, in stored order: of a Jet file as of a file of this program, whose engine gives
// only the rows the filter's condition lets through.
TEST(SourceDatabaseReader, AFilteredReadKeepsOnlyTheRowsItsFilterTakes) {
    // A program database with nine rows in SPPRED, keys 1 to 9, so odd and even keys both exist.
    const QString own = OpenEmptyDatabase(QStringLiteral("own.mdb"));
    for (int i = 1; i <= 9; ++i)
        gDatabase->execute(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (?, ?)"),
                           {i, QStringLiteral("Дисциплина %1").arg(i)});
    CloseTestDatabase();
    const struct {
        QString path;
        QString table, key;
    } sources[] = {
        {QStringLiteral(TESSORA_JET_FIXTURE), QStringLiteral("DateTest"), QStringLiteral("IDCol")},
        {own, QStringLiteral("SPPRED"), QStringLiteral("IDD")},
    };
    // For each source, the whole table is read first to learn the odd keys in stored order. The
    // filtered read must then give exactly those.
    for (const auto& src : sources) {
        SCOPED_TRACE(src.path.toStdString());
        DbError err;
        auto whole = SourceDatabase::open(src.path, &err);
        ASSERT_TRUE(whole) << err.description.toStdString();
        SourceTable all;
        ASSERT_TRUE(whole->readTable(src.table, &all, &err));
        const int key = all.column(src.key);
        QList<qint64> odd;
        for (const QVariantList& row : all.rows)
            if (row.at(key).toLongLong() % 2 != 0) odd << row.at(key).toLongLong();
        // At least one row must be kept and at least one dropped, or the filter would prove
        // nothing.
        ASSERT_FALSE(odd.isEmpty());
        ASSERT_LT(odd.size(), all.rows.size());

        // A fresh source is opened, so heldBytes compares two reads that start alike.
        auto source = SourceDatabase::open(src.path, &err);
        ASSERT_TRUE(source);
        int asked = 0;
        SourceRowFilter filter;
        // Called with the table's columns, it fills params with {2} and returns a condition such
        // as "IDD % ? <> 0" for the engine to run.
        filter.condition = [&](const QStringList& columns, QVariantList* params) {
            ++asked;
            EXPECT_EQ(columns, all.columns);
            *params = {2};
            return src.key + QStringLiteral(" % ? <> 0");
        };
        // Applied to each row the source reads, it keeps rows with an odd key.
        filter.keep = [&](const QStringList& columns, const QVariantList& row) {
            return row.at(columns.indexOf(src.key)).toLongLong() % 2 != 0;
        };
        SourceTable kept;
        ASSERT_TRUE(source->readTable(src.table, filter, &kept, &err))
            << err.description.toStdString();
        QList<qint64> keys;
        for (const QVariantList& row : kept.rows) keys << row.at(key).toLongLong();
        EXPECT_EQ(keys, odd);
        // The filtered source holds fewer bytes than the one that read every row.
        EXPECT_LT(source->heldBytes(), whole->heldBytes());
        // The engine of a file of this program is asked for the rows; a Jet file has none.
        EXPECT_EQ(asked, source->kind() == SourceDatabase::Kind::Program ? 1 : 0);
    }
}

// The file's hash must be the same before and after the source is read, so opening it writes
// nothing.
TEST(SourceDatabaseReader, OpensProgramFilesReadOnlyAndRefusesOtherFiles) {
    const QString path = OpenEmptyDatabase(QStringLiteral("own.mdb"));
    gDatabase->execute(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES ('Физика')"));
    CloseTestDatabase();
    const QByteArray before = FileHash(path);
    DbError err;
    {
        auto source = SourceDatabase::open(path, &err);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->kind(), SourceDatabase::Kind::Program);
        // Table and column names are looked up without regard to case ("spstud", "naim").
        EXPECT_TRUE(source->hasTable(QStringLiteral("spstud")));
        SourceTable table;
        ASSERT_TRUE(source->readTable(QStringLiteral("SPPRED"), &table, &err));
        ASSERT_EQ(table.rows.size(), 1);
        EXPECT_EQ(table.rows.at(0).at(table.column(QStringLiteral("naim"))).toString(),
                  QStringLiteral("Физика"));
    }
    EXPECT_EQ(FileHash(path), before);
    // A plain text file under a ".mdb" name is refused with kErrNotDatabase.
    const QString text = WriteTestFile(QStringLiteral("x.mdb"), "not a database at all");
    EXPECT_FALSE(SourceDatabase::open(text, &err));
    EXPECT_EQ(err.number, kErrNotDatabase);
}

namespace {

// Little-endian 16-bit value. For example, 0x0809 gives the bytes 09 08.
QByteArray Le16(quint16 v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); }
// Little-endian 32-bit value: the low half is written first.
QByteArray Le32(quint32 v) { return Le16(quint16(v & 0xFFFF)) + Le16(quint16(v >> 16)); }
// A workbook record: a 16-bit type, a 16-bit length of the data, then the data.
QByteArray Rec(quint16 type, const QByteArray& data) {
    return Le16(type) + Le16(quint16(data.size())) + data;
}
// A one-byte-per-character shared string.
QByteArray Str(const QByteArray& chars) {
    return Le16(quint16(chars.size())) + QByteArray(1, '\0') + chars;
}
// One line per grid row of "column:text" cells joined by '|', for example "0:Иванов|1:Иван".
// Comparing these lines compares both texts and column positions.
QStringList GridTexts(const TableGrid& grid) {
    QStringList texts;
    for (const QList<GridCell>& row : grid.rows) {
        QStringList cells;
        for (const GridCell& c : row) cells << QString::number(c.column) + ':' + c.text;
        texts << cells.join(QLatin1Char('|'));
    }
    return texts;
}

}  // namespace

TEST(XlsRecords, EveryReadOfTheStringTableStaysInsideItsRecords) {
    // A BOF record with version 0x0600 and 14 zero bytes, which opens the stream.
    const QByteArray bof = Rec(0x0809, Le16(0x0600) + QByteArray(14, '\0'));
    // The string table's two 32-bit counts: total strings, then unique strings.
    const QByteArray two = Le32(2) + Le32(2);
    struct Case {
        const char* what;
        QByteArray stream;
        bool fits;
    } cases[] = {
        {"one record", bof + Rec(0xFC, two + Str("ab") + Str("cd")), true},
        {"characters going on in a CONTINUE after a flags byte",
         bof + Rec(0xFC, two + Le16(4) + QByteArray(1, '\0') + "ab") +
             Rec(0x3C, QByteArray(1, '\0') + "cd" + Str("ef")),
         true},
        {"two-byte characters going on in a CONTINUE",
         bof + Rec(0xFC, two + Le16(2) + QByteArray(1, '\x01') + Le16('a')) +
             Rec(0x3C, QByteArray(1, '\x01') + Le16('b') + Str("cd")),
         true},
        {"continued characters cut short",
         bof + Rec(0xFC, two + Le16(4) + QByteArray(1, '\0') + "ab") +
             Rec(0x3C, QByteArray(1, '\x01') + "c"),
         false},
        {"rich-text runs going on in the CONTINUE",
         bof + Rec(0xFC, two + Le16(2) + QByteArray(1, '\x08') + Le16(2) + "ab" + Le32(0)) +
             Rec(0x3C, Le32(0) + Str("cd")),
         true},
        {"rich-text runs claimed past the CONTINUE",
         bof + Rec(0xFC, two + Le16(2) + QByteArray(1, '\x08') + Le16(0x3000) + "ab") +
             Rec(0x3C, Str("cd")),
         false},
        {"extended data wrapping the position around",
         bof +
             Rec(0xFC, two + Le16(2) + QByteArray(1, '\x04') + Le32(0xFFFFFFF0) + "ab" + Str("cd")),
         false},
        {"extended data claimed past the last record",
         bof + Rec(0xFC, two + Le16(2) + QByteArray(1, '\x04') + Le32(0x1000) + "ab"), true},
        {"string header cut by the record's end", bof + Rec(0xFC, two + Str("ab") + Le16(2)),
         false},
        {"run count cut by the record's end",
         bof + Rec(0xFC, two + Str("ab") + Le16(2) + QByteArray(1, '\x08')), false},
        {"record running past the stream", bof + Rec(0xFC, two + Str("ab")).chopped(1), false},
        {"record longer than the format allows",
         bof + Rec(0xFC, two + Str("ab") + QByteArray(8300, '\0')), false},
        {"more strings than FreeXL takes", bof + Rec(0xFC, Le32(1) + Le32(0x100001)), false},
        {"CONTINUE of another record", bof + Rec(0xE0, Le16(1)) + Rec(0x3C, "\xFF\xFF\xFF"), true},
        {"zeros after the last record", bof + Rec(0xFC, two + Str("ab")) + QByteArray(3, '\0'),
         true},
        {"a cut-off record header", bof + Rec(0xFC, two + Str("ab")) + "\x0A", false},
    };
    // In the flags byte, 0x01 means two-byte characters, 0x08 a 16-bit run count with 4 bytes per
    // run after the text, and 0x04 a 32-bit extended-data size. A CONTINUE record that resumes
    // characters starts with its own flags byte. Each stream must give Ok when it fits and Damaged
    // otherwise.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckXlsRecords(c.stream),
                  c.fits ? XlsStreamResult::Ok : XlsStreamResult::Damaged);
    }
}

// Cutting the string table into a first record and a CONTINUE at any of these points must give the
// same grid as the uncut file.
TEST_F(LoaderTest, XlsStringsGoingOnInAContinueRecordAreRead) {
    const Rows rows = FiveStudents(kGroup);
    TableGrid whole;
    ReadError err;
    ASSERT_TRUE(ReadXls(WriteTestFile(QStringLiteral("whole.xls"), MakeXls(rows)), &whole, &err));
    ASSERT_EQ(whole.rows.size(), rows.size());
    EXPECT_EQ(whole.rows.at(1).at(0).text, rows.at(1).at(0));
    // Split points run from 8 to 251 in steps of 9, so the cut falls in string headers, in
    // characters, and between strings.
    for (int split = 8; split < 260; split += 9) {
        SCOPED_TRACE(split);
        TableGrid grid;
        ASSERT_TRUE(
            ReadXls(WriteTestFile(QStringLiteral("split.xls"), MakeXls(rows, split)), &grid, &err));
        EXPECT_EQ(GridTexts(grid), GridTexts(whole));
    }
}

TEST_F(LoaderTest, XlsWhoseStringTableOverrunsItsRecordsIsRefused) {
    // The run count of the first shared string claims far more runs than the file holds,
    // and the fuzzer's finding does the same past a CONTINUE record.
    QByteArray crafted = MakeXls({{"Фамилия И.О."}, {"Иванов И.И."}}, 40);
    // The string table's record type 0x00FC is stored little-endian as fc 00.
    const qsizetype sst = crafted.indexOf(QByteArray::fromHex("fc00"));
    ASSERT_GT(sst, 0);
    ASSERT_EQ(crafted.mid(sst + 4, 8), Le32(2) + Le32(2));
    // The flags byte of the first string follows the 4-byte record header, the two counts and the
    // 16-bit character count.
    crafted[sst + 14] = '\x09';  // two-byte characters and rich-text runs
    // Inserts a run count of 0x7FFF. Claiming 32767 runs of 4 bytes reaches far past the file's
    // end.
    crafted.insert(sst + 15, Le16(0x7FFF));
    // The record length grows by the two inserted bytes, so the record still ends where its data
    // does.
    crafted[sst + 2] = char(quint8(crafted[sst + 2]) + 2);
    // The finding is cut short inside its workbook stream, which alone refuses it; with
    // its stream made whole, the string table still does.
    QFile finding(QStringLiteral(TESSORA_FUZZ_CORPUS "/xls/sst-skip-past-continue"));
    ASSERT_TRUE(finding.open(QIODevice::ReadOnly));
    const QByteArray cut = finding.readAll();
    TableGrid grid;
    ReadError err;
    // The corpus file, as stored, is refused for its cut-short workbook stream.
    EXPECT_FALSE(ReadXls(finding.fileName(), &grid, &err));
    EXPECT_EQ(err.description,
              QStringLiteral("Файл поврежден или не является книгой электронной таблицы."));
    // Padding with zeros to 8192 bytes makes the container whole, so only the string table is left
    // to refuse it.
    const QByteArray whole = cut + QByteArray(8192 - cut.size(), '\0');
    for (const QString& path : {WriteTestFile(QStringLiteral("runs.xls"), crafted),
                                WriteTestFile(QStringLiteral("finding.xls"), whole)}) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray stream;
        // The container itself reads fine; only the records inside are expected to be Damaged.
        ASSERT_EQ(ReadXlsWorkbookStream(file.readAll(), &stream), XlsStreamResult::Ok);
        EXPECT_EQ(CheckXlsRecords(stream), XlsStreamResult::Damaged);
        EXPECT_FALSE(ReadXls(path, &grid, &err));
        EXPECT_EQ(err.number, kReadErrFormat);
        EXPECT_EQ(err.description,
                  QStringLiteral("Файл поврежден или не является книгой электронной таблицы."));
        // The loader gives no rows, and its message ends with the reader's description.
        const ImportLoadResult r =
            LoadImportFile(config(kKindTeachers), kFileSpreadsheet, path, QString());
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_TRUE(r.message.endsWith(
            QStringLiteral("Файл поврежден или не является книгой электронной таблицы.")))
            << r.message.toStdString();
    }
}

namespace {

// A version 3 compound file keeping a small workbook stream in the mini stream, as
// spreadsheet programs store short workbooks.
QByteArray MiniStreamXls(const QByteArray& stream) {
    // The layout is: header, allocation table (sector 0), directory (sector 1), mini allocation
    // table (sector 2), and from sector 3 on the mini stream holding the workbook.
    auto put32 = [](QByteArray& b, int at, quint32 v) { b.replace(at, 4, Le32(v)); };
    // Mini sectors hold 64 bytes each. For example, a 1000-byte stream needs 16 of them (1024
    // bytes).
    const int miniSectors = int((stream.size() + 63) / 64);
    QByteArray mini = stream + QByteArray(miniSectors * 64 - stream.size(), '\0');
    // Pads the mini stream to whole 512-byte sectors. For example, 1024 stays 1024 and 1100
    // becomes 1536.
    mini += QByteArray((512 - mini.size() % 512) % 512, '\0');
    const int containerSectors = int(mini.size() / 512);
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    // Minor version 0x3E, major version 3, byte order 0xFFFE, and a sector shift of 9 (512 bytes).
    header.replace(0x18, 8, Le16(0x3E) + Le16(3) + Le16(0xFFFE) + Le16(9));
    // Mini sector shift of 6, that is 64 bytes.
    header.replace(0x20, 2, Le16(6));
    put32(header, 0x2C, 1);     // one allocation-table sector: 0
    put32(header, 0x30, 1);     // directory: sector 1
    put32(header, 0x38, 4096);  // mini stream cut-off
    put32(header, 0x3C, 2);     // mini allocation table: sector 2
    // One mini allocation sector, and no extra sectors for the allocation index (the end-of-chain
    // value).
    put32(header, 0x40, 1);
    put32(header, 0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i) put32(header, 0x4C + i * 4, i == 0 ? 0 : 0xFFFFFFFF);
    QByteArray fat(512, '\xFF');
    // Entry 0 marks the allocation sector itself. The directory and the mini table are each one
    // sector ending their chains.
    put32(fat, 0, 0xFFFFFFFD);
    put32(fat, 4, 0xFFFFFFFE);
    put32(fat, 8, 0xFFFFFFFE);
    // Links the mini stream's sectors 3, 4 and so on in order; the last ends its chain.
    for (int i = 0; i < containerSectors; ++i)
        put32(fat, (3 + i) * 4, i + 1 == containerSectors ? 0xFFFFFFFE : quint32(4 + i));
    QByteArray miniFat(512, '\xFF');
    // Chains the mini sectors 0 to n-1 in order.
    for (int i = 0; i < miniSectors; ++i)
        put32(miniFat, i * 4, i + 1 == miniSectors ? 0xFFFFFFFE : quint32(i + 1));
    QByteArray dir(512, '\0');
    // Writes a directory entry: a UTF-16 name, its length in bytes including the null ("Workbook"
    // gives 18), and its type. It has no siblings; only the root has a child, entry 1.
    auto entry = [&](int index, const QString& name, char type, quint32 start, quint32 size) {
        const int at = index * 128;
        for (int i = 0; i < name.size(); ++i)
            dir.replace(at + i * 2, 2, Le16(name.at(i).unicode()));
        dir.replace(at + 0x40, 2, Le16(quint16((name.size() + 1) * 2)));
        dir[at + 0x42] = type;
        put32(dir, at + 0x44, 0xFFFFFFFF);
        put32(dir, at + 0x48, 0xFFFFFFFF);
        put32(dir, at + 0x4C, index == 0 ? 1 : 0xFFFFFFFF);
        put32(dir, at + 0x74, start);
        put32(dir, at + 0x78, size);
    };
    // The root entry starts the mini stream at sector 3. The workbook starts at mini sector 0 and
    // stays below the 4096 cut-off, so it is read from the mini stream.
    entry(0, QStringLiteral("Root Entry"), 5, 3, quint32(miniSectors * 64));
    entry(1, QStringLiteral("Workbook"), 2, 0, quint32(stream.size()));
    return header + fat + dir + miniFat + mini;
}

}  // namespace

TEST_F(LoaderTest, XlsWorkbookStreamFromTheMiniStreamAndDamagedContainers) {
    const Rows rows = FiveStudents(kGroup);
    const QByteArray regular = MakeXls(rows);
    QByteArray padded;
    // The fixture's workbook stream is read first; it ends in zeros the fixture pads it with.
    ASSERT_EQ(ReadXlsWorkbookStream(regular, &padded), XlsStreamResult::Ok);
    // The records without the zeros the fixture pads its stream with.
    qsizetype end = 0;
    // Steps over records by 4 plus their length, stopping at a record whose type is zero, where
    // the padding starts.
    while (end + 4 <= padded.size() && (padded.at(end) || padded.at(end + 1)))
        end += 4 + (quint8(padded.at(end + 2)) | quint8(padded.at(end + 3)) << 8);
    const QByteArray records = padded.left(end);
    // Below the 4096-byte cut-off, so the stream must be stored in the mini stream.
    ASSERT_LT(records.size(), 4096);
    const QByteArray small = MiniStreamXls(records);
    QByteArray stream;
    ASSERT_EQ(ReadXlsWorkbookStream(small, &stream), XlsStreamResult::Ok);
    // The stream must come back byte for byte, with nothing added by the sector padding.
    EXPECT_EQ(stream, records);
    TableGrid fromRegular, fromMini;
    ReadError err;
    ASSERT_TRUE(ReadXls(WriteTestFile(QStringLiteral("r.xls"), regular), &fromRegular, &err));
    ASSERT_TRUE(ReadXls(WriteTestFile(QStringLiteral("m.xls"), small), &fromMini, &err));
    EXPECT_EQ(GridTexts(fromMini), GridTexts(fromRegular));

    // Damaged containers: no workbook stream, a chain leaving the table, a cut file.
    QByteArray renamed = regular;
    // Renaming the first letter of "Workbook" leaves the file with no workbook stream.
    renamed.replace(renamed.indexOf(QByteArray("W\0o\0r\0k", 7)), 1, "X");
    QByteArray outside = regular;
    // The second directory entry of the fixture's directory (sector 1, at 1024) gets a start
    // sector of 5000, outside the allocation table.
    outside.replace(512 + 512 + 128 + 0x74, 4, Le32(5000));
    // Cutting the regular file at 1500 bytes and the mini-stream file at 1800 (its mini stream
    // starts at 2048) must each be refused as Damaged.
    for (const QByteArray& file : {renamed, outside, regular.left(1500), small.left(1800)}) {
        EXPECT_EQ(ReadXlsWorkbookStream(file, &stream), XlsStreamResult::Damaged);
        EXPECT_FALSE(ReadXls(WriteTestFile(QStringLiteral("d.xls"), file), &fromMini, &err));
        EXPECT_EQ(err.description,
                  QStringLiteral("Файл поврежден или не является книгой электронной таблицы."));
    }
}

TEST_F(LoaderTest, JetFilesWithDamagedPropertiesOrPagesAreReadOrRefusedInBoundedTime) {
    // Fuzz findings made from the shared Jet file. In the first, a property record of
    // length 0 made libmdb's catalog reader loop for ever, growing to gigabytes; the
    // catalog is now read without the properties, and the table still reads. In the
    // second, the table's pages are damaged and the table is refused.
    const QString corpus = QStringLiteral(TESSORA_FUZZ_CORPUS "/jet/");
    struct Case {
        const char* file;
        int rows;  // -1: the table is refused
    } cases[] = {{"catalog-property-loop", 6}, {"catalog-slow", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = corpus + QLatin1String(c.file);
        DbError err;
        auto source = SourceDatabase::open(path, &err);
        ASSERT_TRUE(source) << err.description.toStdString();
        // Both files must still list their one table.
        ASSERT_EQ(source->tableNames(), QStringList{QStringLiteral("DateTest")});
        SourceTable table;
        EXPECT_EQ(source->readTable(QStringLiteral("DateTest"), &table, &err), c.rows >= 0);
        if (c.rows >= 0) {
            EXPECT_EQ(table.rows.size(), c.rows);
        } else {
            // A refused table reports that the database format cannot be recognised, naming the
            // file.
            EXPECT_EQ(err.description,
                      QStringLiteral("Не удается распознать формат базы данных \"%1\".").arg(path));
        }
        // The directory import finds none of its tables there and says so.
        const ImportLoadResult r =
            LoadImportFile(config(kKindGroups), kFileDatabase, path, QString());
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_EQ(r.message,
                  QStringLiteral("Необходимая таблица в базе данных Access не найдена."));
    }
}

TEST(XlsRecords, TheCellsASheetClaimsAreBounded) {
    // FreeXL sets aside a cell for every row and column a sheet's DIMENSION record
    // claims, or its cells reach when it has none: 65536 rows of 256 columns took
    // it three seconds and a quarter of a gigabyte before it read a cell.
    const QByteArray bof = Rec(0x0809, Le16(0x0600) + QByteArray(14, '\0'));
    // An EOF record with no data, ending each substream.
    const QByteArray eof = Rec(0x000A, {});
    // A DIMENSION record: the first row and the row after the last as 32-bit values, then the
    // first column and the column after the last as 16-bit values.
    auto dimension = [](quint32 rows, quint16 columns) {
        return Rec(0x0200, Le32(0) + Le32(rows) + Le16(0) + Le16(columns) + Le16(0));
    };
    // A NUMBER record at the given cell, with format index 15 and an 8-byte value of zeros.
    auto number = [](quint16 row, quint16 column) {
        return Rec(0x0203, Le16(row) + Le16(column) + Le16(15) + QByteArray(8, '\0'));
    };
    // The globals substream comes first, so each case's sheets follow it.
    const QByteArray globals = bof + eof;
    struct Case {
        const char* what;
        QByteArray stream;
        XlsStreamResult result;
    } cases[] = {
        {"a list", globals + bof + dimension(3000, 20) + number(2999, 19) + eof,
         XlsStreamResult::Ok},
        {"rows of a whole sheet", globals + bof + dimension(65536, 60) + eof, XlsStreamResult::Ok},
        {"every cell of a sheet", globals + bof + dimension(65536, 256) + eof,
         XlsStreamResult::TooLarge},
        {"the cells of two sheets together",
         globals + bof + dimension(60000, 40) + eof + bof + dimension(60000, 40) + eof,
         XlsStreamResult::TooLarge},
        {"cells reaching far without a DIMENSION", globals + bof + number(65535, 255) + eof,
         XlsStreamResult::TooLarge},
        {"a cell past the last column", globals + bof + number(1, 256) + eof,
         XlsStreamResult::Damaged},
        {"a MULRK ending past the last column",
         globals + bof + Rec(0x00BD, Le16(1) + Le16(250) + QByteArray(6, '\0') + Le16(300)) + eof,
         XlsStreamResult::Damaged},
        {"more rows than a sheet holds", globals + bof + dimension(0x80000001, 2) + eof,
         XlsStreamResult::Damaged},
        {"a cell record too short for its place", globals + bof + Rec(0x0203, Le16(1)) + eof,
         XlsStreamResult::Damaged},
        // A second claim would leave FreeXL's first set of cells lost; a chart inside the
        // sheet claims its own.
        {"two DIMENSION records in one sheet",
         globals + bof + dimension(1, 2) + number(0, 0) + dimension(1, 2) + eof,
         XlsStreamResult::Damaged},
        {"a chart's DIMENSION inside a sheet",
         globals + bof + dimension(3, 2) + bof + dimension(4, 1) + eof + number(2, 1) + eof,
         XlsStreamResult::Ok},
        {"one DIMENSION in each of two sheets",
         globals + bof + dimension(3, 2) + eof + bof + dimension(3, 2) + eof, XlsStreamResult::Ok},
    };
    // 3000×20 and 65536×60 (3,932,160 cells) pass. 65536×256 fails, and two sheets of 60000×40
    // fail together (4,800,000 cells), so the claims add up across sheets. Column 256, a MULRK
    // ending at 300, rows past 0x80000000 and a short NUMBER are Damaged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckXlsRecords(c.stream), c.result);
    }
}

TEST_F(LoaderTest, XlsClaimingTooManyCellsIsRefusedAsTooLarge) {
    QByteArray file = MakeXls({{"Фамилия И.О."}, {"Иванов И.И."}});
    // The DIMENSION record header: type 0x0200 and a 14-byte length, stored little-endian.
    const qsizetype dimension = file.indexOf(QByteArray::fromHex("00020e00"));
    ASSERT_GT(dimension, 0);
    // At offset 8, past the 4-byte header and the first row, is the row after the last, set to
    // 65536. At offset 14 is the column after the last, set to 256.
    file.replace(dimension + 8, 4, Le32(65536));
    file.replace(dimension + 14, 2, Le16(256));
    TableGrid grid;
    ReadError err;
    EXPECT_FALSE(ReadXls(WriteTestFile(QStringLiteral("wide.xls"), file), &grid, &err));
    // Claiming 65536 rows of 256 columns is refused with kReadErrTooLarge and a message that
    // states the limits.
    EXPECT_EQ(err.number, kReadErrTooLarge);
    EXPECT_EQ(err.description, QStringLiteral("Файл слишком велик для импорта (не более 100000 "
                                              "строк, частей файла не более 64 МБ)."));
}

TEST_F(LoaderTest, TextFilesPastTheRowLimitOrThatCannotBeOpenedAreRefusedWhole) {
    const QString tooLarge =
        QStringLiteral("Файл слишком велик для импорта (не более 100000 строк).");
    // A caption plus 100001 teacher lines is one line past the 100000-row limit.
    QByteArray lines = "Фамилия И.О.\n";
    for (int i = 0; i < 100001; ++i) lines += "Учитель " + QByteArray::number(i) + "\n";
    for (int type : {kFileText, kFileCsv}) {
        SCOPED_TRACE(type);
        const QString path = WriteTestFile(QStringLiteral("many.txt"), lines);
        ImportLoadResult r = LoadImportFile(config(kKindTeachers), type, path, QString());
        // Past the limit nothing is loaded: the file is refused whole and the dialog closes.
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_TRUE(r.closeDialog);
        EXPECT_EQ(r.message, tooLarge);
        // One row fewer is read whole.
        const QByteArray fewer = lines.left(lines.lastIndexOf("Учитель 100000"));
        r = LoadImportFile(config(kKindTeachers), type,
                           WriteTestFile(QStringLiteral("fewer.txt"), fewer), QString());
        EXPECT_EQ(r.rows.size(), 100000);
        EXPECT_TRUE(r.message.isEmpty());
        // A file in a directory that does not exist gives error 53, critical, naming the path.
        const QString missing = QDir::temp().filePath(QStringLiteral("нет такого/файла.csv"));
        r = LoadImportFile(config(kKindTeachers), type, missing, QString());
        EXPECT_TRUE(r.closeDialog);
        EXPECT_EQ(r.style, vbCritical);
        EXPECT_EQ(r.message, kUnexpectedError + QStringLiteral("53 Не удается открыть файл \"") +
                                 missing + QStringLiteral("\"."));
    }
}

// A file refused for its bytes says the limit it is over: its size, not its lines.
TEST_F(LoaderTest, TextFilesPastTheByteLimitAreRefusedForTheirSize) {
    // Two lines, 200 MB: the second one is all but the whole file (left as a hole, so
    // that the disk holds next to nothing).
    const QString path = WriteTestFile(QStringLiteral("huge.csv"), "Фамилия И.О.\n");
    {
        // Seeking to 200 MB minus 2 and writing "x\n" makes the file exactly 200 MB with a second
        // line of nearly all of it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(200LL * 1024 * 1024 - 2));
        ASSERT_EQ(file.write("x\n"), 2);
    }
    for (int type : {kFileText, kFileCsv}) {
        SCOPED_TRACE(type);
        const ImportLoadResult r = LoadImportFile(config(kKindTeachers), type, path, QString());
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_TRUE(r.closeDialog);
        // A size refusal gives only a warning, not the critical style used when the file cannot be
        // opened.
        EXPECT_EQ(r.style, vbExclamation);
        EXPECT_EQ(r.message, QStringLiteral("Файл слишком велик для импорта (не более 64 МБ)."));
    }
}

TEST_F(LoaderTest, DocumentsWithAHugeSpanOrTablesNestedWithoutEndAreTooLarge) {
    // A .docx zip holding only the document body given to it.
    auto docx = [](const QByteArray& body) {
        return MakeZip({{QStringLiteral("word/document.xml"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                         "main\"><w:body>" +
                             body + "</w:body></w:document>"}});
    };
    const QByteArray header =
        "<w:tr><w:tc><w:p><w:r><w:t>Фамилия И.О.</w:t></w:r></w:p></w:tc></w:tr>";
    QByteArray nested;
    // Nests 5000 tables, each opened inside the cell of the one before, then closes them all.
    for (int i = 0; i < 5000; ++i) nested += "<w:tbl><w:tr><w:tc><w:p/>";
    for (int i = 0; i < 5000; ++i) nested += "</w:tc></w:tr></w:tbl>";
    // One table claims a cell spanning 2,000,000,000 columns; the other nests without end. Both
    // must stop the load with error 32001 and no rows.
    const QByteArray documents[] = {
        docx("<w:tbl>" + header +
             "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2000000000\"/></w:tcPr><w:p/></w:tc>"
             "</w:tr></w:tbl>"),
        docx(nested),
    };
    for (const QByteArray& document : documents) {
        const ImportLoadResult r =
            LoadImportFile(config(kKindTeachers), kFileWord,
                           WriteTestFile(QStringLiteral("t.docx"), document), QString());
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_EQ(r.message,
                  kLoaderStopped + QStringLiteral("32001 Таблица в документе слишком велика для "
                                                  "импорта."));
    }
}
