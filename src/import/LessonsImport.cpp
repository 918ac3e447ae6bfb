#include "import/LessonsImport.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <limits>
#include <map>

#include "db/DirectoryKind.h"
#include "db/SharedState.h"
#include "db/TextRules.h"
#include "import/ImportMemory.h"
#include "import/ImportText.h"
#include "platform/Numbers.h"
#include "record_editor/CardFields.h"

namespace {

const QStringList kSourceTables = {"SPOTD",  "SPPREP", "SPTIPZ", "SPGRUP",
                                   "SPPRED", "SPNAGR", "UROKI"};

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A natural key by the one key names meet by (NameKey), on the working database's own
// rows too, so that a row an older import stored untrimmed, or with another blank or an
// unseen character inside, is found rather than copied.
QString keyText(const QVariant& v) { return isNull(v) ? QString() : NameKey(v.toString()); }

// A name that is missing, or nothing but blanks, names nothing.
bool emptyName(const QVariant& v) { return isNull(v) || TrimmedText(v.toString()).isEmpty(); }

// Whether the record card of the table's directory never saves the field empty: a text
// it requires (as its check of the required fields takes them), in either wording.
bool cardRequiresText(const char* table, const char* field) {
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        if (qstricmp(d.table, table) != 0) continue;
        const CardKindDef* card = FindCardKind(d.kind);
        if (!card) continue;
        for (const QList<CardField>* fields : {&card->fields, &card->schoolFields})
            for (const CardField& f : *fields)
                if ((f.required == 1 || f.required == 2) &&
                    (f.kind == kFieldText || f.kind == kFieldLessonTimes) &&
                    f.name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                    return true;
    }
    return false;
}

// A number read as the program reads keys and subgroups: Null and the empty text are 0.
qint64 num0(const QVariant& v) {
    if (isNull(v)) return 0;
    switch (v.typeId()) {
        // Numbers as they are, without a text made of them: this reads every key of
        // every row.
        case QMetaType::LongLong:
            return *static_cast<const qlonglong*>(v.constData());
        case QMetaType::Int:
            return *static_cast<const int*>(v.constData());
        case QMetaType::Double: {
            const double d = *static_cast<const double*>(v.constData());
            return d > -9.2e18 && d < 9.2e18 ? qint64(d) : 0;
        }
        case QMetaType::Bool:
            return v.toBool() ? -1 : 0;
        default:
            break;
    }
    bool ok = false;
    const double d =
        v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && d > -9.2e18 && d < 9.2e18 ? qint64(d) : 0;
}

QDate dateOf(const QVariant& v) {
    if (isNull(v)) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    bool ok = false;
    const QDateTime dt = ParseDateText(v.toString(), &ok);
    return ok ? dt.date() : QDate();
}

// The number written at *i by `least` to `most` digits (0 to 9, nothing else), *i moved
// past them; -1 when fewer stand there.
int digitsFrom(const QString& s, qsizetype* i, int least, int most) {
    int value = 0, count = 0;
    for (; count < most && *i + count < s.size(); ++count) {
        const char16_t c = s.at(*i + count).unicode();
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
    }
    if (count < least) return -1;
    *i += count;
    return value;
}

// Whether the character at i is `mark`.
bool markAt(const QString& s, qsizetype i, char16_t mark) {
    return i < s.size() && s.at(i).unicode() == mark;
}

// A time of day from i to the text's end: h[h]:mm, then :ss; in the ISO form also a
// fraction of the second (after "." or ",") and a zone (Z, ±hh[[:]mm]).
bool timeToEnd(const QString& s, qsizetype i, bool iso) {
    const qsizetype n = s.size();
    const int hours = digitsFrom(s, &i, 1, 2);
    if (hours < 0 || hours > 23 || !markAt(s, i, u':')) return false;
    ++i;
    const int minutes = digitsFrom(s, &i, 2, 2);
    if (minutes < 0 || minutes > 59) return false;
    if (markAt(s, i, u':')) {
        ++i;
        const int seconds = digitsFrom(s, &i, 2, 2);
        if (seconds < 0 || seconds > 59) return false;
        if (iso && (markAt(s, i, u'.') || markAt(s, i, u','))) {
            const qsizetype first = ++i;
            while (i < n && s.at(i) >= u'0' && s.at(i) <= u'9') ++i;
            if (i == first) return false;
        }
    }
    if (i == n) return true;
    if (!iso) return false;
    const char16_t zone = s.at(i).unicode();
    if (zone == u'Z' || zone == u'z') return i + 1 == n;
    if (zone != u'+' && zone != u'-') return false;
    ++i;
    const int zoneHours = digitsFrom(s, &i, 2, 2);
    if (zoneHours < 0 || zoneHours > 23) return false;
    if (i == n) return true;
    if (markAt(s, i, u':')) ++i;
    const int zoneMinutes = digitsFrom(s, &i, 2, 2);
    return zoneMinutes >= 0 && zoneMinutes <= 59 && i == n;
}

// A calendar date in one of the two families of forms a file writes a date in, with or
// without a time of day after it: the ISO 8601 one, yyyy-m[m]-d[d], the time after "T" or
// a blank, with seconds, their fraction and a zone or without; and the day-first one
// written with points, d[d].m[m].yyyy (or .yy, read as the program reads a typed year of
// two digits), the time after a blank, with seconds or without. The day is the one
// written, whatever the zone. A form whose order is not certain (with slashes) is none.
QDate writtenDate(const QString& s) {
    qsizetype i = 0;
    const bool iso = s.size() > 4 && s.at(4) == u'-';
    int year = -1, month = -1, day = -1;
    if (iso) {
        year = digitsFrom(s, &i, 4, 4);
        if (!markAt(s, i++, u'-')) return {};
        month = digitsFrom(s, &i, 1, 2);
        if (!markAt(s, i++, u'-')) return {};
        day = digitsFrom(s, &i, 1, 2);
    } else {
        day = digitsFrom(s, &i, 1, 2);
        if (!markAt(s, i++, u'.')) return {};
        month = digitsFrom(s, &i, 1, 2);
        if (!markAt(s, i++, u'.')) return {};
        const qsizetype first = i;
        year = digitsFrom(s, &i, 2, 4);
        if (i - first == 3) return {};
        // Two digits: the closest century window, as clerks type them.
        if (year >= 0 && i - first == 2) year += year < 30 ? 2000 : 1900;
    }
    if (year < 1 || month < 0 || day < 0) return {};
    const QDate date(year, month, day);
    if (!date.isValid()) return {};
    if (i == s.size()) return date;
    const char16_t mark = s.at(i).unicode();
    if (mark != u' ' && !(iso && (mark == u'T' || mark == u't'))) return {};
    return timeToEnd(s, i + 1, iso) ? date : QDate();
}

// The date of a lesson or a teaching load of the source: a date the file holds as one, or
// one written as a text (writtenDate). A number is no date: what it counts (days since
// some origin, seconds) the file does not say. Invalid when the value cannot be read.
QDate lessonDate(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate();
        case QMetaType::QDateTime:
            return v.toDateTime().date();
        case QMetaType::QString:
            return writtenDate(static_cast<const QString*>(v.constData())->trimmed());
        default:
            return {};
    }
}

// What a lesson's timetable project says: none (empty: Null, an empty text or blanks; a
// number whose whole part is 0; false, as a flag or as the texts other tools and this
// program write a flag's "no" in: "False", "Ложь", "Нет", "No", "N", "F"), a project (any
// other number; true, and its texts "True", "Истина", "Да", "Yes", "Y", "T"), or a form
// that says neither (another text, a date, bytes): told, never imported.
enum class ProjectForm { None, Project, Unread };

