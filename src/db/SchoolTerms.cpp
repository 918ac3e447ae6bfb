/*
 * Swaps college wording for school wording using a fixed, ordered list of word pairs, each tried
 * against the text as a case-insensitive substring. The array form applies it element by element,
 * and the month names sit beside it.
 */
#include "db/SchoolTerms.h"

#include "db/SharedState.h"

namespace {

struct TermPair {
    const char* college;
    const char* school;
};

// Longer forms stand before their prefixes. "подгруппы"/"подгруппа" map to themselves
// so that, with one replacement wanted, they keep the group pairs off those words;
// the two "группы" pairs are told apart by the caller's skip count.
constexpr TermPair kPairs[] = {
    {"пара", "час"},
    {"поточное занятие", "поточный урок"},
    {"учебные занятия", "уроки"},
    {"занятие", "урок"},
    {"занятия", "урока"},
    {"занятий", "уроков"},
    {"преподаватель", "учитель"},
    {"преподаватели", "учителя"},
    {"преподавателя", "учителя"},
    {"преподавателям", "учителям"},
    {"преподавателем", "учителем"},
    {"преподавателей", "учителей"},
    {"преподавателю", "учителю"},
    {"учебные группы", "классы"},
    {"подгруппы", "подгруппы"},
    {"подгруппа", "подгруппа"},
    {"группы", "класса"},
    {"группы", "классы"},
    {"группе", "классе"},
    {"группах", "классах"},
    {"группам", "классам"},
    {"группа", "класс"},
    {"группу", "класс"},
    {"групп", "классов"},
    {"курс", "год"},
    {"специальности", "параллели"},
    {"специальность", "параллель"},
    {"специальностей", "параллелей"},
    {"специальностям", "параллелям"},
    {"кафедры", "методические объединения"},
    {"кафедра", "методическое объединение"},
    {"кафедру", "методическое объединение"},
    {"кафедр", "объединений"},
    {"дисциплины", "предметы"},
    {"дисциплинами", "предметами"},
    {"дисциплина", "предмет"},
    {"дисциплине", "предмету"},
    {"дисциплину", "предмет"},
    {"дисциплин", "предметов"},
    {"часов в семестре", "часов в неделю"},
    {"студентов", "учащихся"},
    {"студенты", "учащиеся"},
    {"студент", "учащийся"},
};

}  // namespace

QString ApplySchoolTerms(const QString& text, int all, int skip) {
    QString r = text;
    if (gSchoolMode == 0) return r;
    if (r.trimmed().isEmpty()) return r;

    int matched = 0;
    for (const TermPair& pair : kPairs) {
        const QString college = QString::fromUtf8(pair.college);
        // Only the first occurrence is located: it counts the pair as matched and supplies the
        // case. The replace below covers every occurrence.
        const qsizetype at = r.indexOf(college, 0, Qt::CaseInsensitive);
        if (at < 0) continue;
        // For the text "группы" with skip 1, the "подгруппы" pairs do not match. The first
        // "группы" pair matches and is passed over, making matched 1, and the second pair then
        // gives "классы".
        if (matched != skip) {
            ++matched;
            continue;
        }
        QString replacement = QString::fromUtf8(pair.school);
        const QChar first = r.at(at);
        // One replacement text serves every occurrence, so when the first occurrence is
        // capitalised, later lower-case ones are replaced with the capital form too.
        if (first.toUpper() == first) replacement[0] = replacement.at(0).toUpper();
        r.replace(college, replacement, Qt::CaseInsensitive);
        if (all == 0) return r;
    }
    return r;
}

QStringList ApplySchoolTermsArray(const QStringList& texts, int all) {
    QStringList result;
    result.reserve(texts.size());
    for (const QString& t : texts)
        result << ApplySchoolTerms(t.isNull() ? QStringLiteral("") : t, all, 0);
    return result;
}

QString MonthName(int month) {
    static const QStringList names = {
        QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
        QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
        QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
        QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    // QStringList::value gives an empty string for an index out of range, so 0 or 13 yield "".
    return names.value(month - 1);
}
