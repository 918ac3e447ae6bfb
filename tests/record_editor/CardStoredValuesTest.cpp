// A save gives back what the user did not change. Older files and the program's own
// import hold values the card would not let a user type: a text longer than its field, one
// ending in a character written as a surrogate pair, a date in another form, a line break
// inside a note, blanks of any kind at an end, a list code naming no entry, a number with a
// fraction, past the box or written as a text. After another field was edited and OK
// pressed, each reads back as it was, but for the blanks at its ends that the write trims;
// and a new row whose name only such blanks set apart from a stored one is that row's twin.
// (WriteBackTest.cpp sweeps every field of every card kind the same way.)

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "db/DataAccess.h"
#include "db/TextRules.h"
#include "import/ImportCheck.h"
#include "import/ImportConfig.h"
#include "platform/DateBox.h"
#include "record_editor/CardFixture.h"
#include "support/PasteWays.h"

namespace {

void SaveByKeys(frmSD1& card) {
    QWidget* target = card.focusWidget() ? card.focusWidget() : static_cast<QWidget*>(&card);
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
}

// Keys typed where the caret stands, each as the key's text.
void TypeAtCaret(QWidget* w, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A text of `size` UTF-16 units: `part` repeated and cut.
QString Long(const QString& part, int size) {
    QString text;
    while (text.size() < size) text += part;
    return text.left(size);
}

// The row as the file holds it, column by column: "NAME=" and the engine's quoted form of
// the value (a text with every character it holds, a number as its type writes it), so
// that any byte a save changed shows.
QStringList StoredRow(const QString& table, const QString& keyField, qint64 key) {
    QStringList names, quoted;
    for (const FieldInfo& f : gDatabase->fields(table)) {
        names << f.name;
        quoted << QStringLiteral("quote(\"%1\")").arg(f.name);
    }
    std::unique_ptr<Recordset> rs =
        gDatabase->openRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE \"%3\"=?")
                                     .arg(quoted.join(QLatin1Char(',')), table, keyField),
                                 {key});
    QStringList row;
    if (!rs || rs->eof()) return row;
    for (int i = 0; i < names.size(); ++i)
        row << names.at(i) + QLatin1Char('=') + rs->value(i).toString();
    return row;
}

QString Quoted(const QString& text) {
    return gDatabase->scalar(QStringLiteral("SELECT quote(?)"), {text}).toString();
}

// A row written as an older file holds it, the stored value bound as a text; its key.
qint64 Older(const char* sql, const QString& stored) {
    EXPECT_TRUE(gDatabase->execute(QString::fromUtf8(sql), {stored}))
        << gDatabase->lastError().description.toStdString();
    return gDatabase->lastInsertId();
}

// A row the directory import stored from a source row; its key.
qint64 Imported(DirectoryKind kind, const QStringList& source, const char* table, const char* key) {
    const ImportRunResult r = CheckOrImportRows(
        gDatabase.get(), MakeImportConfig(kind, 0, gDatabase.get()), {source}, {0}, false);
    EXPECT_EQ(r.count, 1) << r.error.description.toStdString();
    return gDatabase
        ->scalar(QStringLiteral("SELECT max(\"%1\") FROM %2")
                     .arg(QString::fromLatin1(key), QString::fromLatin1(table)))
        .toLongLong();
}

const QString kDocument =
    Long(QStringLiteral("Паспорт 6510 482913, выдан отделом УФМС России по Северореченской "
                        "области в Северном районе, "),
         150);
const QString kSurname = Long(QStringLiteral("Ростиславская-"), 49) + QStringLiteral("\U0001F338");

struct Kept {
    const char* name;
    DirectoryKind kind;
    const char* table;
    const char* key;
    std::function<qint64()> row;  // the row as the older file or the import left it
    const char* column;           // the value the case is about
    QString trimmed;              // what the write leaves of it; null: the value as stored
    const char* edited;           // the field the user types into, and what
    const char* typed;
    const char* editedColumn;
    const char* shownIn = nullptr;  // the box that shows the stored value, and what it shows
    QString shown = QString();
};

