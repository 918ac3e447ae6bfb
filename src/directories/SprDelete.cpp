// Deleting the selected rows of a directory window, each after the checks that no
// other table still refers to it. The database declares no relations, so these checks
// are the only guard of the references between the directories.

#include "directories/SprDelete.h"

#include <QHash>
#include <algorithm>
#include <memory>

#include "db/CommandPlan.h"
#include "db/DataAccess.h"
#include "db/DirectoryKind.h"
#include "db/ListCodes.h"
#include "db/Schema.h"
#include "db/SchoolTerms.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/ListView.h"

namespace {

// Row names appear between double quotes in the refusals.
const QString kQuote = QStringLiteral("\"");

// A shorthand for ApplySchoolTerms on a UTF-8 literal, passing `all` through unchanged.
QString T(const char* text, int all = 0) { return ApplySchoolTerms(QString::fromUtf8(text), all); }

// The school mode picks the grammatical endings of several refusals.
bool school() { return gSchoolMode != 0; }

}  // namespace

// ---- the checks of each kind, as data ----

const QList<ReferenceCheck>& ReferenceChecks(DirectoryKind kind) {
    // The position of a check in its kind's list is the `check` index that ReferenceRefusalText
    // receives, so this order must match the texts. For teachers, 0 is SPNAGR, 1 is SPGRUP (class
    // teacher) and 2 is UROKI. Kinds that are not listed get no checks.
    static const QHash<DirectoryKind, QList<ReferenceCheck>> checks = {
        {kKindSpecialities, {{"SPGRUP", "IDO"}}},
        {kKindGroups, {{"SPNAGR", "IDG"}, {"UROKI", "IDG"}}},
        {kKindTeachers, {{"SPNAGR", "IDP"}, {"SPGRUP", "IDP"}, {"UROKI", "IDP"}}},
        {kKindClassrooms, {{"SPNAGR", "IDA"}, {"UROKI", "IDA"}}},
        {kKindClassroomTypes, {{"SPKAUD", "IDT"}}},
        {kKindSubjects, {{"SPNAGR", "IDD"}, {"UROKI", "IDD"}}},
        {kKindChairs, {{"SPPREP", "IDK"}}},
        {kKindBanReasons, {{"UROKI", "IDI"}}},
        {kKindLessonTypes, {{"SPNAGR", "IDZ"}}},
        {kKindGroupTypes, {{"SPGRUP", "IDF"}}},
        {kKindProjects, {{"UROKI", "IDR"}}},
        {kKindStudyForms, {{"SPGRUP", "IDV"}}},
    };
    // The empty list is static, so the returned reference stays valid for kinds without checks.
    static const QList<ReferenceCheck> none;
    const auto found = checks.constFind(kind);
    // A kind missing from the table gets the shared empty list.
    return found == checks.constEnd() ? none : *found;
}

