// Every directory kind: a valid row is created in the card, read back, opened again,
// changed and read back once more.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <algorithm>
#include <memory>

#include "db/DataAccess.h"
#include "platform/Controls.h"
#include "platform/Help.h"
#include "platform/PasswordHash.h"
#include "record_editor/CardFixture.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/FaultSweep.h"
#include "support/TestSupport.h"

// Each test starts from reset shared state and the sample database. The period gives the dates
// that new loads and projects store, as the round-trip expectations show. One password iteration
// keeps hashing fast.
void CardTest::SetUp() {
    ResetSharedState();
    OpenSampleDatabase();
    ASSERT_TRUE(gDatabase);
    gPeriodStart = QDate(2022, 9, 1);
    gPeriodEnd = QDate(2023, 6, 30);
    SetPasswordIterations(1);
    // The sample records have no classroom types.
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPAUD (NAIM, SOKR) VALUES ('Лекционная', 'Л')")));
    // The load window is filtered by teacher entry 0 and the students window by group entry 1.
    // Cards opened for these kinds take their offered teacher or group from these filters.
    DirectoryFilters().insert(kKindNagr,
                              MakeFilter(kListTeachers, 0, 0));  // teaching load by teacher 0
    DirectoryFilters().insert(kKindStudents, MakeFilter(kListGroups, 0, 1));  // students of group 1
}

// Undoes the global settings made in SetUp so they do not carry into the next test. Pending events
// are handled before the database is closed.
void CardTest::TearDown() {
    DirectoryFilters().clear();
    SetUserManualOpener(nullptr);
    SetPasswordIterations(kDefaultPasswordIterations);
    ProcessEvents();
    CloseTestDatabase();
}

// The first value of the query as an integer. A value that is not a number gives 0.
qint64 CardTest::firstKey(const QString& sql) { return gDatabase->scalar(sql).toLongLong(); }