ProjectForm projectForm(const QVariant& v) {
    if (isNull(v)) return ProjectForm::None;
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? ProjectForm::Project : ProjectForm::None;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return v.toLongLong() == 0 ? ProjectForm::None : ProjectForm::Project;
        case QMetaType::Double:
            return qAbs(v.toDouble()) < 1 ? ProjectForm::None : ProjectForm::Project;
        case QMetaType::QString: {
            const QString text = static_cast<const QString*>(v.constData())->trimmed();
            if (text.isEmpty()) return ProjectForm::None;
            static const char16_t* const kNo[] = {u"false", u"ложь", u"нет", u"no", u"n", u"f"};
            static const char16_t* const kYes[] = {u"true", u"истина", u"да", u"yes", u"y", u"t"};
            for (const char16_t* word : kNo)
                if (text.compare(QStringView(word), Qt::CaseInsensitive) == 0)
                    return ProjectForm::None;
            for (const char16_t* word : kYes)
                if (text.compare(QStringView(word), Qt::CaseInsensitive) == 0)
                    return ProjectForm::Project;
            const std::optional<double> number = NumberFromText(text, kDecimalComma);
            if (!number) return ProjectForm::Unread;
            return qAbs(*number) < 1 ? ProjectForm::None : ProjectForm::Project;
        }
        default:
            return ProjectForm::Unread;
    }
}

bool withoutProject(const QVariant& v) { return projectForm(v) == ProjectForm::None; }

// Reads fields of a source table's rows by name (each name a literal of the code: the
// place of its column is found once).
class Reader {
public:
    explicit Reader(const SourceTable& t) : t_(t) {}
    const QVariant& operator()(int row, const char* field) const {
        static const QVariant none;
        const int i = place(field);
        const QVariantList& values = t_.rows.at(row);
        return i >= 0 && i < values.size() ? values.at(i) : none;
    }
    int size() const { return int(t_.rows.size()); }

private:
    int place(const char* field) const {
        for (const auto& [name, i] : places_)
            if (name == field) return i;
        const int i = t_.column(QString::fromLatin1(field));
        places_.append({field, i});
        return i;
    }
    const SourceTable& t_;
    mutable QVarLengthArray<std::pair<const char*, int>, 16> places_;
};

QString listText(const QVariant& v) {
    if (isNull(v)) return QString();
    QString s = v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                : v.typeId() == QMetaType::QDateTime
                    ? v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"))
                    : v.toString();
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return s;
}

// A lesson the import takes for the period: dated within it, of no timetable project.
bool lessonOfPeriod(const QVariant& dat, const QVariant& idr, const QDate& from, const QDate& to,
                    QDate* date) {
    *date = lessonDate(dat);
    if (!date->isValid() || *date < from || *date > to) return false;
    return withoutProject(idr);
}

bool inPeriodWithoutProject(const Reader& lessons, int i, const QDate& from, const QDate& to,
                            QDate* date) {
    return lessonOfPeriod(lessons(i, "DAT"), lessons(i, "IDR"), from, to, date);
}

// A teaching load's date as the merge writes it: the day read, as a lesson's is; a value
// that reads as no date goes as the file holds it.
QVariant loadDate(const QVariant& v) {
    const QDate date = lessonDate(v);
    return date.isValid() ? QVariant(date) : v;
}

// Whether a teaching load's dates meet the period (both set), read as a lesson's are.
bool loadMeetsPeriod(const QVariant& datnn, const QVariant& datkk, const QDate& from,
                     const QDate& to) {
    const QDate start = lessonDate(datnn), end = lessonDate(datkk);
    return start.isValid() && end.isValid() && start <= to && end >= from;
}

// A personnel number as the merge compares them: its text without blanks around it,
// nothing as empty.
QString personnelNumber(const QVariant& v) {
    return isNull(v) ? QString() : TrimmedText(v.toString());
}

// The source's teachers by their name key, each with its personnel numbers (the numbers
// of its rows, each once, in the source's order), the names in the source's order.
QList<std::pair<QString, QStringList>> teacherNumbers(const LessonsSource& source,
                                                      QHash<QString, QVariant>* firstNames) {
    QList<std::pair<QString, QStringList>> out;
    QHash<QString, qsizetype> place;
    const Reader r(source.table(QStringLiteral("SPPREP")));
    for (int i = 0; i < r.size(); ++i) {
        const QVariant famio = r(i, "FAMIO");
        if (emptyName(famio)) continue;
        const QString key = keyText(famio);
        auto it = place.constFind(key);
        if (it == place.constEnd()) {
            it = place.insert(key, out.size());
            out.append({key, {}});
            if (firstNames) firstNames->insert(key, famio);
        }
        QStringList& numbers = out[it.value()].second;
        const QString number = personnelNumber(r(i, "TABNOM"));
        if (!numbers.contains(number)) numbers << number;
    }
    return out;
}

NamesakeTeachers namesakeTeachers(const LessonsSource& source) {
    NamesakeTeachers out;
    QHash<QString, QVariant> names;
    for (const auto& [key, numbers] : teacherNumbers(source, &names)) {
        if (numbers.size() < 2) continue;
        if (out.names++ == 0) {
            out.firstName = TrimmedText(names.value(key).toString());
            out.firstNumbers = numbers;
        }
    }
    return out;
}

// ---------------------------------------------------------------- the merge

// A lesson as the merge tells it from another: its day, number, group, subgroup (empty
// as 0) and subject.
struct LessonKey {
    qint64 day, number, group, subgroup, subject;
    bool operator==(const LessonKey&) const = default;
};
size_t qHash(const LessonKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.day, k.number, k.group, k.subgroup, k.subject);
}

// A teaching load as the merge matches it: its teacher, group, subject and subgroup.
struct LoadKey {
    qint64 teacher, group, subject, subgroup;
    bool operator==(const LoadKey&) const = default;
};
size_t qHash(const LoadKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.teacher, k.group, k.subject, k.subgroup);
}

class Merge {
public:
    Merge(Database* db, const LessonsSource& source) : db_(db), src_(source) {}

    bool run(const QDate& from, const QDate& to, int* added) {
        for (const QString& t : kSourceTables)
            if (!src_.has(t))
                return fail(
                    kErrTableNotFound,
                    QStringLiteral("Не удается найти входную таблицу или запрос \"%1\".").arg(t));
        // Each step names the rows it merges while it runs.
        const auto step = [this](bool ok) {
            record_ = {};
            return ok;
        };
        return step(specialities()) && step(teachers()) && step(lessonTypes()) && step(groups()) &&
               step(subjects()) && step(loads(from, to)) && step(lessons(from, to, added));
    }
    const DbError& error() const { return error_; }
    const QString& refusedAt() const { return refusedAt_; }
    const SkippedLessons& skipped() const { return skipped_; }

private:
    bool fail(int number, const QString& text) {
        error_ = {number, text};
        return false;
    }
    bool dbFail() {
        error_ = db_->lastError();
        if (error_.ok()) error_ = {kErrEngineBase, QStringLiteral("Ошибка записи.")};
        return false;
    }
    // The working database refused the write of the source row being merged.
    bool writeFail(const char* table) {
        refusedAt_ = recordAt(table) + QLatin1Char('.');
        return dbFail();
    }
    // A field of the source row being merged that the record card would not leave empty
    // is empty (or nothing but blanks).
    bool emptyField(const char* table, const char* field) {
        return fail(kErrConstraint, fieldAt(table, field) + QStringLiteral(" не заполнено."));
    }

