/*
 * Describes each directory window's list: its columns, the query that fills it, its toolbar
 * buttons and the colours of linked teaching loads. Several kinds have their columns written out
 * by hand. The others come from a table of card lists, whose columns are derived from the card's
 * fields and the schema's field kinds, and whose query is stored beside them. DirectoryColumns
 * puts an empty column first and appends the kind's own columns only when the kind has a directory
 * window. FixedDirectoryQuery, NagrListQuery and StudentListQuery give the SQL and the values
 * bound to its placeholders.
 */
#include "directories/DirectoryKinds.h"

#include "db/Schema.h"
#include "db/SharedState.h"
#include "platform/ListView.h"

namespace {

// The lists below use only these two alignments.
constexpr int kLeft = 0;
constexpr int kCentre = 2;

// Captions and field names are given as UTF-8 literals, since most captions are Cyrillic; divisor
// and minWidth pass through unchanged.
DirectoryColumn col(const char* caption, const char* field, int divisor, int minWidth,
                    int alignment, int sortType) {
    return {QString::fromUtf8(caption),
            QString::fromUtf8(field),
            divisor,
            minWidth,
            alignment,
            sortType};
}

// The hidden key column every list but the lessons list ends with.
DirectoryColumn key(const char* caption, const char* field, int sortType) {
    // A divisor and minimum width of 0, which is also how the speciality code column is hidden in
    // the school wording.
    return col(caption, field, 0, 0, kLeft, sortType);
}

QList<DirectoryColumn> listColumns(DirectoryKind kind, int schoolMode);

// ---- kinds whose list is built from the card's fields ----
//
// One column per field of the card, the naming field first, the key hidden last, rows
// ordered by the naming field. The kind of value (and so alignment and sort) comes from
// the schema; a field shown through another (a list's text) sorts as text.

struct CardField {
    // The table field the card edits; when shown is null, its schema kind sets the column's sort
    // and alignment.
    const char* field;
    const char* caption;
    const char* shown;  // the query field shown instead (a list's text); nullptr: field
};

// One kind whose list is built from its card's fields, with the query that fills that list.
struct CardList {
    DirectoryKind kind;
    QList<CardField> fields;  // the naming field first
    // The full list query, read as UTF-8 because some queries hold Cyrillic literals (the
    // holidays' month names).
    const char* sql;
};

// Month names for the holidays list; MN keeps the month as 0 (January) to 11.
const char* const kHolidaysSql =
    "SELECT HOLI.*, CASE HOLI.MN WHEN 0 THEN 'Январь' WHEN 1 THEN 'Февраль' WHEN 2 THEN 'Март' "
    "WHEN 3 THEN 'Апрель' WHEN 4 THEN 'Май' WHEN 5 THEN 'Июнь' WHEN 6 THEN 'Июль' "
    "WHEN 7 THEN 'Август' WHEN 8 THEN 'Сентябрь' WHEN 9 THEN 'Октябрь' WHEN 10 THEN 'Ноябрь' "
    "WHEN 11 THEN 'Декабрь' END AS MN_NAME FROM HOLI ORDER BY HOLI.NAIM, HOLI.IDH";

// Built once on first call; findCardList hands out pointers into this static list, which stay
// valid for the whole run.
const QList<CardList>& cardLists() {
    static const QList<CardList> lists = {
        {kKindClassrooms,
         {{"KAUDI", "Аудитория", nullptr},
          {"IDT", "Тип аудитории", "SPAUD_NAIM"},
          {"KOL", "Вместимость, чел.", nullptr},
          {"TIM1", "Время открытия", nullptr},
          {"TIM2", "Время закрытия", nullptr},
          {"MEMO", "Примечание", nullptr}},
         "SELECT SPKAUD.*, SPAUD.NAIM AS SPAUD_NAIM FROM SPKAUD LEFT JOIN SPAUD "
         "ON SPKAUD.IDT = SPAUD.IDT ORDER BY SPKAUD.KAUDI, SPKAUD.IDA"},
        {kKindClassroomTypes,
         {{"NAIM", "Наименование", nullptr}, {"SOKR", "Сокращение", nullptr}},
         "SELECT SPAUD.* FROM SPAUD ORDER BY SPAUD.NAIM, SPAUD.IDT"},
        {kKindChairs,
         {{"NAIM", "Наименование", nullptr}},
         "SELECT SPKAF.* FROM SPKAF ORDER BY SPKAF.NAIM, SPKAF.IDK"},
        {kKindHolidays,
         {{"NAIM", "Наименование", nullptr}, {"DAY", "День", nullptr}, {"MN", "Месяц", "MN_NAME"}},
         kHolidaysSql},
        {kKindBanReasons,
         {{"NAIM", "Наименование", nullptr},
          {"TABEL", "Табель", nullptr},
          {"ALLDAY", "Весь день", nullptr},
          {"RABDAY", "Рабочий день", nullptr}},
         "SELECT SPPRIH.* FROM SPPRIH ORDER BY SPPRIH.NAIM, SPPRIH.IDI"},
        // The lesson number is the card's naming field and also the table's key.
        {kKindLessonTimes,
         {{"IDUR", "Номер урока", nullptr}, {"NAIM", "Время", nullptr}},
         "SELECT UR_TIME.* FROM UR_TIME ORDER BY UR_TIME.IDUR, UR_TIME.NAIM"},
        {kKindLessonTypes,
         {{"NAIM", "Наименование", nullptr}, {"MEMO", "Примечание", nullptr}},
         "SELECT SPTIPZ.* FROM SPTIPZ ORDER BY SPTIPZ.NAIM, SPTIPZ.IDZ"},
        {kKindGroupTypes,
         {{"NAIM", "Наименование", nullptr}, {"MEMO", "Примечание", nullptr}},
         "SELECT SPTIPG.* FROM SPTIPG ORDER BY SPTIPG.NAIM, SPTIPG.IDF"},
        {kKindProjects,
         {{"DAT1", "Начало", nullptr},
          {"DAT2", "Окончание", nullptr},
          {"MEMO", "Примечание", nullptr}},
         "SELECT SPRASP.* FROM SPRASP ORDER BY SPRASP.DAT1, SPRASP.IDR"},
        {kKindStudyForms,
         {{"NAIM", "Наименование", nullptr}, {"MEMO", "Примечание", nullptr}},
         "SELECT SPVID.* FROM SPVID ORDER BY SPVID.NAIM, SPVID.IDV"},
    };
    return lists;
}

// A linear search, so the first entry of a kind wins; nullptr means the kind has no card list.
const CardList* findCardList(DirectoryKind kind) {
    for (const CardList& list : cardLists())
        if (list.kind == kind) return &list;
    return nullptr;
}

// The schema's kind of a field, also for fields added to a table later.
FieldKind schemaKind(const QString& table, const QString& field) {
    // The base table definition comes first. Added fields are then compared case-insensitively,
    // and a field found nowhere gives Unknown, which sorts as text and aligns left.
    if (const TableDef* def = FindTableDef(table))
        if (const FieldDef* f = def->field(field)) return f->kind;
    // AddedFields is searched before ExtraFields, so a field listed in both takes its kind from
    // AddedFields.
    for (const QList<AddedFieldsDef>* added : {&AddedFields(), &ExtraFields()})
        for (const AddedFieldsDef& a : *added)
            if (a.table.compare(table, Qt::CaseInsensitive) == 0)
                for (const FieldDef& f : a.fields)
                    if (f.name.compare(field, Qt::CaseInsensitive) == 0) return f.kind;
    return FieldKind::Unknown;
}

QList<DirectoryColumn> cardListColumns(const CardList& list) {
    QList<DirectoryColumn> columns;
    const QString table = DirectoryTable(list.kind);
    bool first = true;
    for (const CardField& f : list.fields) {
        DirectoryColumn c;
        c.caption = QString::fromUtf8(f.caption);
        // A field shown through another column reads that column: the classroom type column reads
        // SPAUD_NAIM from the join rather than the IDT key.
        c.field = QString::fromLatin1(f.shown ? f.shown : f.field);
        int sort = kSortText;
        int align = kLeft;
        // Only a field shown as itself asks the schema; a substitute column keeps text sort and
        // left alignment.
        if (!f.shown) {
            switch (schemaKind(table, QString::fromLatin1(f.field))) {
                case FieldKind::AutoNumber:
                case FieldKind::Long:
                case FieldKind::Integer:
                case FieldKind::Byte:
                    sort = kSortNumber;
                    align = kCentre;
                    break;
                case FieldKind::Date:
                    sort = kSortDate;
                    align = kCentre;
                    break;
                // A Boolean is centred but keeps the text sort.
                case FieldKind::Boolean:
                    align = kCentre;
                    break;
                default:
                    break;
            }
        }
        c.sortType = sort;
        c.alignment = align;
        // The naming field gets divisor 3 and minimum width 1000, the other left-aligned columns 5
        // and 800, and the centred ones 10 and 600. For classrooms: KAUDI 3/1000, and SPAUD_NAIM
        // 5/800.
        if (first) {
            c.divisor = 3;
            c.minWidth = 1000;
        } else if (align == kLeft) {
            c.divisor = 5;
            c.minWidth = 800;
        } else {
            c.divisor = 10;
            c.minWidth = 600;
        }
        columns << c;
        first = false;
    }
    // The key column closes the list; it is named by the kind's key field, sorts as a number and
    // has no width.
    columns << DirectoryColumn{QStringLiteral("ID"), DirectoryKeyField(list.kind), 0, 0, kLeft,
                               kSortNumber};
    return columns;
}

QList<DirectoryColumn> listColumns(DirectoryKind kind, int schoolMode) {
    switch (kind) {
        case kKindNagr:
            // Both IDNN (the linked load's number) and IDN are key columns with no width.
            return {col("Преподаватель", "FAMIO", 4, 1400, kLeft, kSortText),
                    col("Группа", "SPGRUP_NAIM", 14, 660, kLeft, kSortText),
                    col("П/г", "IDGG", 30, 340, kCentre, kSortNumber),
                    col("Дисциплина", "SPPRED_NAIM", 5, 900, kLeft, kSortText),
                    col("Всего, час.", "CHSEM", 18, 500, kCentre, kSortNumber),
                    col("Начало", "DATNN", 10, 990, kCentre, kSortDate),
                    col("Окончание", "DATKK", 10, 990, kCentre, kSortDate),
                    col("Примечание", "spnagr_MEMO", 8, 660, kLeft, kSortText),
                    key("Номер связанной нагрузки", "IDNN", kSortNumber),
                    key("Номер в БД", "IDN", kSortNumber)};
        case kKindSpecialities: {
            // The speciality key below sorts as text, as does the students' ID, unlike the other
            // kinds' keys.
            DirectoryColumn code = col("Код", "Kod", 8, 100, kLeft, kSortText);
            // The school wording has no speciality codes: the column stays hidden.
            if (schoolMode != 0) code.divisor = code.minWidth = 0;
            return {code, col("Наименование специальности", "Naim", 4, 100, kLeft, kSortText),
                    col("Сокращение", "Sokr", 8, 100, kLeft, kSortText),
                    key("ID", "IDO", kSortText)};
        }
        case kKindGroups:
            return {col("Специальность", "SPOTD_NAIM", 3, 100, kLeft, kSortText),
                    col("Курс", "KURS", 12, 100, kCentre, kSortNumber),
                    col("Группа", "GR", 6, 100, kLeft, kSortText),
                    col("Кл. руководитель", "FAMIO", 6, 100, kLeft, kSortText),
                    col("Примечание", "SPGRUP_MEMO", 6, 100, kLeft, kSortText),
                    key("ID", "IDG", kSortNumber)};
        case kKindTeachers:
            return {col("Таб. №", "TABNOM", 8, 100, kLeft, kSortText),
                    col("Фамилия И.О.", "FAMIO", 4, 100, kLeft, kSortText),
                    col("Примечание", "MEMO", 4, 100, kLeft, kSortText),
                    key("ID", "IDP", kSortNumber)};
        case kKindSubjects:
            // Only school mode 1 gets the difficulty column and drops the code; any other value
            // gets the college layout.
            if (schoolMode == 1)
                return {col("Наименование", "NAIM", 3, 200, kLeft, kSortText),
                        col("Трудность", "TRUD", 4, 100, kCentre, kSortNumber),
                        key("ID", "IDD", kSortNumber)};
            return {col("Код", "KOD", 8, 100, kLeft, kSortText),
                    col("Наименование", "NAIM", 4, 100, kLeft, kSortText),
                    col("Полное наименование", "MEMO", 3, 150, kLeft, kSortText),
                    key("ID", "IDD", kSortNumber)};
        case kKindUsers:
            return {col("Пользователь", "NAIM", 3, 250, kLeft, kSortText),
                    col("Роль", "ROL", 3, 250, kLeft, kSortText), key("IDU", "IDU", kSortNumber)};
        case kKindStudents:
            // POL1 and IDGG1 are not stored fields: StudentListQuery computes them in its SQL.
            return {col("Фамилия", "FAM", 8, 500, kLeft, kSortText),
                    col("Имя", "IM", 12, 500, kLeft, kSortText),
                    col("Отчество", "OTCH", 12, 400, kLeft, kSortText),
                    col("П/г", "IDGG1", 18, 250, kCentre, kSortNumber),
                    col("Пол", "POL1", 18, 500, kCentre, kSortText),
                    col("Дата рождения", "D_R", 12, 500, kCentre, kSortDate),
                    col("Адрес", "ADR", 8, 700, kLeft, kSortText),
                    col("Телефон", "TEL", 12, 500, kLeft, kSortText),
                    col("Удостоверение личности", "DOC", 10, 500, kLeft, kSortText),
                    col("Примечание", "MEMO", 10, 0, kLeft, kSortText),
                    col("Приказ об отчислении", "prikazOtch", 10, 250, kLeft, kSortText),
                    col("Причина отчисления", "prichOtch", 10, 250, kLeft, kSortText),
                    key("ID", "ID", kSortText)};
        case kKindLessons:
            // No key column: a lesson is not opened from this list.
            return {col("Дата", "DAT", 10, 100, kLeft, kSortText),
                    col("№ урока", "UR", 10, 100, kCentre, kSortNumber),
                    col("Преподаватель", "FAMIO", 10, 100, kLeft, kSortText),
                    col("Группа", "SPGRUP_NAIM", 10, 100, kLeft, kSortText),
                    col("Подгуппа", "IDGG", 10, 100, kLeft, kSortText),
                    col("Дисциплина", "SPPRED_NAIM", 10, 100, kLeft, kSortText)};
        // Any other kind uses its card list; a kind with neither gets no columns.
        default:
            if (const CardList* list = findCardList(kind)) return cardListColumns(*list);
            return {};
    }
}

}  // namespace

