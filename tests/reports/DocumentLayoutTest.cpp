// The documents on paper: the widths, orientation, font and column parts the layout
// chooses for tables of every width, and the printed PDF of the widest documents a
// college makes, read back as its reader would: every figure whole on one line, every
// column on some page, every page with its caption row.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include "db/Options.h"
#include "db/SharedState.h"
#include "reports/CollegeRows.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentLayout.h"
#include "reports/DocumentRender.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// ---- the layout on paper of known widths ----

// Every letter of a 10 pt font half as wide as its size; bold a tenth wider.
DocumentPaper fakePaper() {
    DocumentPaper paper;
    paper.portraitWidth = 460;
    paper.landscapeWidth = 700;
    paper.measure = [](const QString& text, double size, bool bold) {
        return double(text.size()) * size * 0.5 * (bold ? 1.1 : 1.0);
    };
    return paper;
}

const QString kShortName = QStringLiteral("Иванов Иван Иванович");
// Three words of fifty letters: never on one line.
const QString kLongestName = QString(50, QChar(0x0416)) + ' ' + QString(50, QChar(0x0416)) + ' ' +
                             QString(50, QChar(0x0416));

// A statement of three students, the second named `name`, with `figures` columns of
// hours after their names.
Document statement(int figures, const QString& name = kShortName) {
    Document doc;
    doc.title = QStringLiteral("Ведомость");
    DocumentTable& t = doc.pages.emplace_back().table;
    t.captions << QStringLiteral("№") << QStringLiteral("ФИО студента");
    for (int c = 0; c < figures; ++c) t.captions << QStringLiteral("Всего");
    for (int r = 1; r <= 3; ++r) {
        QList<DocumentCell> row{{QString::number(r), DocumentCellKind::Number},
                                {r == 2 ? name : kShortName, DocumentCellKind::Text}};
        for (int c = 0; c < figures; ++c) row << DocumentCell{"1234", DocumentCellKind::Number};
        t.rows << row;
    }
    return doc;
}

TEST(DocumentLayout, LandscapeThenSmallerFontThenColumnsSplitOverPages) {
    const DocumentPaper paper = fakePaper();
    struct Case {
        int figures;
        QString name;
        bool builderLandscape;
        bool landscape;
        double pointSize;
        int parts;
    };
    // At 10 pt a column of figures takes 5.5 * 5 + 4 points, the numbers 5.5 + 4 and the
    // names 16 letters, 80 + 4, when they wrap, 104 when they do not; at 9 pt and 8 pt
    // in proportion. The table's frame takes 2 of the page's 460 or 700.
    const QList<Case> cases = {
        // The longest names wrap: landscape, then 9 pt, then 8 pt, then parts.
        {5, kLongestName, false, false, 10, 1},
        {11, kLongestName, false, false, 10, 1},
        {12, kLongestName, false, true, 10, 1},
        {19, kLongestName, false, true, 10, 1},
        {20, kLongestName, false, true, 9, 1},
        {21, kLongestName, false, true, 9, 1},
        {22, kLongestName, false, true, 8, 1},
        {23, kLongestName, false, true, 8, 1},
        {24, kLongestName, false, true, 8, 2},
        {60, kLongestName, false, true, 8, 3},
        // Names that can keep to one line do, where a page and a font let them.
        {5, kShortName, false, false, 10, 1},
        {11, kShortName, false, true, 10, 1},
        {19, kShortName, false, true, 9, 1},
        {23, kShortName, false, true, 8, 1},
        // The builder's landscape stays.
        {5, kShortName, true, true, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.figures << ' ' << c.name.size());
        Document doc = statement(c.figures, c.name);
        doc.landscape = c.builderLandscape;
        const DocumentLayout layout = LayOutDocument(doc, paper);
        EXPECT_EQ(layout.landscape, c.landscape);
        EXPECT_EQ(layout.pointSize, c.pointSize);
        EXPECT_EQ(layout.textWidth, c.landscape ? 700 : 460);
        ASSERT_EQ(layout.tables.size(), 1);
        const QList<TablePart>& parts = layout.tables.first();
        ASSERT_EQ(parts.size(), c.parts);
        const double figure = paper.measure("Всего", layout.pointSize, true) + kCellFrame;
        QList<int> shown;
        for (const TablePart& part : parts) {
            // Each part begins with the numbers and the names, and fills the page with the
            // table's frame.
            ASSERT_GE(part.columns.size(), 3);
            EXPECT_EQ(part.columns.mid(0, 2), (QList<int>{0, 1}));
            EXPECT_EQ(part.wraps.mid(0, 3), (QList<bool>{false, true, false}));
            double sum = 0;
            for (double w : part.widths) sum += w;
            EXPECT_NEAR(sum + kTableFrame, layout.textWidth, 0.01);
            for (int i = 2; i < part.columns.size(); ++i) EXPECT_GE(part.widths[i], figure);
            EXPECT_GE(part.widths[1], paper.measure("студента", layout.pointSize, true));
            if (c.name == kShortName) {
                EXPECT_GE(part.widths[1], paper.measure(kShortName, layout.pointSize, false));
            }
            shown += part.columns.mid(2);
        }
        // Every column once, in order; the parts about even.
        QList<int> every;
        for (int col = 2; col < c.figures + 2; ++col) every << col;
        EXPECT_EQ(shown, every);
        for (const TablePart& part : parts)
            EXPECT_LE(std::abs(int(part.columns.size()) - 2 - c.figures / c.parts), 1);
    }
}