    // Where the row or value being written comes from, as the messages name it.
    QString recordAt(const char* table) const {
        return QStringLiteral("В таблице %1 источника у записи %2")
            .arg(QString::fromLatin1(table), recordText());
    }
    QString fieldAt(const char* table, const char* field) const {
        return recordAt(table) + QStringLiteral(" поле ") + QString::fromLatin1(field);
    }

    // A working field as the merge writes it: its description and whether the record
    // card requires it. Found once for every row (each name a literal of the code).
    struct FieldRule {
        FieldInfo info;
        bool required = false;
    };
    const FieldRule* rule(const char* table, const char* field) {
        const std::pair<const char*, const char*> key{table, field};
        auto it = rules_.find(key);
        if (it != rules_.end()) return &it->second;
        FieldRule r;
        db_->clearError();
        if (!db_->fieldInfo(QString::fromLatin1(table), QString::fromLatin1(field), &r.info)) {
            // The table's description could not be read, or it lacks the field.
            if (!db_->lastError().ok()) {
                dbFail();
                return nullptr;
            }
            fail(kErrUnknownField,
                 QStringLiteral("Неизвестное имя поля \"%1\".").arg(QString::fromLatin1(field)));
            return nullptr;
        }
        r.required = cardRequiresText(table, field);
        return &rules_.emplace(key, r).first->second;
    }

    // The value converted for a working field; false (with the error) when refused. A
    // text is trimmed as the record card trims it, and that one text is checked and
    // stored; empty, it is stored as the card stores it (as no value), and a field the
    // card requires refuses it.
    bool conv(const char* table, const char* field, const QVariant& in, QVariant* out) {
        const FieldRule* r = rule(table, field);
        return r && conv(*r, table, field, in, out);
    }
    bool conv(const FieldRule& rule, const char* table, const char* field, const QVariant& in,
              QVariant* out) {
        const FieldRule* r = &rule;
        const FieldInfo& info = r->info;
        if (info.kind != FieldKind::Text && info.kind != FieldKind::Memo) {
            // A number, a flag or a date: converted as it is; the forms every lesson's
            // numbers take are taken directly.
            const int type = in.typeId();
            if (type == QMetaType::LongLong) {
                const qlonglong v = *static_cast<const qlonglong*>(in.constData());
                const bool fits = info.kind == FieldKind::Long
                                      ? v >= std::numeric_limits<qint32>::min() &&
                                            v <= std::numeric_limits<qint32>::max()
                                  : info.kind == FieldKind::Integer
                                      ? v >= std::numeric_limits<qint16>::min() &&
                                            v <= std::numeric_limits<qint16>::max()
                                      : info.kind == FieldKind::Byte && v >= 0 && v <= 255;
                if (fits) {
                    *out = in;
                    return true;
                }
            } else if (type == QMetaType::Bool && info.kind == FieldKind::Boolean) {
                *out = qlonglong(*static_cast<const bool*>(in.constData()) ? -1 : 0);
                return true;
            }
            DbError e;
            if (ConvertForField(in, info.kind, info.size, info.name, out, &e)) return true;
            error_ = e;
            refusedAt_ = fieldAt(table, field) + QLatin1Char('.');
            return false;
        }
        QVariant value = in;
        if ((info.kind == FieldKind::Text || info.kind == FieldKind::Memo) && !isNull(in) &&
            in.typeId() != QMetaType::QDate && in.typeId() != QMetaType::QDateTime &&
            in.typeId() != QMetaType::Bool) {
            // A note keeps its lines; any other text is one line, as the card shows it.
            const bool note = IsNoteField(QLatin1String(field));
            value = SourceText(in.toString(), note);
            // The texts the record card would refuse to save are refused here too.
            if (HasUnsafeSourceCharacter(value.toString(), note))
                return fail(
                    kErrConstraint,
                    fieldAt(table, field) + QStringLiteral(" содержит управляющий символ или знак "
                                                           "направления письма."));
        }
        if ((info.kind == FieldKind::Text || info.kind == FieldKind::Memo) &&
            (isNull(value) ||
             (value.typeId() == QMetaType::QString && value.toString().isEmpty()))) {
            if (r->required) return emptyField(table, field);
            value = QVariant();
        }
        DbError e;
        if (!ConvertForField(value, info.kind, info.size, info.name, out, &e)) {
            // A value the working field does not take: named with where it comes from.
            error_ = e;
            refusedAt_ = fieldAt(table, field) + QLatin1Char('.');
            return false;
        }
        return true;
    }

    // The source row being merged, named in a message only when one is written.
    void at(const Reader& r, int i, const char* keyField, const char* nameField = nullptr) {
        record_ = {&r, i, keyField, nameField};
    }
    // The row named by its key (by its place in the table when it has none) and its name,
    // the characters no text may hold shown by their codes.
    QString recordText() const {
        if (!record_.reader) return QString();
        const Reader& r = *record_.reader;
        const QVariant key = r(record_.row, record_.keyField);
        QString text = isNull(key) ? QStringLiteral("№ %1").arg(record_.row + 1)
                                   : QString::fromLatin1(record_.keyField) + QLatin1Char(' ') +
                                         MarkUnsafeCharacters(key.toString());
        const QVariant name = record_.nameField ? r(record_.row, record_.nameField) : QVariant();
        const QString shown = isNull(name) ? QString() : TrimmedText(name.toString());
        if (!shown.isEmpty())
            text += QStringLiteral(" «") + MarkUnsafeCharacters(shown) + QStringLiteral("»");
        return text;
    }

    // Runs a write whose values are converted for the fields named.
    bool write(const QString& sql, const char* table,
               const QList<std::pair<const char*, QVariant>>& fields,
               const QVariantList& tail = {}) {
        ImportAllocates(ImportStage::Merge);
        QVariantList params;
        for (const auto& [field, value] : fields) {
            QVariant stored;
            if (!conv(table, field, value, &stored)) return false;
            params << stored;
        }
        params << tail;
        if (!db_->execute(sql, params)) return writeFail(table);
        return true;
    }

    // The fields of the working row keyed `id` set to the values converted for them: a row
    // that holds them already is left as it is (its pages neither journaled nor written
    // again), texts compared as written.
    bool update(const char* table, const char* keyField, qint64 id,
                const QList<std::pair<const char*, QVariant>>& fields) {
        // Each table's statement (with or without the link of a load) is made once.
        QString& sql = updates_[{table, int(fields.size())}];
        if (sql.isEmpty()) {
            QStringList set, differs;
            for (int k = 1; k <= fields.size(); ++k) {
                const QString field = QString::fromLatin1(fields.at(k - 1).first);
                set << QStringLiteral("%1 = ?%2").arg(field).arg(k);
                differs << QStringLiteral("%1 IS NOT ?%2 COLLATE BINARY").arg(field).arg(k);
            }
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4 AND (%5)")
                      .arg(QString::fromLatin1(table), set.join(QStringLiteral(", ")),
                           QString::fromLatin1(keyField))
                      .arg(fields.size() + 1)
                      .arg(differs.join(QStringLiteral(" OR ")));
        }
        return write(sql, table, fields, {id});
    }