QString ReferenceRefusalText(DirectoryKind kind, int check, const QString& name,
                             const QString& second) {
    // Most texts: a prefix, the row's name in double quotes, a tail.
    QString prefix;
    QString shown = name;
    QString tail;
    switch (kind) {
        // The speciality text is built whole and passed through ApplySchoolTerms with 1; it does
        // not depend on `check`.
        case kKindSpecialities:
            return ApplySchoolTerms(QStringLiteral("Невозможно удалить специальность ") + kQuote +
                                        name + kQuote +
                                        QStringLiteral(", так как она используется в справочнике "
                                                       "групп."),
                                    1);
        case kKindGroups:
            prefix = T("Невозможно удалить группу ");
            // `shown` carries the closing quote of the group name and the opening quote of the
            // speciality. For group A of speciality B the text reads "A" специальность "B" once
            // the outer quotes are added.
            shown = name + kQuote + QStringLiteral(" специальность ") + kQuote + second;
            // Check 0 is the load directory; its ending depends on the school mode. Any other
            // check is the schedule.
            tail = check == 0 ? QStringLiteral(", так как он") +
                                    (school() ? QString() : QStringLiteral("а")) +
                                    QStringLiteral(" используется в справочнике нагрузки.")
                              : T(", так как имеются занятия или запреты группы в расписании.", 1);
            break;
        case kKindTeachers:
            prefix = T("Невозможно удалить преподавателя ");
            // Checks 0, 1 and 2 match SPNAGR, SPGRUP and UROKI in the table above.
            tail = check == 0   ? QStringLiteral(", так как он обнаружен в справочнике нагрузки.")
                   : check == 1 ? QStringLiteral(
                                      ", так как он обнаружен в справочнике групп в "
                                      "графе \"Классный руководитель\".")
                                : T(", так как имеются занятия или запреты преподавателя в "
                                    "расписании.",
                                    1);
            break;
        case kKindClassrooms:
            prefix = QStringLiteral("Невозможно удалить аудиторию ");
            // Check 0 is the load directory; check 1 is the schedule.
            tail = check == 0 ? QStringLiteral(", так как она используется в справочнике нагрузки.")
                              : T(", так как имеются учебные занятия или запреты аудитории в "
                                  "расписании.");
            break;
        case kKindClassroomTypes:
            prefix = QStringLiteral("Невозможно удалить тип аудиторий ");
            tail = QStringLiteral(", так как он используется в справочнике аудиторий.");
            break;
        case kKindSubjects:
            // Only the load refusal passes its prefix through the school terms; the schedule
            // refusal keeps the plain word.
            if (check == 0) {
                prefix = T("Невозможно удалить дисциплину ");
                tail = QStringLiteral(", так как он") +
                       (school() ? QString() : QStringLiteral("а")) +
                       QStringLiteral(" используется в справочнике нагрузки.");
            } else {
                prefix = QStringLiteral("Невозможно удалить дисциплину ");
                tail = QStringLiteral(", так как имеются занятия данного типа в расписании.");
            }
            break;
        case kKindChairs:
            prefix = T("Невозможно удалить кафедру ");
            // The whole tail, with its mode-dependent ending, is passed through the school terms.
            tail = ApplySchoolTerms(QStringLiteral(", так как он") +
                                    (school() ? QStringLiteral("о") : QStringLiteral("а")) +
                                    QStringLiteral(" указана в справочнике преподавателей."));
            break;
        case kKindBanReasons:
            prefix = QStringLiteral("Невозможно удалить причину ");
            tail = QStringLiteral(", так как она используется в планшете ") + T("занятий.");
            break;
        case kKindLessonTypes:
            prefix = T("Невозможно удалить тип занятия ");
            tail = QStringLiteral(", так как он используется в справочнике нагрузки.");
            break;
        case kKindGroupTypes:
            prefix = T("Невозможно удалить тип группы ");
            tail = QStringLiteral(", так как он используется в справочнике групп.");
            break;
        case kKindProjects:
            prefix = T("Невозможно удалить проект расписания ");
            tail = QStringLiteral(
                ", так как имеются назначенные занятия (и/или запреты), "
                "соответствующие данному проекту.");
            break;
        case kKindStudyForms:
            prefix = QStringLiteral("Невозможно удалить вид обучения ");
            tail = QStringLiteral(", так как он используется в справочнике ") + T("групп.");
            break;
        // Kinds without checks yield an empty text.
        default:
            return QString();
    }
    // Most texts are built the same way: prefix, quoted name, tail.
    return prefix + kQuote + shown + kQuote + tail;
}

// ---- the plan ----

namespace {

// When the database reports no error after a failed read, the -1 read error is used instead, so
// the plan always carries an error.
DbError readFailure() {
    const DbError err = gDatabase->lastError();
    return err.ok() ? DbError{-1, QStringLiteral("Ошибка чтения.")} : err;
}

// The rows of `child` whose `field` holds each of the keys, in one query; false when
// the counts could not be read (no permission to delete).
bool countByKey(const QString& child, const QString& field, const QList<qint64>& keys,
                QHash<qint64, qint64>* counts) {
    // The output is cleared first. An empty key list runs no query and counts as success.
    counts->clear();
    if (keys.isEmpty()) return true;
    const QString column = child + QLatin1Char('.') + field;
    // A key with no rows is absent from the result, so `value()` yields 0 for it. For keys 3 and 8
    // where UROKI has 2 rows with 3, the result is {3: 2}.
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
        QStringLiteral("SELECT ") + column + QStringLiteral(" AS K, Count(*) AS N FROM ") + child +
            QStringLiteral(" WHERE ") + column + QStringLiteral(" IN (") +
            SqlPlaceholders(keys.size()) + QStringLiteral(") GROUP BY ") + column,
        KeyParams(keys));
    if (!rs) return false;
    for (; !rs->eof(); rs->moveNext())
        counts->insert(ValKey(rs->value(QStringLiteral("K"))),
                       ValKey(rs->value(QStringLiteral("N"))));
    return true;
}