bool HasDirectoryWindow(DirectoryKind kind) { return FindDirectoryKind(kind) != nullptr; }

QString DirectoryTitle(DirectoryKind kind) {
    // A kind without a window gets an empty title, even if DirectoryKindTitle knows it.
    if (!HasDirectoryWindow(kind)) return QString();
    return DirectoryKindTitle(kind);
}

QList<DirectoryColumn> DirectoryColumns(DirectoryKind kind, int schoolMode) {
    // Every list starts with an empty default column. A kind without a window returns that one
    // column alone.
    QList<DirectoryColumn> columns{DirectoryColumn{}};
    if (HasDirectoryWindow(kind)) columns << listColumns(kind, schoolMode);
    return columns;
}

// The teaching load and the students are not handled here: they fall to default, find no card list
// and get an empty query. Their lists come from NagrListQuery and StudentListQuery, which need a
// filter value.
DirectoryQuery FixedDirectoryQuery(DirectoryKind kind) {
    switch (kind) {
        case kKindSpecialities:
            // Only the table name, with no SELECT and no order.
            return {DirectoryTable(kKindSpecialities), {}};
        case kKindGroups:
            // Speciality abbreviation and group name as one key, as the groups have
            // always been listed; a group without a speciality has no key and comes
            // first.
            return {QStringLiteral(
                        "SELECT SPGRUP.*, SPOTD.NAIM AS SPOTD_NAIM, SPOTD.SOKR AS SPOTD_SOKR, "
                        "SPPREP.FAMIO, SPGRUP.NAIM AS GR, SPGRUP.MEMO AS SPGRUP_MEMO "
                        "FROM (SPGRUP LEFT JOIN SPPREP ON SPGRUP.IDP = SPPREP.IDP) "
                        "LEFT JOIN SPOTD ON SPGRUP.IDO = SPOTD.IDO "
                        "ORDER BY (SPOTD.SOKR || SPGRUP.NAIM) COLLATE RU, SPGRUP.IDG"),
                    {}};
        case kKindTeachers:
            return {QStringLiteral("SELECT SPPREP.* FROM SPPREP ORDER BY SPPREP.FAMIO, SPPREP.IDP"),
                    {}};
        case kKindSubjects:
            return {QStringLiteral("SELECT SPPRED.* FROM SPPRED ORDER BY SPPRED.NAIM, SPPRED.IDD"),
                    {}};
        case kKindUsers:
            // ROL is the role caption that the users list shows in its role column.
            return {QStringLiteral(
                        "SELECT USERS.*, CASE WHEN USERS.ROLE = 0 THEN 'Администратор' "
                        "WHEN USERS.ROLE = 1 THEN 'Диспетчер' ELSE 'Пользователь' END AS ROL "
                        "FROM USERS ORDER BY USERS.NAIM, USERS.IDU"),
                    {}};
        case kKindLessons:
            // Every lesson with its subject, teacher and group.
            return {
                QStringLiteral("SELECT UROKI.ID, UROKI.DAT, UROKI.UR, SPPREP.FAMIO, "
                               "SPGRUP.NAIM AS SPGRUP_NAIM, UROKI.IDGG, SPPRED.NAIM AS SPPRED_NAIM "
                               "FROM ((UROKI INNER JOIN SPPRED ON UROKI.IDD = SPPRED.IDD) "
                               "INNER JOIN SPPREP ON UROKI.IDP = SPPREP.IDP) "
                               "INNER JOIN SPGRUP ON UROKI.IDG = SPGRUP.IDG "
                               "ORDER BY UROKI.DAT, UROKI.ID"),
                {}};
        default:
            if (const CardList* list = findCardList(kind))
                return {QString::fromUtf8(list->sql), {}};
            return {};
    }
}