    // First working key of every natural key of a table. False when the table could
    // not be read: every row of the source would otherwise count as new.
    bool workingMap(const QString& sql, int keyColumns, QHash<QString, qint64>* map) {
        map->clear();
        std::unique_ptr<Recordset> rs = db_->openRecordset(sql);
        if (!rs) return dbFail();
        for (; !rs->eof(); rs->moveNext()) {
            QStringList parts;
            for (int i = 1; i <= keyColumns; ++i) parts << keyText(rs->value(i));
            const QString key = parts.join(QChar(0x1F));
            if (!map->contains(key)) map->insert(key, rs->value(0).toLongLong());
        }
        return true;
    }
    static QString join(std::initializer_list<QString> parts) {
        return QStringList(parts).join(QChar(0x1F));
    }

    bool specialities() {
        if (!workingMap(QStringLiteral("SELECT IDO, SOKR, NAIM FROM SPOTD ORDER BY rowid"), 2,
                        &specialityMap_))
            return false;
        const Reader r(src_.table(QStringLiteral("SPOTD")));
        for (int i = 0; i < r.size(); ++i) {
            at(r, i, "IDO", "NAIM");
            const QVariant sokr = r(i, "SOKR"), naim = r(i, "NAIM");
            if (emptyName(sokr)) return emptyField("SPOTD", "SOKR");
            if (emptyName(naim)) return emptyField("SPOTD", "NAIM");
            const QString key = join({keyText(sokr), keyText(naim)});
            auto it = specialityMap_.constFind(key);
            if (it != specialityMap_.constEnd()) {
                if (!update("SPOTD", "IDO", it.value(), {{"KOD", r(i, "KOD")}})) return false;
            } else {
                if (!write(QStringLiteral("INSERT INTO SPOTD (KOD, SOKR, NAIM) VALUES (?, ?, ?)"),
                           "SPOTD", {{"KOD", r(i, "KOD")}, {"SOKR", sokr}, {"NAIM", naim}}))
                    return false;
                specialityMap_.insert(key, db_->lastInsertId());
            }
            srcSpeciality_.insert(num0(r(i, "IDO")), key);
        }
        return true;
    }

