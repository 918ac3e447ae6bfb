/*
 * Runs a modal chooser that returns either "everything" or a checked set of rows from one list.
 * ShowGroupChoice builds the dialog on the stack, runs it, then reads result(). The constructor
 * lays out the controls at fixed twip positions. On first show, Form_Load relabels the controls
 * for the request's kind, fills the lists, restores the seed and calls Form_Resize to widen the
 * columns. The option buttons enable only their own list, and "+"/"-" act on that enabled list. OK
 * gathers the checked rows' keys and names into result_, and Cancel resets it.
 */
#include "directories/frmPrintV.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

#include "db/ListFill.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Units.h"

namespace {

// Builds object names of the form "name(index)"; for example, ("Выбор", 2) gives "Выбор(2)".
QString arrayName(const char* name, int index) {
    return QString::fromUtf8(name) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// Holds the texts for one kind: the window caption, the captions of Выбор(0..2), and the list
// codes that fill Отд(1) and Отд(2).
struct KindTexts {
    const char* caption;
    const char* options[3];
    ListCode codes[2];  // list codes of Отд(1) and Отд(2)
};

const KindTexts& kindTexts(GroupChoiceOf of) {
    static const KindTexts texts[3] = {
        {"Выбор групп",
         {"Все группы", "Выбор специальностей", "Выбор групп"},
         {kListSpecialitiesCodeName, kListGroups}},
        {"Выбор преподавателей",
         {"Все преподаватели", "Выбор кафедр", "Выбор преподавателей"},
         {kListChairs, kListTeachers}},
        {"Выбор аудиторий",
         {"Все аудитории", "Выбор типов аудиторий", "Выбор аудиторий"},
         {kListClassroomTypes, kListClassrooms}},
    };
    // The enum value indexes the table directly, so the entries must stay in the enum's order:
    // Groups, Teachers, Classrooms.
    return texts[size_t(of)];
}

// Reads the key from the hidden column 1. Empty or non-numeric text yields 0.
qint64 rowKey(const QTreeWidgetItem* item) {
    bool ok = false;
    const qint64 key = item->text(1).trimmed().toLongLong(&ok);
    return ok ? key : 0;
}

}  // namespace

// RunModal returns only after the dialog has closed, so result() already holds the OK choice or
// the reset one.
GroupChoiceResult ShowGroupChoice(const GroupChoiceRequest& request, QWidget* parent) {
    frmPrintV dialog(request, parent);
    RunModal(&dialog);
    return dialog.result();
}

frmPrintV::frmPrintV(const GroupChoiceRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("frmPrintV"));
    // These are placeholder texts; Form_Load replaces them with those of the request's kind.
    const KindTexts& texts = kindTexts(GroupChoiceOf::Groups);
    setWindowTitle(QString::fromUtf8(texts.caption));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // The fourth option, subgroups, only has a list when the request asks for subgroups;
    // Form_Resize hides it otherwise.
    const char* const designOptions[4] = {"Все группы", "Выбор специальностей", "Выбор групп",
                                          "Выбор подгрупп"};
    for (int i = 0; i < 4; ++i) {
        Выбор[i] = new QRadioButton(QString::fromUtf8(designOptions[i]), Frame1);
        Выбор[i]->setObjectName(arrayName("Выбор", i));
        Выбор[i]->setProperty(kIndexProperty, i);
        connect(Выбор[i], &QRadioButton::clicked, this, [this, i] { Выбор_Click(i); });
    }
    // Lists are numbered 1..3 so that list i belongs to option i. Option 0 has no list, and Отд[0]
    // stays null.
    for (int i = 1; i <= 3; ++i) {
        auto* list = new QTreeWidget(Frame1);
        list->setObjectName(arrayName("Отд", i));
        list->setProperty(kIndexProperty, i);
        list->setColumnCount(2);
        // Column 1 holds each row's numeric key, which rowKey reads and the result reports.
        list->setColumnHidden(1, true);  // the row's key
        list->setHeaderHidden(true);
        list->setRootIsDecorated(false);
        list->setSortingEnabled(false);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        Отд[i] = list;
    }
    Check1 = new QCheckBox(QStringLiteral("Связать нагрузки"), Frame1);
    Check1->setObjectName(QStringLiteral("Check1"));

