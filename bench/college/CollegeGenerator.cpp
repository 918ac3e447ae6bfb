// The rows go in through raw prepared statements in one transaction: the engine
// layer's per-row checks would cost more than the rest of the generator, and every
// value written here is the program's own (widths and ranges are kept by construction).
// The schema and the performance indexes come from the program's own code.

#include "CollegeGenerator.h"

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "db/DatabaseFile.h"
#include "db/Schema.h"
#include "platform/Prompt.h"

namespace {

// xorshift64*: the same numbers on every platform and library.
class Random {
public:
    // The seed is scrambled so that nearby seeds start far apart. A zero state would stay zero
    // under xorshift, so it becomes 1. Four warm-up steps follow before the first value is used.
    explicit Random(quint64 seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
        if (s_ == 0) s_ = 1;
        for (int i = 0; i < 4; ++i) next();
    }
    // The state goes through three xorshift steps, and the returned value is the state times a
    // constant. The state itself is never multiplied.
    quint64 next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    // 0 <= value < n
    int below(int n) { return int((next() >> 33) % quint64(n)); }
    // 0 <= value < 1
    double unit() { return double(next() >> 11) / double(1ull << 53); }

private:
    // The only state; it is never zero after construction.
    quint64 s_;
};

// mix joins the seed with a stream number, so each part draws from its own sequence: teachers 1,
// people 2, subject choice 3, regrades 5. Changing what one part draws leaves the others' numbers
// unchanged.
quint64 mix(quint64 a, quint64 b) {
    return (a + 0x9E3779B97F4A7C15ull) * 31 + b * 0xBF58476D1CE4E5B9ull;
}

const char* const kMaleSurnames[] = {
    "Иванов",  "Смирнов", "Кузнецов", "Попов",    "Васильев", "Петров",    "Соколов", "Михайлов",
    "Новиков", "Фёдоров", "Морозов",  "Волков",   "Алексеев", "Лебедев",   "Семёнов", "Егоров",
    "Павлов",  "Козлов",  "Степанов", "Николаев", "Орлов",    "Андреев",   "Макаров", "Никитин",
    "Захаров", "Зайцев",  "Соловьёв", "Борисов",  "Яковлев",  "Григорьев", "Романов", "Воробьёв"};
const char* const kMaleNames[] = {"Александр", "Дмитрий", "Максим", "Сергей", "Андрей",
                                  "Алексей",   "Артём",   "Илья",   "Кирилл", "Михаил",
                                  "Никита",    "Матвей",  "Роман",  "Егор",   "Арсений"};
const char* const kFemaleNames[] = {"Анастасия", "Мария",      "Дарья",     "Анна",  "Елизавета",
                                    "Полина",    "Виктория",   "Екатерина", "Софья", "Алиса",
                                    "Ксения",    "Александра", "Вероника",  "Арина", "Валерия"};
const char* const kFathers[] = {"Александров", "Дмитриев", "Сергеев",  "Андреев",  "Алексеев",
                                "Иванов",      "Петров",   "Николаев", "Михайлов", "Викторов"};

const char* const kGeneralSubjects[] = {"Русский язык",
                                        "Литература",
                                        "Иностранный язык",
                                        "Математика",
                                        "История",
                                        "Физическая культура",
                                        "Основы безопасности жизнедеятельности",
                                        "Информатика",
                                        "Физика",
                                        "Химия",
                                        "Обществознание",
                                        "Биология",
                                        "География",
                                        "Астрономия",
                                        "Основы философии",
                                        "Психология общения",
                                        "Экономика организации",
                                        "Инженерная графика",
                                        "Техническая механика",
                                        "Электротехника"};
// Each row is a short name, a code and a full name. With more departments than rows, the rows
// repeat with a round number added (see directories).
const char* const kDepartments[][3] = {
    {"ПР", "09.02.07", "Информационные системы и программирование"},
    {"ЭЛ", "13.02.11", "Техническая эксплуатация электрического оборудования"},
    {"ЭК", "38.02.01", "Экономика и бухгалтерский учёт"},
    {"ТМ", "15.02.08", "Технология машиностроения"},
    {"СВ", "22.02.06", "Сварочное производство"},
    {"АВ", "23.02.07", "Техническое обслуживание автотранспорта"}};
const char* const kTopics[] = {"Разработка модулей программного обеспечения",
                               "Проектирование и эксплуатация систем",
                               "Организация работ подразделения",
                               "Технология выполнения работ",
                               "Контроль качества",
                               "Техническое обслуживание и ремонт",
                               "Документационное обеспечение",
                               "Учебная практика"};
// Each row is a day, a zero-based month and a name. directories stores (month + 1) * 100 + day, so
// {"23", "1"} becomes 223, which workingDays matches as month 2 * 100 + day 23.
const char* const kHolidays[][3] = {{"1", "0", "Новогодние каникулы"},
                                    {"2", "0", "Новогодние каникулы"},
                                    {"3", "0", "Новогодние каникулы"},
                                    {"4", "0", "Новогодние каникулы"},
                                    {"5", "0", "Новогодние каникулы"},
                                    {"6", "0", "Новогодние каникулы"},
                                    {"7", "0", "Рождество Христово"},
                                    {"8", "0", "Новогодние каникулы"},
                                    {"23", "1", "День защитника Отечества"},
                                    {"8", "2", "Международный женский день"},
                                    {"1", "4", "Праздник Весны и Труда"},
                                    {"9", "4", "День Победы"},
                                    {"12", "5", "День России"},
                                    {"4", "10", "День народного единства"}};

// The subjects of one group and semester: the first is taught to two groups at once
// (a linked load), the second to each subgroup by its own teacher, the last is passed
// ("Зачет") instead of graded.
constexpr int kSubjectsPerSemester = 8;
// These are positions in the semester's eight subjects. The linked and split subjects take the
// first two slots; the passed subject takes the last.
constexpr int kLinkedSubject = 0;
constexpr int kSplitSubject = 1;
constexpr int kPassSubject = kSubjectsPerSemester - 1;

// A student as kept in memory for the journal passes. absenceWeight scales the absence chance and
// ability is the centre of the student's marks.
struct Student {
    qint64 id = 0;
    int subgroup = 1;
    // The weight is drawn between 0.3 and 1.7, so the mean chance stays near absenceRate_.
    double absenceWeight = 1.0;
    double ability = 4.0;
    QDate expelledOn;  // null: studying
};

// One SPNAGR row as the lessons need it. idn is its row id. link is the idn of the first group's
// linked load, or 0. subgroup 0 means the whole group.
struct Load {
    qint64 idn = 0;
    qint64 link = 0;
    int subject = 0;  // 1-based SPPRED key
    int teacher = 0;
    int subgroup = 0;
    int room = 0;
};

// Wraps a raw SQLite connection. The first error is kept, and after it every insert and exec
// refuses to run, so the Generator can keep calling and check ok() once.
class Writer {
public:
    explicit Writer(sqlite3* db) : db_(db) {}
    // Finalizes every prepared statement. It must run before the connection closes, which is why
    // the Generator lives in an inner scope in GenerateCollegeDatabase.
    ~Writer() {
        for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    }
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // A failed prepare records the error and returns null. insert then returns false for that
    // statement.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            fail();
            return nullptr;
        }
        statements_.push_back(st);
        return st;
    }
    // Binds the values in order (nullptr/empty: Null) and runs the statement.
    template <typename... Args>
    bool insert(sqlite3_stmt* st, const Args&... args) {
        // Arguments bind in order to placeholders 1, 2, 3 through the fold below. The statement is
        // reset after each step so it can run again; SQLite keeps earlier bindings, and each call
        // overwrites them.
        if (!st || !ok()) return false;
        int i = 0;
        (bindOne(st, ++i, args), ...);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            fail();
            return false;
        }
        return true;
    }
    bool exec(const char* sql) {
        if (!ok()) return false;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail();
            return false;
        }
        return true;
    }
    // The rowid of this connection's last successful insert, so it must be read straight after
    // that insert.
    qint64 lastId() const { return sqlite3_last_insert_rowid(db_); }

