/*
 * Builds the column rules of each importable directory kind from fixed lists and assembles a
 * kind's import configuration. collegeColumns holds the lists, and ImportColumns rewords their
 * captions through the school terms. MakeImportConfig then adds the target table's name and, for
 * each column, the field's type and size read from the database. ImportRefusalOf decides whether a
 * kind can be imported by whether collegeColumns gives it any column.
 */
#include "import/ImportConfig.h"

#include "db/DirectoryKind.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "platform/Database.h"

namespace {

// One column written in the order the lists below read most easily. check becomes CheckLevel,
// divisor WidthDivisor, align Alignment and sort SortKind.
struct Col {
    const char* caption;
    const char* field;
    const char* lookupTable;
    const char* lookupField;
    int check;
    double divisor;
    int align;
    int sort;
};

// The braced list must follow ImportColumnRule's member order (caption, divisor, align, field,
// lookup table, lookup field, check, sort), not Col's, or values land in the wrong members. Texts
// are taken as UTF-8.
QList<ImportColumnRule> make(std::initializer_list<Col> cols) {
    QList<ImportColumnRule> list;
    for (const Col& c : cols)
        list << ImportColumnRule{QString::fromUtf8(c.caption),
                                 c.divisor,
                                 c.align,
                                 QString::fromUtf8(c.field),
                                 QString::fromUtf8(c.lookupTable),
                                 QString::fromUtf8(c.lookupField),
                                 c.check,
                                 c.sort};
    return list;
}

// Columns of every kind in the college wording. The teaching load's sort kinds are
// its own; elsewhere numbers and dates sort as such and the rest as text.
QList<ImportColumnRule> collegeColumns(DirectoryKind kind, int schoolMode) {
    // Only the subjects and the lesson times depend on schoolMode. Any kind not listed, the
    // timetable projects included, gets an empty list, which ImportRefusalOf reads as "not
    // provided".
    switch (kind) {
        case kKindNagr:
            return make({{"Преподаватель", "IDP", "SPPREP", "FAMIO", 1, 7.5, 0, 0},
                         {"Группа", "IDG", "SPGRUP", "NAIM", 1, 14, 0, 0},
                         {"П/г", "IDGG", "", "", 0, 30, 2, 1},
                         {"Дисциплина", "IDD", "SPPRED", "NAIM", 1, 12, 0, 0},
                         {"Всего, час.", "CHSEM", "", "", 1, 18, 2, 1},
                         {"Начало", "DATNN", "", "", 0, 12.5, 2, 2},
                         {"Окончание", "DATKK", "", "", 0, 12.5, 2, 2},
                         {"Примечание", "MEMO", "", "", 0, 24, 0, 0}});
        case kKindSpecialities:
            return make({{"Код", "Kod", "", "", 2, 8, 0, 0},
                         {"Наименование специальности", "Naim", "", "", 2, 4, 0, 0},
                         {"Сокращение", "Sokr", "", "", 2, 8, 0, 0}});
        case kKindGroups:
            return make({{"Специальность", "IDO", "SPOTD", "NAIM", 1, 3, 0, 0},
                         {"Курс", "KURS", "", "", 1, 10, 0, 1},
                         {"Группа", "NAIM", "", "", 2, 10, 0, 0},
                         {"Кл. руководитель", "IDP", "SPPREP", "FAMIO", 0, 10, 0, 0},
                         {"Примечание", "MEMO", "", "", 0, 7, 0, 0}});
        case kKindTeachers:
            return make({{"Таб. №", "TABNOM", "", "", 0, 4, 0, 0},
                         {"Фамилия И.О.", "FAMIO", "", "", 2, 4, 0, 0},
                         {"Примечание", "MEMO", "", "", 0, 5, 0, 0}});
        case kKindClassrooms:
            return make({{"Аудитория", "KAUDI", "", "", 2, 8, 0, 0},
                         {"Тип аудитории", "IDT", "SPAUD", "NAIM", 0, 4, 0, 0},
                         {"Примечание", "MEMO", "", "", 0, 4, 0, 0},
                         {"Вместимость, чел.", "KOL", "", "", 0, 4, 0, 1},
                         {"Открытие", "TIM1", "", "", 0, 4, 0, 0},
                         {"Закрытие", "TIM2", "", "", 0, 4, 0, 0}});
        case kKindClassroomTypes:
            return make({{"Наименование", "NAIM", "", "", 0, 4, 0, 0},
                         {"Сокращение", "SOKR", "", "", 2, 8, 0, 0}});
        case kKindSubjects:
            // With schoolMode 1 the subjects keep only the name, required and unique. Otherwise a
            // code and a full name come with it.
            if (schoolMode == 1) return make({{"Наименование", "NAIM", "", "", 2, 4, 0, 0}});
            return make({{"Код", "KOD", "", "", 0, 4, 0, 0},
                         {"Наименование", "NAIM", "", "", 2, 4, 0, 0},
                         {"Полное наименование", "MEMO", "", "", 0, 4, 0, 0}});
        case kKindChairs:
            return make({{"Наименование", "NAIM", "", "", 2, 4, 0, 0}});
        case kKindHolidays:
            return make({{"День", "DAY", "", "", 1, 8, 2, 1},
                         {"Месяц", "MN", "MONTH", "NAIM", 1, 8, 2, 0},
                         {"Наименование", "NAIM", "", "", 0, 4, 0, 0}});
        case kKindBanReasons:
            return make({{"Наименование", "NAIM", "", "", 2, 4, 0, 0},
                         {"Табель", "TABEL", "", "", 0, 8, 0, 0},
                         {"Весь день", "ALLDAY", "", "", 0, 8, 0, 0},
                         {"Рабочий день", "RABDAY", "", "", 0, 8, 0, 0}});
        case kKindLessonTimes:
            return make(
                {{schoolMode == 1 ? "Номер урока" : "Номер пары", "IDUR", "", "", 2, 4, 0, 1},
                 {"Время", "NAIM", "", "", 0, 2, 0, 0}});
        case kKindLessonTypes:
            return make({{"Наименование", "NAIM", "", "", 2, 4, 0, 0},
                         {"Примечание", "MEMO", "", "", 0, 2, 0, 0}});
        case kKindGroupTypes:
            return make({{"Наименование", "NAIM", "", "", 2, 4, 0, 0},
                         {"Примечание", "MEMO", "", "", 0, 4, 0, 0}});
        case kKindStudents:
            return make({{"Фамилия", "FAM", "", "", 1, 3, 0, 0},
                         {"Имя", "IM", "", "", 1, 10, 0, 0},
                         {"Отчество", "OTCH", "", "", 0, 10, 0, 0},
                         {"Группа", "IDG", "SPGRUP", "NAIM", 0, 10, 0, 0},
                         {"П/г", "IDGG", "", "", 0, 10, 0, 1},
                         {"Пол", "POL", "", "", 0, 12, 0, 0},
                         {"Дата рождения", "D_R", "", "", 0, 7, 0, 2},
                         {"Удостоверение личности", "DOC", "", "", 0, 10, 0, 0},
                         {"Примечание", "MEMO", "", "", 0, 10, 0, 0},
                         {"Адрес", "ADR", "", "", 0, 10, 0, 0},
                         {"Телефон", "TEL", "", "", 0, 10, 0, 0},
                         {"Приказ об отчислении", "prikazOtch", "", "", 0, 10, 0, 0},
                         {"Причина отчисления", "prichOtch", "", "", 0, 10, 0, 0}});
        case kKindStudyForms:
            return make({{"Наименование", "NAIM", "", "", 2, 4, 0, 0},
                         {"Примечание", "MEMO", "", "", 0, 4, 0, 0}});
        default:
            return {};
    }
}

}  // namespace

