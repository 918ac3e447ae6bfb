// The save of the record card without a window: the checks of the entered values in
// the fields' order and the store into a new or a held row.
#include <gtest/gtest.h>

#include <memory>

#include "db/DataAccess.h"
#include "db/DirectoryKind.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "record_editor/CardSave.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TextEnds.h"

namespace {

class CardSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        OpenSampleDatabase();
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM) VALUES ('Занятов З.З.', '1')")));
        existing_ = gDatabase->lastInsertId();
    }
    void TearDown() override { CloseTestDatabase(); }
    qint64 existing_ = 0;
};

CardField field(const char* caption, int kind, const char* name, int required) {
    CardField f;
    f.caption = QString::fromUtf8(caption);
    f.kind = kind;
    f.name = QString::fromLatin1(name);
    f.required = required;
    return f;
}

CardEntry entry(const char* text, int listIndex = -1, bool badDate = false) {
    CardEntry e;
    e.text = QString::fromUtf8(text);
    e.listIndex = listIndex;
    e.badDate = badDate;
    e.value = e.text;
    return e;
}

}  // namespace

TEST_F(CardSaveTest, TheFirstFailingCheckInFieldOrderRefusesTheSave) {
    const CardKindDef* def = FindCardKind(kKindTeachers);
    ASSERT_TRUE(def);
    const QList<CardField> fields = {
        field("! Тип", kFieldList, "IDT", 1), field("Дата", kFieldDate, "DAT", 0),
        field("! Фамилия И.О.", kFieldText, "FAMIO", 2), field("Заголовок", kFieldHeading, "", 1)};
    struct Case {
        const char* label;
        QList<CardEntry> entries;
        qint64 edited;
        int field;
        QString text;
        bool date;
    };
    const QString taken = QStringLiteral(
        "Значение \"занятов з.з.\" поля \"! Фамилия И.О.\" уже имеется в другой строке "
        "справочника. Измените введенное значение.");
    const QList<Case> cases = {
        {"all filled",
         {entry("Лекция", 0), entry(""), entry(" Новый Н.Н. "), entry("")},
         0,
         -1,
         QString(),
         false},
        {"nothing chosen in a required list",
         {entry("Лекция", -1), entry(""), entry("Новый Н.Н."), entry("")},
         0,
         0,
         QStringLiteral("Необходимо обязательно выбрать строку в списке \"! Тип\"."),
         false},
        {"a chosen list with its text wiped",
         {entry(" ", 2), entry(""), entry("Новый Н.Н."), entry("")},
         0,
         0,
         QStringLiteral("Необходимо обязательно выбрать строку в списке \"! Тип\"."),
         false},
        {"a bad date comes before a later empty field",
         {entry("Лекция", 0), entry("31.02.2022", -1, true), entry(""), entry("")},
         0,
         1,
         CardDateMessage(),
         true},
        {"a required text left empty",
         {entry("Лекция", 0), entry(""), entry("   "), entry("")},
         0,
         2,
         QStringLiteral("Необходимо обязательно заполнить поле \"! Фамилия И.О.\"."),
         false},
        {"a unique value of another row, in other case",
         {entry("Лекция", 0), entry(""), entry("занятов з.з."), entry("")},
         0,
         2,
         taken,
         false},
        {"the edited row's own value",
         {entry("Лекция", 0), entry(""), entry("Занятов З.З."), entry("")},
         existing_,
         -1,
         QString(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CardRefusal r = CheckCardEntries(*def, fields, c.entries, c.edited);
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.date, c.date);
    }

    // Headings and passwords are never stored.
    QList<CardField> stored = fields;
    stored << field("Пароль", kFieldPassword, "PSSW", 0);
    const auto values =
        CardValuesToStore(stored, {entry("1", 0), entry(""), entry("Х"), entry(""), entry("п")});
    QStringList names;
    for (const auto& v : values) names << v.name;
    EXPECT_EQ(names, (QStringList{"IDT", "DAT", "FAMIO"}));
}

// A stored name typed again with any character that shows nothing of its own (every
// White_Space character and Hangul filler in place of its blanks, every other
// Default_Ignorable_Code_Point between its letters, each at its ends too), as a one-line box
// takes it in: for every field of every card that must not repeat, the save finds the
// stored row and refuses the twin; a character that changes the direction of writing is
// refused for itself.
TEST_F(CardSaveTest, AStoredNameCarryingAnyUnseenCharacterIsRefusedAsATwin) {
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        const CardKindDef* def = FindCardKind(d.kind);
        if (!def) continue;
        for (const CardField& f : def->fields) {
            if (f.required != 2 || f.kind != kFieldText) continue;
            const QString table = QString::fromLatin1(d.table);
            SCOPED_TRACE((table + QLatin1Char('.') + f.name).toStdString());
            // A stored name of two words where the table holds one, else of two letters.
            const QString pick = QStringLiteral(
                                     "SELECT %1 FROM %2 WHERE length(%1) > 1 ORDER BY "
                                     "instr(%1, ' ') = 0 LIMIT 1")
                                     .arg(f.name, table);
            QString name = gDatabase->scalar(pick).toString();
            if (name.isEmpty()) {
                name = QStringLiteral("Образец Н.Н.");
                ASSERT_TRUE(gDatabase->execute(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, f.name), {name}));
            }
            const QString taken = QStringLiteral("Значение \"%1\" поля \"") + f.caption +
                                  QStringLiteral(
                                      "\" уже имеется в другой строке справочника. "
                                      "Измените введенное значение.");
            for (const TextInside& inside : UnseenCharacters()) {
                SCOPED_TRACE(inside.name);
                CardEntry e;
                e.text = JoinedLine(WithInside(inside, name));
                e.value = e.text;
                const CardRefusal r = CheckCardEntries(*def, {f}, {e}, 0);
                ASSERT_TRUE(r.refused());
                if (ChangesDirection(inside))
                    EXPECT_TRUE(r.text.contains(QStringLiteral("знак направления письма")))
                        << r.text.toStdString();
                else
                    EXPECT_EQ(r.text, taken.arg(TrimmedText(e.text)));
            }
        }
    }
}