const QList<Kept>& KeptCases() {
    static const QList<Kept> cases = {
        {"a student's document of 150 characters the import stored (the card takes 100)",
         kKindStudents, "SPSTUD", "ID",
         [] {
             return Imported(kKindStudents,
                             {"Импортова", "Алина", "", "П 11", "0", "Ж", "", kDocument}, "SPSTUD",
                             "ID");
         },
         "DOC", QString(), "Text1(11)", "memo", "MEMO", "Text1(10)", kDocument},
        {"a patronymic of 60 letters in a column of 50", kKindStudents, "SPSTUD", "ID",
         [] {
             return Older(
                 "INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, OTCH, D_R) VALUES "
                 "(1, 0, -1, 'Старый', 'Пётр', ?, '2006-01-02')",
                 Long(QStringLiteral("Александрович-Константинович-"), 60));
         },
         "OTCH", QString(), "Text1(11)", "memo", "MEMO"},
        {"a surname of 50 characters ending in a flower (51 units)", kKindStudents, "SPSTUD", "ID",
         [] {
             return Older(
                 "INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, D_R) VALUES "
                 "(1, 0, 0, ?, 'Анна', '2006-01-02')",
                 kSurname);
         },
         "FAM", QString(), "Text1(11)", "memo", "MEMO", "Text1(1)", kSurname},
        {"a birth date with a time and fractions", kKindStudents, "SPSTUD", "ID",
         [] {
             return Older(
                 "INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, D_R) VALUES "
                 "(1, 0, -1, 'Датов', 'Олег', ?)",
                 QStringLiteral("2005-06-16 00:00:00.000"));
         },
         "D_R", QString(), "Text1(11)", "memo", "MEMO", "DT1(7)", QStringLiteral("16.06.2005")},
        {"a birth date as a day number the card cannot read", kKindStudents, "SPSTUD", "ID",
         [] {
             return Older(
                 "INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, D_R) VALUES "
                 "(1, 0, -1, 'Числов', 'Иван', ?)",
                 QStringLiteral("38873.0"));
         },
         "D_R", QString(), "Text1(11)", "memo", "MEMO", "DT1(7)", QString()},
        {"a student's note with a line break", kKindStudents, "SPSTUD", "ID",
         [] {
             return Older(
                 "INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, MEMO, D_R) VALUES "
                 "(1, 0, -1, 'Строков', 'Илья', ?, '2006-01-02')",
                 QStringLiteral("Переведён из П 12\nприказ № 14"));
         },
         "MEMO", QString(), "Text1(8)", "ул. Лесная, 5", "ADR"},
        {"a teacher's note of 60 characters in a column of 50", kKindTeachers, "SPPREP", "IDP",
         [] {
             return Older("INSERT INTO SPPREP (FAMIO, MEMO) VALUES ('Заметкин З.З.', ?)",
                          Long(QStringLiteral("совместитель, ведёт кружок робототехники; "), 60));
         },
         "MEMO", QString(), "Text1(0)", "17", "TABNOM"},
        {"a teacher's name with a tab at its end", kKindTeachers, "SPPREP", "IDP",
         [] {
             return Older("INSERT INTO SPPREP (FAMIO) VALUES (?)",
                          QStringLiteral("Гаврилов Г.Г.\t"));
         },
         "FAMIO", QStringLiteral("Гаврилов Г.Г."), "Text1(2)", "memo", "MEMO"},
        {"a subject with a no-break space at its end", kKindSubjects, "SPPRED", "IDD",
         [] {
             return Older("INSERT INTO SPPRED (NAIM) VALUES (?)", QStringLiteral("Геодезия\u00A0"));
         },
         "NAIM", QStringLiteral("Геодезия"), "Text1(2)", "Геодезия с основами картографии", "MEMO"},
        {"a subject's full name with a line break", kKindSubjects, "SPPRED", "IDD",
         [] {
             return Older("INSERT INTO SPPRED (NAIM, MEMO) VALUES ('Черчение', ?)",
                          QStringLiteral("Черчение и начертательная\r\nгеометрия"));
         },
         "MEMO", QString(), "Text1(0)", "ОП.05", "KOD"},
        {"a speciality with a blank at its start", kKindSpecialities, "SPOTD", "IDO",
         [] {
             return Older("INSERT INTO SPOTD (Kod, Naim, Sokr) VALUES ('430201', ?, 'Т')",
                          QStringLiteral(" Туризм"));
         },
         "Naim", QStringLiteral("Туризм"), "Text1(2)", "ТУР", "Sokr"},
        {"a group's name of 35 characters (the card takes 30)", kKindGroups, "SPGRUP", "IDG",
         [] {
             return Older(
                 "INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP, IG, FINAL) VALUES "
                 "(1, 3, ?, 0, 0, 0)",
                 QStringLiteral("П 12 ") + Long(QStringLiteral("углублённая"), 30));
         },
         "NAIM", QString(), "Text1(4)", "memo", "MEMO"},
        {"a group's name with blanks at both ends", kKindGroups, "SPGRUP", "IDG",
         [] {
             return Older(
                 "INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP, IG, FINAL) VALUES "
                 "(1, 3, ?, 0, 0, 0)",
                 QStringLiteral(" П 34 "));
         },
         "NAIM", QStringLiteral("П 34"), "Text1(4)", "memo", "MEMO"},
        {"a group type's name of 80 characters the import stored (the card takes 50)",
         kKindGroupTypes, "SPTIPG", "IDF",
         [] {
             return Imported(kKindGroupTypes,
                             {Long(QStringLiteral("Группа с углублённым изучением "), 80)},
                             "SPTIPG", "IDF");
         },
         "NAIM", QString(), "Text1(1)", "memo", "MEMO"},
        {"a group type's note of 200 characters the import stored (the card takes 150)",
         kKindGroupTypes, "SPTIPG", "IDF",
         [] {
             return Imported(kKindGroupTypes,
                             {QStringLiteral("Базовая"),
                              Long(QStringLiteral("по учебному плану базовой подготовки, "), 200)},
                             "SPTIPG", "IDF");
         },
         "MEMO", QString(), "Text1(0)", "Базовая подготовка", "NAIM"},
        {"a study form's name of 70 characters the import stored (the card takes 50)",
         kKindStudyForms, "SPVID", "IDV",
         [] {
             return Imported(
                 kKindStudyForms,
                 {Long(QStringLiteral("Очно-заочная с применением дистанционных "), 70)}, "SPVID",
                 "IDV");
         },
         "NAIM", QString(), "Text1(1)", "memo", "MEMO"},
        {"a study form with a zero-width no-break space at its end", kKindStudyForms, "SPVID",
         "IDV",
         [] {
             return Older("INSERT INTO SPVID (NAIM) VALUES (?)", QStringLiteral("Заочная\uFEFF"));
         },
         "NAIM", QStringLiteral("Заочная"), "Text1(1)", "memo", "MEMO"},
        {"a lesson type's name of 60 characters in a column of 50", kKindLessonTypes, "SPTIPZ",
         "IDZ",
         [] {
             return Older("INSERT INTO SPTIPZ (NAIM) VALUES (?)",
                          Long(QStringLiteral("Лабораторно-практическое занятие "), 60));
         },
         "NAIM", QString(), "Text1(1)", "memo", "MEMO"},
        {"a load's start with a time and its end as a day number", kKindNagr, "SPNAGR", "IDN",
         [] {
             return Older(
                 "INSERT INTO SPNAGR (IDP, IDG, IDD, IDT, CHSEM, DATNN, DATKK, CH, IDGG, "
                 "PRAKT, WITHD, IDZ, IDNN, NO_CALC) VALUES (1, 3, 5, 0, 64, ?, "
                 "'44925.0', 32, 0, 0, 0, 0, 0, 0)",
                 QStringLiteral("2022-09-01 00:00:00.000"));
         },
         "DATNN", QString(), "Text1(7)", "memo", "MEMO", "DT1(5)", QStringLiteral("01.09.2022")},
        {"a timetable project's dates with a time and as a day number", kKindProjects, "SPRASP",
         "IDR",
         [] {
             return Older("INSERT INTO SPRASP (DEY, DAT1, DAT2) VALUES (0, ?, '45107.0')",
                          QStringLiteral("2022-09-01 00:00:00.000"));
         },
         "DAT1", QString(), "Text1(2)", "memo", "MEMO", "DT1(0)", QStringLiteral("01.09.2022")},
        {"a classroom's opening time the card cannot read", kKindClassrooms, "SPKAUD", "IDA",
         [] {
             return Older(
                 "INSERT INTO SPKAUD (IDT, KAUDI, TIM1, TIM2) VALUES "
                 "((SELECT max(IDT) FROM SPAUD), '101', ?, '18:00')",
                 QStringLiteral("8.30"));
         },
         "TIM1", QString(), "Text1(5)", "memo", "MEMO"},
        {"a holiday's name of 80 characters in a column of 100 (the card takes 50)", kKindHolidays,
         "HOLI", "IDH",
         [] {
             return Older("INSERT INTO HOLI (DAY, MN, NAIM) VALUES (15, 9, ?)",
                          Long(QStringLiteral("День среднего профессионального образования "), 80));
         },
         "NAIM", QString(), "Text1(0)", "16", "DAY"},
        {"a reason for bans with a tab at its end", kKindBanReasons, "SPPRIH", "IDI",
         [] {
             return Older("INSERT INTO SPPRIH (NAIM, ALLDAY, RABDAY) VALUES (?, 0, 0)",
                          QStringLiteral("Карантин\t"));
         },
         "NAIM", QStringLiteral("Карантин"), "Text1(1)", "К", "TABEL"},
        {"a group whose class tutor was deleted", kKindGroups, "SPGRUP", "IDG",
         [] {
             return Older(
                 "INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP, IG, FINAL) VALUES "
                 "(1, 3, 'П 41', ?, 0, 0)",
                 QStringLiteral("987654"));
         },
         "IDP", QString(), "Text1(4)", "memo", "MEMO"},
        {"a group's course as a fraction", kKindGroups, "SPGRUP", "IDG",
         [] {
             return Older(
                 "INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP, IG, FINAL) VALUES "
                 "(1, ?, 'П 42', 0, 0, 0)",
                 QStringLiteral("2.5"));
         },
         "KURS", QString(), "Text1(4)", "memo", "MEMO", "Text1(1)", QStringLiteral("2.5")},
        {"a group's course as a text", kKindGroups, "SPGRUP", "IDG",
         [] {
             return Older(
                 "INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP, IG, FINAL) VALUES "
                 "(1, ?, 'П 43', 0, 0, 0)",
                 QStringLiteral("II"));
         },
         "KURS", QString(), "Text1(4)", "memo", "MEMO", "Text1(1)", QStringLiteral("II")},
        {"a student's subgroup outside the list", kKindStudents, "SPSTUD", "ID",
         [] {
             return Older(
                 "INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, D_R) VALUES "
                 "(1, ?, -1, 'Подгруппов', 'Ян', '2006-01-02')",
                 QStringLiteral("200"));
         },
         "IDGG", QString(), "Text1(11)", "memo", "MEMO"},
        {"a user without a role (a plain user at sign-in)", kKindUsers, "USERS", "IDU",
         [] {
             return Older("INSERT INTO USERS (NAIM, ROLE) VALUES (?, NULL)",
                          QStringLiteral("Безролев"));
         },
         "ROLE", QString(), "Text1(0)", "Безролев Б.Б.", "NAIM"},
        {"a user whose role is -1", kKindUsers, "USERS", "IDU",
         [] {
             return Older("INSERT INTO USERS (NAIM, ROLE) VALUES ('Минусов', ?)",
                          QStringLiteral("-1"));
         },
         "ROLE", QString(), "Text1(0)", "Минусов М.М.", "NAIM"},
        {"a load of 100000 hours", kKindNagr, "SPNAGR", "IDN",
         [] {
             return Older(
                 "INSERT INTO SPNAGR (IDP, IDG, IDD, IDT, CHSEM, DATNN, DATKK, CH, IDGG, "
                 "PRAKT, WITHD, IDZ, IDNN, NO_CALC) VALUES (1, 3, 5, 0, ?, '2022-09-01', "
                 "'2022-12-31', 0, 7, 0, -1, 0, 0, 0)",
                 QStringLiteral("100000"));
         },
         "CHSEM", QString(), "Text1(7)", "memo", "MEMO", "Text1(4)", QStringLiteral("100000")},
        {"a classroom's capacity as a fraction", kKindClassrooms, "SPKAUD", "IDA",
         [] {
             return Older(
                 "INSERT INTO SPKAUD (IDT, KAUDI, KOL) VALUES "
                 "((SELECT max(IDT) FROM SPAUD), '102', ?)",
                 QStringLiteral("2.5"));
         },
         "KOL", QString(), "Text1(5)", "memo", "MEMO", "Text1(2)", QStringLiteral("2.5")},
        {"a classroom type with a no-break space at its end", kKindClassroomTypes, "SPAUD", "IDT",
         [] {
             return Older("INSERT INTO SPAUD (NAIM, SOKR) VALUES (?, 'Лб')",
                          QStringLiteral("Лаборатория\u00A0"));
         },
         "NAIM", QStringLiteral("Лаборатория"), "Text1(1)", "ЛБ", "SOKR"},
    };
    return cases;
}

}  // namespace