// The step copies the row's key and link, which ApplySprDelete needs later.
DeleteStep step(DeleteStep::Kind kind, const DeleteSelection& row, const QString& text = {}) {
    return DeleteStep{kind, row.key, row.link, text};
}

// Rows without a positive key are left out of the counts and become Skip steps below.
bool planLoads(const QList<DeleteSelection>& rows, DeletePlan* plan) {
    QList<qint64> keys;
    QList<qint64> links;
    for (const DeleteSelection& r : rows) {
        if (r.key < 1) continue;
        keys << r.key;
        if (r.link > 0 && !links.contains(r.link)) links << r.link;
    }
    QHash<qint64, qint64> ofLoad;
    QHash<qint64, qint64> ofLink;
    // Lessons are counted per load through UROKI.IDN and per link through UROKI.IDNN, one query
    // each.
    if (!countByKey(QStringLiteral("UROKI"), QStringLiteral("IDN"), keys, &ofLoad) ||
        !countByKey(QStringLiteral("UROKI"), QStringLiteral("IDNN"), links, &ofLink))
        return false;
    for (const DeleteSelection& r : rows) {
        if (r.key < 1) {
            plan->steps << step(DeleteStep::Skip, r);
            continue;
        }
        // A linked load counts its link's lessons too. A load with no lessons of its own in a link
        // with 4 lessons is refused.
        const qint64 lessons = ofLoad.value(r.key) + (r.link > 0 ? ofLink.value(r.link) : 0);
        if (lessons == 0) {
            plan->steps << step(DeleteStep::Delete, r);
            continue;
        }
        // Only refused loads cost an extra query. A load that is no longer found shows key 0 for
        // its group, teacher and subject.
        std::unique_ptr<Recordset> load = gDatabase->openRecordset(
            QStringLiteral("SELECT SPNAGR.IDG, SPNAGR.IDP, SPNAGR.IDD FROM SPNAGR WHERE "
                           "SPNAGR.IDN = ?"),
            {r.key});
        if (!load) return false;
        auto field = [&](const char* name) {
            return load->eof() ? qint64(0) : ValKey(load->value(QString::fromLatin1(name)));
        };
        plan->steps << step(
            DeleteStep::Refuse, r,
            QStringLiteral("Невозможно удалить нагрузку: ") +
                GetSprFieldById(ListNumber(kListGroups), field("IDG")).toString() +
                QStringLiteral(" - ") +
                GetSprFieldById(ListNumber(kListTeachers), field("IDP")).toString() +
                QStringLiteral(" - ") +
                GetSprFieldById(ListNumber(kListSubjects), field("IDD")).toString() +
                QStringLiteral(", так как такие занятия имеются в расписании."));
    }
    return true;
}

// Each row goes through these checks in order: no key, the current user not an administrator, the
// user's own account, then the last administrator.
bool planUsers(const QList<DeleteSelection>& rows, DeletePlan* plan) {
    // The administrators, read once; the rows planned for deletion no longer count.
    QList<qint64> admins;
    bool adminsRead = false;
    for (const DeleteSelection& r : rows) {
        if (r.key < 1) {
            plan->steps << step(DeleteStep::Skip, r);
            continue;
        }
        if (!Session::IsAdministrator()) {
            plan->steps << step(
                DeleteStep::RefuseNoQuestion, r,
                QStringLiteral("Невозможно удалить пользователя без прав Администратора."));
            continue;
        }
        if (Session::SignedIn() && r.key == Session::CurrentUserId()) {
            plan->steps << step(DeleteStep::RefuseNoQuestion, r,
                                QStringLiteral("Пользователь не может удалить свою учетную запись "
                                               "(под которой он вошел в программу)."));
            continue;
        }
        // The administrators, taken here as ROLE 0, are read only once a row has passed the
        // earlier checks.
        if (!adminsRead) {
            std::unique_ptr<Recordset> rs = gDatabase->openRecordset(QStringLiteral(
                "SELECT USERS.IDU FROM USERS WHERE USERS.ROLE = 0 ORDER BY USERS.IDU"));
            if (!rs) return false;
            for (; !rs->eof(); rs->moveNext()) admins << ValKey(rs->value(QStringLiteral("IDU")));
            adminsRead = true;
        }
        // With administrators {1, 4}, deleting 4 and then 1: 4 leaves 1 behind and goes, then 1
        // has no other administrator and stays.
        const bool otherAdmin =
            std::any_of(admins.begin(), admins.end(), [&](qint64 id) { return id != r.key; });
        if (!otherAdmin) {
            plan->steps << step(DeleteStep::RefuseNoQuestion, r,
                                QStringLiteral("Нельзя удалить этого пользователя, так как после "
                                               "удаления в справочнике не останется ни одного "
                                               "пользователя с правами Администратора."));
            continue;
        }
        // The row deleted here no longer counts as an administrator for the rows after it.
        admins.removeAll(r.key);
        plan->steps << step(DeleteStep::Delete, r);
    }
    return true;
}