TEST(DocumentLayout, NamesTakeWhatIsLeft) {
    const DocumentPaper paper = fakePaper();
    // Five columns of figures on a portrait page: the rest is the names'.
    {
        const DocumentLayout layout = LayOutDocument(statement(5), paper);
        const TablePart& part = layout.tables.first().first();
        EXPECT_NEAR(part.widths[1], 460 - kTableFrame - (5.5 + 4) - 5 * (27.5 + 4), 0.01);
    }
    // Texts of another column than the names wrap too, and share the room by need.
    Document truancy;
    DocumentTable& t = truancy.pages.emplace_back().table;
    t.captions << "Преподаватель"
               << "Предмет"
               << "Часов";
    t.rows << QList<DocumentCell>{
        {"Петров П.П.", DocumentCellKind::Text},
        {QString(60, 'a') + " " + QString(60, 'a'), DocumentCellKind::Text},
        {"12", DocumentCellKind::Number}};
    const DocumentLayout layout = LayOutDocument(truancy, paper);
    EXPECT_FALSE(layout.landscape);
    const TablePart part = layout.tables.first().first();
    EXPECT_EQ(part.wraps, (QList<bool>{true, true, false}));
    EXPECT_GE(part.widths[0], paper.measure("Петров П.П.", 10, false) + kCellFrame);
    EXPECT_LT(part.widths[1], paper.measure(t.rows[0][1].text, 10, false));
}

// ---- the printed documents ----

// A group of 45 students in October 2023 with a lesson every day; every student misses
// 2 hours a day, one whose surname, name and patronymic are each 50 letters long misses
// more on some days. Sixteen subjects with final grades; a hundred thousands of hours in
// the other groups for the summary.
const QString kLongSurname = QStringLiteral("Константинопольская").repeated(3).left(50);
const QString kLongName = QStringLiteral("Александра").repeated(5);
const QString kLongPatronymic = QStringLiteral("Владимировна").repeated(5).left(50);
constexpr int kLongStudent = 45;
constexpr int kSubjects = 16;

const QStringList& subjectNames() {
    static const QStringList names = {
        "Информационные технологии в профессиональной деятельности",
        "Основы алгоритмизации и программирования",
        "Операционные системы и среды",
        "Архитектура аппаратных средств",
        "Компьютерные сети",
        "Теория вероятностей и математическая статистика",
        "Элементы высшей математики",
        "Дискретная математика с элементами математической логики",
        "Иностранный язык в профессиональной деятельности",
        "Безопасность жизнедеятельности",
        "Экономика отрасли",
        "Физическая культура",
        "Менеджмент в профессиональной деятельности",
        "Стандартизация сертификация и техническое документоведение",
        "Правовое обеспечение профессиональной деятельности",
        "Основы проектирования баз данных",
    };
    return names;
}