private:
    void fail() {
        // Only the first message is kept, because later failures are usually caused by the first.
        if (error_.isEmpty()) error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    static void bindOne(sqlite3_stmt* st, int i, std::nullptr_t) { sqlite3_bind_null(st, i); }
    static void bindOne(sqlite3_stmt* st, int i, int v) { sqlite3_bind_int(st, i, v); }
    static void bindOne(sqlite3_stmt* st, int i, qint64 v) { sqlite3_bind_int64(st, i, v); }
    // true is stored as -1 and false as 0.
    static void bindOne(sqlite3_stmt* st, int i, bool v) { sqlite3_bind_int(st, i, v ? -1 : 0); }
    // A null array becomes SQL NULL, but an empty non-null array becomes an empty text. A default
    // QString is null, so an unset memo is stored as NULL.
    static void bindOne(sqlite3_stmt* st, int i, const QByteArray& v) {
        if (v.isNull())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    static void bindOne(sqlite3_stmt* st, int i, const QString& v) {
        bindOne(st, i, v.isNull() ? QByteArray() : v.toUtf8());
    }
    // SQLITE_STATIC means SQLite keeps the pointer without copying. The callers pass string
    // literals, which outlive the step.
    static void bindOne(sqlite3_stmt* st, int i, const char* v) {
        sqlite3_bind_text(st, i, v, -1, SQLITE_STATIC);
    }
    // An invalid QDate, such as a studying student's expelledOn, is stored as NULL. Any other date
    // is stored as yyyy-MM-dd text.
    static void bindOne(sqlite3_stmt* st, int i, const QDate& d) {
        bindOne(st, i,
                d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() : QByteArray());
    }

    sqlite3* db_;
    QString error_;
    std::vector<sqlite3_stmt*> statements_;
};

QString U(const char* s) { return QString::fromUtf8(s); }

// Builds every row in one transaction. run's order matters: directories sets rooms_, holidays_ and
// the teachers, and people fills students_ and groupDepartment_, which timetable reads.
class Generator {
public:
    Generator(sqlite3* db, const CollegeSize& size, quint32 seed, CollegeCounts* counts)
        : w_(db), size_(size), seed_(seed), c_(*counts) {}

    bool run() {
        if (!w_.exec("BEGIN")) return false;
        directories();
        settings();
        people();
        timetable();
        // Every step runs even after a failure, because the Writer's calls turn into no-ops; the
        // first error is checked only here.
        if (!w_.ok()) {
            w_.exec("ROLLBACK");
            return false;
        }
        return w_.exec("COMMIT");
    }
    QString error() const { return w_.error(); }
    bool exec(const QString& sql) { return w_.exec(sql.toUtf8().constData()); }

private:
    // ---- small directories ----
    void directories() {
        // HOLI receives the zero-based month from the table as it stands.
        sqlite3_stmt* holi = w_.prepare("INSERT INTO HOLI (DAY, MN, NAIM) VALUES (?, ?, ?)");
        for (const auto& h : kHolidays) {
            w_.insert(holi, QByteArray(h[0]).toInt(), QByteArray(h[1]).toInt(), h[2]);
            holidays_.insert((QByteArray(h[1]).toInt() + 1) * 100 + QByteArray(h[0]).toInt());
            ++c_.holidays;
        }
        sqlite3_stmt* time = w_.prepare("INSERT INTO UR_TIME (IDUR, NAIM) VALUES (?, ?)");
        for (int u = 1; u <= size_.lessonsPerDay; ++u) {
            // Lessons last 90 minutes and start every 110 minutes from 8:30, so lesson 2 reads
            // "10:20 - 11:50".
            const QTime start = QTime(8, 30).addSecs((u - 1) * 110 * 60);
            w_.insert(time, u,
                      start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") +
                          start.addSecs(90 * 60).toString(QStringLiteral("HH:mm")));
        }
        sqlite3_stmt* users = w_.prepare("INSERT INTO USERS (NAIM, ROLE) VALUES (?, ?)");
        for (const char* name : {"Методист", "Секретарь учебной части", "Заведующий отделением"}) {
            w_.insert(users, name, 2);
        }
        c_.users = 6;  // the three starting users and these
        sqlite3_stmt* ball = w_.prepare("INSERT INTO SPBALL (OCEN, NAIMOC) VALUES (?, ?)");
        const char* const scale[] = {"Зачет", "неудовлетворительно", "удовлетворительно", "хорошо",
                                     "отлично"};
        // Code 1 is the pass entry and codes 2 to 5 are marks. markOf clamps to 2..5, and a passed
        // final grade uses 1.
        for (int grade = 1; grade <= 5; ++grade) w_.insert(ball, grade, scale[grade - 1]);
        sqlite3_stmt* vid = w_.prepare("INSERT INTO SPVID (NAIM) VALUES (?)");
        for (const char* name : {"Очная", "Заочная", "Очно-заочная", "Экстернат"})
            w_.insert(vid, name);
        sqlite3_stmt* tipg = w_.prepare("INSERT INTO SPTIPG (NAIM) VALUES (?)");
        for (const char* name : {"На базе 9 классов", "На базе 11 классов"}) w_.insert(tipg, name);
        sqlite3_stmt* tipz = w_.prepare("INSERT INTO SPTIPZ (NAIM) VALUES (?)");
        for (const char* name : {"Лекция", "Практическое занятие", "Лабораторная работа"})
            w_.insert(tipz, name);
        sqlite3_stmt* aud = w_.prepare("INSERT INTO SPAUD (NAIM, SOKR) VALUES (?, ?)");
        w_.insert(aud, "Учебный кабинет", "К");
        w_.insert(aud, "Лаборатория", "Л");
        w_.insert(aud, "Спортивный зал", "С");
        // At least ten rooms, otherwise a quarter more rooms than groups: 40 groups give 50 rooms.
        rooms_ = std::max(10, size_.groups + size_.groups / 4);
        sqlite3_stmt* kaud =
            w_.prepare("INSERT INTO SPKAUD (IDT, KAUDI, KOL, IA) VALUES (?, ?, ?, ?)");
        // Every seventh room gets type 2. Numbers go by forties: room 1 is "102", room 39 is "140"
        // and room 40 is "201". Every room holds 30.
        for (int r = 1; r <= rooms_; ++r)
            w_.insert(kaud, r % 7 == 0 ? 2 : 1, QString::number(100 * (1 + r / 40) + r % 40 + 1),
                      30, r);
        sqlite3_stmt* prih =
            w_.prepare("INSERT INTO SPPRIH (NAIM, TABEL, ALLDAY, RABDAY) VALUES (?, ?, ?, ?)");
        w_.insert(prih, "Методический день", "МД", true, false);
        w_.insert(prih, "Командировка", "К", true, true);
        sqlite3_stmt* rasp =
            w_.prepare("INSERT INTO SPRASP (DEY, DAT1, DAT2, MEMO) VALUES (?, ?, ?, ?)");
        // One main timetable covers the last study year.
        w_.insert(rasp, true, QDate(lastYear(), 9, 1), QDate(lastYear() + 1, 6, 30),
                  "Основное расписание");

        // There are two more chairs than departments. Teachers are spread over the chairs
        // round-robin below.
        const int chairs = std::max(1, size_.departments + 2);
        sqlite3_stmt* kaf = w_.prepare("INSERT INTO SPKAF (NAIM) VALUES (?)");
        for (int k = 1; k <= chairs; ++k)
            w_.insert(kaf, QStringLiteral("Цикловая комиссия № %1").arg(k));

        sqlite3_stmt* otd = w_.prepare("INSERT INTO SPOTD (SOKR, KOD, NAIM) VALUES (?, ?, ?)");
        for (int d = 0; d < size_.departments; ++d) {
            // The seventh department, with six rows, is round 1. It becomes "ПР2" with " (2)"
            // after its full name.
            const auto& dep = kDepartments[d % std::size(kDepartments)];
            const int round = d / int(std::size(kDepartments));
            w_.insert(otd, round ? U(dep[0]) + QString::number(round + 1) : U(dep[0]), dep[1],
                      round ? U(dep[2]) + QStringLiteral(" (%1)").arg(round + 1) : U(dep[2]));
            ++c_.departments;
        }

        sqlite3_stmt* pred =
            w_.prepare("INSERT INTO SPPRED (NAIM, KOD, MEMO, TRUD) VALUES (?, ?, ?, ?)");
        const int general = int(std::size(kGeneralSubjects));
        // The general subjects come first. The rest get module codes: with 20 general subjects and
        // 8 topics, s = 29 gives k = 9 and the code "МДК.02.02". Hours cycle through 36, 54, 72
        // and 90.
        for (int s = 0; s < size_.subjects; ++s) {
            QString name;
            QString code;
            if (s < general) {
                name = U(kGeneralSubjects[s]);
                code = QStringLiteral("ОД.%1").arg(s + 1, 2, 10, QLatin1Char('0'));
            } else {
                const int k = s - general;
                code = QStringLiteral("МДК.%1.%2")
                           .arg(k / int(std::size(kTopics)) + 1, 2, 10, QLatin1Char('0'))
                           .arg(k % int(std::size(kTopics)) + 1, 2, 10, QLatin1Char('0'));
                name = code + QLatin1Char(' ') + U(kTopics[k % std::size(kTopics)]);
            }
            w_.insert(pred, name, code, name, 36 + 18 * (s % 4));
            ++c_.subjects;
        }

        sqlite3_stmt* prep =
            w_.prepare("INSERT INTO SPPREP (FAMIO, TABNOM, IDK, MEMO) VALUES (?, ?, ?, ?)");
        // The feminine surname adds "а" to the table's form. Personnel numbers run from 1000, and
        // every ninth teacher gets a memo.
        Random r(mix(seed_, 1));
        for (int t = 0; t < size_.teachers; ++t) {
            const bool male = r.below(2) == 0;
            const QString surname = U(kMaleSurnames[r.below(std::size(kMaleSurnames))]);
            const QString famio =
                (male ? surname : surname + QStringLiteral("а")) + QLatin1Char(' ') +
                U(kMaleNames[r.below(std::size(kMaleNames))]).left(1) + QStringLiteral(".") +
                U(kFathers[r.below(std::size(kFathers))]).left(1) + QStringLiteral(".");
            w_.insert(prep, famio, QString::number(1000 + t), 1 + t % chairs,
                      t % 9 == 0 ? QStringLiteral("совместитель") : QString());
            ++c_.teachers;
        }
    }

    // The last study year is fixed, so the dates do not depend on when the generator runs.
    int lastYear() const { return 2022; }
    // studyYears years ending at lastYear, at least one.
    int firstYear() const { return lastYear() - std::max(1, size_.studyYears) + 1; }

    void settings() {
        // With no WHERE clause, these values go to every row RASP already has in the empty schema.
        sqlite3_stmt* rasp = w_.prepare(
            "UPDATE RASP SET NAIM = ?, ADR = ?, DIR_D = ?, DIR_FIO = ?, OTV_D = ?, OTV_FIO = ?, "
            "MNJ = 2, Uroki = -1, DATR = ?, DATN = ?, DATK = ?");
        w_.insert(rasp, "ГБПОУ «Энский политехнический колледж»", "г. Энск, ул. Профсоюзная, д. 12",
                  "Директор", "Петров П.П.", "Заместитель директора", "Сидорова А.В.",
                  QDate(lastYear() + 1, 3, 15), QDate(lastYear(), 9, 1),
                  QDate(lastYear() + 1, 6, 30));
    }

    // ---- groups and students ----
    void people() {
        sqlite3_stmt* grup = w_.prepare(
            "INSERT INTO SPGRUP (IDO, NAIM, KURS, FINAL, IDP, IDF, IDV, IG) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        sqlite3_stmt* stud = w_.prepare(
            "INSERT INTO SPSTUD (IDG, IDGG, D_R, DOC, POL, FAM, IM, OTCH, MEMO, ADR, TEL, "
            "prikazOtch, prichOtch) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Random r(mix(seed_, 2));
        students_.resize(size_.groups);
        groupDepartment_.resize(size_.groups);
        for (int g = 0; g < size_.groups; ++g) {
            // Groups go round-robin over departments, and within a department the course cycles 1
            // to 4. With two departments, g = 10 gives dep 0 and inDep 5, so course 2, number 2,
            // named "ПР-22".
            const int dep = g % std::max(1, size_.departments);
            const int inDep = g / std::max(1, size_.departments);
            const int course = 1 + inDep % 4;
            groupDepartment_[g] = dep;
            const QString sokr = U(kDepartments[dep % std::size(kDepartments)][0]);
            const QString name = sokr + QStringLiteral("-%1%2").arg(course).arg(1 + inDep / 4) +
                                 (dep >= int(std::size(kDepartments))
                                      ? QString::number(dep / int(std::size(kDepartments)) + 1)
                                      : QString());
            // Only fourth-course groups are final. IDP steps through the teachers by seven and IDF
            // alternates between 1 and 2.
            w_.insert(grup, dep + 1, name.left(30), course, course == 4,
                      1 + (g * 7) % std::max(1, size_.teachers), 1 + g % 2, 1, g + 1);
            // The group has two below to two above studentsPerGroup, but never fewer than 2.
            const int count = std::max(2, size_.studentsPerGroup - 2 + r.below(5));
            for (int i = 0; i < count; ++i) {
                Student s;
                // Subgroups alternate, so each holds about half the group.
                s.subgroup = 1 + i % 2;
                s.absenceWeight = 0.3 + 1.4 * r.unit();
                s.ability = 2.8 + 2.0 * r.unit();
                const bool male = r.below(5) < 3;
                const QString surname = U(kMaleSurnames[r.below(std::size(kMaleSurnames))]);
                const QString father = U(kFathers[r.below(std::size(kFathers))]);
                const QString given = male ? U(kMaleNames[r.below(std::size(kMaleNames))])
                                           : U(kFemaleNames[r.below(std::size(kFemaleNames))]);
                QString order;
                QString reason;
                // About 3 in 100 students are expelled, on a day 20 to 259 days after the first of
                // September of the last year.
                if (r.below(100) < 3) {
                    s.expelledOn = QDate(lastYear(), 9, 1).addDays(20 + r.below(240));
                    order = QStringLiteral("Приказ № %1-к от %2")
                                .arg(100 + r.below(400))
                                .arg(s.expelledOn.toString(QStringLiteral("dd.MM.yyyy")));
                    reason = r.below(2) ? QStringLiteral("По собственному желанию")
                                        : QStringLiteral("За академическую неуспеваемость");
                    ++c_.expelled;
                }
                // The birth year depends on the course: course 1 means 16 years before lastYear.
                const QDate born = QDate(lastYear() - 15 - course, 1, 1).addDays(r.below(365));
                w_.insert(stud, g + 1, s.subgroup, born,
                          QStringLiteral("Паспорт 45 %1 %2")
                              .arg(10 + r.below(90))
                              .arg(100000 + r.below(900000)),
                          male, male ? surname : surname + QStringLiteral("а"), given,
                          male ? father + QStringLiteral("ич") : father + QStringLiteral("на"),
                          i == 0 ? QStringLiteral("староста") : QString(),
                          QStringLiteral("г. Энск, ул. Садовая, д. %1, кв. %2")
                              .arg(1 + r.below(90))
                              .arg(1 + r.below(200)),
                          QStringLiteral("+7 9%1").arg(100000000 + r.below(800000000)), order,
                          reason);
                // The rowid is kept so absences and grades can refer to the student.
                s.id = w_.lastId();
                students_[g].push_back(s);
                ++c_.students;
            }
        }
    }

    // ---- the teaching load and the lessons, absences and grades with them ----
    QList<QDate> workingDays(const QDate& from, const QDate& to) const {
        QList<QDate> days;
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            if (d.dayOfWeek() > 5) continue;
            if (holidays_.contains(d.month() * 100 + d.day())) continue;
            days << d;
        }
        return days;
    }

    // Distinct subjects of a pair of groups in one semester.
    std::array<int, kSubjectsPerSemester> semesterSubjects(int pair, int dep, int year,
                                                           int semester) const {
        // The stream depends on the pair, year and semester alone, so the dry pass and the writing
        // pass pick the same subjects.
        Random r(mix(mix(seed_, 3), (pair * 64 + year) * 2 + semester));
        std::vector<int> pool;
        const int general = std::min(size_.subjects, int(std::size(kGeneralSubjects)));
        for (int s = 0; s < general; ++s) pool.push_back(s);
        const int special = size_.subjects - general;
        if (special > 0) {
            const int per = std::max(1, special / std::max(1, size_.departments));
            // Each department takes its own run of specialised subjects. With 8 specialised
            // subjects and 2 departments, department 1 adds keys 24 to 27 after 20 general ones.
            for (int k = 0; k < per; ++k) pool.push_back(general + (dep * per + k) % special);
        }
        std::sort(pool.begin(), pool.end());
        pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
        // A Fisher-Yates shuffle with the seeded stream.
        for (int i = int(pool.size()) - 1; i > 0; --i) std::swap(pool[i], pool[r.below(i + 1)]);
        std::array<int, kSubjectsPerSemester> out{};
        // When the pool has fewer than eight subjects, it wraps and subjects repeat. The returned
        // keys are 1-based.
        for (int i = 0; i < kSubjectsPerSemester; ++i) out[i] = 1 + pool[i % pool.size()];
        return out;
    }

    void timetable() {
        sqlite3_stmt* nagr = w_.prepare(
            "INSERT INTO SPNAGR (IDP, IDG, IDD, IDT, CHSEM, DATNN, DATKK, CH, IDGG, PRAKT, WITHD, "
            "IDZ, IDNN, NO_CALC, IDA, PO_ZAM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 0, ?, "
            "0)");
        sqlite3_stmt* nagrHours = w_.prepare("UPDATE SPNAGR SET CH = ?, CHSEM = ? WHERE IDN = ?");
        uroki_ = w_.prepare(
            "INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDA, IDD, IDN, IDR, ZP, MORE, HAND, IDI, "
            "IDNN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, 0, 0, ?)");
        pos_ = w_.prepare(
            "INSERT INTO POS (ID, uv, nuv, dat, UR, IDD, IDDG) VALUES (?, ?, ?, ?, ?, ?, ?)");
        usp_ = w_.prepare("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, ?, ?, ?, ?, ?)");

        // Rates: expected student-lessons and the fixed grades first, from one dry pass.
        dryRun_ = true;
        forEachSemester(nullptr, nullptr);
        // For example, 50,000 wanted absences over 1,000,000 student-lessons give a rate of 0.05.
        absenceRate_ = studentLessons_ > 0 ? double(size_.absences) / double(studentLessons_) : 0;
        // Lesson grades go to students present at lessons that are graded (not passed).
        const double present = double(gradableLessons_) * std::max(0.0, 1.0 - absenceRate_);
        const double lessonGrades = double(size_.grades) - double(fixedGrades_);
        // Fixed grades (monthly, regraded and final) are subtracted first. The rest spread over
        // gradable lessons with a student present, capped at one grade per such lesson.
        gradeRate_ = present > 0 && lessonGrades > 0 ? std::min(1.0, lessonGrades / present) : 0;
        dryRun_ = false;
        forEachSemester(nagr, nagrHours);
    }

    // One semester of a pair of groups: their loads, the weekly pattern of lessons, the
    // lessons counted per load and the subjects taught in the current month.
    struct PairSemester {
        int g0 = 0;
        int g1 = 0;
        int members() const { return g1 != g0 ? 2 : 1; }
        // loads[group in pair][subject][subgroup 0/1]
        Load loads[2][kSubjectsPerSemester][2];
        int lessonCount[2][kSubjectsPerSemester][2] = {};
        bool taughtThisMonth[2][kSubjectsPerSemester] = {};
        std::vector<int> pattern;  // slot of the week -> subject
    };

    // The journals are filled as a college fills them: semester by semester the loads
    // of every group first, then day by day every group's lessons with their absences
    // and lesson grades, at each month's end every group's monthly grades, at the
    // semester's end every group's final grades.
    void forEachSemester(sqlite3_stmt* nagr, sqlite3_stmt* nagrHours) {
        // With an odd number of groups, the last pair holds one group and g1 equals g0.
        const int pairs = (size_.groups + 1) / 2;
        const int perDay = std::max(1, size_.lessonsPerDay);
        for (int year = firstYear(); year <= lastYear(); ++year) {
            for (int semester = 0; semester < 2; ++semester) {
                // The autumn semester runs to 28 December; the spring one runs from 11 January to
                // 30 June of the next year.
                const QDate from = semester == 0 ? QDate(year, 9, 1) : QDate(year + 1, 1, 11);
                const QDate to = semester == 0 ? QDate(year, 12, 28) : QDate(year + 1, 6, 30);
                const QList<QDate> days = workingDays(from, to);
                std::vector<PairSemester> all(pairs);
                for (int pair = 0; pair < pairs; ++pair)
                    loadsOfPair(pair, year, semester, from, to, nagr, all[pair]);
                for (int i = 0; i < days.size(); ++i) {
                    const QDate& day = days[i];
                    for (PairSemester& ps : all) {
                        for (int k = 0; k < ps.members(); ++k) {
                            for (int u = 0; u < perDay; ++u) {
                                // Slots are numbered by weekday and then lesson, so Tuesday's
                                // first lesson is slot perDay.
                                const int s = ps.pattern[(day.dayOfWeek() - 1) * perDay + u];
                                const int parts = s == kSplitSubject ? 2 : 1;
                                // The split subject gives two lesson rows in the same slot, one
                                // for each subgroup's load.
                                for (int p = 0; p < parts; ++p) {
                                    ++ps.lessonCount[k][s][p];
                                    lesson(ps.g0 + k, day, u + 1, ps.loads[k][s][p],
                                           s == kPassSubject);
                                }
                                ps.taughtThisMonth[k][s] = true;
                            }
                        }
                    }
                    // On the last working day of a month, or of the semester, the month's grades
                    // are written for every pair, and then the month's regrades.
                    if (i + 1 == days.size() || days[i + 1].month() != day.month()) {
                        for (PairSemester& ps : all) monthlyGrades(ps, from, day);
                        regrades();
                    }
                }
                for (PairSemester& ps : all) finalGrades(ps, to);
                // The dry pass never inserts loads, so there are no hours to update.
                if (dryRun_) continue;
                for (const PairSemester& ps : all)
                    for (int k = 0; k < ps.members(); ++k)
                        for (int s = 0; s < kSubjectsPerSemester; ++s)
                            for (int p = 0; p < (s == kSplitSubject ? 2 : 1); ++p)
                                w_.insert(nagrHours, ps.lessonCount[k][s][p],
                                          ps.lessonCount[k][s][p] * 2, ps.loads[k][s][p].idn);
            }
        }
    }

    // Fills a pair's loads, inserts them unless dry, links the linked subject across the two
    // groups, and lays out the weekly pattern.
    void loadsOfPair(int pair, int year, int semester, const QDate& from, const QDate& to,
                     sqlite3_stmt* nagr, PairSemester& ps) {
        const int g0 = pair * 2;
        const int g1 = std::min(size_.groups - 1, g0 + 1);
        ps.g0 = g0;
        ps.g1 = g1;
        const int dep = groupDepartment_[g0];
        const auto subjects = semesterSubjects(pair, dep, year, semester);
        const int teachers = std::max(1, size_.teachers);
        qint64 link = 0;
        for (int k = 0; k < ps.members(); ++k) {
            const int g = g0 + k;
            for (int s = 0; s < kSubjectsPerSemester; ++s) {
                const int parts = s == kSplitSubject ? 2 : 1;
                for (int p = 0; p < parts; ++p) {
                    Load& l = ps.loads[k][s][p];
                    l.subject = subjects[s];
                    l.subgroup = parts == 2 ? p + 1 : 0;
                    // Two teachers per subject, so a college's teachers share its subjects.
                    const int base = (subjects[s] - 1) * 2 + (s == kLinkedSubject ? 0 : k);
                    l.teacher =
                        1 + (base + p + pair * 2 * (s == kLinkedSubject ? 0 : 1)) % teachers;
                    // The linked subject uses g0's room for both groups. The second subgroup is
                    // shifted by half the group count.
                    l.room = 1 + (s == kLinkedSubject ? g0 : g + p * size_.groups / 2) % rooms_;
                    if (dryRun_) continue;
                    // The values follow the placeholders: teacher, group, subject, type (3 for
                    // slot 5, else 1), hours 0, dates, 0, subgroup, IDZ, IDNN 0 and room. The
                    // hours and the link are set afterwards.
                    w_.insert(nagr, l.teacher, g + 1, l.subject, s == 5 ? 3 : 1, 0, from, to, 0,
                              l.subgroup, s == kLinkedSubject ? 1 : 2 + (s % 2), 0, l.room);
                    l.idn = w_.lastId();
                    ++c_.loads;
                    // Both groups' linked loads get the first group's idn as their link. IDNN is
                    // only stored below, once both rows exist.
                    if (s == kLinkedSubject && g1 != g0) {
                        if (k == 0) link = l.idn;
                        l.link = link;
                        ++c_.linkedLoads;
                    }
                }
            }
        }
        if (!dryRun_ && g1 != g0) {
            sqlite3_stmt* setLink = linkStatement();
            w_.insert(setLink, link, ps.loads[0][kLinkedSubject][0].idn);
            w_.insert(setLink, link, ps.loads[1][kLinkedSubject][0].idn);
        }
        // The weekly pattern: every subject 3 or 4 times a week.
        const int perDay = std::max(1, size_.lessonsPerDay);
        // 3 and 8 have no common factor, so any eight slots in a row cover all eight subjects.
        // With 5 lessons a day, the 25 slots give one subject four lessons and the rest three. The
        // pair term shifts the pattern between pairs.
        ps.pattern.resize(5 * perDay);
        for (int slot = 0; slot < int(ps.pattern.size()); ++slot)
            ps.pattern[slot] = (slot * 3 + pair) % kSubjectsPerSemester;
    }

    // A monthly grade, dated the month's first day, for every student studying then in
    // each subject the group had lessons of that month (all but the passed one).
    void monthlyGrades(PairSemester& ps, const QDate& semesterStart, const QDate& inMonth) {
        // Without journals there are no monthly grades. Final grades and lesson rows follow the
        // same switch.
        if (!size_.journals) return;
        const QDate first(inMonth.year(), inMonth.month(), 1);
        for (int k = 0; k < ps.members(); ++k) {
            for (int s = 0; s < kSubjectsPerSemester; ++s) {
                if (!ps.taughtThisMonth[k][s]) continue;
                // The flag is cleared whether or not a grade follows, so the next month starts
                // empty.
                ps.taughtThisMonth[k][s] = false;
                if (s == kPassSubject) continue;
                for (const Student& st : students_[ps.g0 + k]) {
                    // A student expelled before the semester or before this month gets no grade
                    // for it.
                    if (st.expelledOn.isValid() &&
                        (st.expelledOn < semesterStart || st.expelledOn < first))
                        continue;
                    // For the split subject, a student is graded under the own subgroup's load;
                    // other subjects have only load 0.
                    const int p = s == kSplitSubject ? st.subgroup - 1 : 0;
                    const int mark = grade(st, ps.loads[k][s][p].subject, first, false, false);
                    regradeLater(st, ps.loads[k][s][p].subject, first, mark);
                }
            }
        }
    }

    // One monthly grade in about fifty is entered over once the month's grades are in: a
    // second row of the cell, dated on a day of the same month, one mark up (a 5 down to a
    // 4), stored after every group's grades of the month. The journal shows the later row.
    // Which grades, on which day, follows from the seed and the cell alone, so the dry pass
    // counts them too.
    void regradeLater(const Student& st, int subject, const QDate& first, int mark) {
        // The draw depends only on the seed, the student, the subject and the month, not on rnd_.
        // Student ids exist before both passes, so the dry pass picks the same cells.
        Random r(mix(mix(seed_, 5), quint64(st.id) * 100003 + quint64(subject) * 1009 +
                                        quint64(first.year() * 12 + first.month())));
        if (r.below(50) != 0) return;
        if (dryRun_) {
            ++fixedGrades_;
            return;
        }
        // The regrade is on a random day of the same month. A mark goes one up, and a 5 becomes 4.
        regrades_.push_back(
            {st.id, subject, first.addDays(r.below(first.daysInMonth())), mark < 5 ? mark + 1 : 4});
    }

    // Written after every group's grades of the month; each regrade also counts as a monthly
    // grade.
    void regrades() {
        for (const Regrade& g : regrades_) {
            w_.insert(usp_, g.student, g.subject, g.mark, g.day, false, false);
            ++c_.monthlyGrades;
            ++c_.regradedMonthly;
        }
        regrades_.clear();
    }

    // The final grade of every subject, at the semester's end, for every student still
    // studying then.
    void finalGrades(const PairSemester& ps, const QDate& to) {
        if (!size_.journals) return;
        for (int k = 0; k < ps.members(); ++k) {
            for (int s = 0; s < kSubjectsPerSemester; ++s) {
                for (const Student& st : students_[ps.g0 + k]) {
                    // A student expelled on or before the semester's last day gets no final grade.
                    if (st.expelledOn.isValid() && st.expelledOn <= to) continue;
                    const int p = s == kSplitSubject ? st.subgroup - 1 : 0;
                    // The passed subject's final grade takes code 1 instead of a mark.
                    grade(st, ps.loads[k][s][p].subject, to, true, s == kPassSubject);
                }
            }
        }
    }

    sqlite3_stmt* linkStatement() {
        // Prepared on first use, because a college of one group never links loads.
        if (!setLink_) setLink_ = w_.prepare("UPDATE SPNAGR SET IDNN = ? WHERE IDN = ?");
        return setLink_;
    }

    // One lesson row, and its students' absences and lesson grades.
    void lesson(int g, const QDate& day, int ur, const Load& l, bool passOnly) {
        const QByteArray date = day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        if (!dryRun_) {
            w_.insert(uroki_, date, ur, l.teacher, g + 1, l.subgroup, l.room, l.subject, l.idn,
                      l.link);
            ++c_.lessons;
        }
        if (!size_.journals) return;
        for (Student& st : students_[g]) {
            // A subgroup lesson skips the other subgroup. An expelled student still attends on the
            // day of expulsion.
            if (l.subgroup != 0 && st.subgroup != l.subgroup) continue;
            if (st.expelledOn.isValid() && day > st.expelledOn) continue;
            if (dryRun_) {
                ++studentLessons_;
                if (!passOnly) ++gradableLessons_;
                continue;
            }
            // The chance is the overall rate scaled by the student's weight. Four absences in ten
            // are excused, stored as uv = 2; the others as nuv = 2.
            if (rnd_.unit() < absenceRate_ * st.absenceWeight) {
                const bool excused = rnd_.below(10) < 4;
                w_.insert(pos_, st.id, excused ? 2 : 0, excused ? 0 : 2, date, ur, l.subject,
                          l.subgroup);
                ++c_.absences;
                continue;
            }
            // Only present students in graded subjects can get a lesson grade.
            if (!passOnly && rnd_.unit() < gradeRate_) {
                w_.insert(usp_, st.id, l.subject, markOf(st, 0.9), date, false, true);
                ++c_.lessonGrades;
            }
        }
    }

    // The grade's code (0 in the dry pass).
    int grade(const Student& st, int subject, const QDate& day, bool final, bool pass) {
        if (dryRun_) {
            ++fixedGrades_;
            return 0;
        }
        // Monthly and final marks use a spread of 0.5, narrower than the 0.9 of lesson grades.
        const int code = pass ? 1 : markOf(st, 0.5);
        w_.insert(usp_, st.id, subject, code, day, final, false);
        if (final) {
            ++c_.finalGrades;
            if (pass) ++c_.passes;
        } else {
            ++c_.monthlyGrades;
        }
        return code;
    }

    int markOf(const Student& st, double spread) {
        // With ability 3.6, a draw of 0.75 and a spread of 0.5: 3.6 + 0.5 * 0.5 * 1.5 = 3.975,
        // which rounds to 4. Results are held to 2..5.
        const double v = st.ability + (rnd_.unit() * 2 - 1) * spread * 1.5;
        return std::clamp(int(v + 0.5), 2, 5);
    }

    Writer w_;
    CollegeSize size_;
    quint32 seed_;
    CollegeCounts& c_;
    // The per-lesson draws use a constant seed, not seed_.
    Random rnd_{0x5EED};
    QSet<int> holidays_;  // month * 100 + day
    int rooms_ = 10;
    std::vector<std::vector<Student>> students_;
    struct Regrade {
        qint64 student = 0;
        int subject = 0;
        QDate day;
        int mark = 0;
    };
    std::vector<Regrade> regrades_;  // the month's, until its grades are in
    std::vector<int> groupDepartment_;
    sqlite3_stmt* uroki_ = nullptr;
    sqlite3_stmt* pos_ = nullptr;
    sqlite3_stmt* usp_ = nullptr;
    sqlite3_stmt* setLink_ = nullptr;
    bool dryRun_ = false;
    // These three counters are filled only by the dry pass and feed the rates in timetable.
    qint64 studentLessons_ = 0;
    qint64 gradableLessons_ = 0;
    qint64 fixedGrades_ = 0;
    double absenceRate_ = 0;
    double gradeRate_ = 0;
};

// Registered as the RU collation on the bulk connection. SQLite passes lengths, not terminated
// strings, so the sizes are given to fromUtf8.
int collateRu(void*, int n1, const void* s1, int n2, const void* s2) {
    return CompareRussian(QString::fromUtf8(static_cast<const char*>(s1), n1),
                          QString::fromUtf8(static_cast<const char*>(s2), n2));
}

// A file with the full schema and no rows: the program's create pass, then its check
// with the upgrade. Any message they would show is taken as the failure's text.
QString emptySchemaFile(QString* error) {
    // Static, so the schema file is made once per process and its folder lasts until the process
    // exits. On a failure made stays empty and the next call tries again.
    static QTemporaryDir dir;
    static QString made;
    if (!made.isEmpty()) return made;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("schema.mdb"));
    QFile::remove(path);
    std::unique_ptr<PromptScript> script;
    // A script is installed only when none is active. Then any prompt the create or check would
    // show is collected as text; under an outer script, no messages are collected here.
    if (!PromptScript::current()) script = std::make_unique<PromptScript>();
    const bool created =
        dir.isValid() && CreateOrCheckDatabase(path, true) && CreateOrCheckDatabase(path, false);
    const QStringList messages = script ? script->texts() : QStringList();
    if (!created || !messages.isEmpty()) {
        if (error)
            *error = QStringLiteral("the program's create or check failed: ") +
                     messages.join(QLatin1Char(' '));
        return QString();
    }
    return made = path;
}

}  // namespace