TEST_F(CardTest, ASaveGivesBackEveryStoredValueTheUserDidNotEdit) {
    for (const Kept& c : KeptCases()) {
        SCOPED_TRACE(c.name);
        const qint64 key = c.row();
        ASSERT_GT(key, 0);
        const QString table = QString::fromLatin1(c.table);
        const QString keyField = QString::fromLatin1(c.key);
        const QStringList before = StoredRow(table, keyField, key);
        ASSERT_FALSE(before.isEmpty());

        PromptScript script;
        QString shown;
        const bool saved = RunCard(c.kind, key, false, [&](frmSD1& card) {
            if (c.shownIn) shown = Child<QLineEdit>(card, QString::fromLatin1(c.shownIn))->text();
            TypeInto(card, QString::fromLatin1(c.edited), QString::fromUtf8(c.typed));
            SaveByKeys(card);
        });
        EXPECT_TRUE(saved);
        EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
        if (c.shownIn) {
            EXPECT_EQ(shown, c.shown);
        }

        // Every column reads back as it was, but the field edited and the blanks at the
        // ends of the value, which the write trims.
        QStringList expected = before;
        const QStringList after = StoredRow(table, keyField, key);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            const QString name = before.at(i).section(QLatin1Char('='), 0, 0);
            if (name.compare(QString::fromLatin1(c.editedColumn), Qt::CaseInsensitive) == 0) {
                EXPECT_TRUE(after.at(i).contains(QString::fromUtf8(c.typed)))
                    << after.at(i).toStdString();
                expected[i] = after.at(i);
            } else if (!c.trimmed.isNull() &&
                       name.compare(QString::fromLatin1(c.column), Qt::CaseInsensitive) == 0) {
                expected[i] = name + QLatin1Char('=') + Quoted(c.trimmed);
            }
        }
        EXPECT_EQ(after, expected);
    }
}

