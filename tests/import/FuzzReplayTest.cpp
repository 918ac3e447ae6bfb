// The saved fuzz inputs run through the readers under the sanitizers of the normal
// build. With TESSORA_WRITE_FUZZ_SEEDS set to a folder, the test first writes the
// starting inputs there (one folder per target) from the fixtures of these tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FuzzEntries.h"
#include "import/ImportFixtures.h"
#include "support/TestSupport.h"

namespace {

void writeSeed(const QString& folder, const QString& target, const QString& name,
               const QByteArray& data) {
    const QString dir = QDir(folder).filePath(target);
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

void writeSeeds(const QString& folder) {
    const Rows students = FiveStudents(QStringLiteral("ИС-11"));
    const Rows typed = {{"Фамилия", "#NUM:1.5", "#DATE:2005-09-01"}, {"#BOOL:1", "#ERR:#DIV/0!"}};
    writeSeed(folder, "spreadsheetzip", "students.xlsx", MakeXlsx(students));
    writeSeed(folder, "spreadsheetzip", "typed.xlsx", MakeXlsx(typed, students, 1));
    writeSeed(folder, "spreadsheetzip", "students.ods", MakeOds(students, typed, 1));
    writeSeed(folder, "xls", "students.xls", MakeXls(students));
    writeSeed(folder, "xls", "typed.xls", MakeXls({{"#NUM:2.5", "#DATE:2004-02-29"}}));
    writeSeed(folder, "wordtable", "students.docx", MakeDocx(students));
    writeSeed(folder, "wordtable", "merged.odt", MakeOdt({{"#MERGE:a"}, {"b", "c"}}));
    writeSeed(folder, "wordtable", "merged.docx", MakeDocx({{"#MERGE:a"}, {"b", "c"}}));
    QFile jet(QStringLiteral(TESSORA_JET_FIXTURE));
    if (jet.open(QIODevice::ReadOnly)) writeSeed(folder, "jet", "DateTest.mdb", jet.readAll());
    writeSeed(
        folder, "csv", "students.csv",
        "\xEF\xBB\xBF# comment\nФамилия;Имя;\"Отчество, полное\"\n\"Иванов;\"\"И\"\"\",Иван\n\n");
    writeSeed(folder, "csv", "cp1251.csv",
              ToCp1251(QStringLiteral("Код;Наименование\r\n01;Право\r")));
}

}  // namespace

TEST(FuzzCorpus, SavedInputsReadWithoutFault) {
    const QByteArray seeds = qgetenv("TESSORA_WRITE_FUZZ_SEEDS");
    if (!seeds.isEmpty()) writeSeeds(QString::fromLocal8Bit(seeds));
    struct Target {
        const char* name;
        void (*entry)(const QByteArray&);
    } targets[] = {{"spreadsheetzip", FuzzSpreadsheetZip},
                   {"xls", FuzzXls},
                   {"wordtable", FuzzWordTable},
                   {"jet", FuzzJet},
                   {"csv", FuzzCsv}};
    int replayed = 0;
    for (const Target& t : targets) {
        const QDir dir(QStringLiteral(TESSORA_FUZZ_CORPUS) + QLatin1Char('/') +
                       QString::fromLatin1(t.name));
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        EXPECT_FALSE(files.isEmpty()) << t.name;
        for (const QFileInfo& info : files) {
            QFile f(info.filePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            SCOPED_TRACE(info.filePath().toStdString());
            t.entry(f.readAll());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

TEST(FuzzCorpus, SavedProgramDatabasesReadWithoutFault) {
    const QDir dir(QStringLiteral(TESSORA_FUZZ_CORPUS "/programdb"));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty());
    for (const QFileInfo& info : files) {
        QFile f(info.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        SCOPED_TRACE(info.filePath().toStdString());
        FuzzProgramDb(f.readAll());
    }
}
