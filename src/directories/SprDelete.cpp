// Deleting the selected rows of a directory window, each after the checks that no
// other table still refers to it. The database declares no relations, so these checks
// are the only guard of the references between the directories.

#include "directories/SprDelete.h"

#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/Schema.h"
#include "db/SchoolTerms.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "directories/frmSPRAV.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

namespace {

const QString kQuote = QStringLiteral("\"");

QString T(const char* text, int all = 0) { return ApplySchoolTerms(QString::fromUtf8(text), all); }

bool school() { return gSchoolMode != 0; }

// The rows of `child` whose `field` holds the key. A child table without that field
// (an older file) cannot be asked and lets the row go.
qint64 countReferences(const char* child, const char* field, qint64 key) {
    const QString table = QString::fromLatin1(child);
    const QString sql = QStringLiteral("SELECT Count(*) AS N FROM ") + table +
                        QStringLiteral(" WHERE ") + table + QLatin1Char('.') +
                        QString::fromLatin1(field) + QStringLiteral(" = ?");
    const qint64 n = ValKey(GetFieldValue(sql, QStringLiteral("N"), {key}));
    // A check that could not be read is no permission to delete.
    return gDatabase->lastError().ok() ? n : -1;
}

struct RowOutcome {
    enum Kind { Deleted, Refused, RefusedNoQuestion, Stop, Failed, Skipped } kind = Skipped;
    QString text;
    DbError error;
};

RowOutcome refused(const QString& text) { return {RowOutcome::Refused, text, {}}; }
RowOutcome refusedNoQuestion(const QString& text) {
    return {RowOutcome::RefusedNoQuestion, text, {}};
}
RowOutcome failed() { return {RowOutcome::Failed, QString(), gDatabase->lastError()}; }
RowOutcome deleted() { return {RowOutcome::Deleted, QString(), {}}; }

}  // namespace

// ---- the checks of each kind, as data ----

const QList<ReferenceCheck>& ReferenceChecks(int kind) {
    static const QHash<int, QList<ReferenceCheck>> checks = {
        {1, {{"SPGRUP", "IDO"}}},
        {2, {{"SPNAGR", "IDG"}, {"UROKI", "IDG"}}},
        {3, {{"SPNAGR", "IDP"}, {"SPGRUP", "IDP"}, {"UROKI", "IDP"}}},
        {4, {{"SPNAGR", "IDA"}, {"UROKI", "IDA"}}},
        {5, {{"SPKAUD", "IDT"}}},
        {6, {{"SPNAGR", "IDD"}, {"UROKI", "IDD"}}},
        {7, {{"SPPREP", "IDK"}}},
        {9, {{"UROKI", "IDI"}}},
        {12, {{"SPNAGR", "IDZ"}}},
        {14, {{"SPGRUP", "IDF"}}},
        {16, {{"UROKI", "IDR"}}},
        {17, {{"SPGRUP", "IDV"}}},
    };
    static const QList<ReferenceCheck> none;
    const auto found = checks.constFind(kind);
    return found == checks.constEnd() ? none : *found;
}

