// The file loaders: the same students from every kind of file, header matching,
// error cells, merged cells, documents without a table, and the source databases.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "db/SharedState.h"
#include "import/ImportConfig.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/SourceDatabase.h"
#include "import/SpreadsheetReader.h"
#include "import/WordTableReader.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

const QString kGroup = QStringLiteral("ИС-11");

QString JoinCsv(const Rows& rows, const QString& end) {
    QString out;
    for (const QStringList& r : rows) out += r.join(QLatin1Char(';')) + end;
    return out;
}

// The students table with typed cells, as a spreadsheet program stores it.
Rows TypedStudents() {
    Rows rows = FiveStudents(kGroup);
    for (int r = 1; r < rows.size(); ++r) {
        rows[r][4] = QStringLiteral("#NUM:") + rows[r][4];
        rows[r][5] = QStringLiteral("#BOOL:") + (rows[r][5] == QStringLiteral("Да") ? "1" : "0");
        const QDate d = QDate::fromString(rows[r][6], QStringLiteral("dd.MM.yyyy"));
        rows[r][6] = QStringLiteral("#DATE:") + d.toString(Qt::ISODate);
    }
    return rows;
}

// A database of the program holding the five students in the group.
QString MakeStudentsDatabase() {
    const QString path = OpenEmptyDatabase(QStringLiteral("source.mdb"));
    EXPECT_TRUE(
        gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (NAIM) VALUES (?)"), {kGroup}));
    const qint64 group = gDatabase->lastInsertId();
    const Rows rows = FiveStudents(kGroup);
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList& s = rows.at(r);
        EXPECT_TRUE(gDatabase->execute(
            QStringLiteral("INSERT INTO SPSTUD (FAM, IM, OTCH, IDG, IDGG, POL, D_R) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?)"),
            {s[0], s[1], s[2].isEmpty() ? QVariant() : QVariant(s[2]), group, s[4].toInt(),
             s[5] == QStringLiteral("Да") ? -1 : 0,
             QDate::fromString(s[6], QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate)}))
            << gDatabase->lastError().description.toStdString();
    }
    CloseTestDatabase();
    return path;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenSampleDatabase();
        ASSERT_TRUE(gDatabase);
        gSchoolMode = 0;
    }
    void TearDown() override { CloseTestDatabase(); }
    ImportKindConfig config(int kind) { return MakeImportConfig(kind, 0, gDatabase.get()); }
};

Rows FirstColumns(const QList<QStringList>& rows, int n) {
    Rows out;
    for (const QStringList& r : rows) out << r.mid(0, n);
    return out;
}

}  // namespace

