// The field descriptions, the layout arithmetic and the small number rules of the card.

#include <gtest/gtest.h>

#include <QComboBox>

#include "db/DirectoryKind.h"
#include "db/ListFill.h"
#include "db/Schema.h"
#include "db/SharedState.h"
#include "record_editor/CardFields.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// The seventeen directory kinds whose card descriptions are checked below.
const QList<DirectoryKind> kCardKinds = {
    kKindNagr,           kKindSpecialities, kKindGroups,      kKindTeachers,   kKindClassrooms,
    kKindClassroomTypes, kKindSubjects,     kKindChairs,      kKindHolidays,   kKindBanReasons,
    kKindLessonTimes,    kKindUsers,        kKindLessonTypes, kKindGroupTypes, kKindStudents,
    kKindProjects,       kKindStudyForms};

TEST(CardFields, EveryDescriptionIsConsistentInBothWordings) {
    OpenSampleDatabase();
    // Classroom types are the one list the sample records leave empty.
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPAUD (NAIM, SOKR) VALUES ('Лекционная', 'Л')")));
    for (DirectoryKind kind : kCardKinds) {
        const CardKindDef* def = FindCardKind(kind);
        ASSERT_TRUE(def) << KindNumber(kind);
        ASSERT_TRUE(CardKindHasFields(kind)) << KindNumber(kind);
        EXPECT_EQ(def->table, DirectoryTable(kind)) << KindNumber(kind);
        EXPECT_EQ(def->idField, DirectoryKeyField(kind)) << KindNumber(kind);
        EXPECT_FALSE(def->title.isEmpty()) << KindNumber(kind);
        // Wordings 0 and 1 are both checked, since CardFieldsFor can return different fields for
        // each.
        for (int school : {0, 1}) {
            const QList<CardField> fields = CardFieldsFor(kind, school);
            ASSERT_FALSE(fields.isEmpty()) << KindNumber(kind);
            const TableDef* table = FindTableDef(def->table);
            ASSERT_TRUE(table) << def->table.toStdString();
            for (int i = 0; i < fields.size(); ++i) {
                const CardField& f = fields.at(i);
                const std::string where = std::to_string(KindNumber(kind)) + "/" +
                                          std::to_string(i) + " " + f.caption.toStdString();
                // A caption starts with "! " exactly when required is 1 or 2, and with any other
                // value of required it must lack the mark.
                EXPECT_EQ(f.caption.startsWith(QStringLiteral("! ")),
                          f.required == 1 || f.required == 2)
                    << where;
                EXPECT_EQ(f.kind == kFieldHeading, f.name.isEmpty()) << where;
                // Every field the card writes is one the program's schema knows.
                if (f.kind != kFieldHeading) {
                    // A field counts as known if the table definition has it, or if any
                    // AddedFields or ExtraFields entry for the same table lists that name,
                    // compared without case.
                    bool known = table->field(f.name) != nullptr;
                    for (const QList<AddedFieldsDef>* list : {&AddedFields(), &ExtraFields()})
                        for (const AddedFieldsDef& added : *list)
                            for (const FieldDef& fd : added.fields)
                                known =
                                    known || (added.table == def->table &&
                                              fd.name.compare(f.name, Qt::CaseInsensitive) == 0);
                    EXPECT_TRUE(known) << where;
                }
                if (f.kind == kFieldList) {
                    QComboBox combo;
                    // The list is filled into a fresh combo box, which must get at least one entry
                    // and have no current item (-1).
                    FillList(&combo, f.list);
                    EXPECT_GT(combo.count(), 0) << where << " list " << ListNumber(f.list);
                    EXPECT_EQ(combo.currentIndex(), -1) << where;
                }
                if (f.kind == kFieldText || f.kind == kFieldPassword) {
                    EXPECT_GT(f.size, 0) << where;
                }
            }
        }
    }
}