// The SPNAGR field a load filter matches: group, classroom, and the teacher for any other filter
// type.
QString NagrFilterField(int filterType) {
    switch (filterType) {
        case kFilterGroup:
            return QStringLiteral("IDG");
        case kFilterClassroom:
            return QStringLiteral("IDA");
        default:
            return QStringLiteral("IDP");
    }
}

// The list the filter's value is picked from, mapped the same way as NagrFilterField maps the
// field.
ListCode NagrFilterList(int filterType) {
    switch (filterType) {
        case kFilterGroup:
            return kListGroups;
        case kFilterClassroom:
            return kListClassrooms;
        default:
            return kListTeachers;
    }
}

DirectoryQuery NagrListQuery(int filterType, const QVariant& keyValue) {
    // Without a key value the query asks only for the load with IDN 0, binding nothing, instead of
    // every load.
    if (!keyValue.isValid())
        return {QStringLiteral("SELECT SPNAGR.* FROM SPNAGR WHERE SPNAGR.IDN = 0"), {}};
    // Explicit names for the fields the joined tables share (NAIM, MEMO).
    return {QStringLiteral("SELECT SPNAGR.*, SPPREP.FAMIO, SPGRUP.NAIM AS SPGRUP_NAIM, "
                           "SPPRED.NAIM AS SPPRED_NAIM, SPNAGR.MEMO AS spnagr_MEMO "
                           "FROM ((SPNAGR INNER JOIN SPPRED ON SPNAGR.IDD = SPPRED.IDD) "
                           "INNER JOIN SPPREP ON SPNAGR.IDP = SPPREP.IDP) "
                           "INNER JOIN SPGRUP ON SPNAGR.IDG = SPGRUP.IDG "
                           "WHERE SPNAGR.") +
                NagrFilterField(filterType) +
                // The order the loads were entered in: link colours are handed out in
                // this order; the rows' own order comes from their sort keys.
                QStringLiteral(" = ? ORDER BY SPNAGR.IDN"),
            {keyValue}};
}