    Command1 = MakeDialogButton(this, QStringLiteral("OK"), QStringLiteral("Command1"), true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    cmdApply = new QPushButton(QStringLiteral("Помощь"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    const char* const marks[2] = {"+", "-"};
    const char* const tips[2] = {"Отметить все", "Разотметить все"};
    for (int i = 0; i < 2; ++i) {
        Command2[i] = new QPushButton(QString::fromUtf8(marks[i]), this);
        Command2[i]->setObjectName(arrayName("Command2", i));
        Command2[i]->setProperty(kIndexProperty, i);
        Command2[i]->setToolTip(QString::fromUtf8(tips[i]));
        Command2[i]->setAutoDefault(false);
        EnterPressesFocusedButton(Command2[i]);
        connect(Command2[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    }
    CancelButton->setAutoDefault(false);
    cmdApply->setAutoDefault(false);
    EnterPressesFocusedButton(CancelButton);
    EnterPressesFocusedButton(cmdApply);
    WireHelp(this, cmdApply);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });

    // All positions are twips from the design; place converts each rectangle to pixels for this
    // widget's screen.
    place(Frame1, 0, 0, 7335, 4335);
    place(Выбор[0], 240, 120, 2175, 375);
    place(Выбор[1], 240, 480, 2295, 375);
    place(Отд[1], 240, 840, 2055, 3015);
    place(Выбор[2], 2640, 120, 2175, 375);
    place(Отд[2], 2640, 480, 2055, 3735);
    place(Выбор[3], 5040, 120, 2175, 375);
    place(Отд[3], 5040, 480, 2055, 3735);
    place(Check1, 240, 3960, 2175, 255);
    place(Command1, 0, 4440, 1215, 315);
    place(CancelButton, 1320, 4440, 1215, 315);
    place(cmdApply, 2640, 4440, 1215, 315);
    place(Command2[0], 3960, 4440, 315, 315);
    place(Command2[1], 4320, 4440, 315, 315);
    resize(TwipsToPixels(7365, this), TwipsToPixels(4815, this));
}

// Converts each edge separately, so rounding can differ by a pixel between neighbouring controls.
void frmPrintV::place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left, this), TwipsToPixels(top, this), TwipsToPixels(width, this),
                   TwipsToPixels(height, this));
}

void frmPrintV::showEvent(QShowEvent* event) {
    // The flag makes a second show of the same dialog keep the user's checks instead of reloading
    // the seed.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
    QDialog::showEvent(event);
}