TEST(CardFields, NameFieldsPointAtANameOrNowhere) {
    // kind -> the field that names the row, -1 when the caption gets no name from a field
    const QList<std::pair<DirectoryKind, int>> expected = {
        {kKindNagr, -1},       {kKindSpecialities, 1},   {kKindGroups, 0},      {kKindTeachers, 0},
        {kKindClassrooms, 0},  {kKindClassroomTypes, 0}, {kKindSubjects, 1},    {kKindChairs, 0},
        {kKindHolidays, 2},    {kKindBanReasons, 0},     {kKindLessonTimes, 0}, {kKindUsers, 0},
        {kKindLessonTypes, 0}, {kKindGroupTypes, 0},     {kKindStudents, 1},    {kKindProjects, -1},
        {kKindStudyForms, 0}};
    for (const auto& [kind, field] : expected) {
        const CardKindDef* def = FindCardKind(kind);
        const QList<CardField> fields = CardFieldsFor(kind, 0);
        // nameField counts only when it lies inside the field list and the field there is a text,
        // a list or lesson times; in every other case the expected value is -1.
        const bool names =
            def->nameField < fields.size() && (fields.at(def->nameField).kind == kFieldText ||
                                               fields.at(def->nameField).kind == kFieldList ||
                                               fields.at(def->nameField).kind == kFieldLessonTimes);
        EXPECT_EQ(names ? def->nameField : -1, field) << KindNumber(kind);
    }
    // The school wording drops the specialities' code and the subjects' full name.
    EXPECT_EQ(CardFieldsFor(kKindSpecialities, 1).size(), 2);
    EXPECT_EQ(CardFieldsFor(kKindSpecialities, 1).at(1).name, QStringLiteral("Sokr"));
    EXPECT_EQ(CardFieldsFor(kKindSubjects, 1).at(1).name, QStringLiteral("TRUD"));
    // Wording 2 keeps three subject fields and two speciality fields.
    EXPECT_EQ(CardFieldsFor(kKindSubjects, 2).size(), 3);  // subjects change only for wording 1
    EXPECT_EQ(CardFieldsFor(kKindSpecialities, 2).size(), 2);
    // Kind 13 and the lessons kind have no card fields.
    EXPECT_FALSE(CardKindHasFields(static_cast<DirectoryKind>(13)));
    EXPECT_FALSE(CardKindHasFields(kKindLessons));
}

TEST(CardLayoutTest, OneColumnCard) {
    const CardLayout l = LayoutCard(CardFieldsFor(kKindSpecialities, 0), false);
    ASSERT_EQ(l.fields.size(), 3);
    // Field 2 is the third row: its control's top is 240 + 2 × 360 = 960, and its caption's top is
    // 100 lower, at 1060.
    EXPECT_EQ(l.fields.at(2).control, QRect(3500, 240 + 720, 4400, 315));
    EXPECT_EQ(l.fields.at(2).caption, QRect(120, 240 + 720 + 100, 3275, 255));
    // The window is 90 wider than the frame (8140 + 90 = 8230), and the buttons start at 1890, 100
    // below the frame's bottom at 370 + 1420 = 1790.
    EXPECT_EQ(l.frame, QRect(0, 370, 8140, 1420));
    EXPECT_EQ(l.window, QSize(8230, 2700));
    EXPECT_EQ(l.buttonTop, 1890);
}

TEST(CardLayoutTest, TwentyFifthFieldOpensTheSecondColumn) {
    QList<CardField> fields;
    for (int i = 0; i < 25; ++i)
        fields << CardField{QStringLiteral("Поле"), 2, kFieldText, QStringLiteral("F"), 10, 0};
    const CardLayout l = LayoutCard(fields, false);
    EXPECT_EQ(l.fields.at(23).row, 23);
    EXPECT_EQ(l.fields.at(23).column, 0);
    // The 25th field starts the second column on its top row, at x = 8140 + 3500 = 11640 and y =
    // 240.
    EXPECT_EQ(l.fields.at(24).control.topLeft(), QPoint(11640, 240));
    EXPECT_EQ(l.fields.at(24).caption.left(), 8140 + 120);
    // The frame height 8980 = 240 + 24 × 360 + 100 holds the first column's 24 rows, just as 1420
    // = 240 + 3 × 360 + 100 holds three; the window adds 370 + 910 = 1280 to it, giving 10260.
    EXPECT_EQ(l.frame.size(), QSize(2 * 8140, 8980));
    EXPECT_EQ(l.window, QSize(2 * 8140 + 90, 10260));
}