void fillCollege() {
    Transaction tx(gDatabase.get());
    FillStatement(QStringLiteral("INSERT INTO RASP (DATR, MNJ) VALUES ('2023-10-15', 2)"));
    FillSpecialitiesAndGroups();
    for (int s = 1; s <= kSubjects; ++s)
        FillStatement(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (?, ?)"),
                      {s, subjectNames().at(s - 1)});
    FillStatement(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (1, 'Петров П.П.')"));
    for (int i = 1; i < kLongStudent; ++i)
        FillStatement(
            QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, IM, OTCH, prikazOtch) "
                           "VALUES (?, 1, ?, 'Иван', 'Петрович', '')"),
            {i, QStringLiteral("Ученик") + QChar(0x0410 + i / 32) + QChar(0x0410 + i % 32)});
    FillStatement(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, IM, OTCH, prikazOtch) "
                                 "VALUES (?, 1, ?, ?, ?, '')"),
                  {kLongStudent, kLongSurname, kLongName, kLongPatronymic});
    for (int day = 1; day <= 31; ++day) {
        const QDate date(2023, 10, day);
        FillStatement(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD, IDP) VALUES "
                                     "(?, 1, 1, 0, 1, 1)"),
                      {date});
        FillStatement(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) SELECT ID, 0, "
                                     "2, ?, 1, 1 FROM SPSTUD WHERE IDG = 1 AND ID <> ?"),
                      {date, kLongStudent});
        // The long-named student: 2 to 6 hours, some of them excused.
        FillStatement(
            QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, ?, ?, ?, 1, 1)"),
            {kLongStudent, day % 3 == 0 ? 2 : 0, 2 + 2 * (day % 2), date});
    }
    // Final grades of every subject for the first students and the long-named one.
    for (int s = 1; s <= kSubjects; ++s)
        FillStatement(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) SELECT ID, ?, "
                                     "2 + (ID + ?) % 4, '2024-06-20', -1, 0 FROM SPSTUD WHERE "
                                     "IDG = 1 AND (ID < 6 OR ID = ?)"),
                      {s, s, kLongStudent});
    // A speciality of a long name, as the state's list has them.
    FillStatement(QStringLiteral(
        "INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (4, '13.02.11', 'ТЭ', 'Техническая "
        "эксплуатация и обслуживание электрического и электромеханического оборудования (по "
        "отраслям)')"));
    FillStatement(
        QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM, KURS) VALUES (4, 4, 'ТЭ-11', 1)"));
    // The other groups: a few students with hours in the hundred thousands.
    FillStatement(QStringLiteral(
        "INSERT INTO SPSTUD (ID, IDG, FAM, IM, OTCH, prikazOtch) VALUES (101, 2, 'Данилова', "
        "'Ева', NULL, ''), (102, 2, 'Ершов', 'Лев', NULL, ''), (103, 3, 'Жукова', 'Мария', "
        "NULL, ''), (104, 4, 'Зайцев', 'Олег', NULL, '')"));
    FillStatement(
        QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (101, 100000, 231183, "
                       "'2023-11-02', 1, 1), (102, 0, 7, '2023-11-02', 1, 1), (103, 4, 176201, "
                       "'2023-12-04', 1, 1), (104, 2, 99998, '2024-02-05', 1, 1)"));
    FillStatement(QStringLiteral(
        "INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (101, 1, 5, '2023-11-30', 0, 0), "
        "(101, 2, 4, '2023-11-30', 0, 0), (102, 1, 3, '2023-11-30', 0, 0), (103, 1, 4, "
        "'2023-12-30', 0, 0)"));
    ASSERT_TRUE(tx.commit());
}

class PrintedDocuments : public testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        OpenFilledDatabase(QStringLiteral("documentlayout"), fillCollege);
        ASSERT_TRUE(gDatabase);
        gUseSchedule = true;
        gHoursPerLesson = 2;
        gPeriodStart = QDate(2023, 9, 1);
        gPeriodEnd = QDate(2024, 6, 30);
        Options options = CurrentOptions();
        options.instName = QStringLiteral("Колледж связи");
        ApplyOptions(options, true);
        gSchoolMode = 0;
    }
    void TearDown() override { ResetSharedState(); }

    static DocumentRequest request(DocumentKind kind) {
        DocumentRequest q;
        q.kind = kind;
        q.groupId = 1;
        q.month = 9;  // October
        q.year = 2023;
        q.periodStart = QDate(2023, 9, 1);
        q.periodEnd = QDate(2024, 6, 30);
        return q;
    }
};

