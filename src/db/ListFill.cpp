/*
 * Turns a list code into list items, each a text and a number. Directory lists come from kQueries,
 * a table of SQL text with key and display columns indexed by code number. Fixed lists are written
 * out in addListItems. Both kinds hand each item to an AddItem callback, so ListCodeItems and
 * ListViewRows can gather the items into their own QList. GetSprQuery gives out the parts of a
 * query entry, and ListItemNamed finds an item by its text.
 */
#include "db/ListFill.h"

#include <QDate>
#include <functional>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "db/TextRules.h"

namespace {

struct ListQuery {
    const char* sql;  // "": the code has no query
    // Column whose value, passed through ValKey and cast to int, becomes the item's number.
    const char* key;
    // Column shown as the item's text; a result without this column adds no items at all.
    const char* display;
};

// Codes 0..kLastQueryListCode, in code order. Text columns collate RU, so ORDER BY follows the
// Russian alphabet; the key after the named order keeps equal names in a stable order.
const ListQuery kQueries[ListNumber(kLastQueryListCode) + 1] = {
    {"SELECT SPPREP.* FROM SPPREP ORDER BY SPPREP.FAMIO, SPPREP.IDP", "IDP", "FAMIO"},
    {"SELECT SPGRUP.IDG, SPGRUP.NAIM AS GRP FROM SPGRUP ORDER BY SPGRUP.NAIM, SPGRUP.IDG", "IDG",
     "GRP"},
    {"SELECT SPKAUD.*, coalesce(SPKAUD.KAUDI, '') || '  ' || coalesce(SPKAUD.MEMO, '') AS AUD "
     "FROM SPKAUD ORDER BY SPKAUD.KAUDI, SPKAUD.IDA",
     "IDA", "AUD"},
    {"SELECT SPAUD.* FROM SPAUD ORDER BY SPAUD.NAIM, SPAUD.IDT", "IDT", "NAIM"},
    {"SELECT SPOTD.* FROM SPOTD ORDER BY SPOTD.SOKR, SPOTD.IDO", "IDO", "Sokr"},
    {"SELECT SPKAF.* FROM SPKAF ORDER BY SPKAF.NAIM, SPKAF.IDK", "IDK", "NAIM"},
    {"SELECT MONTH.* FROM MONTH ORDER BY MONTH.MN", "mn", "NAIM"},
    {"SELECT SPOTD.*, coalesce(SPOTD.KOD, '') || '  ' || coalesce(SPOTD.NAIM, '') AS OTD "
     "FROM SPOTD ORDER BY SPOTD.NAIM, SPOTD.IDO",
     "IDO", "OTD"},
    {"SELECT SPPRED.* FROM SPPRED ORDER BY SPPRED.NAIM, SPPRED.IDD", "idd", "NAIM"},
    {"SELECT SPOTD.* FROM SPOTD ORDER BY SPOTD.KOD, SPOTD.IDO", "IDO", "NAIM"},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"SELECT SPTIPZ.* FROM SPTIPZ ORDER BY SPTIPZ.NAIM, SPTIPZ.IDZ", "IDZ", "NAIM"},
    {"SELECT SPTIPG.* FROM SPTIPG ORDER BY SPTIPG.NAIM, SPTIPG.IDF", "IDF", "NAIM"},
    {"", "", ""},
    // "3*. 09/01/24-12/31/24 note": key, "*" for the active project, both dates as
    // two-digit month/day/year.
    {"SELECT SPRASP.*, CAST(SPRASP.IDR AS TEXT)"
     " || CASE WHEN SPRASP.DEY <> 0 THEN '*' ELSE '' END || '. '"
     " || coalesce(strftime('%m/%d/', SPRASP.DAT1)"
     " || substr(strftime('%Y', SPRASP.DAT1), 3, 2), '') || '-'"
     " || coalesce(strftime('%m/%d/', SPRASP.DAT2)"
     " || substr(strftime('%Y', SPRASP.DAT2), 3, 2), '')"
     " || ' ' || coalesce(SPRASP.MEMO, '') AS PRO FROM SPRASP ORDER BY SPRASP.IDR",
     "IDR", "PRO"},
    {"SELECT SPVID.* FROM SPVID ORDER BY SPVID.NAIM, SPVID.IDV", "IDV", "NAIM"},
    // A missing patronymic leaves no trailing blank; a missing name leaves two blanks.
    {"SELECT SPSTUD.*, trim(trim(coalesce(SPSTUD.FAM, '')) || ' ' || trim(coalesce(SPSTUD.IM, ''))"
     " || ' ' || trim(coalesce(SPSTUD.OTCH, ''))) AS NAIM FROM SPSTUD"
     " WHERE (SPSTUD.prikazOtch = '' OR SPSTUD.prikazOtch IS NULL)"
     " ORDER BY SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH, SPSTUD.ID",
     "ID", "NAIM"},
    {"SELECT SPBALL.* FROM SPBALL ORDER BY SPBALL.OCEN, SPBALL.IDB", "IDB", "NAIMOC"},
};

using AddItem = std::function<void(const QString& text, int data)>;