TEST(CardLayoutTest, ControlsByKindWideCaptionsAndTheLessonTimesFrame) {
    const QList<CardField> ban = CardFieldsFor(kKindBanReasons, 0);
    // The measure reports 4000 for "Табель" and 1000 for every other caption, so only that caption
    // is wider than the 3275 caption box and wraps.
    const CardLayout l = LayoutCard(ban, false, [](const QString& caption) {
        return caption == QStringLiteral("Табель") ? 4000.0 : 1000.0;
    });
    // Field 2's control sits 80 below its row top of 960, at 1040, and is 495 × 255.
    EXPECT_EQ(l.fields.at(2).control, QRect(3500, 240 + 720 + 80, 495, 255));
    EXPECT_TRUE(l.fields.at(1).captionWraps);
    // The wrapped caption starts 20 above its row top of 600 and is 435 high rather than 255.
    EXPECT_EQ(l.fields.at(1).caption, QRect(120, 240 + 360 - 20, 3275, 435));
    EXPECT_FALSE(l.fields.at(0).captionWraps);

    const CardLayout student = LayoutCard(CardFieldsFor(kKindStudents, 0), false);
    EXPECT_FALSE(student.fields.at(0).hasControl);
    EXPECT_EQ(student.fields.at(12).caption, QRect(120, 240 + 12 * 360 + 100, 7900, 255));

    const CardLayout times = LayoutCard(CardFieldsFor(kKindLessonTimes, 0), true);
    // With true, field 1's control is 675 high rather than 315, its caption beside it is 645 high,
    // and the frame grows to 2 × 360 + 340 + 1355 = 2415.
    EXPECT_EQ(times.fields.at(1).control, QRect(3500, 600, 4400, 675));
    EXPECT_EQ(times.fields.at(1).caption, QRect(120, 630, 3275, 645));
    EXPECT_EQ(times.frame.height(), 2 * 360 + 340 + 1355);
}

TEST(CardRules, PlainWholeNumbersAndMonthLengths) {
    for (const char* good : {"1", "12", "300"})
        EXPECT_TRUE(IsPlainWholeNumber(QString::fromLatin1(good))) << good;
    // Only digits starting with 1 to 9 pass; zero, a leading zero, spaces, signs, separators, an
    // exponent and letters all fail.
    for (const char* bad : {"", "0", "012", " 1", "1 ", "+1", "-1", "1,5", "1.5", "1e2", "a1"})
        EXPECT_FALSE(IsPlainWholeNumber(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(MonthLength(1), 29);
    EXPECT_EQ(MonthLength(3), 30);
    EXPECT_EQ(MonthLength(11), 31);
}

TEST(CardRules, NumberRulesWhenAFieldIsLeft) {
    struct Case {
        int rule;
        const char* in;
        bool ok;
        const char* out;
    };
    // Rule 2 turns a point into a comma even when it refuses ("1.x" becomes "1,x"); rule 1 cuts
    // 40000 to 32767, lets "12,5" and "1e3" through unchanged and refuses "-5", "inf" and " 7";
    // rule 0 accepts anything.
    const Case cases[] = {
        {1, "", true, ""},           {1, "12", true, "12"},
        {1, "40000", true, "32767"}, {1, "32767", true, "32767"},
        {1, "-5", false, "-5"},      {1, "5a", false, "5a"},
        {1, "12,5", true, "12,5"},   {2, "", true, ""},
        {2, "1.5", true, "1,5"},     {2, "1,5", true, "1,5"},
        {2, "1.x", false, "1,x"},    {0, "abc", true, "abc"},
        {1, "1e3", true, "1e3"},     {1, "inf", false, "inf"},
        {1, " 7", false, " 7"},      {2, "1e400", false, "1e400"},
    };
    for (const Case& c : cases) {
        QString t = QString::fromLatin1(c.in);
        // The text is passed by pointer, so both the verdict and the possibly rewritten text are
        // checked.
        EXPECT_EQ(CheckNumberRule(c.rule, &t), c.ok) << c.rule << " " << c.in;
        EXPECT_EQ(t, QString::fromLatin1(c.out)) << c.rule << " " << c.in;
    }
}

}  // namespace