// A name that only blanks, tabs, no-break or zero-width spaces at its ends set apart from a
// stored one is that stored name: a new row with it is refused, as both imports refuse it.
TEST_F(CardTest, ANewRowWhoseTrimmedNameIsAStoredRowsIsRefused) {
    const auto taken = [](const char* value, const char* caption) {
        return QStringLiteral(
                   "Значение \"%1\" поля \"%2\" уже имеется в другой строке "
                   "справочника. Измените введенное значение.")
            .arg(QString::fromUtf8(value), QString::fromUtf8(caption));
    };
    struct Twin {
        const char* name;
        DirectoryKind kind;
        const char* table;
        const char* stored;  // SQL that leaves the older row
        std::function<void(frmSD1&)> type;
        QString refusal;  // null: the groups' message, with the speciality the card shows
        const char* focus;
    };
    const QList<Twin> cases = {
        {"a subject stored with a no-break space", kKindSubjects, "SPPRED",
         "UPDATE SPPRED SET NAIM = 'Литература' || char(160) WHERE NAIM = 'Литература'",
         [](frmSD1& card) { TypeInto(card, "Text1(1)", "Литература"); },
         taken("Литература", "! Наименование"), "Text1(1)"},
        {"a teacher stored with a tab before his name", kKindTeachers, "SPPREP",
         "INSERT INTO SPPREP (FAMIO) VALUES (char(9) || 'Петров П.П.')",
         [](frmSD1& card) { TypeInto(card, "Text1(1)", "петров п.п."); },
         taken("петров п.п.", "! Фамилия И.О."), "Text1(1)"},
        {"a speciality's short name stored between blanks", kKindSpecialities, "SPOTD",
         "INSERT INTO SPOTD (Kod, Naim, Sokr) VALUES ('380201', 'Экономика', ' ЭК ')",
         [](frmSD1& card) {
             TypeInto(card, "Text1(0)", "111111");
             TypeInto(card, "Text1(1)", "Экология");
             TypeInto(card, "Text1(2)", "ЭК");
         },
         taken("ЭК", "! Сокращение"), "Text1(2)"},
        {"a study form stored with a zero-width no-break space", kKindStudyForms, "SPVID",
         "INSERT INTO SPVID (NAIM) VALUES ('Очная' || char(65279))",
         [](frmSD1& card) { TypeInto(card, "Text1(0)", "Очная"); },
         taken("Очная", "! Наименование"), "Text1(0)"},
        {"a reason for bans stored with an em space", kKindBanReasons, "SPPRIH",
         "INSERT INTO SPPRIH (NAIM, ALLDAY, RABDAY) VALUES ('Болезнь' || char(8195), 0, 0)",
         [](frmSD1& card) { TypeInto(card, "Text1(0)", "Болезнь"); },
         taken("Болезнь", "! Наименование"), "Text1(0)"},
        {"a group stored between blanks, of the same speciality and year", kKindGroups, "SPGRUP",
         "INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP, IG, FINAL) VALUES (1, 1, ' П 15 ', 0, 0, 0)",
         [](frmSD1& card) {
             auto* speciality = Child<QComboBox>(card, "Cm1(0)");
             ChooseIn(card, "Cm1(0)", speciality->findData(1));
             TypeInto(card, "Text1(1)", "1");
             TypeInto(card, "Text1(2)", "П 15");
         },
         QString(), "Cm1(0)"},
    };
    for (const Twin& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(gDatabase->execute(QString::fromUtf8(c.stored)));
        const QString count = QStringLiteral("SELECT * FROM ") + QString::fromLatin1(c.table);
        const int rows = GetRecordCount(count);
        PromptScript script;
        QString focus, refusal = c.refusal;
        bool open = false;
        EXPECT_FALSE(RunCard(c.kind, 0, false, [&](frmSD1& card) {
            c.type(card);
            if (refusal.isNull())
                refusal = QStringLiteral(
                              "Группа \"П 15\" специальность \"%1\" уже имеется в другой строке "
                              "справочника. Измените наименование группы или выберите другую "
                              "специальность, или измените курс.")
                              .arg(TrimmedText(Child<QComboBox>(card, "Cm1(0)")->currentText()));
            SaveByKeys(card);
            open = card.isVisible();
            focus = FocusedControl(card);
        }));
        EXPECT_TRUE(open);
        EXPECT_EQ(MessageTexts(script), QStringList{refusal});
        EXPECT_EQ(focus, QString::fromLatin1(c.focus));
        EXPECT_EQ(GetRecordCount(count), rows);
    }

    // The directory import finds the same stored subject.
    const ImportRunResult imported =
        CheckOrImportRows(gDatabase.get(), MakeImportConfig(kKindSubjects, 0, gDatabase.get()),
                          {{"", "Литература", ""}}, {0}, true);
    EXPECT_EQ(imported.good, QList<bool>{false});
}