namespace {

void SaveByKeys(frmSD1& card) {
    QWidget* target = card.focusWidget() ? card.focusWidget() : static_cast<QWidget*>(&card);
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
}

// The second way to save, clicking Ok. The edit half of each round trip uses it, so both paths get
// covered.
void SaveByButton(frmSD1& card) {
    QTest::mouseClick(Child<QPushButton>(card, QStringLiteral("Ok")), Qt::LeftButton);
}

// The key behind the card's list field, as decimal text, for building expected rows.
QString Key(frmSD1& card, int field) { return QString::number(card.listKey(field).toLongLong()); }

// One kind's script. read is a query with one bound key that joins the row's columns with '|'.
// fill and edit set fields and return what read must give afterwards. prepare, when set, runs
// before the case.
struct RoundTrip {
    DirectoryKind kind;
    const char* read;  // one text of the row whose key is bound
    // Fill a new row / change the opened one; each returns the text `read` should give.
    std::function<QString(frmSD1&)> fill;
    std::function<QString(frmSD1&)> edit;
    std::function<void()> prepare = nullptr;
};

// Types value into the field and returns before with value appended. So an expected text built
// with before ends with what was typed.
QString Memo(frmSD1& card, const char* name, const char* value, const QString& before) {
    TypeInto(card, QString::fromLatin1(name), QString::fromUtf8(value));
    return before + QString::fromUtf8(value);
}

const QList<RoundTrip>& RoundTrips() {
    static const QList<RoundTrip> cases = {
        {kKindNagr,
         "SELECT "
         "IDP||'|'||IDG||'|'||IDGG||'|'||IDD||'|'||CHSEM||'|'||CH||'|'||WITHD||'|'||DATNN||'|'||"
         "DATKK||'|'||coalesce(MEMO,'') FROM SPNAGR WHERE IDN=?",
         [](frmSD1& c) {
             // Expected parts: teacher, group and subject keys, IDGG 0, the typed 33, then 17 and
             // WITHD 0 stored by the card itself, the SetUp period dates, and an empty memo.
             ChooseIn(c, "Cm1(1)", 0);
             ChooseIn(c, "Cm1(3)", 0);
             TypeInto(c, "Text1(4)", "33");
             return Key(c, 0) + "|" + Key(c, 1) + "|0|" + Key(c, 3) +
                    "|33|17|0|2022-09-01|2023-06-30|";
         },
         [](frmSD1& c) {
             return Memo(c, "Text1(7)", "Изменено",
                         Key(c, 0) + "|" + Key(c, 1) + "|0|" + Key(c, 3) +
                             "|33|17|0|2022-09-01|2023-06-30|");
         },
         [] { gDatabase->execute(QStringLiteral("DELETE FROM SPNAGR")); }},
        {kKindSpecialities, "SELECT KOD||'|'||NAIM||'|'||SOKR FROM SPOTD WHERE IDO=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "99.01.01");
             TypeInto(c, "Text1(1)", "Тестовая специальность");
             TypeInto(c, "Text1(2)", "ТС");
             return QStringLiteral("99.01.01|Тестовая специальность|ТС");
         },
         [](frmSD1& c) { return Memo(c, "Text1(2)", "ТСП", "99.01.01|Тестовая специальность|"); }},
        {kKindGroups,
         "SELECT IDO||'|'||KURS||'|'||NAIM||'|'||coalesce(IDP,'null')||'|'||coalesce(MEMO,'null') "
         "FROM SPGRUP WHERE IDG=?",
         [](frmSD1& c) {
             ChooseIn(c, "Cm1(0)", 0);
             TypeInto(c, "Text1(1)", "2");
             TypeInto(c, "Text1(2)", "ТСТ-21");
             // With no teacher chosen IDP is stored as 0, and the untouched memo stays null,
             // giving "|0|null".
             return Key(c, 0) + "|2|ТСТ-21|0|null";
         },
         [](frmSD1& c) { return Memo(c, "Text1(4)", "Заметка", Key(c, 0) + "|2|ТСТ-21|0|"); }},
        {kKindTeachers,
         "SELECT TABNOM||'|'||FAMIO||'|'||coalesce(MEMO,'null') FROM SPPREP WHERE IDP=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "77");
             // The padded name must come back trimmed.
             TypeInto(c, "Text1(1)", "  Тестов Т.Т.  ");
             return QStringLiteral("77|Тестов Т.Т.|null");
         },
         [](frmSD1& c) {
             TypeInto(c, "Text1(1)", "Тестова А.А.");
             return QStringLiteral("77|Тестова А.А.|null");
         }},
        {kKindClassrooms,
         "SELECT KAUDI||'|'||IDT||'|'||KOL||'|'||TIM1||'|'||TIM2||'|'||MEMO FROM SPKAUD WHERE "
         "IDA=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "999");
             ChooseIn(c, "Cm1(1)", 0);
             TypeInto(c, "Text1(2)", "30");
             Child<QTimeEdit>(c, "DT1(3)")->setTime(QTime(8, 30));
             TypeInto(c, "Text1(5)", "Окна");
             // The type key gets the room number 999 in front. TIM2 is never set and reads back as
             // 00:00.
             return Key(c, 1).prepend("999|") + "|30|08:30|00:00|Окна";
         },
         [](frmSD1& c) {
             TypeInto(c, "Text1(2)", "40");
             return Key(c, 1).prepend("999|") + "|40|08:30|00:00|Окна";
         }},
        {kKindClassroomTypes, "SELECT NAIM||'|'||SOKR FROM SPAUD WHERE IDT=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "Тестовая");
             TypeInto(c, "Text1(1)", "Т");
             return QStringLiteral("Тестовая|Т");
         },
         [](frmSD1& c) { return Memo(c, "Text1(1)", "Х", "Тестовая|"); }},
        {kKindSubjects, "SELECT KOD||'|'||NAIM||'|'||MEMO FROM SPPRED WHERE IDD=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "ОП.99");
             TypeInto(c, "Text1(1)", "Тестовая дисциплина");
             TypeInto(c, "Text1(2)", "Полная");
             return QStringLiteral("ОП.99|Тестовая дисциплина|Полная");
         },
         [](frmSD1& c) { return Memo(c, "Text1(2)", "Другая", "ОП.99|Тестовая дисциплина|"); }},
        {kKindChairs, "SELECT NAIM FROM SPKAF WHERE IDK=?",
         [](frmSD1& c) { return Memo(c, "Text1(0)", "Кафедра тестов", ""); },
         [](frmSD1& c) { return Memo(c, "Text1(0)", "Кафедра проверок", ""); }},
        {kKindHolidays, "SELECT DAY||'|'||MN||'|'||coalesce(NAIM,'null') FROM HOLI WHERE IDH=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "8");
             // Month box index 2 stores MN = 2, and the empty name stays null.
             ChooseIn(c, "Cm1(1)", 2);
             return QStringLiteral("8|2|null");
         },
         [](frmSD1& c) { return Memo(c, "Text1(2)", "Женский день", "8|2|"); }},
        {kKindBanReasons,
         "SELECT NAIM||'|'||TABEL||'|'||ALLDAY||'|'||RABDAY FROM SPPRIH WHERE IDI=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "Болезнь");
             TypeInto(c, "Text1(1)", "Б");
             // A checked box is stored as -1 and an unchecked one as 0, so clicking Ch1(2) again
             // in the edit yields "|0|-1".
             Child<QCheckBox>(c, "Ch1(2)")->click();
             Child<QCheckBox>(c, "Ch1(3)")->click();
             return QStringLiteral("Болезнь|Б|-1|-1");
         },
         [](frmSD1& c) {
             Child<QCheckBox>(c, "Ch1(2)")->click();
             return QStringLiteral("Болезнь|Б|0|-1");
         }},
        {kKindLessonTimes, "SELECT IDUR||'|'||NAIM FROM UR_TIME WHERE IDUR=?",
         [](frmSD1& c) {
             // The lesson number typed into Text2(0) becomes the key IDUR, which the read query
             // also returns.
             TypeInto(c, "Text2(0)", "7");
             TypeInto(c, "Text2(1)", "13.00-14.30");
             return QStringLiteral("7|13.00-14.30");
         },
         [](frmSD1& c) {
             TypeInto(c, "Text2(1)", "13.10-14.40");
             return QStringLiteral("7|13.10-14.40");
         }},
        {kKindUsers, "SELECT NAIM||'|'||ROLE FROM USERS WHERE IDU=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "Петров");
             // The password is typed twice to match. It is not part of the read; ROLE comes back
             // as 2 without being chosen.
             TypeInto(c, "Text1(2)", "Секрет1");
             TypeInto(c, "Text1(3)", "Секрет1");
             return QStringLiteral("Петров|2");
         },
         [](frmSD1& c) { return Memo(c, "Text1(0)", "Петров П.", "") + "|2"; }},
        {kKindLessonTypes, "SELECT NAIM||'|'||MEMO FROM SPTIPZ WHERE IDZ=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "Семинар");
             return Memo(c, "Text1(1)", "м", "Семинар|");
         },
         [](frmSD1& c) { return Memo(c, "Text1(1)", "н", "Семинар|"); }},
        {kKindGroupTypes, "SELECT NAIM||'|'||MEMO FROM SPTIPG WHERE IDF=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "Вечерняя");
             return Memo(c, "Text1(1)", "м", "Вечерняя|");
         },
         [](frmSD1& c) { return Memo(c, "Text1(1)", "н", "Вечерняя|"); }},
        {kKindStudents,
         "SELECT FAM||'|'||IM||'|'||coalesce(OTCH,'null')||'|'||IDG||'|'||IDGG||'|'||POL||'|'||D_R "
         "FROM SPSTUD "
         "WHERE ID=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(1)", "Тестов");
             TypeInto(c, "Text1(2)", "Тест");
             // The card's default birth date is 17 years before today. Key(c, 4) is the group,
             // IDGG is 0 and POL starts at -1.
             const QString born = QDate::currentDate().addYears(-17).toString("yyyy-MM-dd");
             return "Тестов|Тест|null|" + Key(c, 4) + "|0|-1|" + born;
         },
         [](frmSD1& c) {
             // Index 1 of the Cm1(6) box stores POL = 0.
             ChooseIn(c, "Cm1(6)", 1);
             const QString born = QDate::currentDate().addYears(-17).toString("yyyy-MM-dd");
             return "Тестов|Тест|null|" + Key(c, 4) + "|0|0|" + born;
         }},
        {kKindProjects, "SELECT DAT1||'|'||DAT2||'|'||MEMO FROM SPRASP WHERE IDR=?",
         [](frmSD1& c) { return Memo(c, "Text1(2)", "Осень", "2022-09-01|2023-06-30|"); },
         [](frmSD1& c) { return Memo(c, "Text1(2)", "Весна", "2022-09-01|2023-06-30|"); }},
        {kKindStudyForms, "SELECT NAIM||'|'||MEMO FROM SPVID WHERE IDV=?",
         [](frmSD1& c) {
             TypeInto(c, "Text1(0)", "Заочное");
             return Memo(c, "Text1(1)", "м", "Заочное|");
         },
         [](frmSD1& c) { return Memo(c, "Text1(1)", "н", "Заочное|"); }},
    };
    return cases;
}