DirectoryQuery StudentListQuery(const QVariant& groupKey, int subgroup) {
    // Without a group the query asks only for the student with ID 0, binding nothing.
    if (!groupKey.isValid())
        return {QStringLiteral("SELECT SPSTUD.* FROM SPSTUD WHERE SPSTUD.ID = 0"), {}};
    QString sql = QStringLiteral(
        "SELECT SPSTUD.*, SPGRUP.NAIM AS SPGRUP_NAIM, "
        "CASE WHEN SPSTUD.POL = 0 THEN 'Ж' ELSE 'М' END AS POL1, "
        "coalesce(SPSTUD.IDGG, 0) AS IDGG1 "
        "FROM SPSTUD INNER JOIN SPGRUP ON SPSTUD.IDG = SPGRUP.IDG WHERE SPSTUD.IDG = ?");
    QVariantList params{groupKey};
    // A negative subgroup lists the whole group. Subgroup 0 also matches students whose IDGG is
    // null, which coalesce reads as 0. For example, subgroup 2 binds {groupKey, 2}.
    if (subgroup >= 0) {
        sql += QStringLiteral(" AND coalesce(SPSTUD.IDGG, 0) = ?");
        params << subgroup;
    }
    sql += QStringLiteral(" ORDER BY SPGRUP.NAIM, SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH, SPSTUD.ID");
    return {sql, params};
}