QString ReferenceRefusalText(int kind, int check, const QString& name, const QString& second) {
    // Most texts: a prefix, the row's name in double quotes, a tail.
    QString prefix;
    QString shown = name;
    QString tail;
    switch (kind) {
        case 1:
            return ApplySchoolTerms(QStringLiteral("Невозможно удалить специальность ") + kQuote +
                                        name + kQuote +
                                        QStringLiteral(", так как она используется в справочнике "
                                                       "групп."),
                                    1);
        case 2:
            prefix = T("Невозможно удалить группу ");
            shown = name + kQuote + QStringLiteral(" специальность ") + kQuote + second;
            tail = check == 0 ? QStringLiteral(", так как он") +
                                    (school() ? QString() : QStringLiteral("а")) +
                                    QStringLiteral(" используется в справочнике нагрузки.")
                              : T(", так как имеются занятия или запреты группы в расписании.", 1);
            break;
        case 3:
            prefix = T("Невозможно удалить преподавателя ");
            tail = check == 0   ? QStringLiteral(", так как он обнаружен в справочнике нагрузки.")
                   : check == 1 ? QStringLiteral(
                                      ", так как он обнаружен в справочнике групп в "
                                      "графе \"Классный руководитель\".")
                                : T(", так как имеются занятия или запреты преподавателя в "
                                    "расписании.",
                                    1);
            break;
        case 4:
            prefix = QStringLiteral("Невозможно удалить аудиторию ");
            tail = check == 0 ? QStringLiteral(", так как она используется в справочнике нагрузки.")
                              : T(", так как имеются учебные занятия или запреты аудитории в "
                                  "расписании.");
            break;
        case 5:
            prefix = QStringLiteral("Невозможно удалить тип аудиторий ");
            tail = QStringLiteral(", так как он используется в справочнике аудиторий.");
            break;
        case 6:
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
        case 7:
            prefix = T("Невозможно удалить кафедру ");
            tail = ApplySchoolTerms(QStringLiteral(", так как он") +
                                    (school() ? QStringLiteral("о") : QStringLiteral("а")) +
                                    QStringLiteral(" указана в справочнике преподавателей."));
            break;
        case 9:
            prefix = QStringLiteral("Невозможно удалить причину ");
            tail = QStringLiteral(", так как она используется в планшете ") + T("занятий.");
            break;
        case 12:
            prefix = T("Невозможно удалить тип занятия ");
            tail = QStringLiteral(", так как он используется в справочнике нагрузки.");
            break;
        case 14:
            prefix = T("Невозможно удалить тип группы ");
            tail = QStringLiteral(", так как он используется в справочнике групп.");
            break;
        case 16:
            prefix = T("Невозможно удалить проект расписания ");
            tail = QStringLiteral(
                ", так как имеются назначенные занятия (и/или запреты), "
                "соответствующие данному проекту.");
            break;
        case 17:
            prefix = QStringLiteral("Невозможно удалить вид обучения ");
            tail = QStringLiteral(", так как он используется в справочнике ") + T("групп.");
            break;
        default:
            return QString();
    }
    return prefix + kQuote + shown + kQuote + tail;
}

// ---- the command ----