// For every kind: create a row, check it, reopen it, change it, save with Ok, and check again. A
// kind's failure is traced by its number.
TEST_F(CardTest, EveryKindCreatesReadsBackAndEditsARow) {
    for (const RoundTrip& t : RoundTrips()) {
        SCOPED_TRACE(KindNumber(t.kind));
        if (t.prepare) t.prepare();
        const QString read = QString::fromUtf8(t.read);
        QString expected;
        qint64 key = 0;
        {
            PromptScript script;
            const CardResult added = OpenCard(t.kind, 0, false, [&](frmSD1& card) {
                EXPECT_TRUE(card.windowTitle().endsWith(QStringLiteral(": Новая")))
                    << card.windowTitle().toStdString();
                expected = t.fill(card);
                SaveByKeys(card);
            });
            EXPECT_TRUE(added.saved);
            key = added.rowId;
            // A valid row must save without any message or question.
            EXPECT_EQ(MessageTexts(script), QStringList());
        }
        // A missing key would make the edit half meaningless, so the whole loop stops here.
        ASSERT_GT(key, 0);
        EXPECT_EQ(ReadBack(read, {key}), expected);

        const int before = gChangeCounter;
        CardResult edited;
        {
            PromptScript script;
            edited = OpenCard(t.kind, key, false, [&](frmSD1& card) {
                // The title carries " *" only once a field has changed: none on opening, present
                // after the edit.
                EXPECT_FALSE(card.windowTitle().contains(QLatin1Char('*')));
                expected = t.edit(card);
                EXPECT_TRUE(card.windowTitle().endsWith(QStringLiteral(" *")));
                SaveByButton(card);
            });
            EXPECT_TRUE(edited.saved);
            EXPECT_EQ(MessageTexts(script), QStringList());
        }
        EXPECT_EQ(edited.rowId, key);
        // Each save bumps the global change counter by exactly one.
        EXPECT_EQ(gChangeCounter, before + 1);
        EXPECT_EQ(ReadBack(read, {key}), expected);
    }
}