// A stored text longer than its field shows whole; the user may shorten it, but what he
// types or pastes comes in only up to the field's size: into a text still longer than the
// field nothing comes, neither by typing nor by the toolbar's paste, and nothing leaves
// half of a character.
TEST_F(CardTest, AStoredTextLongerThanItsFieldShowsWholeAndTypingCannotLengthenIt) {
    const QString patronymic = Long(QStringLiteral("Александрович-Константинович-"), 60);
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, OTCH, DOC, D_R) VALUES "
                       "(1, 0, -1, ?, 'Анна', ?, ?, '2006-01-02')"),
        {kSurname, patronymic, kDocument}));
    const qint64 student = gDatabase->lastInsertId();
    const auto typeKey = [](QWidget* w, const QString& text) {
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text, Qt::NoModifier);
    };
    PromptScript script;
    EXPECT_TRUE(RunCard(kKindStudents, student, false, [&](frmSD1& card) {
        auto* document = Child<QLineEdit>(card, "Text1(10)");
        EXPECT_EQ(document->text(), kDocument);
        document->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(document, Qt::Key_End);
        typeKey(document, QStringLiteral("Ж"));
        EXPECT_EQ(document->text(), kDocument);  // no room beyond what was loaded
        QTest::keyClick(document, Qt::Key_Backspace);
        // The toolbar's paste at the start: the document, still longer than its field, has
        // no room, and its end stays.
        QTest::keyClick(document, Qt::Key_Home);
        QGuiApplication::clipboard()->setText(QStringLiteral("Копия: "));
        QAction* paste = Child<QWidget>(card, QStringLiteral("Toolbar1"))
                             ->findChild<QAction*>(QStringLiteral("Paste"));
        ASSERT_TRUE(paste);
        paste->trigger();
        QTest::keyClick(document, Qt::Key_End);
        typeKey(document, QStringLiteral("Щ"));
        EXPECT_EQ(document->text(), kDocument.chopped(1));

        auto* middle = Child<QLineEdit>(card, "Text1(3)");
        middle->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(middle, Qt::Key_Home);
        QTest::keyClick(middle, Qt::Key_Delete);
        typeKey(middle, QStringLiteral("О"));
        EXPECT_EQ(middle->text(), patronymic.mid(1));

        // The flower goes whole; a flower typed where one unit is left does not come in.
        auto* surname = Child<QLineEdit>(card, "Text1(1)");
        EXPECT_EQ(surname->text(), kSurname);
        surname->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(surname, Qt::Key_End);
        QTest::keyClick(surname, Qt::Key_Backspace);
        EXPECT_EQ(surname->text(), kSurname.chopped(2));
        typeKey(surname, QStringLiteral("я"));
        typeKey(surname, QStringLiteral("\U0001F337"));
        EXPECT_EQ(surname->text(), kSurname.chopped(2) + QStringLiteral("я"));
        SaveByKeys(card);
    }));
    EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT DOC FROM SPSTUD WHERE ID=?"), {student}),
              kDocument.chopped(1));
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT OTCH FROM SPSTUD WHERE ID=?"), {student}),
              patronymic.mid(1));
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT FAM FROM SPSTUD WHERE ID=?"), {student}),
              kSurname.chopped(2) + QStringLiteral("я"));
}

