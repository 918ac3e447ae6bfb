#include "import/LessonsImport.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "db/DirectoryKind.h"
#include "db/SharedState.h"
#include "db/TextRules.h"
#include "import/ImportMemory.h"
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
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
    bool ok = false;
    const double d =
        v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? qint64(d) : 0;
}

QDate dateOf(const QVariant& v) {
    if (isNull(v)) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    bool ok = false;
    const QDateTime dt = ParseDateText(v.toString(), &ok);
    return ok ? dt.date() : QDate();
}

// Reads fields of a source table's rows by name.
class Reader {
public:
    explicit Reader(const SourceTable& t) : t_(t) {}
    QVariant operator()(int row, const char* field) const {
        const QString name = QString::fromLatin1(field);
        auto it = index_.constFind(name);
        int i;
        if (it == index_.constEnd()) {
            i = t_.column(name);
            index_.insert(name, i);
        } else {
            i = it.value();
        }
        return i >= 0 ? t_.rows.at(row).value(i) : QVariant();
    }
    int size() const { return int(t_.rows.size()); }

private:
    const SourceTable& t_;
    mutable QHash<QString, int> index_;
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
    *date = dateOf(dat);
    if (!date->isValid() || *date < from || *date > to) return false;
    return num0(idr) == 0;  // no timetable project: 0 or empty
}

bool inPeriodWithoutProject(const Reader& lessons, int i, const QDate& from, const QDate& to,
                            QDate* date) {
    return lessonOfPeriod(lessons(i, "DAT"), lessons(i, "IDR"), from, to, date);
}

// Whether a teaching load's dates meet the period (both set).
bool loadMeetsPeriod(const QVariant& datnn, const QVariant& datkk, const QDate& from,
                     const QDate& to) {
    const QDate start = dateOf(datnn), end = dateOf(datkk);
    return start.isValid() && end.isValid() && start <= to && end >= from;
}

// ---------------------------------------------------------------- the merge

class Merge {
public:
    Merge(Database* db, const LessonsSource& source) : db_(db), src_(source) {}