TEST_F(CardTest, UsersPasswordIsStoredAsAHashAndNeverShown) {
    PromptScript script;
    const CardResult added = OpenCard(kKindUsers, 0, false, [](frmSD1& card) {
        TypeInto(card, "Text1(0)", "Сидоров");
        TypeInto(card, "Text1(2)", "Пароль-1");
        TypeInto(card, "Text1(3)", "Пароль-1");
        // The password box hides what is typed.
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(2)")->echoMode(), QLineEdit::Password);
        SaveByKeys(card);
    });
    ASSERT_TRUE(added.saved);
    const qint64 key = added.rowId;
    const QString stored = ReadBack(QStringLiteral("SELECT PSSW FROM USERS WHERE IDU=?"), {key});
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("Пароль-1"), stored));
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT ROLE FROM USERS WHERE IDU=?"), {key}),
              QStringLiteral("2"));

    // Reopened: the boxes are empty, and a save without a new password keeps the hash.
    ASSERT_TRUE(RunCard(kKindUsers, key, false, [](frmSD1& card) {
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(2)")->text(), QString());
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(3)")->text(), QString());
        EXPECT_EQ(Child<QComboBox>(card, "Cm1(1)")->currentText(), QStringLiteral("Пользователь"));
        ChooseIn(card, "Cm1(1)", 1);
        SaveByKeys(card);
    }));
    // Saving without a new password leaves the stored hash untouched.
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT PSSW FROM USERS WHERE IDU=?"), {key}), stored);
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT ROLE FROM USERS WHERE IDU=?"), {key}),
              QStringLiteral("1"));

    // A new password replaces the hash.
    ASSERT_TRUE(RunCard(kKindUsers, key, false, [](frmSD1& card) {
        TypeInto(card, "Text1(2)", "другой");
        TypeInto(card, "Text1(3)", "другой");
        SaveByKeys(card);
    }));
    EXPECT_TRUE(
        VerifyPassword(QStringLiteral("другой"),
                       ReadBack(QStringLiteral("SELECT PSSW FROM USERS WHERE IDU=?"), {key})));
    // One script spans all three cards, and none of them showed a message.
    EXPECT_EQ(MessageTexts(script), QStringList());
}