// ---- toolbar ----

namespace {

// Buttons by kind group: the teaching load has all of them but "keySep5"; the users
// no import and none of the load's buttons; the students no individual timetable but
// their own separator; every other kind the common buttons, import and timetable.
enum Shown : unsigned {
    // Bit flags, so that one button can belong to several kind groups.
    kInNagr = 1,
    kInUsers = 2,
    kInStudents = 4,
    kInOthers = 8,
};

// A toolbar button with the kind groups that show it, as an OR of the Shown flags.
struct ButtonRow {
    ToolbarButtonDef def;
    unsigned shown;
};

// The buttons in toolbar order, built once. A separator row carries true in its third field and no
// caption.
const QList<ButtonRow>& buttonRows() {
    constexpr unsigned all = kInNagr | kInUsers | kInStudents | kInOthers;
    static const QList<ButtonRow> rows = {
        {{"keyAdd", "Новая строка (Insert)", false}, all},
        {{"keyEdit", "Изменить (открыть) (Enter)", false}, all},
        {{"keyCopy", "Копировать строку (F9)", false}, all},
        {{"keyDel", "Удалить строку (Delete)", false}, all},
        {{"keySep1", "", true}, all},
        {{"keyImp", "Импорт", false}, kInNagr | kInStudents | kInOthers},
        {{"keySep2", "", true}, kInNagr},
        {{"keyCopyTo", "Копировать на группы...", false}, kInNagr},
        {{"keyNagrLock", "Связать/разорвать нагрузки (Ctrl+Delete)", false}, kInNagr},
        {{"keyAllDay", "Удалить всю нагрузку", false}, kInNagr},
        {{"keySep3", "", true}, kInNagr},
        {{"keyAnl", "Анализ нагрузки", false}, kInNagr},
        {{"keyJur", "Журнал занятий (Ctrl+F9)", false}, kInNagr},
        {{"keyPlac", "", false}, kInNagr},
        {{"keyIndRasp", "Индивидуальное расписание", false}, kInNagr | kInUsers | kInOthers},
        {{"keySep5", "", true}, kInStudents},
    };
    return rows;
}

// Every kind other than the three named falls in kInOthers.
unsigned kindGroup(DirectoryKind kind) {
    switch (kind) {
        case kKindNagr:
            return kInNagr;
        case kKindUsers:
            return kInUsers;
        case kKindStudents:
            return kInStudents;
        default:
            return kInOthers;
    }
}

}  // namespace