void frmPrintV::Form_Load() {
    // Resetting here means closing with the title-bar box reports an unconfirmed, empty choice.
    result_ = {};

    const KindTexts& texts = kindTexts(request_.of);
    setWindowTitle(ApplySchoolTerms(QString::fromUtf8(texts.caption)));
    for (int i = 0; i < 3; ++i)
        Выбор[i]->setText(ApplySchoolTerms(QString::fromUtf8(texts.options[i])));

    // The subgroup list only exists for groups, and only when it was asked for.
    const bool subgroups = request_.of == GroupChoiceOf::Groups && request_.subgroups;
    for (int i = 1; i <= 3; ++i) {
        Отд[i]->clear();
        Отд[i]->setEnabled(false);
    }
    // Indexed like Отд: slot 0 is unused, and slot 3 is empty unless subgroups are wanted, so that
    // list stays empty and disabled.
    std::optional<ListCode> codes[4] = {std::nullopt, texts.codes[0], texts.codes[1],
                                        subgroups ? std::optional(kListSubgroups) : std::nullopt};
    // With gSchoolMode nonzero, the first groups list is filled from kListSpecialitiesByCode
    // instead.
    if (request_.of == GroupChoiceOf::Groups && gSchoolMode != 0)
        codes[1] = kListSpecialitiesByCode;
    for (int i = 1; i <= 3; ++i) {
        if (!codes[i]) continue;
        FillGroupListView(Отд[i], *codes[i]);
        for (int r = 0; r < Отд[i]->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = Отд[i]->topLevelItem(r);
            // Every row gets a checkbox and starts unchecked; the seed below checks only the rows
            // it names.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }

    // A seed naming a list the dialog does not have starts from "everything".
    int option = request_.option;
    // For example, a seed of 3 without subgroups, or a seed of 5, falls back to 0.
    if (option < 0 || option > 3 || (option == 3 && !subgroups)) option = 0;
    Выбор[option]->setChecked(true);
    // setChecked emits no clicked signal, so the click handler is called directly to enable the
    // matching list.
    Выбор_Click(option);
    if (option != 0) {
        const QList<qint64>& seed = request_.ids;
        for (int r = 0; r < Отд[option]->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = Отд[option]->topLevelItem(r);
            // Seed keys with no matching row are ignored.
            if (seed.contains(rowKey(item))) item->setCheckState(0, Qt::Checked);
        }
    }
    Check1->setChecked(false);
    // Runs after the lists are filled, because the column widths depend on the rows' texts.
    Form_Resize();
}

// The design places the lists 2055 twips wide, 2400 apart; where an option's caption or
// a row of a list is wider in the screen's font, its column widens, so that nothing is
// cut, as far as the screen allows.
void frmPrintV::Form_Resize() {
    const bool subgroups = request_.of == GroupChoiceOf::Groups && request_.subgroups;
    // Counts the list columns shown; the subgroup column appears only with subgroups.
    const int columns = subgroups ? 3 : 2;
    const int left = TwipsToPixels(240, this);
    const int gap = TwipsToPixels(345, this);
    const int design = TwipsToPixels(2055, this);
    // The room a row's checkbox takes before its text.
    const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
                      style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    // Column 1 holds the first two options, the specialities and the link option; the
    // others an option and its list each.
    QList<int> width(columns + 1, design);
    // Index 0 is unused. floor is the least width a column keeps (the design width or its
    // captions); width becomes what its texts ask for.
    QList<int> floor(columns + 1, design);
    const auto atLeast = [](int& w, int need) { w = std::max(w, need); };
    atLeast(floor[1], Выбор[0]->sizeHint().width());
    atLeast(floor[1], Выбор[1]->sizeHint().width());
    // The link box's caption only counts when the box is shown.
    if (request_.offerLink) atLeast(floor[1], Check1->sizeHint().width());
    for (int c = 2; c <= columns; ++c) atLeast(floor[c], Выбор[c]->sizeHint().width());
    for (int c = 1; c <= columns; ++c) {
        QTreeWidget* list = Отд[c];
        int widest = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            widest = std::max(
                widest, list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(0)));
        // For example, a widest row of 180 px, a check of 20, a frame of 1 and a scroll bar of 16
        // give 180+20+2+16+16 = 234, kept if the floor is lower.
        width[c] = std::max(floor[c], widest + check + 2 * list->frameWidth() +
                                          style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);
    }
    // Wider than the screen, the widest list gives way (its long rows end in "…").
    if (const QScreen* s = screen()) {
        // The screen width less the outer margins on both sides, the gaps between columns and 40
        // px of slack.
        const int room = s->availableGeometry().width() - 2 * left - (columns - 1) * gap - 40;
        int total = 0;
        for (int c = 1; c <= columns; ++c) total += width[c];
        // Each pass shrinks the column with the most width above its floor; ties go to the lower
        // column. For example, widths 300 and 500 with floors of 200 and room 600: column 2 gives
        // min(200, 300) = 200, and the total reaches 600. The loop stops when no column is above
        // its floor, even if the total still exceeds the room.
        while (total > room) {
            int widest = 1;
            for (int c = 2; c <= columns; ++c)
                if (width[c] - floor[c] > width[widest] - floor[widest]) widest = c;
            const int give = std::min(total - room, width[widest] - floor[widest]);
            if (give <= 0) break;
            width[widest] -= give;
            total -= give;
        }
    }
    const auto top = [this](int twips) { return TwipsToPixels(twips, this); };
    // x[c] is column c's left edge; x[columns + 1] is where a further column would start, and it
    // sizes the frame.
    QList<int> x(columns + 2, left);
    for (int c = 2; c <= columns + 1; ++c) x[c] = x[c - 1] + width[c - 1] + gap;
    Выбор[0]->setGeometry(left, top(120), width[1], top(375));
    Выбор[1]->setGeometry(left, top(480), width[1], top(375));
    // Without the link box, list 1 extends over that box's row.
    Отд[1]->setGeometry(left, top(840), width[1], top(request_.offerLink ? 3015 : 3375));
    for (int c = 2; c <= 3; ++c) {
        // A hidden subgroup column still gets a geometry, at the design width past the last shown
        // column.
        const int w = c <= columns ? width[c] : design;
        const int at = c <= columns ? x[c] : x[columns + 1];
        Выбор[c]->setGeometry(at, top(120), w, top(375));
        Отд[c]->setGeometry(at, top(480), w, top(3735));
    }
    Check1->setGeometry(left, top(3960), width[1], top(255));
    Отд[3]->setVisible(subgroups);
    Выбор[3]->setVisible(subgroups);
    Check1->setVisible(request_.offerLink);
    const int frameWidth =
        std::max(TwipsToPixels(subgroups ? 7335 : 4935, this), x[columns + 1] - gap + left);
    Frame1->resize(frameWidth, Frame1->height());
    // The height is left as designed; only the width follows the columns.
    resize(std::max(TwipsToPixels(subgroups ? 7425 : 5040, this), frameWidth + top(90)), height());
}

void frmPrintV::Выбор_Click(int index) {
    // Option 0 disables every list; any other option enables only its own list.
    for (int i = 1; i <= 3; ++i) Отд[i]->setEnabled(i == index);
}

void frmPrintV::Command2_Click(int index) {
    const Qt::CheckState state = index == 0 ? Qt::Checked : Qt::Unchecked;
    for (int i = 1; i <= 3; ++i) {
        // Only the chosen option's list changes. With "everything" chosen, all lists are disabled
        // and nothing changes.
        if (!Отд[i]->isEnabled()) continue;
        for (int r = 0; r < Отд[i]->topLevelItemCount(); ++r)
            Отд[i]->topLevelItem(r)->setCheckState(0, state);
    }
}

void frmPrintV::Command1_Click() {
    GroupChoiceResult chosen;
    QStringList names;
    for (int i = 1; i <= 3; ++i)
        if (Выбор[i]->isChecked() && Выбор[i]->isVisibleTo(this)) chosen.option = i;
    if (chosen.option == 0) {
        chosen.text = QStringLiteral("Все");
    } else {
        QTreeWidget* list = Отд[chosen.option];
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = list->topLevelItem(r);
            if (item->checkState(0) != Qt::Checked) continue;
            names << item->text(0).trimmed();
            // Keys follow the rows from top to bottom, in step with names.
            chosen.ids << rowKey(item);
        }
        chosen.text = names.join(QStringLiteral(", "));
        // An empty selection keeps the dialog open, and result_ keeps its reset value.
        if (chosen.ids.isEmpty()) {
            MsgBox(QStringLiteral("Ничего не выбрано! Отметьте галочками нужные строки, либо "
                                  "нажмите кнопку Отмена."),
                   vbExclamation);
            return;
        }
    }
    chosen.confirmed = true;
    chosen.linkLoads = Check1->isChecked();
    result_ = chosen;
    accept();
}

void frmPrintV::CancelButton_Click() {
    // Cancel clears any choice made earlier so that the caller sees it unconfirmed.
    result_ = {};
    reject();
}