// Copying opens a card titled as new, filled from the source and already marked modified. Saving
// adds a row and leaves the source as it was.
TEST_F(CardTest, CopyOpensATemplateAndSavesANewRow) {
    const qint64 source = firstKey(QStringLiteral("SELECT IDP FROM SPPREP ORDER BY IDP"));
    const QString name = ReadBack(QStringLiteral("SELECT FAMIO FROM SPPREP WHERE IDP=?"), {source});
    PromptScript script;
    const CardResult copied = OpenCard(kKindTeachers, source, true, [&](frmSD1& card) {
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Преподаватель: Новая"));
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(1)")->text(), name);
        EXPECT_TRUE(card.CardModified);
        TypeInto(card, "Text1(1)", "Копиева К.К.");
        SaveByKeys(card);
    });
    ASSERT_TRUE(copied.saved);
    EXPECT_NE(copied.rowId, source);
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT FAMIO FROM SPPREP WHERE IDP=?"), {copied.rowId}),
              QStringLiteral("Копиева К.К."));
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT FAMIO FROM SPPREP WHERE IDP=?"), {source}), name);

    // A copied load keeps none of the fields the card does not show (its link).
    const qint64 load = firstKey(QStringLiteral("SELECT IDN FROM SPNAGR ORDER BY IDN"));
    // Points the source load's IDNN at itself, so the copy can be checked for not inheriting that
    // link.
    gDatabase->execute(QStringLiteral("UPDATE SPNAGR SET IDNN=? WHERE IDN=?"), {load, load});
    const int loads = GetRecordCount(QStringLiteral("SELECT IDN FROM SPNAGR"));
    const CardResult copiedLoad = OpenCard(kKindNagr, load, true, [](frmSD1& card) {
        // Answers the question raised by the copy matching its source.
        PromptScript::current()->answer(vbYes);  // the same load again
        SaveByKeys(card);
    });
    ASSERT_TRUE(copiedLoad.saved);
    EXPECT_NE(copiedLoad.rowId, load);
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT IDN FROM SPNAGR")), loads + 1);
    // The copy's IDNN is empty or 0, while the fields the card shows match the source's.
    EXPECT_EQ(ValKey(gDatabase->scalar(QStringLiteral("SELECT IDNN FROM SPNAGR WHERE IDN=?"),
                                       {copiedLoad.rowId})),
              0);
    EXPECT_EQ(
        ReadBack(QStringLiteral("SELECT IDP||IDG||IDD||CHSEM FROM SPNAGR WHERE IDN=?"),
                 {copiedLoad.rowId}),
        ReadBack(QStringLiteral("SELECT IDP||IDG||IDD||CHSEM FROM SPNAGR WHERE IDN=?"), {load}));
    // The one message is the matching-load question answered above.
    EXPECT_EQ(MessageTexts(script).size(), 1);
}

}  // namespace

// ---- a failing statement during a save ----