// Built once from buttonRows in the same order. Every window gets the same full list, whatever its
// kind; ToolbarButtonShown decides which buttons to show.
const QList<ToolbarButtonDef>& DirectoryToolbarButtons() {
    static const QList<ToolbarButtonDef> defs = [] {
        QList<ToolbarButtonDef> list;
        for (const ButtonRow& row : buttonRows()) list << row.def;
        return list;
    }();
    return defs;
}

// The first row with that key decides, by its kind-group flags; a key no row has is never shown.
bool ToolbarButtonShown(DirectoryKind kind, const QString& keyName) {
    for (const ButtonRow& row : buttonRows())
        if (keyName == QLatin1String(row.def.key)) return (row.shown & kindGroup(kind)) != 0;
    return false;
}

// Maps any group number onto the table, negative ones too: with 8 colours, group 9 gives index 1,
// and group -1 gives ((-1 % 8) + 8) % 8 = 7.
long LinkColour(int group) {
    // The start-up's table; its own values should it not have been set.
    static const QList<long> fallback = {0xFF0000, 0x008200, 0xCE009C, 0x000084,
                                         0x31CF00, 0x0065FF, 0x9C00CE, 0xAACC00};
    const QList<long>& table = gColorTable.isEmpty() ? fallback : gColorTable;
    // n cannot be 0: when gColorTable is empty, the fallback list of eight is used.
    const int n = int(table.size());
    return table.at(((group % n) + n) % n);
}