TEST_F(LoaderTest, TheSameStudentsFromEveryKindOfFile) {
    const Rows students = FiveStudents(kGroup);
    const Rows expected = students.mid(1);
    const QString csv = JoinCsv(students, QStringLiteral("\r\n"));
    struct Source {
        const char* name;
        int type;
        QByteArray bytes;
    };
    const QList<Source> sources = {
        {"utf8.csv", kFileCsv, QByteArray("\xEF\xBB\xBF") + csv.toUtf8()},
        {"cp1251.csv", kFileCsv, ToCp1251(csv)},
        {"list.xlsx", kFileSpreadsheet, MakeXlsx(TypedStudents())},
        {"list.ods", kFileSpreadsheet, MakeOds(TypedStudents())},
        {"list.xls", kFileSpreadsheet,
         [] {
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
    const QString database = MakeStudentsDatabase();
    OpenSampleDatabase();
    const ImportKindConfig cfg = config(15);
    for (const Source& s : sources) {
        const QString path = WriteTestFile(QString::fromLatin1(s.name), s.bytes);
        const ImportLoadResult r = LoadImportFile(cfg, s.type, path, kGroup);
        EXPECT_TRUE(r.message.isEmpty()) << s.name << ": " << r.message.toStdString();
        EXPECT_EQ(FirstColumns(r.rows, 7), expected) << s.name;
        for (const QStringList& row : r.rows) EXPECT_EQ(row.size(), 13) << s.name;
    }
    const ImportLoadResult fromDb = LoadImportFile(cfg, kFileDatabase, database, kGroup);
    EXPECT_TRUE(fromDb.message.isEmpty()) << fromDb.message.toStdString();
    EXPECT_EQ(FirstColumns(fromDb.rows, 7), expected);
}

TEST_F(LoaderTest, SpreadsheetHeaderInRowThreeAndTheWindowsGroupInEveryRow) {
    const Rows rows = {{"Список студентов"},
                       {},
                       {"", "Фамилия", "Имя", "Группа"},
                       {"", "Орлов", "Ян", "Чужая"},
                       {"", "Отчество", "Лев"},
                       {"", "Волков", "", "Чужая"}};
    const QString path = WriteTestFile(QStringLiteral("h.xlsx"), MakeXlsx(rows));
    const ImportLoadResult r = LoadImportFile(config(15), kFileSpreadsheet, path, kGroup);
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(FirstColumns(r.rows, 4), (Rows{{"Орлов", "Ян", "", kGroup},
                                             {"Отчество", "Лев", "", kGroup},
                                             {"Волков", "", "", kGroup}}));
}

TEST_F(LoaderTest, SpreadsheetWithoutCaptionsGivesEmptyRowsAndTheActiveSheetIsRead) {
    const Rows other = {{"Фамилия И.О."}, {"Зайцев З.З."}};
    const QString path = WriteTestFile(QStringLiteral("s.ods"), MakeOds({{"a"}, {"b"}}, other, 1));
    const ImportLoadResult r = LoadImportFile(config(3), kFileSpreadsheet, path, QString());
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.at(0).at(1), QStringLiteral("Зайцев З.З."));
    const QString noCaptions = WriteTestFile(QStringLiteral("n.xlsx"), MakeXlsx({{"x"}, {"y"}}));
    EXPECT_EQ(LoadImportFile(config(3), kFileSpreadsheet, noCaptions, QString()).rows,
              (QList<QStringList>{{"", "", ""}, {"", "", ""}}));
}

TEST_F(LoaderTest, SpreadsheetErrorCellEndsTheLoadAndClosesTheDialog) {
    for (const QByteArray& file : {MakeXlsx({{"Фамилия И.О."}, {"#ERR:#DIV/0!"}}),
                                   MakeOds({{"Фамилия И.О."}, {"#ERR:#DIV/0!"}}),
                                   MakeXlsx({{"#ERR:#NAME?"}, {"Фамилия И.О."}})}) {
        const QString path = WriteTestFile(QStringLiteral("e.bin"), file);
        const ImportLoadResult r = LoadImportFile(config(3), kFileSpreadsheet, path, QString());
        EXPECT_TRUE(r.closeDialog);
        EXPECT_EQ(r.style, vbCritical);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Произошла непредвиденная ошибка: 13 ")))
            << r.message.toStdString();
    }
    // An error cell in a column nobody reads does not matter.
    const QString ok = WriteTestFile(QStringLiteral("ok.xlsx"),
                                     MakeXlsx({{"Фамилия И.О."}, {"Иванов И.И.", "#ERR:#N/A"}}));
    EXPECT_FALSE(LoadImportFile(config(3), kFileSpreadsheet, ok, QString()).closeDialog);
}

TEST_F(LoaderTest, XlsWithADirectoryNameLongerThanItsFieldIsRefused) {
    // FreeXL would read a damaged name length's worth of bytes past its sector buffer.
    const QByteArray good = MakeXls({{"Фамилия И.О."}, {"Иванов И.И."}});
    const quint32 shift = quint8(good.at(0x1E)) | quint8(good.at(0x1F)) << 8;
    const quint32 dirStart = quint8(good.at(0x30)) | quint8(good.at(0x31)) << 8;
    const qsizetype dir = qsizetype(dirStart + 1) << shift;
    ASSERT_LT(dir + 128, good.size());
    struct Case {
        int entry;
        quint16 length;
        bool read;
    } cases[] = {{0, 64, true}, {0, 66, false}, {1, 0x3504, false}, {3, 0xFFFF, false}};
    for (const Case& c : cases) {
        QByteArray file = good;
        const qsizetype at = dir + c.entry * 128 + 0x40;
        file[at] = char(c.length & 0xFF);
        file[at + 1] = char(c.length >> 8);
        SCOPED_TRACE(c.length);
        QBuffer buffer(&file);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(XlsDirectoryNamesFit(&buffer), c.read);
        if (c.read) continue;
        TableGrid grid;
        ReadError err;
        EXPECT_FALSE(ReadXls(WriteTestFile(QStringLiteral("d.xls"), file), &grid, &err));
        EXPECT_EQ(err.number, kReadErrFormat);
    }
    QByteArray untouched = good;
    QBuffer buffer(&untouched);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(XlsDirectoryNamesFit(&buffer));
}

TEST_F(LoaderTest, LongNamesAreCutToTheFieldExceptInTextFiles) {
    const QString longName = QString(300, QChar(u'Я'));
    const QString xlsx =
        WriteTestFile(QStringLiteral("l.xlsx"), MakeXlsx({{"Фамилия И.О."}, {longName}}));
    EXPECT_EQ(LoadImportFile(config(3), kFileSpreadsheet, xlsx, QString()).rows.at(0).at(1).size(),
              255);
    const QString txt = WriteTestFile(QStringLiteral("l.txt"),
                                      (QStringLiteral("Фамилия И.О.\n") + longName).toUtf8());
    // Text lines are cut like every other source, so the row can still be checked.
    EXPECT_EQ(LoadImportFile(config(3), kFileText, txt, QString()).rows.at(0).at(1).size(), 255);
}

TEST_F(LoaderTest, WordTableMergedCellsAndDocumentsWithoutATable) {
    const Rows table = {{"#MERGE:Список"},
                        {"Фамилия И.О.", "Примечание"},
                        {"Иванов И.И.", "совместитель"},
                        {"#MERGE:Итого"},
                        {"Петров П.П.", ""}};
    for (const QByteArray& doc : {MakeDocx(table), MakeOdt(table)}) {
        const QString path = WriteTestFile(QStringLiteral("t.doc"), doc);
        const ImportLoadResult r = LoadImportFile(config(3), kFileWord, path, QString());
        // The merged title row counts as empty; the merged row among the data stops.
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows.at(0), (QStringList{"", "Иванов И.И.", "совместитель"}));
        EXPECT_EQ(r.message, kWordNoTable);
        EXPECT_EQ(r.style, vbExclamation);
        EXPECT_FALSE(r.closeDialog);
    }
    for (const QByteArray& doc : {MakeDocx({}, false), MakeOdt({}, false)}) {
        const QString path = WriteTestFile(QStringLiteral("n.docx"), doc);
        const ImportLoadResult r = LoadImportFile(config(3), kFileWord, path, QString());
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_EQ(r.message, kWordNoTable);
    }
}

TEST_F(LoaderTest, LegacyDocumentWithoutLibreOfficeSaysToSaveAsDocx) {
    const QString empty = TestFile(QStringLiteral("bin"));
    QDir().mkpath(empty);
    ScopedEnv path("PATH", empty);
    const QString doc =
        WriteTestFile(QStringLiteral("old.doc"),
                      QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(600, '\0'));
    const ImportLoadResult r = LoadImportFile(config(3), kFileWord, doc, QString());
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.style, vbExclamation);
    EXPECT_TRUE(r.message.contains(QStringLiteral(".docx"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("LibreOffice")));
}

TEST_F(LoaderTest, CsvTypeReadsATxtFileAsCsv) {
    const QString path =
        WriteTestFile(QStringLiteral("specialities.txt"), "Код;Сокращение\n01;ИС\n");
    const ImportLoadResult r = LoadImportFile(config(1), kFileCsv, path, QString());
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.at(0), (QStringList{"01", "", "ИС"}));
}