// A student with absences or grades goes only together with them, after a question.
bool planStudents(const QList<DeleteSelection>& rows, DeletePlan* plan) {
    QList<qint64> keys;
    for (const DeleteSelection& r : rows)
        if (r.key >= 1) keys << r.key;
    QHash<qint64, qint64> absences;
    QHash<qint64, qint64> grades;
    // Absences in POS and grades in USP are counted per student key, one query each.
    if (!countByKey(QStringLiteral("POS"), QStringLiteral("ID"), keys, &absences) ||
        !countByKey(QStringLiteral("USP"), QStringLiteral("ID"), keys, &grades))
        return false;
    QList<qint64> journal;
    for (qint64 key : keys)
        if (absences.value(key) > 0 || grades.value(key) > 0) journal << key;
    QHash<qint64, QString> names;
    if (!journal.isEmpty()) {
        // Names are read only for students with journal entries. coalesce turns a missing part
        // into an empty string, and trim removes the spaces left over.
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            QStringLiteral("SELECT SPSTUD.ID, trim(coalesce(SPSTUD.FAM, '') || ' ' || "
                           "coalesce(SPSTUD.IM, '') || ' ' || coalesce(SPSTUD.OTCH, '')) AS FIO "
                           "FROM SPSTUD WHERE SPSTUD.ID IN (") +
                SqlPlaceholders(journal.size()) + QLatin1Char(')'),
            KeyParams(journal));
        if (!rs) return false;
        for (; !rs->eof(); rs->moveNext())
            names.insert(ValKey(rs->value(QStringLiteral("ID"))),
                         rs->value(QStringLiteral("FIO")).toString());
    }
    // A student without journal entries is simply deleted; one with entries becomes a question
    // carrying the name.
    for (const DeleteSelection& r : rows) {
        if (r.key < 1)
            plan->steps << step(DeleteStep::Skip, r);
        else if (!journal.contains(r.key))
            plan->steps << step(DeleteStep::Delete, r);
        else
            plan->steps << step(
                DeleteStep::AskJournal, r,
                QStringLiteral("У ") + names.value(r.key) +
                    QStringLiteral(" заполнен Журнал посещаемости и/или Журнал успеваемости. "
                                   "Удалить студента вместе с посещаемостью и успеваемостью по "
                                   "всем дисциплинам без возможности восстановления?"));
    }
    return true;
}

// A kind without a table is skipped row by row, and no counts are run for it.
bool planRows(DirectoryKind kind, const QList<DeleteSelection>& rows, DeletePlan* plan) {
    const bool known = !DirectoryTable(kind).isEmpty();
    QList<qint64> keys;
    for (const DeleteSelection& r : rows)
        if (r.key >= 1) keys << r.key;
    // One count per check over every selected key.
    const QList<ReferenceCheck>& checks = ReferenceChecks(kind);
    QList<QHash<qint64, qint64>> counts(checks.size());
    // Each check is counted once over all selected keys, not once per row.
    if (known)
        for (int i = 0; i < checks.size(); ++i)
            if (!countByKey(QString::fromLatin1(checks.at(i).child),
                            QString::fromLatin1(checks.at(i).field), keys, &counts[i]))
                return false;
    for (const DeleteSelection& r : rows) {
        if (r.key < 1 || !known) {
            plan->steps << step(DeleteStep::Skip, r);
            continue;
        }
        // Study forms with keys 1 to 4 are refused without a question, whatever references them.
        if (kind == kKindStudyForms && r.key < 5) {
            plan->steps << step(
                DeleteStep::RefuseNoQuestion, r,
                QStringLiteral("Первые 4 вида обучения нельзя удалять из справочника, так как "
                               "будет нарушена возможность экспорта данных в программы "
                               "государственной отчетности."));
            continue;
        }
        DeleteStep s = step(DeleteStep::Delete, r);
        // The first check that finds references decides, and its index picks the refusal text.
        for (int i = 0; i < checks.size(); ++i) {
            if (counts.at(i).value(r.key) == 0) continue;
            s = step(DeleteStep::Refuse, r, ReferenceRefusalText(kind, i, r.name, r.second));
            break;
        }
        plan->steps << s;
    }
    return true;
}

}  // namespace