// Lines pasted into a one-line box become one line, each break of any kind one blank (a
// word processor's manual line break, a paragraph, the line separators, a carriage return
// with its line feed) and a tab too, however they come in (by a key, by the context menu,
// dropped); the clipboard keeps its lines. A list's edit part takes them the same way.
TEST_F(CardTest, LinesPastedIntoAOneLineFieldBecomeOneLine) {
    const QString lines =
        QStringLiteral("Стр1\vСтр2\u2029Стр3\u0085Стр4\r\nСтр5\u2028Стр6\tСтр7\nСтр8");
    const QString line = QStringLiteral("Стр1 Стр2 Стр3 Стр4 Стр5 Стр6 Стр7 Стр8");
    // A teacher of that name, for the list of class teachers to offer.
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES (?)"), {line}));
    const qint64 teacher = gDatabase->lastInsertId();
    const qint64 group = firstKey(QStringLiteral("SELECT min(IDG) FROM SPGRUP"));
    for (const auto& [name, way] :
         {std::pair{"Ctrl+V", PasteBy::CtrlV}, std::pair{"Shift+Insert", PasteBy::ShiftInsert},
          std::pair{"the context menu", PasteBy::ContextMenu},
          std::pair{"a drop", PasteBy::Drop}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("UPDATE SPGRUP SET MEMO = NULL, IDP = 0 WHERE IDG = ?"), {group}));
        QGuiApplication::clipboard()->setText(lines);
        PromptScript script;
        QString note, listText;
        EXPECT_TRUE(RunCard(kKindGroups, group, false, [&](frmSD1& card) {
            auto* memo = Child<QLineEdit>(card, "Text1(4)");
            PasteWith(memo, way);
            note = memo->text();
            auto* list = Child<QComboBox>(card, "Cm1(3)");
            PasteWith(list->lineEdit(), way);
            listText = list->currentText();
            SaveByKeys(card);
        }));
        EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
        EXPECT_EQ(note, line);
        EXPECT_EQ(listText, line);
        EXPECT_EQ(ReadBack(QStringLiteral("SELECT MEMO FROM SPGRUP WHERE IDG=?"), {group}), line);
        EXPECT_EQ(ReadBack(QStringLiteral("SELECT IDP FROM SPGRUP WHERE IDG=?"), {group}),
                  QString::number(teacher));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), lines);
    }

    // An entry an older file holds with a line break shows as it is and stays chosen when
    // the user passes through the list.
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES (?)"), {lines}));
    const qint64 older = gDatabase->lastInsertId();
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE SPGRUP SET IDP = ? WHERE IDG = ?"),
                                   {older, group}));
    PromptScript script;
    QString listText;
    EXPECT_TRUE(RunCard(kKindGroups, group, false, [&](frmSD1& card) {
        auto* list = Child<QComboBox>(card, "Cm1(3)");
        listText = list->currentText();
        QApplication::setActiveWindow(&card);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Text1(4)"));
        TypeAtCaret(card.focusWidget(), QStringLiteral(" ещё"));
        SaveByKeys(card);
    }));
    EXPECT_TRUE(MessageTexts(script).isEmpty()) << MessageTexts(script).join('|').toStdString();
    EXPECT_EQ(listText, lines);
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT IDP FROM SPGRUP WHERE IDG=?"), {group}),
              QString::number(older));
}