CollegeSize CollegeSize::atScale(int scale) {
    CollegeSize s;
    // Scales below 1 count as 1. Students per group, lessons per day and study years are not
    // scaled.
    scale = std::max(1, scale);
    s.departments *= scale;
    s.groups *= scale;
    s.teachers *= scale;
    s.subjects *= scale;
    s.absences *= scale;
    s.grades *= scale;
    return s;
}

QString CollegeCounts::toText() const {
    return QStringLiteral(
               "отделений %1, групп %2, студентов %3 (отчислено %4), преподавателей %5, "
               "дисциплин %6, нагрузок %7 (связанных %8), занятий %9, пропусков %10, "
               "оценок %11 (на занятиях %12, за месяц %13, из них исправленных %14, итоговых "
               "%15, из них зачётов %16), праздничных дней %17, пользователей %18")
        .arg(departments)
        .arg(groups)
        .arg(students)
        .arg(expelled)
        .arg(teachers)
        .arg(subjects)
        .arg(loads)
        .arg(linkedLoads)
        .arg(lessons)
        .arg(absences)
        .arg(grades())
        .arg(lessonGrades)
        .arg(monthlyGrades)
        .arg(regradedMonthly)
        .arg(finalGrades)
        .arg(passes)
        .arg(holidays)
        .arg(users);
}