// A Null or missing value shows as an empty text. A date shows day first, e.g. the first of
// September of a year shows as "01.09.<year>". Any other type goes through toString.
QString itemText(const QVariant& v) {
    if (!v.isValid()) return QString();
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

// The rows of a code's query; nothing when the query cannot run.
void addQueryItems(ListCode code, const AddItem& add) {
    // Guards the kQueries index, so codes past kLastQueryListCode add nothing here; so does having
    // no open database.
    if (code < kListTeachers || code > kLastQueryListCode || !gDatabase) return;
    const ListQuery& q = kQueries[ListNumber(code)];
    // Codes 10..16 and 19 have empty SQL, so here they add nothing.
    if (!*q.sql) return;
    // A query that fails to open gives null, and the list stays empty without a message.
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(QString::fromUtf8(q.sql));
    if (!rs) return;
    const QString display = QString::fromUtf8(q.display);
    const QString key = QString::fromUtf8(q.key);
    if (!rs->hasField(display)) return;
    for (; !rs->eof(); rs->moveNext())
        add(itemText(rs->value(display)), int(ValKey(rs->value(key))));
    CloseRecordset(rs);
}

// With positions the item numbers run 0, 1, 2 in list order (roles: Администратор 0, Диспетчер 1,
// Пользователь 2); without them every item is 0 (both sexes give 0).
void addFixedTexts(const QStringList& texts, bool positions, const AddItem& add) {
    for (int i = 0; i < texts.size(); ++i) add(texts.at(i), positions ? i : 0);
}

void addListItems(ListCode code, const AddItem& add) {
    switch (code) {
        // Numbered by position, so January is 0 and December 11.
        case kListMonths:
            addFixedTexts({"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август",
                           "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"},
                          true, add);
            return;
        case kListSubgroups:
            // The range is inclusive. With gSubgroupCount 2 the items are "0 (группа полностью)",
            // "1 п/г" and "2 п/г", numbered 0, 1 and 2.
            for (int n = 0; n <= gSubgroupCount; ++n)
                add(QString::number(n) +
                        (n == 0 ? QStringLiteral(" (группа полностью)") : QStringLiteral(" п/г")),
                    n);
            return;
        case kListRoles:
            addFixedTexts({"Администратор", "Диспетчер", "Пользователь"}, true, add);
            return;
        case kListSexes:
            addFixedTexts({"Мужской", "Женский"}, false, add);
            return;
        case kListPassed:
            addFixedTexts({"прошел", "прошла", "не предусмотрены"}, false, add);
            return;
        case kListEducationDocuments: {
            // The year is worked out anew on each fill as the current year minus three, and all
            // four texts share it.
            const QString tail =
                QString::number(QDate::currentDate().year() - 3) + QStringLiteral(" году");
            addFixedTexts({"Аттестат об основном общем образовании, выданный в " + tail,
                           "Аттестат о среднем (полном) общем образовании, выданный в " + tail,
                           "Диплом о начальном профессиональном образовании, выданный в " + tail,
                           "Диплом о среднем профессиональном образовании, выданный в " + tail},
                          false, add);
            return;
        }
        case kListEducationForms:
            addFixedTexts(
                {"очная форма", "очно-заочная (вечерняя) форма", "заочная форма", "экстернат"},
                false, add);
            return;
        case kListOneToFour:
            addFixedTexts({"1", "2", "3", "4"}, true, add);
            return;
        // Every code not handled above goes to its query, including those whose entry is empty.
        default:
            addQueryItems(code, add);
            return;
    }
}

}  // namespace

// Gathers the items in the order the query or fixed list hands them out.
QList<ListItem> ListCodeItems(ListCode code) {
    QList<ListItem> items;
    addListItems(code, [&items](const QString& text, int data) { items.append({text, data}); });
    return items;
}

// The part is checked before the code, so a bad part gives "" even for a code outside 0..23.
QVariant GetSprQuery(ListCode code, int part) {
    if (part < 0 || part > 2) return QStringLiteral("");
    if (code < kListTeachers || code > kLastQueryListCode) return QVariant();
    const ListQuery& q = kQueries[ListNumber(code)];
    // For example, part 1 of kListMonths gives "mn" and part 2 gives "NAIM".
    const char* text = part == 0 ? q.sql : (part == 1 ? q.key : q.display);
    return QString::fromUtf8(text);
}

QList<ListItem> ListViewRows(ListCode code) {
    QList<ListItem> rows;
    // Subgroups here drop the " п/г" suffix of the drop-down list. Every other code goes straight
    // to its query, skipping the fixed lists, so kListMonths gives MONTH's rows and kListRoles
    // nothing.
    if (code == kListSubgroups) {
        for (int n = 0; n <= gSubgroupCount; ++n)
            rows.append({n == 0 ? QStringLiteral("0 (группа полностью)") : QString::number(n), n});
    } else {
        addQueryItems(code, [&rows](const QString& text, int key) { rows.append({text, key}); });
    }
    return rows;
}

// An exact match wins, even over an earlier item that only shares its NameKey.
int ListItemNamed(const QStringList& items, const QString& text) {
    const qsizetype exact = items.indexOf(text);
    // When the text's NameKey is empty, only the exact search counts, so -1 comes back when there
    // is no equal item.
    if (exact >= 0 || NameKey(text).isEmpty()) return int(exact);
    const QString key = NameKey(text);
    // The first item whose NameKey equals the text's is returned; NameKey is computed anew for
    // each item on each call.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (NameKey(items.at(i)) == key) return int(i);
    return -1;
}