// The document printed as the print form saves a PDF; its pages as pdftotext lays
// them out.
QStringList printedPages(const Document& doc, const QString& path) {
    QTextDocument form;
    const bool landscape = FillDocumentForm(form, doc);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    form.print(&printer);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000)) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A figure, or the dash a row without marks prints in place of its figures.
bool isFigure(const QString& word) {
    static const QRegularExpression figure(QStringLiteral("^(-?\\d+(,\\d+)?|X|—)$"));
    return figure.match(word).hasMatch();
}

// The figures printed after the word that begins with `marker`, on every line that
// holds one, page after page: a row's figures in the order of its columns, however
// its columns are split over pages.
QStringList printedFigures(const QStringList& pages, const QString& marker) {
    QStringList figures;
    for (const QString& page : pages)
        for (const QString& line : page.split(QLatin1Char('\n'))) {
            const QStringList words = wordsOf(line);
            int at = 0;
            while (at < words.size() && !words[at].startsWith(marker)) ++at;
            for (int w = at + 1; w < words.size(); ++w)
                if (isFigure(words[w])) figures << words[w];
        }
    return figures;
}

// The figures of a built row after its name, as they should print.
QStringList builtFigures(const DocumentTable& t, int row) {
    QStringList figures;
    const QList<DocumentCell>& cells = t.rows.at(row);
    for (int c = NameColumnOf(t) + 1; c < cells.size(); ++c)
        if (!cells[c].text.isEmpty()) figures << cells[c].text;
    return figures;
}

int rowNamed(const DocumentTable& t, const QString& part) {
    for (int r = 0; r < t.rows.size(); ++r)
        if (t.rows[r].value(NameColumnOf(t)).text.contains(part)) return r;
    return -1;
}

TEST_F(PrintedDocuments, EveryFigureWholeEveryColumnOnAPageEveryPageWithItsCaptions) {
    struct Case {
        DocumentRequest q;
        QStringList rows;  // the beginnings of the names whose printed rows are checked
        QString widest;    // the figures the document must hold one of
        int leastPages;    // the table runs over pages (or is split over them)
    };
    const QList<Case> cases = {
        {request(DocumentKind::PosMonth),
         {kLongSurname.left(11), "Итого", "т.ч.", "УченикАБ"},
         "^\\d{4}$",
         2},
        {request(DocumentKind::FinalReport), {kLongSurname.left(11), "Итого", "УченикАВ"}, "", 2},
        {request(DocumentKind::Summary),
         {"Программирование", "П-11", "П-21", "Техническая", "ТЭ-11", "Экономика", "Э-11", "Итого"},
         "^\\d{6}$",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.q.kind));
        const DocumentBuild built = BuildDocument(*gDatabase, c.q);
        ASSERT_TRUE(built.ok()) << built.refusal.toStdString();
        const Document& doc = built.document;
        const DocumentTable& t = doc.pages.first().table;
        if (!c.widest.isEmpty()) {
            const QRegularExpression widest(c.widest);
            bool held = false;
            for (const QList<DocumentCell>& row : t.rows)
                for (const DocumentCell& cell : row)
                    held = held || widest.match(cell.text).hasMatch();
            ASSERT_TRUE(held) << c.widest.toStdString();
        }
        const QString pdf = TestFile(QStringLiteral("layout%1.pdf").arg(int(c.q.kind)));
        const QStringList pages = printedPages(doc, pdf);
        ASSERT_GE(pages.size(), c.leastPages);
        // Each page heads its table with the captions, the names' among them.
        const QString nameCaption = wordsOf(t.captions[NameColumnOf(t)]).first();
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(wordsOf(pages[p]).contains(nameCaption)) << "page " << p + 1;
        // No word of a caption breaks.
        const QStringList printed = wordsOf(pages.join(QLatin1Char('\n')));
        for (const QString& caption : t.captions)
            for (const QString& word : wordsOf(caption))
                EXPECT_TRUE(printed.contains(word)) << word.toStdString();
        // The rows print all their figures, each whole, in the order of the columns.
        for (const QString& name : c.rows) {
            SCOPED_TRACE(name.toStdString());
            const int r = rowNamed(t, name);
            ASSERT_GE(r, 0);
            EXPECT_EQ(printedFigures(pages, name), builtFigures(t, r));
        }
    }
}

}  // namespace
