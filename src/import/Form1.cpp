#include "import/Form1.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <new>

#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "import/ImportMemory.h"
#include "platform/Controls.h"
#include "platform/DateBox.h"
#include "platform/Folders.h"
#include "platform/Help.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Units.h"

namespace {

const QString kUser = QStringLiteral("User");
QPointer<Form1> g_window;

// Divisors, minimum widths (twips) and sort kinds of the seven columns: each column
// takes the list's width divided by its divisor.
const QList<int> kDivisors = {0, 8, 10, 5, 6, 10, 4};
const QList<int> kMinimums = {0, 100, 100, 100, 100, 100, 100};
const int kSortKinds[7] = {0, kSortDate, kSortNumber, kSortText, kSortText, kSortText, kSortText};
// The rows whose texts the columns' widths are measured by.
constexpr int kMeasuredRows = 300;
// The rows a new window shows.
constexpr int kShownRows = 20;

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), activation_(this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Импорт занятий"));
    setAttribute(Qt::WA_DeleteOnClose);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Dat1 = new DatePicker(Toolbar1);
    Dat1->setObjectName(QStringLiteral("Dat1"));
    Dat2 = new DatePicker(Toolbar1);
    Dat2->setObjectName(QStringLiteral("Dat2"));
    for (QDateEdit* d : {Dat1, Dat2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        Toolbar1->addWidget(d);
    }
    // A period is read once it is chosen, never at each digit typed: an unfinished date is
    // one the user never meant.
    periodTimer_.setSingleShot(true);
    periodTimer_.setInterval(kPeriodSettlesMs);
    connect(&periodTimer_, &QTimer::timeout, this, [this] {
        if (periodPending_) Dat1_CloseUp();
    });
    for (DatePicker* d : {static_cast<DatePicker*>(Dat1), static_cast<DatePicker*>(Dat2)}) {
        connect(d, &QDateEdit::dateChanged, this, [this, d] { periodEdited(d); });
        // Enter or the box left.
        connect(d, &QAbstractSpinBox::editingFinished, this, [this] {
            if (periodPending_) Dat1_CloseUp();
        });
        d->installEventFilter(this);
        // Moving through the calendar changes the date at each step: the date is chosen
        // when the calendar closes on it.
        if (QCalendarWidget* calendar = d->calendarWidget())
            calendar->window()->installEventFilter(this);
    }

    Спр = new QTreeWidget(this);
    Спр->setObjectName(QStringLiteral("Спр"));
    Спр->setSelectionBehavior(QAbstractItemView::SelectRows);
    Спр->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Спр->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Спр->setUniformRowHeights(true);
    connect(Спр->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Спр_ColumnClick(ListHeaderNumber(section)); });
    // The columns follow the list's width, whatever changed it: the frame maximized,
    // restored or dragged, a scroll bar come or gone.
    Спр->viewport()->installEventFilter(this);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setWordWrap(true);
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->hide();

    OKButton = MakeDialogButton(this, QStringLiteral("OK"), QStringLiteral("OKButton"), true);
    CancelButton =
        MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("CancelButton"), false);
    Комманда2 =
        MakeDialogButton(this, QStringLiteral("Помощь"), QStringLiteral("Комманда2"), false);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    WireHelp(this, Комманда2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(Комманда2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Toolbar1);
    layout->addWidget(Спр, 1);
    layout->addWidget(StatusLine);
    layout->addLayout(buttons);
}

Form1::~Form1() {
    // The boxes lose the focus as the window goes: nothing of the window answers them then.
    for (QDateEdit* d : {Dat1, Dat2}) {
        d->disconnect(this);
        d->removeEventFilter(this);
        if (QCalendarWidget* calendar = d->calendarWidget())
            calendar->window()->removeEventFilter(this);
    }
}

