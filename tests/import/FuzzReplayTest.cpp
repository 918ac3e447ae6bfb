// The saved fuzz inputs run through the readers under the sanitizers of the normal
// build. With TESSORA_WRITE_FUZZ_SEEDS set to a folder, the test first writes the
// starting inputs there (one folder per target) from the fixtures of these tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QStringList>

#include "FuzzEntries.h"
#include "import/ImportFixtures.h"
#include "support/TestSupport.h"

namespace {

// Writes one seed file under folder/target/name, creating the target's subfolder first. If the
// file cannot be opened, the seed is skipped without any error, and the results of mkpath and
// write are not checked.
void writeSeed(const QString& folder, const QString& target, const QString& name,
               const QByteArray& data) {
    const QString dir = QDir(folder).filePath(target);
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

// Builds the starting inputs from the test fixtures. Each target name here matches a target in the
// replay table, so a seed lands in the folder whose reader it feeds. A seed only takes part in the
// replay once it is in the corpus folder and has an entry in kExpected.
void writeSeeds(const QString& folder) {
    const Rows students = FiveStudents(QStringLiteral("ИС-11"));
    // Rows mixing plain text with the fixture builders' "#…:" markers. According to kExpected,
    // students.ods reads back as these rows: 1,5 / 01.09.2005 / Да / !#DIV/0!.
    const Rows typed = {{"Фамилия", "#NUM:1.5", "#DATE:2005-09-01"}, {"#BOOL:1", "#ERR:#DIV/0!"}};
    writeSeed(folder, "spreadsheetzip", "students.xlsx", MakeXlsx(students));
    // According to kExpected, the xlsx reader returns the five students' rows for this file, not
    // the typed ones.
    writeSeed(folder, "spreadsheetzip", "typed.xlsx", MakeXlsx(typed, students, 1));
    writeSeed(folder, "spreadsheetzip", "students.ods", MakeOds(students, typed, 1));
    writeSeed(folder, "xls", "students.xls", MakeXls(students));
    writeSeed(folder, "xls", "typed.xls", MakeXls({{"#NUM:2.5", "#DATE:2004-02-29"}}));
    writeSeed(folder, "wordtable", "students.docx", MakeDocx(students));
    writeSeed(folder, "wordtable", "merged.odt", MakeOdt({{"#MERGE:a"}, {"b", "c"}}));
    writeSeed(folder, "wordtable", "merged.docx", MakeDocx({{"#MERGE:a"}, {"b", "c"}}));
    // The Jet seed is copied from an existing fixture file rather than built. If that file cannot
    // be opened, no Jet seed is written.
    QFile jet(QStringLiteral(TESSORA_JET_FIXTURE));
    if (jet.open(QIODevice::ReadOnly)) writeSeed(folder, "jet", "DateTest.mdb", jet.readAll());
    // The CSV seed holds a byte-order mark, a "#" line, semicolon separators, a quoted field
    // containing a comma, doubled quotes and blank lines. kExpected shows the "#" line kept as a
    // row and the third line split at its comma.
    writeSeed(
        folder, "csv", "students.csv",
        "\xEF\xBB\xBF# comment\nФамилия;Имя;\"Отчество, полное\"\n\"Иванов;\"\"И\"\"\",Иван\n\n");
    // A CP1251-encoded file that ends its first line with CRLF and its last line with a bare CR.
    writeSeed(folder, "csv", "cp1251.csv",
              ToCp1251(QStringLiteral("Код;Наименование\r\n01;Право\r")));
}

}  // namespace

// What each saved input gives: the refusal with its text, or the rows read. A new
// input in the corpus needs its line here.
struct Expected {
    // The name of the corpus subfolder, which is also the name in the test's target table.
    const char* target;
    // The file name inside that subfolder, without any directory part.
    const char* file;
    // The exact text the target's entry function returns: one line per reader, joined by "\n",
    // with rows separated by " / ".
    const char* outcome;
};

// Each target/file pair must appear only once. The test loads these into a QMap, so a later
// duplicate silently replaces the earlier outcome.
const QList<Expected> kExpected = {
    {"spreadsheetzip", "students.ods",
     "xlsx: отказ 32000 Файл поврежден или не является книгой электронной таблицы."
     "\nods: 1=Фамилия|2=1,5|3=01.09.2005 / 1=Да|2=!#DIV/0!"},
    {"spreadsheetzip", "students.xlsx",
     "xlsx: 1=Фамилия|2=Имя|3=Отчество|4=Группа|5=П/г|6=Пол|7=Дата рождения"
     " / 1=Иванов|2=Иван|3=Иванович|4=ИС-11|5=1|6=Да|7=01.09.2005 / "
     "1=Петрова|2=Анна|3=Сергеевна|4=ИС-11|5=2|6=Нет|7=15.03.2006 / "
     "1=Сидоров|2=Пётр|4=ИС-11|5=1|6=Да|7=30.12.2004 / "
     "1=Кузнецова|2=Мария|3=Олеговна|4=ИС-11|5=2|6=Нет|7=07.07.2005 / "
     "1=Смирнов|2=Олег|3=Павлович|4=ИС-11|5=1|6=Да|7=29.02.2004\n"
     "ods: отказ 32000 Файл поврежден или не является книгой электронной таблицы."},
    {"spreadsheetzip", "typed.xlsx",
     "xlsx: 1=Фамилия|2=Имя|3=Отчество|4=Группа|5=П/г|6=Пол|7=Дата рождения"
     " / 1=Иванов|2=Иван|3=Иванович|4=ИС-11|5=1|6=Да|7=01.09.2005 / "
     "1=Петрова|2=Анна|3=Сергеевна|4=ИС-11|5=2|6=Нет|7=15.03.2006 / "
     "1=Сидоров|2=Пётр|4=ИС-11|5=1|6=Да|7=30.12.2004 / "
     "1=Кузнецова|2=Мария|3=Олеговна|4=ИС-11|5=2|6=Нет|7=07.07.2005 / "
     "1=Смирнов|2=Олег|3=Павлович|4=ИС-11|5=1|6=Да|7=29.02.2004\n"
     "ods: отказ 32000 Файл поврежден или не является книгой электронной таблицы."},
    {"xls", "dimension-twice-in-a-sheet",
     "xls: отказ 32000 Файл поврежден или не является книгой электронной таблицы."},
    {"xls", "directory-name-too-long",
     "xls: отказ 32000 Файл поврежден или не является книгой электронной таблицы."},
    {"xls", "sst-skip-past-continue",
     "xls: отказ 32000 Файл поврежден или не является книгой электронной таблицы."},
    {"xls", "students.xls",
     "xls: 1=Фамилия|2=Имя|3=Отчество|4=Группа|5=П/г|6=Пол|7=Дата рождения"
     " / 1=Иванов|2=Иван|3=Иванович|4=ИС-11|5=1|6=Да|7=01.09.2005 / "
     "1=Петрова|2=Анна|3=Сергеевна|4=ИС-11|5=2|6=Нет|7=15.03.2006 / "
     "1=Сидоров|2=Пётр|4=ИС-11|5=1|6=Да|7=30.12.2004 / "
     "1=Кузнецова|2=Мария|3=Олеговна|4=ИС-11|5=2|6=Нет|7=07.07.2005 / "
     "1=Смирнов|2=Олег|3=Павлович|4=ИС-11|5=1|6=Да|7=29.02.2004"},
    {"xls", "typed.xls", "xls: 1=2,5|2=29.02.2004"},
    {"wordtable", "cell-outside-a-row",
     "docx: отказ 32000 Файл поврежден или не является документом.\n"
     "odt: отказ 32000 Файл поврежден или не является документом."},
    {"wordtable", "merged.docx",
     "docx: 1=!|2=! / 1=b|2=c\n"
     "odt: отказ 32000 Файл поврежден или не является документом."},
    {"wordtable", "merged.odt",
     "docx: отказ 32000 Файл поврежден или не является документом.\n"
     "odt: 1=!|2=!|3=! / 1=b|2=c"},
    {"wordtable", "students.docx",
     "docx: 1=Фамилия|2=Имя|3=Отчество|4=Группа|5=П/г|6=Пол|7=Дата рождения"
     " / 1=Иванов|2=Иван|3=Иванович|4=ИС-11|5=1|6=Да|7=01.09.2005 / "
     "1=Петрова|2=Анна|3=Сергеевна|4=ИС-11|5=2|6=Нет|7=15.03.2006 / "
     "1=Сидоров|2=Пётр|3=|4=ИС-11|5=1|6=Да|7=30.12.2004 / "
     "1=Кузнецова|2=Мария|3=Олеговна|4=ИС-11|5=2|6=Нет|7=07.07.2005 / "
     "1=Смирнов|2=Олег|3=Павлович|4=ИС-11|5=1|6=Да|7=29.02.2004\n"
     "odt: отказ 32000 Файл поврежден или не является документом."},
    {"jet", "DateTest.mdb",
     "jet: DateTest (IDCol,DateTimeCol,DateCol,TimeCol,LongTextCol,ShortTextCol): "
     "1|2021-12-02|2021-12-02|2021-12-02|Hello|Hello"
     " / 2|1899-12-31|1899-12-31|1899-12-31|Year 9999|Year 1999 / "
     "3|1899-12-31|1899-12-31|1900-01-01|Pre-1900 years|Pre-1900 years / "
     "4|1899-12-31|1899-12-31|1899-12-31|Pre-1000 years|Pre-1000 years / "
     "5|2021-12-02|2021-12-02|2021-12-02|Escaped new line \\r\\n in field|Escaped new line \\r\\n "
     "in field"
     " / "
     "6|2021-12-02|2021-12-02|2021-12-02|New line<0d><0a>in field|No new line"},
    {"jet", "catalog-property-loop",
     "jet: DateTest (IDCol,DateTimeCol,DateCol,TimeCol,LongTextCol,ShortTextCol): "
     "1|2021-12-02|2021-12-02|2021-12-02|Hello|Hello"
     " / 2|1899-12-31|1899-12-31|1899-12-31|Year 9999|Year 1999 / "
     "3|1899-12-31|1899-12-31|1900-01-01|Pre-1900 years|Pre-1900 years / "
     "4|1899-12-31|1899-12-31|1899-12-31|Pre-1000 years|Pre-1000 years / "
     "5|2021-12-02|2021-12-02|2021-12-02|Escaped new line \\r\\n in field|Escaped new line \\r\\n "
     "in field"
     " / "
     "6|2021-12-02|2021-12-02|2021-12-02|New line<0d><0a>in field|No new line"},
    {"jet", "catalog-slow",
     "jet: DateTest: отказ 3343 Не удается распознать формат базы данных \"\"."},
    {"programdb", "directories.mdb",
     "programdb: SPPREP (IDP,FAMIO,TABNOM,MEMO,D,B): 1|Петров П.П.|7||2025-09-01|true / "
     "2|Сидорова С.С.||зав.|2025-09-01 08:30:00|false\n"
     "SPTIPZ (NAIM,MEMO,IDZ): Лекция|лк|1\n"
     "SPPRED (IDD,NAIM,LONGNAME): 1|Математика|Математика (1)\n"
     "SPAUD (IDT,NAIM,SOKR): 1|Лекционная|лк"},
    {"csv", "cp1251.csv", "csv: Код|Наименование / 01|Право"},
    {"csv", "quotes-and-breaks",
     "csv:  /  / \" / +;І°µ / \" / +;І°µ / ;µ / Рt /  / "
     "Р?<16><00>|#Р\"|?°РѕРµ\"| /  /  / \" / +;І°µ / \" / +;І°µ / ;µ / Рt /  / "
     "Р?<16><00>|#Р\"|?°РРѕРµ\"| / ;їянР /  /  / : / Р?ѕ\"|Рние /  / ;µ / "
     "Р?воаР / , / ;µ;ие / ; / РѕР /  / ; / Р?ѕ\"|Рние /  / ;µ / Р?воан, / "
     "К<00>,,<01>Р / їие / ; / РѕРµ\"| / ;µ;?п»їянР /  /  / ; / "
     "Р?ѕ\"|<00>,,B©,"},
    {"csv", "students.csv", "csv: # comment / Фамилия|Имя|Отчество, полное / Иванов;\"И\"|Иван / "},
};

// Replays every file of every target's corpus folder through that target's entry function and
// compares the returned text with kExpected. It then checks the reverse direction too, so an input
// and its expected line can only be added or removed together.
TEST(FuzzCorpus, SavedInputsGiveTheirExpectedOutcome) {
    // If the variable is unset or empty, no seeds are written and only the replay runs.
    const QByteArray seeds = qgetenv("TESSORA_WRITE_FUZZ_SEEDS");
    if (!seeds.isEmpty()) writeSeeds(QString::fromLocal8Bit(seeds));
    // Pairs a corpus subfolder with the entry function that reads one input and summarises the
    // outcome as text.
    struct Target {
        const char* name;
        QString (*entry)(const QByteArray&);
    } targets[] = {{"spreadsheetzip", FuzzSpreadsheetZip}, {"xls", FuzzXls},
                   {"wordtable", FuzzWordTable},           {"jet", FuzzJet},
                   {"programdb", FuzzProgramDb},           {"csv", FuzzCsv}};
    // Keys have the form "target/file", such as "xls/typed.xls". The replay builds the same form
    // from the folder name and the file name.
    QMap<QString, QString> expected;
    for (const Expected& e : kExpected)
        expected.insert(
            QString::fromLatin1(e.target) + QLatin1Char('/') + QString::fromUtf8(e.file),
            QString::fromUtf8(e.outcome));
    // Every key that was actually replayed, used by the final check that each expected outcome had
    // a file.
    QStringList replayed;
    for (const Target& t : targets) {
        // Each target's inputs sit in a subfolder of TESSORA_FUZZ_CORPUS named after the target.
        const QDir dir(QStringLiteral(TESSORA_FUZZ_CORPUS) + QLatin1Char('/') +
                       QString::fromLatin1(t.name));
        // Only files are listed, so subfolders are ignored, and sorting by name keeps the replay
        // order the same from run to run.
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        // An empty or missing folder is reported, but the loop goes on to the other targets.
        EXPECT_FALSE(files.isEmpty()) << t.name;
        for (const QFileInfo& info : files) {
            QFile f(info.filePath());
            // An unreadable input stops the whole test, not just this file.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString key = QString::fromLatin1(t.name) + QLatin1Char('/') + info.fileName();
            // The whole file is read into memory and handed to the entry function.
            const QString got = t.entry(f.readAll());
            replayed << key;
            // For an input with no expected line, the test prints what the entry function actually
            // returned, so that text can be reviewed and added to kExpected.
            if (!expected.contains(key)) {
                ADD_FAILURE() << "no expected outcome for " << key.toStdString() << ":\n"
                              << got.toStdString();
                // Skips the comparison, since there is nothing to compare with.
                continue;
            }
            // The comparison is exact, so any change in the message wording, the date format or
            // the cell numbering fails here.
            EXPECT_EQ(got, expected.value(key)) << key.toStdString();
        }
    }
    // Every expected outcome belongs to a saved input.
    for (const QString& key : expected.keys())
        EXPECT_TRUE(replayed.contains(key)) << "not in the corpus: " << key.toStdString();
}