namespace {

// Parameterised by an index into RoundTrips(). fresh() rebuilds the whole fixture from the sample,
// then applies the case's prepare, so each fault run starts from the same data.
class CardSweepTest : public CardTest, public testing::WithParamInterface<int> {
protected:
    // A fresh sample with the fixture's windows, and the case's own rows.
    void fresh(const RoundTrip& t) {
        TearDown();
        SetUp();
        if (t.prepare) t.prepare();
    }
};

}  // namespace

// For each kind, as a new row and as an edit: every injected statement failure during a save must
// either leave the whole row stored or show the user a message.
TEST_P(CardSweepTest, ASaveStoresTheWholeRowOrTellsTheUser) {
    const RoundTrip& t = RoundTrips().at(GetParam());
    SCOPED_TRACE(KindNumber(t.kind));
    std::unique_ptr<PromptScript> script;
    qint64 key = 0;
    bool saved = false;
    // A save is told by the card closing with its result; a failure leaves it open with
    // a message.
    const auto told = [&] { return !saved && !script->records().isEmpty(); };
    for (const bool edit : {false, true}) {
        FaultSweep sweep;
        // For the edit run the row is first created under a throwaway script. The fresh script
        // made afterwards records only what the faulted run shows.
        sweep.setUp = [&] {
            script.reset();
            fresh(t);
            if (edit) {
                PromptScript quiet;
                key = OpenCard(t.kind, 0, false, [&](frmSD1& card) {
                          t.fill(card);
                          SaveByKeys(card);
                      }).rowId;
            }
            script = std::make_unique<PromptScript>();
        };
        sweep.run = [&] {
            saved = edit ? RunCard(t.kind, key, false,
                                   [&](frmSD1& card) {
                                       t.edit(card);
                                       SaveByButton(card);
                                   })
                         : RunCard(t.kind, 0, false, [&](frmSD1& card) {
                               t.fill(card);
                               SaveByKeys(card);
                           });
        };
        sweep.failureReported = told;
        if (t.kind == kKindUsers)
            // A stored password is salted afresh by every save: what must match is
            // whether a user has one.
            sweep.state = [] {
                // Inside a savepoint, every non-empty password is set to one constant before the
                // digest is taken, then rolled back. Runs that differ only in salt thus compare
                // equal, and the data is left unchanged.
                gDatabase->execute(QStringLiteral("SAVEPOINT digest"));
                gDatabase->execute(QStringLiteral(
                    "UPDATE USERS SET PSSW = 'hash' WHERE coalesce(PSSW, '') <> ''"));
                const QByteArray digest = DatabaseDigest(*gDatabase);
                gDatabase->execute(QStringLiteral("ROLLBACK TO digest"));
                gDatabase->execute(QStringLiteral("RELEASE digest"));
                return digest;
            };
        sweep.tearDown = [&] { script.reset(); };
        // The save's own statements come last: the sweep takes every one of the last
        // ones and a spread of the card's reads before them.
        const SweepReport report = SweepStatementFaults(sweep, 16);
        EXPECT_GT(report.injected, 0);
        EXPECT_TRUE(report.problems.isEmpty()) << (edit ? "edit" : "new row") << ":\n"
                                               << report.problems.join('\n').toStdString();
        NoteSweep(QStringLiteral("record card save, kind %1%2")
                      .arg(KindNumber(t.kind))
                      .arg(edit ? QStringLiteral(", edit") : QString()),
                  report);
    }
}

// Names come from the read query. For "SELECT NAIM FROM SPKAF WHERE IDK=?", from points just past
// " FROM ", and the substring up to the next space is "SPKAF". That gives "Kind<n>_SPKAF", where n
// is the kind's value.
INSTANTIATE_TEST_SUITE_P(EveryKind, CardSweepTest, testing::Range(0, int(RoundTrips().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             // The kind and the table its row is read from: "Kind0_SPNAGR".
                             const RoundTrip& t = RoundTrips().at(info.param);
                             const std::string read = t.read;
                             const size_t from = read.find(" FROM ") + 6;
                             return "Kind" + std::to_string(static_cast<int>(t.kind)) + "_" +
                                    read.substr(from, read.find(' ', from) - from);
                         });