    bool teachers() {
        if (!workingMap(QStringLiteral("SELECT IDP, FAMIO FROM SPPREP ORDER BY rowid"), 1,
                        &teacherMap_))
            return false;
        // Names the source gives to teachers of different personnel numbers: the first
        // of them meets the working teacher, whose personnel number stays as stored (the
        // one field that tells namesakes apart); the others write nothing over it.
        QSet<QString> namesakes, met;
        for (const auto& [key, numbers] : teacherNumbers(src_, nullptr))
            if (numbers.size() > 1) namesakes.insert(key);
        const Reader r(src_.table(QStringLiteral("SPPREP")));
        for (int i = 0; i < r.size(); ++i) {
            at(r, i, "IDP", "FAMIO");
            const QVariant famio = r(i, "FAMIO");
            if (emptyName(famio)) return emptyField("SPPREP", "FAMIO");
            const QString key = keyText(famio);
            const bool namesake = namesakes.contains(key);
            auto it = teacherMap_.constFind(key);
            if (namesake && met.contains(key)) {
                // Another teacher of a name met already.
            } else if (it != teacherMap_.constEnd()) {
                if (!(namesake ? update("SPPREP", "IDP", it.value(), {{"MEMO", r(i, "MEMO")}})
                               : update("SPPREP", "IDP", it.value(),
                                        {{"TABNOM", r(i, "TABNOM")}, {"MEMO", r(i, "MEMO")}})))
                    return false;
            } else {
                if (!write(
                        QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM, MEMO) VALUES (?, ?, ?)"),
                        "SPPREP",
                        {{"FAMIO", famio}, {"TABNOM", r(i, "TABNOM")}, {"MEMO", r(i, "MEMO")}}))
                    return false;
                teacherMap_.insert(key, db_->lastInsertId());
            }
            met.insert(key);
            srcTeacher_.insert(num0(r(i, "IDP")), key);
        }
        return true;
    }

    bool lessonTypes() {
        QHash<QString, qint64> map;
        if (!workingMap(QStringLiteral("SELECT IDZ, NAIM FROM SPTIPZ ORDER BY rowid"), 1, &map))
            return false;
        const Reader r(src_.table(QStringLiteral("SPTIPZ")));
        for (int i = 0; i < r.size(); ++i) {
            at(r, i, "IDZ", "NAIM");
            const QVariant naim = r(i, "NAIM");
            if (emptyName(naim)) return emptyField("SPTIPZ", "NAIM");
            auto it = map.constFind(keyText(naim));
            if (it != map.constEnd()) {
                if (!update("SPTIPZ", "IDZ", it.value(), {{"MEMO", r(i, "MEMO")}})) return false;
            } else {
                if (!write(QStringLiteral("INSERT INTO SPTIPZ (NAIM, MEMO) VALUES (?, ?)"),
                           "SPTIPZ", {{"NAIM", naim}, {"MEMO", r(i, "MEMO")}}))
                    return false;
                map.insert(keyText(naim), db_->lastInsertId());
            }
        }
        return true;
    }

    qint64 workingTeacher(qint64 sourceId) const {
        auto it = srcTeacher_.constFind(sourceId);
        return it == srcTeacher_.constEnd() ? 0 : teacherMap_.value(it.value(), 0);
    }

    bool groups() {
        if (!workingMap(QStringLiteral(
                            "SELECT IDG, coalesce(IDO, 0), KURS, NAIM FROM SPGRUP ORDER BY rowid"),
                        3, &groupMap_))
            return false;
        const Reader r(src_.table(QStringLiteral("SPGRUP")));
        for (int i = 0; i < r.size(); ++i) {
            at(r, i, "IDG", "NAIM");
            const QVariant naim = r(i, "NAIM");
            auto speciality = srcSpeciality_.constFind(num0(r(i, "IDO")));
            if (speciality == srcSpeciality_.constEnd())
                return fail(kErrConstraint,
                            fieldAt("SPGRUP", "IDO") +
                                QStringLiteral(" не называет ни одной специальности таблицы SPOTD "
                                               "источника."));
            if (emptyName(naim)) return emptyField("SPGRUP", "NAIM");
            const qint64 ido = specialityMap_.value(speciality.value(), 0);
            const QString key =
                join({QString::number(ido), QString::number(num0(r(i, "KURS"))), keyText(naim)});
            const qint64 idp = workingTeacher(num0(r(i, "IDP")));
            auto it = groupMap_.constFind(key);
            if (it != groupMap_.constEnd()) {
                if (!update("SPGRUP", "IDG", it.value(), {{"IDP", idp}, {"MEMO", r(i, "MEMO")}}))
                    return false;
            } else {
                if (!write(QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM, IDP, MEMO) VALUES "
                                          "(?, ?, ?, ?, ?)"),
                           "SPGRUP",
                           {{"IDO", ido},
                            {"KURS", r(i, "KURS")},
                            {"NAIM", naim},
                            {"IDP", idp},
                            {"MEMO", r(i, "MEMO")}}))
                    return false;
                groupMap_.insert(key, db_->lastInsertId());
            }
            srcGroup_.insert(num0(r(i, "IDG")), groupMap_.value(key));
        }
        return true;
    }

    bool subjects() {
        if (!workingMap(QStringLiteral("SELECT IDD, NAIM FROM SPPRED ORDER BY rowid"), 1,
                        &subjectMap_))
            return false;
        const Reader r(src_.table(QStringLiteral("SPPRED")));
        for (int i = 0; i < r.size(); ++i) {
            at(r, i, "IDD", "NAIM");
            const QVariant naim = r(i, "NAIM");
            if (emptyName(naim)) return emptyField("SPPRED", "NAIM");
            const QString key = keyText(naim);
            auto it = subjectMap_.constFind(key);
            if (it != subjectMap_.constEnd()) {
                if (!update("SPPRED", "IDD", it.value(),
                            {{"KOD", r(i, "KOD")}, {"MEMO", r(i, "MEMO")}}))
                    return false;
            } else {
                if (!write(QStringLiteral("INSERT INTO SPPRED (KOD, NAIM, MEMO) VALUES (?, ?, ?)"),
                           "SPPRED",
                           {{"KOD", r(i, "KOD")}, {"NAIM", naim}, {"MEMO", r(i, "MEMO")}}))
                    return false;
                subjectMap_.insert(key, db_->lastInsertId());
            }
            srcSubject_.insert(num0(r(i, "IDD")), subjectMap_.value(key));
        }
        return true;
    }

    // The working teacher, group and subject of a source row; false when the source
    // lacks any of them (or the group's speciality).
    bool references(const Reader& r, int i, qint64* idp, qint64* idg, qint64* idd) const {
        const qint64 p = num0(r(i, "IDP")), g = num0(r(i, "IDG")), d = num0(r(i, "IDD"));
        if (!srcTeacher_.contains(p) || !srcGroup_.contains(g) || !srcSubject_.contains(d))
            return false;
        *idp = workingTeacher(p);
        *idg = srcGroup_.value(g);
        *idd = srcSubject_.value(d);
        return true;
    }

    bool loads(const QDate& from, const QDate& to) {
        // The first working load of each teacher, group, subject and subgroup (a key
        // missing matches none, an empty subgroup is 0).
        QHash<LoadKey, qint64> map;
        if (!db_->readIntegers(
                QStringLiteral("SELECT IDN, coalesce(IDP, -1), coalesce(IDG, -1), coalesce(IDD, "
                               "-1), coalesce(IDGG, 0) FROM SPNAGR ORDER BY rowid"),
                {}, [&map](std::span<const qint64> v) {
                    const LoadKey key{v[1], v[2], v[3], v[4]};
                    if (!map.contains(key)) map.insert(key, v[0]);
                }))
            return dbFail();
        // Loads a lesson of the period refers to come in whatever their dates.
        QSet<qint64> needed;
        const Reader lessons(src_.table(QStringLiteral("UROKI")));
        for (int i = 0; i < lessons.size(); ++i) {
            QDate date;
            if (inPeriodWithoutProject(lessons, i, from, to, &date))
                needed.insert(num0(lessons(i, "IDN")));
        }
        const Reader r(src_.table(QStringLiteral("SPNAGR")));
        QList<int> order;
        for (int i = 0; i < r.size(); ++i)
            if (loadMeetsPeriod(r(i, "DATNN"), r(i, "DATKK"), from, to) ||
                needed.contains(num0(r(i, "IDN"))))
                order << i;
        std::stable_sort(order.begin(), order.end(), [&r](int a, int b) {
            const qint64 la = num0(r(a, "IDNN")), lb = num0(r(b, "IDNN"));
            if (la != lb) return la < lb;
            return num0(r(a, "IDN")) < num0(r(b, "IDN"));
        });
        qint64 head = 0, link = 0;
        for (int i : order) {
            qint64 idp = 0, idg = 0, idd = 0;
            if (!references(r, i, &idp, &idg, &idd)) continue;
            at(r, i, "IDN");
            const qint64 sourceIdn = num0(r(i, "IDN"));
            const qint64 n = num0(r(i, "IDNN"));
            const LoadKey key{idp, idg, idd, num0(r(i, "IDGG"))};
            const QList<std::pair<const char*, QVariant>> values = {
                {"CHSEM", r(i, "CHSEM")},
                {"DATNN", loadDate(r(i, "DATNN"))},
                {"DATKK", loadDate(r(i, "DATKK"))},
                {"MEMO", r(i, "MEMO")}};
            // The link rule: a head links to itself, the members of the current link to
            // the head; a load out of that order breaks the link and keeps its own.
            enum { Head, Member, Untouched } role;
            if (sourceIdn == n) {
                role = Head;
            } else if (n == link) {
                role = Member;
            } else {
                role = Untouched;
                head = link = 0;
            }
            qint64 idn;
            auto it = map.constFind(key);
            if (it != map.constEnd()) {
                idn = it.value();
                QList<std::pair<const char*, QVariant>> changed = values;
                if (role == Head)
                    changed.append({"IDNN", idn});
                else if (role == Member)
                    changed.append({"IDNN", head});
                if (!update("SPNAGR", "IDN", idn, changed)) return false;
            } else {
                QList<std::pair<const char*, QVariant>> all = {
                    {"IDP", idp}, {"IDG", idg}, {"IDD", idd}, {"IDGG", r(i, "IDGG")}};
                all << values;
                QString sql = QStringLiteral(
                    "INSERT INTO SPNAGR (IDP, IDG, IDD, IDGG, CHSEM, DATNN, DATKK, MEMO");
                if (role == Member) {
                    all << std::pair<const char*, QVariant>{"IDNN", head};
                    sql += QStringLiteral(", IDNN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
                } else {
                    sql += QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
                }
                if (!write(sql, "SPNAGR", all)) return false;
                idn = db_->lastInsertId();
                if (role == Head &&
                    !db_->execute(QStringLiteral("UPDATE SPNAGR SET IDNN = IDN WHERE IDN = ?"),
                                  {idn}))
                    return writeFail("SPNAGR");
                map.insert(key, idn);
            }
            if (role == Head) {
                head = idn;
                link = n;
            }
            srcLoad_.insert(sourceIdn, idn);
        }
        return true;
    }

    bool lessons(const QDate& from, const QDate& to, int* added) {
        // Lessons the working database already holds for the period, by date, number,
        // group, subgroup (empty as 0) and subject.
        QSet<LessonKey> present;
        {
            std::unique_ptr<Recordset> rs = db_->openRecordset(
                QStringLiteral("SELECT DAT, UR, IDG, coalesce(IDGG, 0), IDD FROM UROKI "
                               "WHERE DAT >= ? AND DAT <= ?"),
                {DateToStorage(from), DateToStorage(to) + QStringLiteral(" 99")});
            // Unread, every lesson of the period would be added a second time.
            if (!rs) return dbFail();
            for (; !rs->eof(); rs->moveNext())
                present.insert({dateOf(rs->value(0)).toJulianDay(), num0(rs->value(1)),
                                num0(rs->value(2)), num0(rs->value(3)), num0(rs->value(4))});
        }
        const Reader r(src_.table(QStringLiteral("UROKI")));
        QList<std::pair<QDate, int>> order;
        for (int i = 0; i < r.size(); ++i) {
            QDate date;
            if (inPeriodWithoutProject(r, i, from, to, &date)) order << std::pair{date, i};
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // The lessons go in by statements of kLessonsPerInsert each: one statement per
        // lesson costs the engine more than the lesson itself. A statement that fails
        // keeps the lessons it wrote before it (OR FAIL), which spares the engine a journal
        // of its own for each statement: the merge ends there, and its transaction goes
        // back whole.
        QVariantList values;
        values.reserve(kLessonsPerInsert * 11);
        QList<int> written;  // the source rows of the statement being filled
        const auto flush = [&] {
            if (written.isEmpty()) return true;
            if (!db_->execute(lessonsInsert(int(written.size())), values)) {
                // The statement fails whole: its lessons are named from first to last.
                at(r, written.first(), "ID");
                const QString first = recordText();
                at(r, written.last(), "ID");
                refusedAt_ = written.size() == 1
                                 ? recordAt("UROKI") + QLatin1Char('.')
                                 : QStringLiteral("В таблице UROKI источника у записей %1 … %2.")
                                       .arg(first, recordText());
                return dbFail();
            }
            values.clear();
            written.clear();
            return true;
        };
        // Every load of the source read, merged or not.
        QSet<qint64> sourceLoads;
        {
            const Reader n(src_.table(QStringLiteral("SPNAGR")));
            for (int k = 0; k < n.size(); ++k) sourceLoads.insert(num0(n(k, "IDN")));
        }
        int count = 0;
        const FieldRule* lessonRules[11] = {};  // the fields below, found once
        for (const auto& [date, i] : order) {
            // A lesson the list shows and this step leaves out is counted by its reason.
            const auto skip = [&, i = i, date = date](int reason) {
                skipped_.by[reason].add(r(i, "ID"), date);
            };
            qint64 idp = 0, idg = 0, idd = 0;
            if (!references(r, i, &idp, &idg, &idd)) {
                const QVariant g = r(i, "IDG"), d = r(i, "IDD");
                if (!isNull(g) && !isNull(d) && srcGroup_.contains(num0(g)) &&
                    srcSubject_.contains(num0(d)))
                    skip(kSkipNoTeacher);
                continue;
            }
            const qint64 sourceLoad = num0(r(i, "IDN"));
            auto load = srcLoad_.constFind(sourceLoad);
            if (load == srcLoad_.constEnd()) {
                skip(sourceLoads.contains(sourceLoad) ? kSkipLoadIncomplete : kSkipNoLoad);
                continue;
            }
            const LessonKey key{date.toJulianDay(), num0(r(i, "UR")), idg, num0(r(i, "IDGG")), idd};
            if (present.contains(key)) {
                skip(kSkipPresent);
                continue;
            }
            ImportAllocates(ImportStage::Merge);
            at(r, i, "ID");
            const std::pair<const char*, QVariant> fields[] = {
                {"DAT", date},
                {"UR", r(i, "UR")},
                {"IDP", idp},
                {"IDG", idg},
                {"IDD", idd},
                {"IDGG", r(i, "IDGG")},
                {"IDN", load.value()},
                // Of no project however the file wrote it: 0, always.
                {"IDR", 0},
                {"ZP", r(i, "ZP")},
                {"MORE", r(i, "MORE")},
                {"HAND", r(i, "HAND")}};
            for (int k = 0; k < int(std::size(fields)); ++k) {
                if (!lessonRules[k] && !(lessonRules[k] = rule("UROKI", fields[k].first)))
                    return false;
                if (!conv(*lessonRules[k], "UROKI", fields[k].first, fields[k].second,
                          &values.emplaceBack()))
                    return false;
            }
            written << i;
            if (written.size() == kLessonsPerInsert && !flush()) return false;
            present.insert(key);
            ++count;
        }
        if (!flush()) return false;
        *added = count;
        return true;
    }

    // The statement that adds n lessons.
    const QString& lessonsInsert(int n) {
        auto& [rows, sql] = n == kLessonsPerInsert ? fullInsert_ : lastInsert_;
        if (rows != n) {
            rows = n;
            sql = QStringLiteral(
                "INSERT OR FAIL INTO UROKI (DAT, UR, IDP, IDG, IDD, IDGG, IDN, IDR, ZP, MORE, "
                "HAND) "
                "VALUES ");
            for (int k = 0; k < n; ++k)
                sql += (k ? QStringLiteral(", ") : QString()) +
                       QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        }
        return sql;
    }

    static constexpr int kLessonsPerInsert = 64;

    Database* db_;
    const LessonsSource& src_;
    std::pair<int, QString> fullInsert_, lastInsert_;      // the rows of each, and its text
    QHash<std::pair<const char*, int>, QString> updates_;  // by table and number of fields
    DbError error_;
    QString refusedAt_;  // the source's table, record and field of a value refused
    SkippedLessons skipped_;
    // By table and field; a rule found stays where it is while others are added.
    std::map<std::pair<const char*, const char*>, FieldRule> rules_;
    // The source row being merged, as messages name it.
    struct {
        const Reader* reader = nullptr;
        int row = 0;
        const char* keyField = nullptr;
        const char* nameField = nullptr;
    } record_;
    QHash<QString, qint64> specialityMap_, teacherMap_, groupMap_, subjectMap_;
    QHash<qint64, QString> srcSpeciality_, srcTeacher_;      // source id → natural key
    QHash<qint64, qint64> srcGroup_, srcSubject_, srcLoad_;  // source id → working id
};

// The place of a field among a table's columns, found once for all its rows.
class ColumnOf {
public:
    explicit ColumnOf(const char* name) : name_(QString::fromLatin1(name)) {}
    QVariant operator()(const QStringList& columns, const QVariantList& row) {
        if (index_ == kUnknown) {
            index_ = -1;
            for (int i = 0; i < columns.size(); ++i)
                if (columns.at(i).compare(name_, Qt::CaseInsensitive) == 0) index_ = i;
        }
        return index_ >= 0 ? row.value(index_) : QVariant();
    }
    bool in(const QStringList& columns) const {
        return columns.contains(name_, Qt::CaseInsensitive);
    }

private:
    static constexpr int kUnknown = -2;
    QString name_;
    int index_ = kUnknown;
};

DbError periodRefusal(const QString& table, const QDate& from, const QDate& to) {
    return {kErrNotDatabase,
            QStringLiteral("За период с %1 по %2 в таблице \"%3\" источника слишком много данных "
                           "для импорта (не более %4 строк и %5 МБ). Выберите более короткий "
                           "период.")
                .arg(from.toString(QStringLiteral("dd.MM.yyyy")),
                     to.toString(QStringLiteral("dd.MM.yyyy")), table)
                .arg(kMaxSourceRows)
                .arg(kMaxSourceMemory / (1024 * 1024))};
}

}  // namespace