QStringList ImportKindConfig::captions() const {
    QStringList list;
    for (const ImportColumnRule& c : columns) list << c.Caption;
    return list;
}

// Goes by the lookup directory SPGRUP, compared without case, not by the caption, and returns the
// first such column. For the students that is index 3, for the teaching load index 1.
int ImportKindConfig::groupColumn() const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).LookupTable.compare(QLatin1String("SPGRUP"), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ImportTableName(DirectoryKind kind) {
    // The timetable projects are never imported; the lessons have their own import.
    if (kind == kKindProjects || kind > kLastTitledKind) return QString();
    return DirectoryTable(kind);
}

ImportRefusal ImportRefusalOf(DirectoryKind kind) {
    if (kind == kKindProjects) return ImportRefusal::TimetableProjects;
    // schoolMode only changes the columns of kinds that have some in both modes, so asking with 0
    // gives the same answer for any mode.
    if (collegeColumns(kind, 0).isEmpty()) return ImportRefusal::NotProvided;
    return ImportRefusal::None;
}

QList<ImportColumnRule> ImportColumns(DirectoryKind kind, int schoolMode) {
    QList<ImportColumnRule> cols = collegeColumns(kind, schoolMode);
    QStringList captions;
    for (const ImportColumnRule& c : cols) captions << c.Caption;
    // All captions are reworded in one call. Only as many are copied back as both lists hold, so a
    // shorter result leaves the rest in the college wording.
    const QStringList worded = ApplySchoolTermsArray(captions, 0);
    for (int i = 0; i < cols.size() && i < worded.size(); ++i) cols[i].Caption = worded.at(i);
    return cols;
}

ImportKindConfig MakeImportConfig(DirectoryKind kind, int schoolMode, Database* db) {
    ImportKindConfig config;
    config.kind = kind;
    config.table = ImportTableName(kind);
    config.columns = ImportColumns(kind, schoolMode);
    bool exists = false;
    // Without a database or a table name no field is looked up, and every type and size stays 0.
    // clearError comes first so the error read after tableExists belongs to that call alone.
    if (db && !config.table.isEmpty()) {
        db->clearError();
        exists = db->tableExists(config.table);
        config.readError = db->lastError();
    }
    for (const ImportColumnRule& c : config.columns) {
        FieldInfo info;
        bool known = false;
        // A failed fieldInfo stores lastError in readError; if that holds an error, the later
        // columns are skipped and keep 0. A field the table lacks also gives 0, so isBoolean and
        // isText are false for it.
        if (exists && config.readError.ok()) {
            known = db->fieldInfo(config.table, c.FieldName, &info);
            if (!known) config.readError = db->lastError();
        }
        // One type and one size are appended for every column in every case, so both lists stay
        // index-aligned with columns.
        config.fieldTypes << (known ? info.type : 0);
        config.fieldSizes << (known ? info.size : 0);
    }
    return config;
}