TEST_F(LoaderTest, DatabaseWithoutTheTableAndWithBrokenLookups) {
    // The shared Jet file holds none of the program's tables.
    const QString jet = WriteTestFile(QStringLiteral("jet.mdb"), [] {
        QFile f(QStringLiteral(TESSORA_JET_FIXTURE));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    ImportLoadResult r = LoadImportFile(config(2), kFileDatabase, jet, QString());
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.message, kDatabaseNoTable);

    // Groups: one without a class teacher loads with an empty one; a teacher key the
    // source lacks stops the load, the groups before it staying.
    const QString path = OpenEmptyDatabase(QStringLiteral("groups.mdb"));
    gDatabase->execute(
        QStringLiteral("INSERT INTO SPOTD (KOD, NAIM, SOKR) VALUES ('09', 'ИС', 'ИС')"));
    gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Петров П.П.')"));
    gDatabase->execute(
        QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP) VALUES "
                       "(1, 1, 'ИС-11', 1), (1, 2, 'ИС-21', NULL), (1, 3, 'ИС-31', 7), "
                       "(1, 4, 'ИС-41', 1)"));
    CloseTestDatabase();
    OpenSampleDatabase();
    r = LoadImportFile(config(2), kFileDatabase, path, QString());
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows.at(0).mid(0, 4), (QStringList{"ИС", "1", "ИС-11", "Петров П.П."}));
    EXPECT_EQ(r.rows.at(1).mid(0, 4), (QStringList{"ИС", "2", "ИС-21", ""}));
    EXPECT_EQ(r.message, kLoaderStopped + QStringLiteral("3021 Нет текущей записи."));
}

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
    for (const QVariantList& row : table.rows) {
        EXPECT_EQ(row.at(0).typeId(), QMetaType::LongLong);
        const int t = row.at(2).typeId();
        EXPECT_TRUE(!row.at(2).isValid() || t == QMetaType::QDate || t == QMetaType::QDateTime)
            << row.at(2).toString().toStdString();
    }
    EXPECT_FALSE(source->readTable(QStringLiteral("SPSTUD"), &table, &err));
    EXPECT_EQ(err.number, kErrTableNotFound);
}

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
        EXPECT_TRUE(source->hasTable(QStringLiteral("spstud")));
        SourceTable table;
        ASSERT_TRUE(source->readTable(QStringLiteral("SPPRED"), &table, &err));
        ASSERT_EQ(table.rows.size(), 1);
        EXPECT_EQ(table.rows.at(0).at(table.column(QStringLiteral("naim"))).toString(),
                  QStringLiteral("Физика"));
    }
    EXPECT_EQ(FileHash(path), before);
    const QString text = WriteTestFile(QStringLiteral("x.mdb"), "not a database at all");
    EXPECT_FALSE(SourceDatabase::open(text, &err));
    EXPECT_EQ(err.number, kErrNotDatabase);
}