std::unique_ptr<LessonsSource> LessonsSource::open(const QString& path, const QDate& from,
                                                   const QDate& to, DbError* err,
                                                   bool* periodTooLarge) {
    if (periodTooLarge) *periodTooLarge = false;
    std::unique_ptr<SourceDatabase> db = SourceDatabase::open(path, err);
    if (!db) return nullptr;
    QList<std::pair<QString, SourceTable>> tables;
    auto add = [&](const QString& name, const SourceRowFilter* filter) {
        if (!db->hasTable(name)) return true;
        SourceTable t;
        DbError readErr;
        if (!(filter ? db->readTable(name, *filter, &t, &readErr)
                     : db->readTable(name, &t, &readErr))) {
            // Rows the period takes past the limits: a shorter period takes fewer.
            const bool tooLarge = filter && db->overLimits();
            if (periodTooLarge) *periodTooLarge = tooLarge;
            *err = tooLarge ? periodRefusal(db->tableName(name), from, to) : readErr;
            return false;
        }
        tables.append({name, std::move(t)});
        return true;
    };
    // The directories the merge takes whole.
    for (const QString& name : kSourceTables)
        if (name != QLatin1String("UROKI") && name != QLatin1String("SPNAGR") &&
            !add(name, nullptr))
            return nullptr;
    // The lessons of the period without a timetable project, the rest let go as it is
    // read. Where the file's index finds the lessons by their date, only the lessons of
    // the dates the period takes and of the dates that cannot be read are read at all;
    // elsewhere the engine spares the reading of the lessons plainly of another period
    // (a date written as this program writes it, a time of day, its fractions or a zone
    // after it, outside the period) or of a project (a number whose whole part is not
    // 0), and leaves the rest to the reading to judge.
    ColumnOf dateColumn("DAT"), projectColumn("IDR"), loadColumn("IDN"), idColumn("ID");
    QSet<qint64> loadsOfLessons;
    UnreadDates unread;
    SourceRowFilter lessons;
    lessons.condition = [&](const QStringList& columns, QVariantList* params) {
        QStringList conditions;
        if (dateColumn.in(columns)) {
            conditions << QStringLiteral(
                "(DAT >= ? AND DAT < ? OR typeof(DAT) <> 'text' OR "
                "DAT NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' OR "
                "date(DAT) IS NOT substr(DAT, 1, 10))");
            *params << DateToStorage(from) << DateToStorage(to.addDays(1));
        }
        if (projectColumn.in(columns))
            conditions << QStringLiteral(
                "NOT (typeof(IDR) IN ('integer', 'real') AND abs(IDR) >= 1)");
        return conditions.join(QStringLiteral(" AND "));
    };
    lessons.valueColumn = QStringLiteral("DAT");
    lessons.wants = [&](const QVariant& value) {
        const QDate date = lessonDate(value);
        return !date.isValid() || (date >= from && date <= to);
    };
    lessons.keep = [&](const QStringList& columns, const QVariantList& row) {
        const QVariant dat = dateColumn(columns, row), idr = projectColumn(columns, row);
        const QDate date = lessonDate(dat);
        if (!date.isValid()) {
            // Told, and never imported: a date that cannot be read lies in no period.
            if (withoutProject(idr) && unread.count++ == 0) {
                unread.firstId = idColumn(columns, row);
                unread.firstValue = dat;
            }
            return false;
        }
        if (date < from || date > to) return false;
        switch (projectForm(idr)) {
            case ProjectForm::None:
                loadsOfLessons.insert(num0(loadColumn(columns, row)));
                return true;
            case ProjectForm::Unread:
                // Kept for the list to tell; never merged.
                return true;
            case ProjectForm::Project:
                break;
        }
        return false;
    };
    if (!add(QStringLiteral("UROKI"), &lessons)) return nullptr;
    // The teaching loads the merge takes: those whose dates meet the period, and those a
    // lesson of the period refers to.
    ColumnOf loadStart("DATNN"), loadEnd("DATKK"), loadKey("IDN");
    SourceRowFilter loads;
    loads.keep = [&](const QStringList& columns, const QVariantList& row) {
        return loadMeetsPeriod(loadStart(columns, row), loadEnd(columns, row), from, to) ||
               loadsOfLessons.contains(num0(loadKey(columns, row)));
    };
    if (!add(QStringLiteral("SPNAGR"), &loads)) return nullptr;
    std::unique_ptr<LessonsSource> source = fromTables(tables);
    source->unread_ = unread;
    return source;
}

