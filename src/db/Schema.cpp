/*
 * Keeps the schema as function-local static lists, built on first call and shared by reference,
 * and turns them into SQL. Each field derives its type code, size and attributes from the declared
 * column type its kind and width give, so creating and checking share one mapping. FindTableDef
 * searches the core, later and extra table lists in that order. The three SQL builders quote every
 * identifier and take their column text from ColumnDefinition.
 */
#include "db/Schema.h"

namespace {

using K = FieldKind;

// Size defaults to 0, which non-text kinds keep, since their size comes from the described type.
FieldDef F(const char* name, K kind, int size = 0) { return {QString::fromUtf8(name), kind, size}; }
// The name "PrimaryKey" is what CreateIndexSql looks for to make an index unique; the single field
// is ascending.
IndexDef PK(const char* field) {
    return {QStringLiteral("PrimaryKey"), QStringLiteral("+") + QString::fromUtf8(field)};
}

// Inner double quotes are doubled, so a name such as a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

// Each of the three accessors describes the declared type again from kind and size, passing
// whether the field is an AutoNumber.
int FieldDef::typeCode() const {
    return DescribeDeclaredType(DeclaredTypeFor(kind, size), kind == K::AutoNumber).type;
}
// A text field reports its own width (MONTH.NAIM gives 15); any other kind reports the described
// type's size, whatever `size` holds.
int FieldDef::fieldSize() const {
    return kind == K::Text
               ? size
               : DescribeDeclaredType(DeclaredTypeFor(kind, size), kind == K::AutoNumber).size;
}
int FieldDef::attributes() const {
    return DescribeDeclaredType(DeclaredTypeFor(kind, size), kind == K::AutoNumber).attributes;
}

// The first field whose name matches without regard to case, so "naim" finds NAIM; nullptr when
// none does.
const FieldDef* TableDef::field(const QString& n) const {
    for (const FieldDef& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Each table is its name, its fields in stored order, its indexes and its starting rows. Among the
// core tables POS and USP have no index, and UROKI alone has indexes besides its primary key.
const QList<TableDef>& CoreTables() {
    static const QList<TableDef> tables = {
        {"EXAM",
         {F("IDE", K::AutoNumber), F("ID", K::Long), F("IDD", K::Long), F("OCEN", K::Long),
          F("TIME", K::Integer)},
         {PK("IDE")},
         {}},
        {"MONTH", {F("MN", K::Byte), F("NAIM", K::Text, 15)}, {PK("MN")}, {}},
        {"POS",
         {F("ID", K::Long), F("uv", K::Byte), F("nuv", K::Byte), F("dat", K::Date),
          F("UR", K::Integer), F("IDD", K::Long)},
         {},
         {}},
        {"RASP",
         {F("IDR", K::AutoNumber),  F("SelKab", K::Boolean),   F("LockOR", K::Boolean),
          F("DATR", K::Date),       F("URNUL", K::Boolean),    F("PrZap", K::Boolean),
          F("NAIM", K::Text, 100),  F("DIR_D", K::Text, 50),   F("DIR_FIO", K::Text, 50),
          F("OTV_D", K::Text, 50),  F("OTV_FIO", K::Text, 50), F("DIR_P", K::Boolean),
          F("OTV_P", K::Boolean),   F("TIME_P", K::Boolean),   F("DEL_STR", K::Boolean),
          F("ULAST", K::Boolean),   F("UDAY", K::Integer),     F("NO_CALC", K::Boolean),
          F("ADR", K::Text, 255),   F("AUD_GR", K::Boolean),   F("MNJ", K::Byte),
          F("AvtSave", K::Boolean), F("Uroki", K::Boolean),    F("appMajor", K::Long),
          F("appMinor", K::Long),   F("appRevision", K::Long)},
         {PK("IDR")},
         {}},
        {"SPGRUP",
         {F("IDG", K::AutoNumber), F("IDO", K::Long), F("MEMO", K::Text, 50), F("IDP", K::Long),
          F("IG", K::Integer), F("KURS", K::Integer), F("FINAL", K::Boolean),
          F("NAIM", K::Text, 30)},
         {PK("IDG")},
         {}},
        {"SPNAGR",
         {F("IDN", K::AutoNumber), F("IDP", K::Long), F("IDG", K::Long), F("IDD", K::Long),
          F("IDT", K::Long), F("CHSEM", K::Integer), F("DATNN", K::Date), F("DATKK", K::Date),
          F("CH", K::Integer), F("IDGG", K::Byte), F("MEMO", K::Text, 50), F("PRAKT", K::Boolean),
          F("WITHD", K::Boolean), F("IDZ", K::Long), F("IDNN", K::Long), F("NO_CALC", K::Boolean)},
         {PK("IDN")},
         {}},
        {"SPOTD", {F("IDO", K::AutoNumber), F("SOKR", K::Text, 30)}, {PK("IDO")}, {}},
        {"SPPRED",
         {F("IDD", K::AutoNumber), F("KOD", K::Text, 20), F("MEMO", K::Text, 255)},
         {PK("IDD")},
         {}},
        {"SPPREP",
         {F("IDP", K::AutoNumber), F("MEMO", K::Text, 50), F("TABNOM", K::Text, 10)},
         {PK("IDP")},
         {}},
        {"SPSTUD",
         {F("ID", K::AutoNumber), F("IDG", K::Long), F("IDGG", K::Long), F("D_R", K::Date),
          F("DOC", K::Text, 255), F("KURS", K::Memo), F("POL", K::Boolean), F("FAM", K::Text, 50),
          F("IM", K::Text, 50), F("OTCH", K::Text, 50), F("MEMO", K::Text, 50),
          F("ADR", K::Text, 255), F("TEL", K::Text, 255)},
         {PK("ID")},
         {}},
        {"UROKI",
         {F("ID", K::AutoNumber), F("DAT", K::Date), F("UR", K::Integer), F("IDP", K::Long),
          F("IDG", K::Long), F("IDGG", K::Byte), F("IDA", K::Long), F("IDD", K::Long),
          F("IDN", K::Long), F("IDR", K::Long), F("ZP", K::Boolean), F("MORE", K::Boolean),
          F("HAND", K::Boolean)},
         {{QStringLiteral("IDG"), QStringLiteral("+IDG")},
          {QStringLiteral("IDP"), QStringLiteral("+IDP")},
          {QStringLiteral("IDR"), QStringLiteral("+IDR")},
          PK("ID")},
         {}},
        {"USP",
         {F("ID", K::Long), F("IDD", K::Long), F("OC", K::Byte), F("DAT", K::Date),
          F("it", K::Boolean)},
         {},
         {}},
    };
    return tables;
}

// Only USERS has starting rows: its twelve texts over four fields make three rows, with IDU 1 to
// 3, ROLE 0 to 2 and PSSW left unset by each empty text.
const QList<TableDef>& LaterTables() {
    static const QList<TableDef> tables = {
        {"USERS",
         {F("IDU", K::AutoNumber), F("NAIM", K::Text, 50), F("ROLE", K::Byte),
          F("PSSW", K::Text, 15)},
         {},
         {"1", "Администратор", "0", "", "2", "Оператор", "1", "", "3", "Пользователь", "2", ""}},
        {"SPAUD",
         {F("IDT", K::AutoNumber), F("NAIM", K::Text, 20), F("SOKR", K::Text, 2),
          F("IT", K::Integer)},
         {},
         {}},
        {"SPKAUD",
         {F("IDA", K::AutoNumber), F("IDT", K::Long), F("MEMO", K::Text, 20), F("IA", K::Integer),
          F("KAUDI", K::Text, 10)},
         {},
         {}},
        {"SPTIPZ",
         {F("IDZ", K::AutoNumber), F("NAIM", K::Text, 50), F("MEMO", K::Text, 150)},
         {},
         {}},
    };
    return tables;
}

// Values pair with fields one to one. Only RASP's two date fields get a value written into
// existing rows; every other empty text leaves them without one. SPOTD, SPPREP and SPPRED are
// added at the widths WidenedFields also holds.
const QList<AddedFieldsDef>& AddedFields() {
    static const QList<AddedFieldsDef> fields = {
        {"USP", {F("TEK", K::Boolean)}, {""}},
        {"POS", {F("IDDG", K::Long)}, {""}},
        {"RASP", {F("DATN", K::Date), F("DATK", K::Date)}, {"2022-09-01", "2023-06-30"}},
        {"SPSTUD", {F("prikazOtch", K::Text, 255), F("prichOtch", K::Text, 255)}, {"", ""}},
        {"SPOTD", {F("KOD", K::Text, 12), F("NAIM", K::Text, 255)}, {"", ""}},
        {"SPPREP", {F("FAMIO", K::Text, 255)}, {""}},
        {"SPPRED", {F("NAIM", K::Text, 255)}, {""}},
    };
    return fields;
}

// No values are given: each entry carries only the width its field must have. USERS.PSSW goes from
// the 15 of LaterTables to 255.
const QList<AddedFieldsDef>& WidenedFields() {
    static const QList<AddedFieldsDef> fields = {
        {"SPOTD", {F("KOD", K::Text, 12), F("NAIM", K::Text, 255)}, {}},
        {"SPPREP", {F("FAMIO", K::Text, 255)}, {}},
        {"SPPRED", {F("NAIM", K::Text, 255)}, {}},
        // Users' passwords are kept as salted hashes, longer than the old 15 characters.
        {"USERS", {F("PSSW", K::Text, 255)}, {}},
    };
    return fields;
}

// None of these tables has an index or starting rows.
const QList<TableDef>& ExtraTables() {
    static const QList<TableDef> tables = {
        {"SPKAF",
         {F("IDK", K::AutoNumber), F("NAIM", K::Text, 100), F("MEMO", K::Text, 255)},
         {},
         {}},
        {"HOLI",
         {F("IDH", K::AutoNumber), F("DAY", K::Byte), F("MN", K::Byte), F("NAIM", K::Text, 100)},
         {},
         {}},
        {"SPPRIH",
         {F("IDI", K::AutoNumber), F("NAIM", K::Text, 100), F("TABEL", K::Text, 10),
          F("ALLDAY", K::Boolean), F("RABDAY", K::Boolean)},
         {},
         {}},
        {"UR_TIME", {F("IDUR", K::Integer), F("NAIM", K::Text, 50)}, {}, {}},
        {"SPTIPG",
         {F("IDF", K::AutoNumber), F("NAIM", K::Text, 100), F("MEMO", K::Text, 255)},
         {},
         {}},
        {"SPRASP",
         {F("IDR", K::AutoNumber), F("DEY", K::Boolean), F("DAT1", K::Date), F("DAT2", K::Date),
          F("MEMO", K::Text, 255)},
         {},
         {}},
        {"SPVID",
         {F("IDV", K::AutoNumber), F("NAIM", K::Text, 100), F("MEMO", K::Text, 255)},
         {},
         {}},
        {"SPBALL",
         {F("IDB", K::AutoNumber), F("OCEN", K::Integer), F("NAIMOC", K::Text, 50)},
         {},
         {}},
    };
    return tables;
}

const QList<AddedFieldsDef>& ExtraFields() {
    static const QList<AddedFieldsDef> fields = {
        {"SPNAGR", {F("IDA", K::Long), F("PO_ZAM", K::Boolean)}, {"", ""}},
        {"UROKI", {F("IDI", K::Long), F("IDNN", K::Long)}, {"", ""}},
        {"SPPREP", {F("IDK", K::Long)}, {""}},
        {"SPGRUP", {F("IDF", K::Long), F("IDV", K::Long)}, {"", ""}},
        {"SPKAUD",
         {F("KOL", K::Integer), F("TIM1", K::Text, 10), F("TIM2", K::Text, 10)},
         {"", "", ""}},
        {"SPPRED", {F("TRUD", K::Integer)}, {""}},
    };
    return fields;
}

// Returns the first match, so a name present in two lists would give the earlier list's
// definition; the pointer refers into the static lists and stays valid for the whole run.
const TableDef* FindTableDef(const QString& name) {
    for (const QList<TableDef>* list : {&CoreTables(), &LaterTables(), &ExtraTables()})
        for (const TableDef& t : *list)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// Each entry is one index in the "+F;..." form CreateIndexSql reads. ixUspDatOcIdd uses TEK, which
// USP gets only through AddedFields, so a file without that field skips that index.
const QList<SpeedIndexDef>& SpeedIndexes() {
    // The journals read absences by student and date, by date alone, lessons by group and
    // date, students by group, and grades by subject, student and date. Deleting a student
    // finds his absences by the first of these.
    static const QList<SpeedIndexDef> list = {
        {"POS", {"ixPosIdDat", "+ID;+dat"}},
        {"POS", {"ixPosDat", "+dat"}},
        {"UROKI", {"ixUrokiIdgDat", "+IDG;+DAT"}},
        {"SPSTUD", {"ixSpstudIdg", "+IDG"}},
        {"USP", {"ixUspIddIdDat", "+IDD;+ID;+DAT"}},
        // A student's grades by student and date: the documents of a month or a period
        // read only its rows, whatever the years of history the file keeps; deleting a
        // student finds all of his by the first part.
        {"USP", {"ixUspIdDat", "+ID;+DAT"}},
        // The ratings and the summary count the grades of a period by mark and kind from
        // the index alone (the summary's cells by subject too).
        {"USP", {"ixUspDatOcIdd", "+DAT;+OC;+TEK;+it;+ID;+IDD"}},
        // The teaching-load list by teacher, group or classroom, and its links.
        {"SPNAGR", {"ixSpnagrIdp", "+IDP"}},
        {"SPNAGR", {"ixSpnagrIdg", "+IDG"}},
        {"SPNAGR", {"ixSpnagrIda", "+IDA"}},
        {"SPNAGR", {"ixSpnagrIdnn", "+IDNN"}},
        // The reference checks before a subject, classroom, ban reason or load goes.
        {"SPNAGR", {"ixSpnagrIdd", "+IDD"}},
        {"UROKI", {"ixUrokiIdd", "+IDD"}},
        {"UROKI", {"ixUrokiIda", "+IDA"}},
        {"UROKI", {"ixUrokiIdi", "+IDI"}},
        {"UROKI", {"ixUrokiIdn", "+IDN"}},
        {"UROKI", {"ixUrokiIdnn", "+IDNN"}},
        // The lessons list in the order of days, lesson numbers or subgroups, read a
        // screen at a time.
        {"UROKI", {"ixUrokiDat", "+DAT"}},
        {"UROKI", {"ixUrokiUr", "+UR"}},
        {"UROKI", {"ixUrokiIdgg", "+IDGG"}},
    };
    return list;
}

// Columns come in definition order, the stored order. MONTH, for example, gives CREATE TABLE
// "MONTH" followed by the MN column and then the NAIM column.
QString CreateTableSql(const TableDef& table) {
    QStringList cols;
    for (const FieldDef& f : table.fields) cols << ColumnDefinition(f.name, f.kind, f.size);
    return QStringLiteral("CREATE TABLE ") + quoteIdent(table.name) + QStringLiteral(" (") +
           cols.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// Parts are split on ';' with empty parts dropped, so a trailing ';' adds no column.
QString CreateIndexSql(const QString& table, const IndexDef& index) {
    QStringList cols;
    for (const QString& part : index.columns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // A part containing '-' is descending: its '-' signs are removed and DESC is appended, so
        // "-DAT" gives "DAT" DESC. Otherwise '+' signs are removed and the column takes the
        // default ascending order.
        if (part.contains(QLatin1Char('-'))) {
            cols << quoteIdent(QString(part).remove(QLatin1Char('-'))) + QStringLiteral(" DESC");
        } else {
            cols << quoteIdent(QString(part).remove(QLatin1Char('+')));
        }
    }
    // Uniqueness follows from the name alone: PK("IDE") on EXAM gives CREATE UNIQUE INDEX under
    // Database::storedIndexName("EXAM", "PrimaryKey"). No speed index has "PrimaryKey" in its
    // name, so none of them is unique.
    const bool primary = index.name.contains(QLatin1String("PrimaryKey"));
    return QStringLiteral("CREATE ") + (primary ? QStringLiteral("UNIQUE ") : QString()) +
           QStringLiteral("INDEX ") + quoteIdent(Database::storedIndexName(table, index.name)) +
           QStringLiteral(" ON ") + quoteIdent(table) + QStringLiteral(" (") +
           cols.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The added column uses the same column text CreateTableSql would give it, so an upgraded table
// and a new one declare the field alike.
QString AddColumnSql(const QString& table, const FieldDef& field) {
    return QStringLiteral("ALTER TABLE ") + quoteIdent(table) + QStringLiteral(" ADD COLUMN ") +
           ColumnDefinition(field.name, field.kind, field.size);
}