bool Form1::Form_Load(const QDate& today) {
    QDate from, to;
    DefaultLessonsPeriod(today, &from, &to);
    {
        const QSignalBlocker b1(Dat1), b2(Dat2);
        Dat1->setDate(from);
        Dat2->setDate(to);
    }
    const QString start = GetSetting(kUser, QStringLiteral("frmImpFile"), ProgramFolder());
    const QString path = GetOpenFileName(QStringLiteral("Импорт"), start,
                                         QStringLiteral("Базы данных Microsoft Access (*.mdb)"));
    if (path.isNull()) {
        ShowStatus(QStringLiteral("Файл не был открыт."));
        return false;
    }
    if (path.trimmed().isEmpty()) {
        ShowStatus(QStringLiteral("Файл не был открыт."));
        MsgBox(QStringLiteral("Не было выбрано имя файла."), vbExclamation);
        return false;
    }
    SaveSetting(kUser, QStringLiteral("frmImpFile"), path);
    WindowKind = gSprKind;
    SourcePath = path;
    const QStringList captions =
        ApplySchoolTermsArray({QString(), QStringLiteral("Дата"), QStringLiteral("№ урока"),
                               QStringLiteral("Преподаватель"), QStringLiteral("Группа"),
                               QStringLiteral("П/г"), QStringLiteral("Дисциплина")},
                              0);
    QVariantList cap;
    for (const QString& c : captions) cap << c;
    SetupListViewColumns(Спр, cap, {0, 2, 2, 0, 0, 2, 0});
    if (layout()) layout()->activate();
    fitColumns();
    // A file that cannot be read, or a list memory cannot hold, closes the window before
    // it is seen.
    return refImp();
}

void Form1::columnWants(QList<int>* floors, QList<int>* targets) const {
    for (int c = 0; c < Спр->columnCount() && c < kDivisors.size(); ++c) {
        if (kDivisors.at(c) <= 0) {
            *floors << 0;
            *targets << 0;
            continue;
        }
        int floor = std::max(TwipsToPixels(kMinimums.at(c), this), HeaderTextWidth(Спр, c));
        // A date is always shown whole, whatever rows the period has.
        if (c == 1) floor = std::max(floor, CellTextWidth(Спр, QStringLiteral("00.00.0000")));
        *floors << floor;
        *targets << std::max(floor, ColumnContentWidth(Спр, c, kMeasuredRows));
    }
}

// Each column takes its share of the list's width, and never less than its caption (a
// date column a date); the window is made wide enough for the shares to hold the
// texts (sizeHint), and a text longer than its column ends in "…" with the whole text
// in its tooltip.
void Form1::fitColumns() {
    if (!Спр->columnCount()) return;
    QList<int> floors, targets;
    columnWants(&floors, &targets);
    const QList<int> widths = ShareColumnWidths(Спр->viewport()->width(), kDivisors, floors);
    Спр->header()->setMinimumSectionSize(0);
    for (int c = 0; c < widths.size(); ++c) {
        Спр->setColumnHidden(c, widths.at(c) <= 0);
        if (widths.at(c) > 0) Спр->setColumnWidth(c, widths.at(c));
    }
}

QSize Form1::sizeHint() const {
    const QSize base = QWidget::sizeHint();
    if (!Спр->columnCount()) return base;
    // The list wide enough for every column's share to hold its texts, with the list's
    // frame and a vertical scroll bar (the fit keeps it within the main window); about
    // twenty rows.
    QList<int> floors, targets;
    columnWants(&floors, &targets);
    int list = ListWidthForTargets(kDivisors, targets) + 2 * Спр->frameWidth() +
               style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int row = std::max(Спр->sizeHintForRow(0), fontMetrics().height() + 4);
    const int rows = Спр->header()->sizeHint().height() + kShownRows * row + 2 * Спр->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QSize(std::max(base.width(), list + margins.left() + margins.right()),
                 base.height() - Спр->sizeHint().height() + rows);
}

bool Form1::refImp() {
    ShowStatus(QStringLiteral("Идет обновление списков..."));
    // What the last period took is let go before the next is read.
    Спр->clear();
    Source.reset();
    Notes = LessonsListNotes();
    listedFrom_ = Dat1->date();
    listedTo_ = Dat2->date();
    bool listed = false;
    if (!readSource() || !fillList(&listed)) return false;
    showPeriodState(listed);
    return true;
}