std::unique_ptr<LessonsSource> LessonsSource::fromTables(
    const QList<std::pair<QString, SourceTable>>& tables) {
    auto source = std::make_unique<LessonsSource>();
    source->tables_ = tables;
    // The lessons whose date cannot be read, among the rows given.
    const Reader r(source->table(QStringLiteral("UROKI")));
    for (int i = 0; i < r.size(); ++i) {
        if (lessonDate(r(i, "DAT")).isValid() || !withoutProject(r(i, "IDR"))) continue;
        if (source->unread_.count++ == 0) {
            source->unread_.firstId = r(i, "ID");
            source->unread_.firstValue = r(i, "DAT");
        }
    }
    return source;
}

const SourceTable& LessonsSource::table(const QString& name) const {
    static const SourceTable empty;
    for (const auto& [n, t] : tables_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return t;
    return empty;
}

bool LessonsSource::has(const QString& name) const {
    for (const auto& [n, t] : tables_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList LessonsSource::missing() const {
    QStringList out;
    for (const QString& t : kSourceTables)
        if (!has(t)) out << t;
    return out;
}

bool ListSourceLessons(const LessonsSource& source, const QDate& from, const QDate& to,
                       QList<LessonListRow>* rows, LessonsListNotes* notes) {
    rows->clear();
    if (notes) *notes = LessonsListNotes();
    for (const char* t : {"UROKI", "SPPRED", "SPPREP", "SPGRUP"})
        if (!source.has(QString::fromLatin1(t))) return false;
    auto names = [&source](const char* table, const char* key, const char* field) {
        QHash<qint64, QVariant> map;
        const Reader r(source.table(QString::fromLatin1(table)));
        for (int i = 0; i < r.size(); ++i) {
            const qint64 id = num0(r(i, key));
            if (!map.contains(id)) map.insert(id, r(i, field));
        }
        return map;
    };
    const QHash<qint64, QVariant> subjects = names("SPPRED", "IDD", "NAIM");
    const QHash<qint64, QVariant> teachers = names("SPPREP", "IDP", "FAMIO");
    const QHash<qint64, QVariant> groups = names("SPGRUP", "IDG", "NAIM");
    // The teaching loads by their key: whether the merge finds the load's own teacher,
    // group and subject (a load it does not find them for it leaves out).
    QHash<qint64, bool> loads;
    {
        const Reader n(source.table(QStringLiteral("SPNAGR")));
        for (int i = 0; i < n.size(); ++i) {
            bool& whole = loads[num0(n(i, "IDN"))];
            whole = whole ||
                    (teachers.contains(num0(n(i, "IDP"))) && groups.contains(num0(n(i, "IDG"))) &&
                     subjects.contains(num0(n(i, "IDD"))));
        }
    }
    const Reader r(source.table(QStringLiteral("UROKI")));
    // The lessons listed, counted before any is built.
    QList<std::pair<QDate, int>> listed;
    listed.reserve(r.size());
    for (int i = 0; i < r.size(); ++i) {
        QDate date;
        const QVariant idr = r(i, "IDR");
        if (!lessonOfPeriod(r(i, "DAT"), QVariant(), from, to, &date)) continue;
        const ProjectForm project = projectForm(idr);
        if (project == ProjectForm::Unread && notes) notes->unreadProjects.add(r(i, "ID"), idr);
        if (project != ProjectForm::None) continue;
        const QVariant idd = r(i, "IDD"), idg = r(i, "IDG");
        if (isNull(idd) || isNull(idg) || !subjects.contains(num0(idd)) ||
            !groups.contains(num0(idg)))
            continue;
        listed.append({date, i});
    }
    // The room of the whole list (these rows' texts and the items of the window's list
    // that shows them) is asked for here, where a shortage is told: the containers' own
    // code does not survive an allocation that fails halfway through.
    MakeRoomForList(listed.size(), kLessonListColumns);
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (notes) {
        // Each lesson as the merge joins it, in its order: its teacher first, then its load.
        for (const auto& [date, i] : std::as_const(listed)) {
            int skip = -1;
            if (!teachers.contains(num0(r(i, "IDP")))) {
                skip = kSkipNoTeacher;
            } else {
                auto load = loads.constFind(num0(r(i, "IDN")));
                if (load == loads.constEnd())
                    skip = kSkipNoLoad;
                else if (!load.value())
                    skip = kSkipLoadIncomplete;
            }
            if (skip >= 0) notes->skipped.by[skip].add(r(i, "ID"), date);
        }
        notes->namesakes = namesakeTeachers(source);
    }
    rows->reserve(listed.size());
    for (const auto& [date, i] : std::as_const(listed)) {
        ImportAllocates(ImportStage::Lists);
        const QVariant idd = r(i, "IDD"), idg = r(i, "IDG"), idp = r(i, "IDP");
        LessonListRow& row = rows->emplaceBack();
        row.date = date;
        row.texts.reserve(6);
        row.texts << date.toString(QStringLiteral("dd.MM.yyyy")) << listText(r(i, "UR"))
                  << (isNull(idp) ? QString() : listText(teachers.value(num0(idp))))
                  << listText(groups.value(num0(idg))) << listText(r(i, "IDGG"))
                  << listText(subjects.value(num0(idd)));
    }
    return true;
}

namespace {

// A value of the source as a message quotes it: the characters no text may hold by
// their codes, a long one cut.
QString quotedValue(const QVariant& v) {
    constexpr int kShown = 40;
    QString text = v.typeId() == QMetaType::Double
                       ? QLocale::c().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                       : v.toString();
    if (text.size() > kShown) text = text.left(kShown) + QStringLiteral("…");
    return MarkUnsafeCharacters(text);
}

}  // namespace

QString UnreadDatesText(const UnreadDates& unread) {
    if (unread.count == 0) return QString();
    QString first;
    if (!isNull(unread.firstId))
        first = QStringLiteral("запись ID ") + quotedValue(unread.firstId) + QStringLiteral(", ");
    if (isNull(unread.firstValue))
        first += QStringLiteral("дата не указана");
    else if (unread.firstValue.typeId() == QMetaType::QByteArray)
        first += QStringLiteral("дата записана двоичными данными");
    else
        first += QStringLiteral("дата «") + quotedValue(unread.firstValue) + QStringLiteral("»");
    return QStringLiteral(
               "Занятий источника с датой, которую не удалось прочитать: %1 (первое — "
               "%2). Они не будут импортированы.")
        .arg(unread.count)
        .arg(first);
}

namespace {

// "запись ID 5, " when the record has a key.
QString recordNamed(const QVariant& id) {
    return isNull(id) ? QString()
                      : QStringLiteral("запись ID ") + quotedValue(id) + QStringLiteral(", ");
}

// The reasons of the lessons left out, each with its count and its first lesson.
QString skipReasons(const SkippedLessons& skipped) {
    static const char* const kReasons[kLessonSkips] = {
        "без преподавателя", "без нагрузки",
        "с нагрузкой, у которой нет преподавателя, группы или дисциплины", "уже есть в базе"};
    QStringList parts;
    for (int k = 0; k < kLessonSkips; ++k) {
        const ToldLessons& t = skipped.by[k];
        if (t.count == 0) continue;
        parts << QStringLiteral("%1: %2, первое — %3%4")
                     .arg(QString::fromUtf8(kReasons[k]))
                     .arg(t.count)
                     .arg(recordNamed(t.firstId),
                          t.firstValue.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace

QString UnreadProjectsText(const ToldLessons& unread) {
    if (unread.count == 0) return QString();
    QString value;
    if (unread.firstValue.typeId() == QMetaType::QByteArray)
        value = QStringLiteral("записан двоичными данными");
    else if (unread.firstValue.typeId() == QMetaType::QDate ||
             unread.firstValue.typeId() == QMetaType::QDateTime)
        value = QStringLiteral("записан датой «") +
                unread.firstValue.toDate().toString(QStringLiteral("dd.MM.yyyy")) +
                QStringLiteral("»");
    else
        value = QStringLiteral("«") + quotedValue(unread.firstValue) + QStringLiteral("»");
    return QStringLiteral(
               "Занятий периода с проектом расписания (поле IDR), который не удалось "
               "прочитать: %1 (первое — %2проект %3). Они не будут импортированы.")
        .arg(unread.count)
        .arg(recordNamed(unread.firstId), value);
}

QString SkippedLessonsText(const SkippedLessons& skipped) {
    if (skipped.total() == 0) return QString();
    return QStringLiteral("Занятий списка, которые не будут импортированы: %1 (%2).")
        .arg(skipped.total())
        .arg(skipReasons(skipped));
}

QString NamesakeTeachersText(const NamesakeTeachers& namesakes) {
    if (namesakes.names == 0) return QString();
    QStringList numbers;
    for (const QString& n : namesakes.firstNumbers)
        numbers << (n.isEmpty() ? QStringLiteral("без номера") : MarkUnsafeCharacters(n));
    return QStringLiteral(
               "Преподавателей источника с одинаковыми фамилией и инициалами и разными "
               "табельными номерами: %1 (первые — «%2», табельные номера %3). Каждые из них "
               "будут импортированы как один преподаватель, его табельный номер в базе не "
               "изменится.")
        .arg(namesakes.names)
        .arg(MarkUnsafeCharacters(namesakes.firstName), numbers.join(QStringLiteral(", ")));
}

LessonsMergeDone LessonsMergeDoneTexts(const LessonsMergeResult& result) {
    LessonsMergeDone done;
    const qint64 skipped = result.skipped.total();
    if (skipped == 0 && result.lessonsAdded > 0) {
        done.message = QStringLiteral("Импорт успешно завершен.");
        done.status = QStringLiteral("Импорт успешно завершен. Импортировано: %1 занятий.")
                          .arg(result.lessonsAdded);
        return done;
    }
    done.warning = true;
    done.message =
        QStringLiteral("Импорт завершен. Импортировано: %1 занятий.").arg(result.lessonsAdded) +
        (skipped > 0 ? QStringLiteral(" Не импортировано занятий списка: %1 (%2).")
                           .arg(skipped)
                           .arg(skipReasons(result.skipped))
                     : QStringLiteral(" В списке за период не было занятий."));
    done.status = done.message;
    return done;
}

LessonsMergeResult MergeLessons(Database* db, const LessonsSource& source, const QDate& from,
                                const QDate& to) {
    LessonsMergeResult result;
    Transaction tx(db);
    if (!tx.active()) {
        result.error = db->lastError();
        return result;
    }
    Merge merge(db, source);
    int added = 0;
    if (!merge.run(from, to, &added)) {
        result.error = merge.error();
        result.refusedAt = merge.refusedAt();
        return result;  // rolled back as the transaction goes
    }
    if (!tx.commit()) {
        result.error = db->lastError();
        return result;
    }
    BumpImportCounter();
    result.ok = true;
    result.lessonsAdded = added;
    result.skipped = merge.skipped();
    return result;
}

QString LessonsMergeFailureText(const LessonsMergeResult& result) {
    QString text = QStringLiteral("Ошибка записи, данные не удалось импортировать.");
    if (!result.refusedAt.isEmpty()) text += QLatin1Char(' ') + result.refusedAt;
    if (!result.error.ok()) text += QStringLiteral(" Ошибка: ") + result.error.text();
    return text;
}

void DefaultLessonsPeriod(const QDate& today, QDate* from, QDate* to) {
    const QDate d = today.day() < 16 ? today.addMonths(-1) : today;
    *from = QDate(d.year(), d.month(), 1);
    *to = from->addMonths(1).addDays(-1);
}
