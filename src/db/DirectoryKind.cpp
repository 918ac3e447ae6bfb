/*
 * Holds one static description per directory kind and answers lookups against it: a number to a
 * kind, a kind to its description, and a kind to one of its text fields. Every lookup scans the
 * list in order, so a number with no entry, such as 13, finds nothing.
 */
#include "db/DirectoryKind.h"

const QList<DirectoryKindDef>& DirectoryKindDefs() {
    static const QList<DirectoryKindDef> defs = {
        {kKindNagr, "SPNAGR", "IDN", "Нагрузка", "Нагрузка"},
        {kKindSpecialities, "SPOTD", "IDO", "Специальности", "Специальность"},
        {kKindGroups, "SPGRUP", "IDG", "Учебные группы", "Группа"},
        {kKindTeachers, "SPPREP", "IDP", "Преподаватели", "Преподаватель"},
        {kKindClassrooms, "SPKAUD", "IDA", "Аудитории", "Аудитория"},
        {kKindClassroomTypes, "SPAUD", "IDT", "Типы аудиторий", "Тип аудитории"},
        {kKindSubjects, "SPPRED", "IDD", "Дисциплины", "Дисциплина"},
        {kKindChairs, "SPKAF", "IDK", "Кафедры", "Кафедра"},
        {kKindHolidays, "HOLI", "IDH", "Праздничные дни", "Праздник"},
        {kKindBanReasons, "SPPRIH", "IDI", "Причины запретов", "Причина запрета"},
        {kKindLessonTimes, "UR_TIME", "IDUR", "Время занятий", "Время занятия"},
        {kKindUsers, "USERS", "IDU", "Пользователи", "Пользователь"},
        {kKindLessonTypes, "SPTIPZ", "IDZ", "Типы занятий", "Тип занятия"},
        {kKindGroupTypes, "SPTIPG", "IDF", "Типы групп", "Тип группы"},
        {kKindStudents, "SPSTUD", "ID", "Студенты", "Студент"},
        {kKindProjects, "SPRASP", "IDR", "Проекты расписаний", "Проект расписания"},
        {kKindStudyForms, "SPVID", "IDV", "Виды обучения", "Вид обучения"},
        {kKindLessons, "UROKI", "ID", "Занятия", ""},
    };
    return defs;
}

std::optional<DirectoryKind> KindFromNumber(int number) {
    for (const DirectoryKindDef& d : DirectoryKindDefs())
        if (KindNumber(d.kind) == number) return d.kind;
    return std::nullopt;
}

const DirectoryKindDef* FindDirectoryKind(DirectoryKind kind) {
    for (const DirectoryKindDef& d : DirectoryKindDefs())
        if (d.kind == kind) return &d;
    return nullptr;
}

namespace {

// Picks one of the description's text fields through a pointer to member, so the four accessors
// below share one lookup; an unknown kind gives an empty string rather than dereferencing a null
// description.
QString part(DirectoryKind kind, const char* DirectoryKindDef::*member) {
    const DirectoryKindDef* d = FindDirectoryKind(kind);
    return d ? QString::fromUtf8(d->*member) : QString();
}

}  // namespace

QString DirectoryTable(DirectoryKind kind) { return part(kind, &DirectoryKindDef::table); }
QString DirectoryKeyField(DirectoryKind kind) { return part(kind, &DirectoryKindDef::key); }
QString DirectoryKindTitle(DirectoryKind kind) { return part(kind, &DirectoryKindDef::title); }
QString DirectoryRowTitle(DirectoryKind kind) { return part(kind, &DirectoryKindDef::rowTitle); }

QStringList DirectoryTitles() {
    QStringList titles;
    // Walks numbers rather than the list so each title lands at its number's index: 13 yields an
    // empty entry, and the lessons kind, numbered after kLastTitledKind, gets none, giving 18
    // entries.
    for (int number = 0; number <= KindNumber(kLastTitledKind); ++number) {
        const std::optional<DirectoryKind> kind = KindFromNumber(number);
        titles << (kind ? DirectoryKindTitle(*kind) : QString());
    }
    return titles;
}