TEST_F(CardSaveTest, StoringANewRowAnEditedRowAndAFailingKindValue) {
    const CardKindDef* def = FindCardKind(kKindTeachers);
    ASSERT_TRUE(def);
    const QList<CardValue> values = {{QStringLiteral("TABNOM"), QStringLiteral("77")},
                                     {QStringLiteral("FAMIO"), QStringLiteral("Сохранов С.С.")},
                                     {QStringLiteral("NO_SUCH_FIELD"), 1}};
    auto count = [] {
        return ValKey(gDatabase->scalar(QStringLiteral("SELECT Count(*) FROM SPPREP")));
    };
    const qint64 before = count();

    // The kind's own values refuse after saying why: nothing is stored.
    qint64 key = 0;
    DbError err;
    bool shown = false;
    EXPECT_FALSE(StoreCardValues(
        *def, values, nullptr,
        [](Recordset&, bool* said) {
            *said = true;
            return false;
        },
        &key, &err, &shown));
    EXPECT_TRUE(shown);
    EXPECT_EQ(count(), before);

    // A new row: its key comes back; the kind's values are added to it.
    ASSERT_TRUE(StoreCardValues(
        *def, values, nullptr,
        [](Recordset& row, bool*) {
            return row.setValue(QStringLiteral("MEMO"), QStringLiteral("добавлено"));
        },
        &key, &err, &shown));
    EXPECT_FALSE(shown);
    EXPECT_GT(key, 0);
    EXPECT_EQ(GetFieldValue(QStringLiteral("SELECT * FROM SPPREP WHERE IDP = ?"),
                            QStringLiteral("MEMO"), {key})
                  .toString(),
              QStringLiteral("добавлено"));

    // The edited row takes the values; no new key.
    std::unique_ptr<Recordset> row =
        gDatabase->openTable(QStringLiteral("SPPREP"), QStringLiteral("\"IDP\"=?"), {existing_});
    ASSERT_TRUE(row && !row->eof());
    qint64 none = 0;
    ASSERT_TRUE(StoreCardValues(*def, {{QStringLiteral("FAMIO"), QStringLiteral("Изменен И.И.")}},
                                row.get(), {}, &none, &err, &shown));
    EXPECT_EQ(none, 0);
    EXPECT_EQ(GetFieldValue(QStringLiteral("SELECT * FROM SPPREP WHERE IDP = ?"),
                            QStringLiteral("FAMIO"), {existing_})
                  .toString(),
              QStringLiteral("Изменен И.И."));
    EXPECT_EQ(count(), before + 1);
}

// What an edited row keeps of a field the user left as loaded: every kind of field, but a
// text of a text column that the save's trimming changes. A field the user changed is
// always written.
TEST(CardKeepsStoredValue, EveryFieldLeftAsLoadedButATextTheTrimmingChanges) {
    const struct {
        int kind;
        const char* text;
        bool textColumn;
        bool kept;
    } cases[] = {
        {kFieldText, "Иванов", true, true},
        {kFieldText, "", true, true},  // none, or an empty text: as stored
        {kFieldText, " Иванов ", true, false},
        {kFieldText, "Иванов\t", true, false},
        {kFieldNarrowText, "К ", true, false},
        {kFieldLessonTimes, "8:30-9:15", true, true},
        {kFieldText, " 2.5", false, true},  // a number column: as stored, whatever it shows
        {kFieldText, "II", false, true},
        {kFieldLessonTimes, "7", false, true},
        {kFieldList, "", false, true},
        {kFieldCheck, "", false, true},
        {kFieldDate, "", false, true},
        {kFieldTime, "", true, true},
        {kFieldPassword, "", true, true},
    };
    for (const auto& c : cases) {
        CardField f;
        f.kind = c.kind;
        CardEntry e;
        e.text = QString::fromUtf8(c.text);
        e.edited = false;
        EXPECT_EQ(KeepsStoredValue(f, e, c.textColumn), c.kept) << c.kind << " «" << c.text << "»";
        e.edited = true;
        EXPECT_FALSE(KeepsStoredValue(f, e, c.textColumn)) << c.kind << " «" << c.text << "»";
    }
}