bool Form1::readSource() {
    Source.reset();
    PeriodRefusal.clear();
    DbError err;
    bool periodTooLarge = false;
    try {
        Source = LessonsSource::open(SourcePath, Dat1->date(), Dat2->date(), &err, &periodTooLarge);
    } catch (const std::bad_alloc&) {
        Source.reset();
        return outOfMemory();
    }
    if (!Source && periodTooLarge) {
        // Nothing is built from a period that takes more than the import holds: a
        // shorter one may be chosen.
        PeriodRefusal = err.description;
        return true;
    }
    if (!Source) {
        ShowStatus(QStringLiteral("Файл не был открыт."));
        // What stands beside the file, named with the file, is the whole reason.
        MsgBox(err.number == kErrLeftoverBeside
                   ? err.description
                   : QStringLiteral("Возникла ошибка открытия файла базы данных: ") + SourcePath +
                         QLatin1Char(' ') + QString::number(err.number) + QLatin1Char(' ') +
                         err.description,
               vbExclamation);
        return false;
    }
    return true;
}

bool Form1::fillList(bool* listed) {
    Спр->setUpdatesEnabled(false);
    Спр->clear();
    bool found = false;
    QList<QTreeWidgetItem*> items;
    try {
        QList<LessonListRow> rows;
        // The room of the whole list is asked for once its rows are counted.
        found = Source && ListSourceLessons(*Source, Dat1->date(), Dat2->date(), &rows, &Notes);
        items.reserve(rows.size());
        for (const LessonListRow& row : std::as_const(rows)) {
            ImportAllocates(ImportStage::Lists);
            QStringList texts;
            texts.reserve(kLessonListColumns);
            texts << QString() << row.texts;
            std::unique_ptr<QTreeWidgetItem> item(new QTreeWidgetItem(texts));
            for (int c : {1, 2, 5}) item->setTextAlignment(c, Qt::AlignCenter);
            items << item.get();
            item.release();
        }
    } catch (const std::bad_alloc&) {
        qDeleteAll(items);
        Source.reset();
        Спр->setUpdatesEnabled(true);
        return outOfMemory();
    }
    Спр->addTopLevelItems(items);
    Спр->setUpdatesEnabled(true);
    if (listed) *listed = found;
    return true;
}

bool Form1::outOfMemory() {
    MsgBox(kImportOutOfMemory, vbExclamation);
    ShowStatus(QStringLiteral("Ошибка импорта."));
    return false;
}

// The window's status line and OK as the period read leaves them.
void Form1::showPeriodState(bool listed) {
    QString note = PeriodRefusal;
    if (PeriodRefusal.isEmpty() && Source) {
        QStringList notes;
        for (const QString& text :
             {UnreadDatesText(Source->unreadDates()), UnreadProjectsText(Notes.unreadProjects),
              SkippedLessonsText(Notes.skipped), NamesakeTeachersText(Notes.namesakes)})
            if (!text.isEmpty()) notes << text;
        note = notes.join(QLatin1Char('\n'));
    }
    StatusLine->setText(note);
    StatusLine->setVisible(!note.isEmpty());
    // A refused period is never imported: OK waits for a shorter one.
    OKButton->setEnabled(PeriodRefusal.isEmpty());
    if (!PeriodRefusal.isEmpty()) {
        ShowStatus(QStringLiteral("Выберите более короткий период."));
        return;
    }
    // Longer names than the window holds: it widens for them, until the user sizes it
    // himself (its first fit comes with its first show).
    if (activation_.fitted() && sizeHint().width() > width()) activation_.fit();
    ShowStatus(listed ? QStringLiteral("Готово.")
                      : QStringLiteral("В файле нет таблиц расписания."));
}

void Form1::periodEdited(DatePicker* box) {
    // A box reports its date again on Enter: the period the list shows is no new one.
    periodPending_ = Dat1->date() != listedFrom_ || Dat2->date() != listedTo_;
    if (!periodPending_) {
        periodTimer_.stop();
        return;
    }
    // A day the calendar passes over is chosen when it closes (eventFilter).
    if (QCalendarWidget* calendar = box->calendarWidget(); calendar && calendar->isVisible())
        return;
    // A date the program set: chosen at once.
    if (!box->editingByHand() && !enterPressed_) {
        Dat1_CloseUp();
        return;
    }
    if (!enterPressed_) periodTimer_.start();
}