// A note loaded with a line break is given back as it was when the user leaves it (the
// table above); where he edits it, the save refuses it and shows where the break stands.
TEST_F(CardTest, ALoadedLineBreakIsRefusedOnlyWhereTheUserEditsTheField) {
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, POL, FAM, IM, MEMO, D_R) VALUES "
                       "(1, 0, -1, 'Строков', 'Илья', ?, '2006-01-02')"),
        {QStringLiteral("Переведён из П 12\nприказ № 14")}));
    const qint64 student = gDatabase->lastInsertId();
    PromptScript script;
    QString focus;
    bool open = false;
    EXPECT_FALSE(RunCard(kKindStudents, student, false, [&](frmSD1& card) {
        auto* memo = Child<QLineEdit>(card, "Text1(11)");
        memo->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(memo, Qt::Key_End);
        TypeAtCaret(memo, QStringLiteral(" от 01.09"));
        SaveByKeys(card);
        open = card.isVisible();
        focus = FocusedControl(card);
    }));
    EXPECT_TRUE(open);
    EXPECT_EQ(MessageTexts(script),
              QStringList{QStringLiteral(
                  "Поле «Примечание» содержит управляющий символ или знак направления письма: "
                  "«Переведён из П 12<U+000A>приказ № 14 от 01.09».")});
    EXPECT_EQ(focus, QStringLiteral("Text1(11)"));
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT MEMO FROM SPSTUD WHERE ID=?"), {student}),
              QStringLiteral("Переведён из П 12\nприказ № 14"));
}