bool GenerateCollegeDatabase(const QString& path, const CollegeSize& size, quint32 seed,
                             CollegeCounts* counts, QString* error) {
    CollegeCounts local;
    // Counts are reset, and groups is set from the size before anything is generated.
    if (!counts) counts = &local;
    *counts = CollegeCounts{};
    counts->groups = size.groups;
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        QFile::remove(path);
        return false;
    };
    // An existing file is refused without being removed, unlike the failures below.
    if (QFile::exists(path)) {
        if (error) *error = QStringLiteral("file exists: ") + path;
        return false;
    }
    // The program's own schema, made once per process and copied for each file.
    const QString schema = emptySchemaFile(error);
    if (schema.isEmpty()) return false;
    if (!QFile::copy(schema, path)) return fail(QStringLiteral("cannot write ") + path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // A connection of its own for the bulk rows, with the program's text order.
    sqlite3* raw = nullptr;
    // Opened read-write only, so the file must already exist as the copied schema.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, so it is closed here.
        sqlite3_close(raw);
        return fail(QStringLiteral("cannot open ") + path);
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // The collation is registered before any statement, so rows and indexes that use RU can be
    // written.
    sqlite3_create_collation(raw, "RU", SQLITE_UTF8, nullptr, collateRu);
    QString failure;
    {
        // The Generator lives in this scope so its Writer finalizes the statements before db.reset
        // closes the connection.
        Generator g(raw, size, seed, counts);
        // Indexes are built once after the rows, which is much faster than row by row.
        for (const SpeedIndexDef& def : SpeedIndexes())
            g.exec(QStringLiteral("DROP INDEX IF EXISTS \"") +
                   Database::storedIndexName(def.table, def.index.name) + QLatin1Char('"'));
        bool ok = g.run();
        // The indexes are rebuilt only while everything has succeeded; after the first failure the
        // rest are skipped.
        for (const SpeedIndexDef& def : SpeedIndexes())
            ok = ok && g.exec(CreateIndexSql(def.table, def.index));
        if (!ok) failure = g.error();
    }
    // The connection is closed before fail removes the file.
    db.reset();
    if (!failure.isEmpty()) return fail(failure);
    return true;
}