namespace {

// The tree column of the first column whose query field is `field`; the first shown
// column when there is none.
int columnOfField(const frmSPRAV* w, const char* field) {
    const QString name = QString::fromLatin1(field);
    for (int c = 1; c < w->Columns.size(); ++c)
        if (w->Columns.at(c).field.compare(name, Qt::CaseInsensitive) == 0) return c;
    return 1;
}

QString rowName(const frmSPRAV* w, const QTreeWidgetItem* item, int kind, qint64 key) {
    switch (kind) {
        case 1:
            return item->text(columnOfField(w, school() ? "Kod" : "Naim"));
        case 2:
            return item->text(columnOfField(w, "GR"));
        case 3:
            return item->text(columnOfField(w, "FAMIO"));
        case 6:
            return item->text(columnOfField(w, "NAIM"));
        case 16:
            return QString::number(key);
        default:
            return item->text(1);
    }
}

bool deleteRow(const SprKindInfo& info, qint64 key) {
    return gDatabase->execute(QStringLiteral("DELETE FROM ") + info.table +
                                  QStringLiteral(" WHERE ") + info.table + QLatin1Char('.') +
                                  info.key + QStringLiteral(" = ?"),
                              {key});
}

// A load goes together with the link it leaves behind with a single member.
RowOutcome deleteLoad(qint64 key, qint64 link) {
    qint64 lessons = 0;
    if (link > 0)
        lessons = ValKey(
            GetFieldValue(QStringLiteral("SELECT Count(*) AS N FROM UROKI WHERE UROKI.IDNN = ?"),
                          QStringLiteral("N"), {link}));
    lessons +=
        ValKey(GetFieldValue(QStringLiteral("SELECT Count(*) AS N FROM UROKI WHERE UROKI.IDN = ?"),
                             QStringLiteral("N"), {key}));
    if (lessons > 0) {
        const QString sql = QStringLiteral("SELECT * FROM SPNAGR WHERE SPNAGR.IDN = ?");
        const qint64 group = ValKey(GetFieldValue(sql, QStringLiteral("IDG"), {key}));
        const qint64 teacher = ValKey(GetFieldValue(sql, QStringLiteral("IDP"), {key}));
        const qint64 subject = ValKey(GetFieldValue(sql, QStringLiteral("IDD"), {key}));
        return refused(QStringLiteral("Невозможно удалить нагрузку: ") +
                       GetSprFieldById(1, group).toString() + QStringLiteral(" - ") +
                       GetSprFieldById(0, teacher).toString() + QStringLiteral(" - ") +
                       GetSprFieldById(8, subject).toString() +
                       QStringLiteral(", так как такие занятия имеются в расписании."));
    }

    Transaction tx(gDatabase.get());
    if (!tx.active()) return failed();
    if (!gDatabase->execute(QStringLiteral("DELETE FROM SPNAGR WHERE SPNAGR.IDN = ?"), {key}))
        return failed();
    if (link > 0) {
        const QVariant left = gDatabase->scalar(
            QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE SPNAGR.IDNN = ?"), {link});
        if (!gDatabase->lastError().ok()) return failed();
        if (ValKey(left) == 1 &&
            !gDatabase->execute(QStringLiteral("UPDATE SPNAGR SET IDNN = 0 WHERE SPNAGR.IDNN = ?"),
                                {link}))
            return failed();
    }
    if (!tx.commit()) return failed();
    ShowStatus(QStringLiteral("Строка удалена."));
    return deleted();
}

RowOutcome deleteUser(qint64 key) {
    if (!Session::IsAdministrator())
        return refusedNoQuestion(
            QStringLiteral("Невозможно удалить пользователя без прав Администратора."));
    if (Session::SignedIn() && key == Session::CurrentUserId())
        return refusedNoQuestion(
            QStringLiteral("Пользователь не может удалить свою учетную запись "
                           "(под которой он вошел в программу)."));
    const qint64 otherAdmin = ValKey(GetFieldValue(
        QStringLiteral("SELECT USERS.IDU FROM USERS WHERE USERS.ROLE = 0 AND USERS.IDU <> ? "
                       "ORDER BY USERS.IDU"),
        QStringLiteral("IDU"), {key}));
    if (!gDatabase->lastError().ok()) return failed();
    if (otherAdmin == 0)
        return refusedNoQuestion(
            QStringLiteral("Нельзя удалить этого пользователя, так как после удаления в "
                           "справочнике не останется ни одного пользователя с правами "
                           "Администратора."));
    if (!gDatabase->execute(QStringLiteral("DELETE FROM USERS WHERE USERS.IDU = ?"), {key}))
        return failed();
    return deleted();
}

// A student with absences or grades goes only together with them, after a question.
RowOutcome deleteStudent(qint64 key) {
    const qint64 absences = countReferences("POS", "ID", key);
    if (absences < 0) return failed();
    const qint64 grades = countReferences("USP", "ID", key);
    if (grades < 0) return failed();
    const bool journal = absences > 0 || grades > 0;
    if (!journal) {
        if (!gDatabase->execute(QStringLiteral("DELETE FROM SPSTUD WHERE SPSTUD.ID = ?"), {key}))
            return failed();
        return deleted();
    }

    const QString name =
        GetFieldValue(QStringLiteral("SELECT trim(coalesce(SPSTUD.FAM, '') || ' ' || "
                                     "coalesce(SPSTUD.IM, '') || ' ' || coalesce(SPSTUD.OTCH, '')) "
                                     "AS FIO FROM SPSTUD WHERE SPSTUD.ID = ?"),
                      QStringLiteral("FIO"), {key})
            .toString();
    if (MsgBox(QStringLiteral("У ") + name +
                   QStringLiteral(" заполнен Журнал посещаемости и/или Журнал успеваемости. "
                                  "Удалить студента вместе с посещаемостью и успеваемостью по "
                                  "всем дисциплинам без возможности восстановления?"),
               vbYesNo | vbExclamation | vbDefaultButton2) != vbYes)
        return {RowOutcome::Stop, QString(), {}};

    Transaction tx(gDatabase.get());
    if (!tx.active()) return failed();
    for (const char* sql : {"DELETE FROM POS WHERE POS.ID = ?", "DELETE FROM USP WHERE USP.ID = ?",
                            "DELETE FROM SPSTUD WHERE SPSTUD.ID = ?"})
        if (!gDatabase->execute(QString::fromLatin1(sql), {key})) return failed();
    if (!tx.commit()) return failed();
    return deleted();
}

RowOutcome deleteOne(const frmSPRAV* w, const QTreeWidgetItem* item, qint64 key) {
    const int kind = w->WindowKind;
    if (key < 1) return {};  // a row without a key has nothing to delete
    switch (kind) {
        case kKindNagr: {
            const int linkColumn = w->KeyColumn() - 1;
            return deleteLoad(key, ValKey(item->text(linkColumn).trimmed()));
        }
        case kKindUsers:
            return deleteUser(key);
        case kKindStudents:
            return deleteStudent(key);
        default:
            break;
    }
    const SprKindInfo* info = FindSprKind(kind);
    if (!info || info->table.isEmpty()) return {};

    if (kind == kKindStudyForms && key < 5)
        return refusedNoQuestion(
            QStringLiteral("Первые 4 вида обучения нельзя удалять из справочника, так как будет "
                           "нарушена возможность экспорта данных в программы государственной "
                           "отчетности."));
    const QList<ReferenceCheck>& checks = ReferenceChecks(kind);
    for (int i = 0; i < checks.size(); ++i) {
        const qint64 references = countReferences(checks.at(i).child, checks.at(i).field, key);
        if (references < 0) return failed();
        if (references == 0) continue;
        const QString second =
            kind == kKindGroups ? item->text(columnOfField(w, "SPOTD_NAIM")) : QString();
        return refused(ReferenceRefusalText(kind, i, rowName(w, item, kind, key), second));
    }
    if (!deleteRow(*info, key)) return failed();
    return deleted();
}

}  // namespace

void frmSPRAV::DeleteSprRows(QTreeWidget* list) {
    if (!list || !gDatabase) return;
    const int rows = list->topLevelItemCount();
    int selected = 0;
    for (int i = 0; i < rows; ++i)
        if (list->topLevelItem(i)->isSelected()) ++selected;
    if (LessonView && list == Спр) selected = int(SelectedLessonKeys().size());

    if (MsgBox(QStringLiteral("Удалить выделенн") +
                   (selected < 2 ? QStringLiteral("ую строку?") : QStringLiteral("ые строки?")),
               vbYesNo | vbExclamation | vbDefaultButton2) != vbYes) {
        list->setFocus();
        return;
    }
    ShowStatus(QStringLiteral("Идет удаление строк..."));

    int remaining = selected;
    int deletedCount = 0;
    int firstPosition = 0;  // 1-based position of the first selected row
    bool failedRun = false;
    const bool noRule = WindowKind == 13 || WindowKind == kKindLessons;
    for (int i = 0; i < rows && !noRule; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (!item->isSelected()) continue;
        const qint64 key = RowKey(item, KeyColumn());
        if (firstPosition == 0) firstPosition = i + 1;

        const RowOutcome outcome = deleteOne(this, item, key);
        bool stop = false;
        switch (outcome.kind) {
            case RowOutcome::Deleted:
                ++deletedCount;
                break;
            case RowOutcome::Refused:
                if (remaining >= 2) {
                    stop = MsgBox(outcome.text + QStringLiteral("\r\n\r\nУдалить остальные "
                                                                "выделенные строки?"),
                                  vbYesNo | vbExclamation | vbDefaultButton2) == vbNo;
                } else {
                    MsgBox(outcome.text, vbOKOnly | vbExclamation);
                }
                --remaining;
                break;
            case RowOutcome::RefusedNoQuestion:
                MsgBox(outcome.text, vbOKOnly | vbExclamation);
                break;
            case RowOutcome::Stop:
                stop = true;
                break;
            case RowOutcome::Failed:
                ShowStatus(QStringLiteral("Строка не удалена."));
                MsgBox(UnexpectedErrorText(outcome.error, QStringLiteral("Строка не удалена.")));
                failedRun = true;
                stop = true;
                break;
            case RowOutcome::Skipped:
                break;
        }
        if (stop) break;
    }

    list->setFocus();
    if (deletedCount > 0) {
        BumpChangeCounter();
        ref();
        const int count = list->topLevelItemCount();
        if (firstPosition > count) firstPosition = count;
        if (SortColumn >= 1)
            SortListViewByColumn(list, SortColumn, SortDescending,
                                 Columns.value(ListColumnOfHeader(SortColumn)).sortType, 0);
        list->clearSelection();
        if (firstPosition > 0) {
            QTreeWidgetItem* row = list->topLevelItem(firstPosition - 1);
            list->setCurrentItem(row);
            row->setSelected(true);
        }
    }
    // After a failure the status keeps saying that the row was not deleted; rows
    // deleted before it are already shown gone.
    if (!failedRun) ShowStatus(QStringLiteral("Удалено строк: ") + QString::number(deletedCount));
}