void Form1::Dat1_CloseUp() {
    periodTimer_.stop();
    periodPending_ = false;
    const qint64 days = qAbs(Dat1->date().daysTo(Dat2->date()));
    // A list that failed ends the import, as it does when the window opens: what the
    // user did not see is never imported.
    if (!refImp()) {
        closeWindow();
        return;
    }
    // The note comes after the list, which would otherwise overwrite it at once.
    if (days > 31) ShowStatus(QStringLiteral("Период не должен быть больше 31 дня."));
}

void Form1::Dat2_CloseUp() { Dat1_CloseUp(); }

void Form1::Спр_ColumnClick(int header) {
    if (header < 2 || header > 7) return;
    if (header == SortColumn) SortDescending = !SortDescending;
    SortColumn = header;
    SortListViewByColumn(Спр, header, SortDescending, kSortKinds[header - 1]);
}

void Form1::OKButton_Click() { importNew(); }

void Form1::CancelButton_Click() { closeWindow(); }

void Form1::importNew() {
    if (periodPending_) {
        // A period typed and not yet listed is listed first: what the user did not see is
        // never imported.
        Dat1_CloseUp();
        return;
    }
    if (!PeriodRefusal.isEmpty()) {
        // The period's lessons were never read: nothing to merge, and the window stays for
        // a shorter period.
        ShowStatus(QStringLiteral("Выберите более короткий период."));
        return;
    }
    LessonsMergeResult result;
    bool memoryShort = false;
    try {
        // The merge's transaction is rolled back as a failure leaves it.
        if (Source && gDatabase)
            result = MergeLessons(gDatabase.get(), *Source, Dat1->date(), Dat2->date());
    } catch (const std::bad_alloc&) {
        memoryShort = true;
    }
    Source.reset();
    if (memoryShort) {
        MsgBox(kImportOutOfMemory, vbExclamation);
        ShowStatus(QStringLiteral("Ошибка импорта."));
    } else if (result.ok) {
        const LessonsMergeDone done = LessonsMergeDoneTexts(result);
        MsgBox(done.message, done.warning ? vbExclamation : vbInformation);
        ShowStatus(done.status);
    } else {
        // The reason the merge stopped, with the source's table and record where it
        // stopped.
        MsgBox(LessonsMergeFailureText(result), vbExclamation);
        ShowStatus(QStringLiteral("Ошибка импорта."));
    }
    closeWindow();
}

void Form1::closeWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (Спр && watched == Спр->viewport() && event->type() == QEvent::Resize) fitColumns();
    if (event->type() == QEvent::Hide && periodPending_ &&
        (watched == Dat1->calendarWidget()->window() ||
         watched == Dat2->calendarWidget()->window()))
        // The calendar closed on the date chosen: read once it is gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (periodPending_) Dat1_CloseUp();
            },
            Qt::QueuedConnection);
    if ((watched == Dat1 || watched == Dat2) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter chooses the date typed; only once the list shows the period does it
            // press OK.
            enterPressed_ = true;
            static_cast<QDateEdit*>(watched)->interpretText();
            enterPressed_ = false;
            if (periodPending_) {
                Dat1_CloseUp();
                return true;
            }
        } else if (periodTimer_.isActive()) {
            // A second after the last key, not after the last date it made.
            periodTimer_.start();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The least size it is usable at: the period's boxes in the toolbar, three lessons,
    // and every column at its least width (its caption, a date whole) within the list's
    // width, so that none is ever behind a sideways scroll bar.
    Спр->setMinimumHeight(LeastViewHeight(Спр));
    QList<int> floors, targets;
    columnWants(&floors, &targets);
    Спр->setMinimumWidth(ListWidthForFloors(kDivisors, floors) + 2 * Спр->frameWidth() +
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    Toolbar1->setMinimumWidth(Toolbar1->sizeHint().width());
    activation_.fitOnce();
    activation_.shown();
}

void Form1::closeEvent(QCloseEvent* event) {
    activation_.closing();
    QWidget::closeEvent(event);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CancelButton_Click();
        return;
    }
    // Enter outside the buttons presses the default one (a focused button takes its
    // own Enter).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OKButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

Form1* ShowLessonsImport() {
    if (g_window && !g_window->isHidden()) {
        BringToFront(g_window);
        return g_window;
    }
    gSprKind = kKindLessons;
    auto* w = new Form1;
    if (!w->Form_Load()) {
        delete w;
        return nullptr;
    }
    g_window = w;
    ShowChildWindow(w);
    return w;
}