    bool run(const QDate& from, const QDate& to, int* added) {
        for (const QString& t : kSourceTables)
            if (!src_.has(t))
                return fail(
                    kErrTableNotFound,
                    QStringLiteral("Не удается найти входную таблицу или запрос \"%1\".").arg(t));
        return specialities() && teachers() && lessonTypes() && groups() && subjects() &&
               loads(from, to) && lessons(from, to, added);
    }
    const DbError& error() const { return error_; }
    const QString& refusedAt() const { return refusedAt_; }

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
            .arg(QString::fromLatin1(table), record_);
    }
    QString fieldAt(const char* table, const char* field) const {
        return recordAt(table) + QStringLiteral(" поле ") + QString::fromLatin1(field);
    }
    bool required(const char* table, const char* field) {
        const QString key = QString::fromLatin1(table) + QLatin1Char('.') + QLatin1String(field);
        auto it = required_.constFind(key);
        if (it == required_.constEnd()) it = required_.insert(key, cardRequiresText(table, field));
        return it.value();
    }

    // The value converted for a working field; false (with the error) when refused. A
    // text is trimmed as the record card trims it, and that one text is checked and
    // stored; empty, it is stored as the card stores it (as no value), and a field the
    // card requires refuses it.
    bool conv(const char* table, const char* field, const QVariant& in, QVariant* out) {
        FieldInfo info;
        db_->clearError();
        if (!db_->fieldInfo(QString::fromLatin1(table), QString::fromLatin1(field), &info)) {
            // The table's description could not be read, or it lacks the field.
            if (!db_->lastError().ok()) return dbFail();
            return fail(
                kErrUnknownField,
                QStringLiteral("Неизвестное имя поля \"%1\".").arg(QString::fromLatin1(field)));
        }
        QVariant value = in;
        if ((info.kind == FieldKind::Text || info.kind == FieldKind::Memo) && !isNull(in) &&
            in.typeId() != QMetaType::QDate && in.typeId() != QMetaType::QDateTime &&
            in.typeId() != QMetaType::Bool) {
            value = TrimmedText(in.toString());
            // The texts the record card would refuse to save are refused here too.
            if (HasUnsafeCharacter(value.toString()))
                return fail(
                    kErrConstraint,
                    fieldAt(table, field) + QStringLiteral(" содержит управляющий символ или знак "
                                                           "направления письма."));
        }
        if ((info.kind == FieldKind::Text || info.kind == FieldKind::Memo) &&
            (isNull(value) ||
             (value.typeId() == QMetaType::QString && value.toString().isEmpty()))) {
            if (required(table, field)) return emptyField(table, field);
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

    // Names the source row being merged for the messages: by its key (by its place in
    // the table when it has none) and its name, the characters no text may hold shown
    // by their codes.
    void at(const Reader& r, int i, const char* keyField, const char* nameField = nullptr) {
        const QVariant key = r(i, keyField);
        record_ = isNull(key) ? QStringLiteral("№ %1").arg(i + 1)
                              : QString::fromLatin1(keyField) + QLatin1Char(' ') +
                                    MarkUnsafeCharacters(key.toString());
        const QVariant name = nameField ? r(i, nameField) : QVariant();
        const QString shown = isNull(name) ? QString() : TrimmedText(name.toString());
        if (!shown.isEmpty())
            record_ += QStringLiteral(" «") + MarkUnsafeCharacters(shown) + QStringLiteral("»");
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
                if (!write(QStringLiteral("UPDATE SPOTD SET KOD = ? WHERE IDO = ?"), "SPOTD",
                           {{"KOD", r(i, "KOD")}}, {it.value()}))
                    return false;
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
        const Reader r(src_.table(QStringLiteral("SPPREP")));
        for (int i = 0; i < r.size(); ++i) {
            at(r, i, "IDP", "FAMIO");
            const QVariant famio = r(i, "FAMIO");
            if (emptyName(famio)) return emptyField("SPPREP", "FAMIO");
            const QString key = keyText(famio);
            auto it = teacherMap_.constFind(key);
            if (it != teacherMap_.constEnd()) {
                if (!write(QStringLiteral("UPDATE SPPREP SET TABNOM = ?, MEMO = ? WHERE IDP = ?"),
                           "SPPREP", {{"TABNOM", r(i, "TABNOM")}, {"MEMO", r(i, "MEMO")}},
                           {it.value()}))
                    return false;
            } else {
                if (!write(
                        QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM, MEMO) VALUES (?, ?, ?)"),
                        "SPPREP",
                        {{"FAMIO", famio}, {"TABNOM", r(i, "TABNOM")}, {"MEMO", r(i, "MEMO")}}))
                    return false;
                teacherMap_.insert(key, db_->lastInsertId());
            }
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
                if (!write(QStringLiteral("UPDATE SPTIPZ SET MEMO = ? WHERE IDZ = ?"), "SPTIPZ",
                           {{"MEMO", r(i, "MEMO")}}, {it.value()}))
                    return false;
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
                if (!write(QStringLiteral("UPDATE SPGRUP SET IDP = ?, MEMO = ? WHERE IDG = ?"),
                           "SPGRUP", {{"IDP", idp}, {"MEMO", r(i, "MEMO")}}, {it.value()}))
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
                if (!write(QStringLiteral("UPDATE SPPRED SET KOD = ?, MEMO = ? WHERE IDD = ?"),
                           "SPPRED", {{"KOD", r(i, "KOD")}, {"MEMO", r(i, "MEMO")}}, {it.value()}))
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
        QHash<QString, qint64> map;
        if (!workingMap(
                QStringLiteral(
                    "SELECT IDN, IDP, IDG, IDD, coalesce(IDGG, 0) FROM SPNAGR ORDER BY rowid"),
                4, &map))
            return false;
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
            const QString key = join({QString::number(idp), QString::number(idg),
                                      QString::number(idd), QString::number(num0(r(i, "IDGG")))});
            const QList<std::pair<const char*, QVariant>> values = {{"CHSEM", r(i, "CHSEM")},
                                                                    {"DATNN", r(i, "DATNN")},
                                                                    {"DATKK", r(i, "DATKK")},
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
                QString sql =
                    QStringLiteral("UPDATE SPNAGR SET CHSEM = ?, DATNN = ?, DATKK = ?, MEMO = ?");
                QVariantList tail;
                if (role == Head) {
                    sql += QStringLiteral(", IDNN = ?");
                    tail << idn;
                } else if (role == Member) {
                    sql += QStringLiteral(", IDNN = ?");
                    tail << head;
                }
                sql += QStringLiteral(" WHERE IDN = ?");
                tail << idn;
                if (!write(sql, "SPNAGR", values, tail)) return false;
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
        QSet<QString> present;
        {
            std::unique_ptr<Recordset> rs = db_->openRecordset(
                QStringLiteral("SELECT DAT, UR, IDG, coalesce(IDGG, 0), IDD FROM UROKI "
                               "WHERE DAT >= ? AND DAT <= ?"),
                {DateToStorage(from), DateToStorage(to) + QStringLiteral(" 99")});
            // Unread, every lesson of the period would be added a second time.
            if (!rs) return dbFail();
            for (; !rs->eof(); rs->moveNext())
                present.insert(join(
                    {dateOf(rs->value(0)).toString(Qt::ISODate),
                     QString::number(num0(rs->value(1))), QString::number(num0(rs->value(2))),
                     QString::number(num0(rs->value(3))), QString::number(num0(rs->value(4)))}));
        }
        const Reader r(src_.table(QStringLiteral("UROKI")));
        QList<std::pair<QDate, int>> order;
        for (int i = 0; i < r.size(); ++i) {
            QDate date;
            if (inPeriodWithoutProject(r, i, from, to, &date)) order << std::pair{date, i};
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        int count = 0;
        for (const auto& [date, i] : order) {
            qint64 idp = 0, idg = 0, idd = 0;
            if (!references(r, i, &idp, &idg, &idd)) continue;
            auto load = srcLoad_.constFind(num0(r(i, "IDN")));
            if (load == srcLoad_.constEnd()) continue;
            const QString key = join({date.toString(Qt::ISODate), QString::number(num0(r(i, "UR"))),
                                      QString::number(idg), QString::number(num0(r(i, "IDGG"))),
                                      QString::number(idd)});
            if (present.contains(key)) continue;
            at(r, i, "ID");
            if (!write(
                    QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDGG, IDN, IDR, ZP, "
                                   "MORE, HAND) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    "UROKI",
                    {{"DAT", date},
                     {"UR", r(i, "UR")},
                     {"IDP", idp},
                     {"IDG", idg},
                     {"IDD", idd},
                     {"IDGG", r(i, "IDGG")},
                     {"IDN", load.value()},
                     {"IDR", r(i, "IDR")},
                     {"ZP", r(i, "ZP")},
                     {"MORE", r(i, "MORE")},
                     {"HAND", r(i, "HAND")}}))
                return false;
            present.insert(key);
            ++count;
        }
        *added = count;
        return true;
    }

    Database* db_;
    const LessonsSource& src_;
    DbError error_;
    QString refusedAt_;              // the source's table, record and field of a value refused
    QHash<QString, bool> required_;  // "TABLE.FIELD": a text the card requires
    QString record_;                 // the source row being merged, as messages name it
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
    // read. The engine spares the reading of the lessons plainly of another period (a
    // date written as this program writes it, a time of day or its fractions after it,
    // outside the period) or of a project (a number whose whole part is not 0); a date
    // written otherwise, or a project's number as a text, is left to the reading to judge.
    ColumnOf lessonDate("DAT"), lessonProject("IDR"), lessonLoad("IDN");
    QSet<qint64> loadsOfLessons;
    SourceRowFilter lessons;
    lessons.condition = [&](const QStringList& columns, QVariantList* params) {
        QStringList conditions;
        if (lessonDate.in(columns)) {
            conditions << QStringLiteral(
                "(DAT >= ? AND DAT < ? OR typeof(DAT) <> 'text' OR "
                "DAT NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')");
            *params << DateToStorage(from) << DateToStorage(to.addDays(1));
        }
        if (lessonProject.in(columns))
            conditions << QStringLiteral(
                "NOT (typeof(IDR) IN ('integer', 'real') AND abs(IDR) >= 1)");
        return conditions.join(QStringLiteral(" AND "));
    };
    lessons.keep = [&](const QStringList& columns, const QVariantList& row) {
        QDate date;
        if (!lessonOfPeriod(lessonDate(columns, row), lessonProject(columns, row), from, to, &date))
            return false;
        loadsOfLessons.insert(num0(lessonLoad(columns, row)));
        return true;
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
    return fromTables(tables);
}

std::unique_ptr<LessonsSource> LessonsSource::fromTables(
    const QList<std::pair<QString, SourceTable>>& tables) {
    auto source = std::make_unique<LessonsSource>();
    source->tables_ = tables;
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
                       QList<LessonListRow>* rows) {
    rows->clear();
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
    const Reader r(source.table(QStringLiteral("UROKI")));
    for (int i = 0; i < r.size(); ++i) {
        QDate date;
        if (!inPeriodWithoutProject(r, i, from, to, &date)) continue;
        const QVariant idd = r(i, "IDD"), idg = r(i, "IDG");
        if (isNull(idd) || isNull(idg) || !subjects.contains(num0(idd)) ||
            !groups.contains(num0(idg)))
            continue;
        const QVariant idp = r(i, "IDP");
        LessonListRow row;
        row.date = date;
        row.texts = {date.toString(QStringLiteral("dd.MM.yyyy")),
                     listText(r(i, "UR")),
                     isNull(idp) ? QString() : listText(teachers.value(num0(idp))),
                     listText(groups.value(num0(idg))),
                     listText(r(i, "IDGG")),
                     listText(subjects.value(num0(idd)))};
        rows->append(row);
    }
    std::stable_sort(
        rows->begin(), rows->end(),
        [](const LessonListRow& a, const LessonListRow& b) { return a.date < b.date; });
    return true;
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