// Without a database, for an unknown kind or for lessons, the plan has no steps and no error.
DeletePlan PlanSprDelete(DirectoryKind kind, const QList<DeleteSelection>& rows) {
    DeletePlan plan;
    if (!gDatabase || !FindDirectoryKind(kind) || kind == kKindLessons) return plan;
    bool ok = true;
    switch (kind) {
        case kKindNagr:
            ok = planLoads(rows, &plan);
            break;
        case kKindUsers:
            ok = planUsers(rows, &plan);
            break;
        case kKindStudents:
            ok = planStudents(rows, &plan);
            break;
        default:
            ok = planRows(kind, rows, &plan);
            break;
    }
    // On a failed read the steps are dropped, so only the error reaches the caller and nothing can
    // be deleted.
    if (!ok) {
        plan.error = readFailure();
        plan.steps.clear();
    }
    return plan;
}

// Every AskJournal step passed in is deleted together with its journal, so the caller must leave
// out the questions the user declined.
bool ApplySprDelete(DirectoryKind kind, const QList<DeleteStep>& steps, DbError* error) {
    if (!gDatabase) return false;
    QList<qint64> keys;
    QList<qint64> journal;
    QList<qint64> links;
    for (const DeleteStep& s : steps) {
        if (s.kind != DeleteStep::Delete && s.kind != DeleteStep::AskJournal) continue;
        if (!keys.contains(s.key)) keys << s.key;
        if (s.kind == DeleteStep::AskJournal) journal << s.key;
        if (s.link > 0 && !links.contains(s.link)) links << s.link;
    }
    // With nothing to delete, no transaction is opened and the call succeeds.
    if (keys.isEmpty()) return true;
    const QString table = DirectoryTable(kind);
    const QString key = DirectoryKeyField(kind);
    // A kind without a table fails without setting `error`.
    if (table.isEmpty()) return false;

    // An empty id list runs no statement and counts as success.
    auto deleteIn = [](const QString& t, const QString& field, const QList<qint64>& ids) {
        return ids.isEmpty() ||
               gDatabase->execute(QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE ") +
                                      t + QLatin1Char('.') + field + QStringLiteral(" IN (") +
                                      SqlPlaceholders(ids.size()) + QLatin1Char(')'),
                                  KeyParams(ids));
    };
    bool ok = false;
    {
        Transaction tx(gDatabase.get());
        ok = tx.active();
        // A student's absences and grades go with him.
        if (ok) ok = deleteIn(QStringLiteral("POS"), QStringLiteral("ID"), journal);
        if (ok) ok = deleteIn(QStringLiteral("USP"), QStringLiteral("ID"), journal);
        if (ok) ok = deleteIn(table, key, keys);
        // A link left with a single load is no link.
        if (ok && kind == kKindNagr && !links.isEmpty())
            ok = gDatabase->execute(
                QStringLiteral("UPDATE SPNAGR SET IDNN = 0 WHERE SPNAGR.IDNN IN (SELECT "
                               "SPNAGR.IDNN FROM SPNAGR WHERE SPNAGR.IDNN IN (") +
                    SqlPlaceholders(links.size()) +
                    QStringLiteral(") GROUP BY SPNAGR.IDNN HAVING Count(*) = 1)"),
                KeyParams(links));
        // The transaction is committed only when every statement succeeded, and `error` is filled
        // only on failure.
        if (ok) ok = tx.commit();
        if (!ok && error) *error = gDatabase->lastError();
    }
    return ok;
}
