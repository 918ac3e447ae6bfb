/*
 * Builds and runs the dialog that picks which columns a printed directory form shows, one check
 * box per caption. univers turns a caller's column list into a PrintColumnsRequest, and
 * ShowPrintColumns runs the dialog modally on it. On first show, Form_Load reads the stored mask
 * for the request's key, creates and places the boxes, then sizes the frame and buttons. OK
 * validates the boxes, stores the mask under that key and hands it back in result_; Cancel empties
 * result_.
 */
#include "directories/frmUrDial.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>

#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Units.h"

namespace {

// Settings section that holds every stored mask, one entry per StorageKey.
const QString kUser = QStringLiteral("User");
const QString kRowNumber = QStringLiteral("№ п/п");
const QString kTemplateCaption = QStringLiteral("Дата");
// Boxes past this count move to a second column at the same heights, and the frame and dialog
// widen.
constexpr int kBoxesPerColumn = 15;

// Only a list entry is replaced; any other variant is shown as its string conversion.
QString captionOf(const QVariant& entry) {
    // A list where one caption is expected leaves the box's own caption.
    if (entry.typeId() == QMetaType::QVariantList || entry.typeId() == QMetaType::QStringList)
        return kTemplateCaption;
    return entry.toString();
}

}  // namespace

// Example: six columns (n = 5), dropCount 1, subColumn 2, subCaption "X", expand false gives last
// = 3 and the captions "№ п/п", "X", columns(2), columns(3). With expand, "X" becomes every string
// of columns(2). A subColumn of 1 replaces the row-number caption itself.
PrintColumnsRequest frmUrDial::univers(const QVariantList& columns, const QString& key,
                                       int subColumn, const QString& subCaption, int dropCount,
                                       bool expand) {
    const int n = int(columns.size()) - 1;
    const int last = n - 1 - dropCount;
    QStringList subColumns;
    if (expand && subColumn >= 0 && subColumn <= n) {
        subColumns = columns.at(subColumn).toStringList();
    }
    PrintColumnsRequest request;
    for (int i = 0; i <= last; ++i) {
        if (i == subColumn - 1) {
            if (expand)
                request.captions << subColumns;
            else
                request.captions << subCaption;
        } else if (i == 0) {
            request.captions << kRowNumber;
        } else {
            request.captions << captionOf(columns.at(i));
        }
    }
    request.key = key;
    return request;
}

// The dialog lives on the stack, so the result is returned by value before it is destroyed.
PrintColumnsResult ShowPrintColumns(const PrintColumnsRequest& request, QWidget* parent) {
    frmUrDial dialog(request, parent);
    RunModal(&dialog);
    return dialog.result();
}

frmUrDial::frmUrDial(const PrintColumnsRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("frmUrDial"));
    setWindowTitle(QStringLiteral("Печатная форма"));
    Frame1 = new QGroupBox(QStringLiteral("Выберите графы для печати"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));

    const char* const marks[2] = {"--", "+"};
    for (int i = 0; i < 2; ++i) {
        Отметить[i] = new QPushButton(QString::fromUtf8(marks[i]), this);
        Отметить[i]->setObjectName(QStringLiteral("Отметить(%1)").arg(i));
        Отметить[i]->setProperty(kIndexProperty, i);
        Отметить[i]->setToolTip(QStringLiteral("Отметить все"));
        Отметить[i]->setAutoDefault(false);
        EnterPressesFocusedButton(Отметить[i]);
        connect(Отметить[i], &QPushButton::clicked, this, [this, i] { Отметить_Click(i); });
    }
    const DialogButtons row =
        MakeOkCancelHelp(this, QStringLiteral("OK"), QStringLiteral("OKButton"),
                         QStringLiteral("CancelButton"), QStringLiteral("cmdApply"));
    OKButton = row.ok;
    CancelButton = row.cancel;
    cmdApply = row.help;
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    WireHelp(this, cmdApply);
}

// Layout figures below are in twips and pass through this conversion for the widget's screen.
int frmUrDial::px(int twips) const { return TwipsToPixels(twips, this); }

QString frmUrDial::StorageKey() const {
    return request_.key.isEmpty() ? QStringLiteral("Opt0") : request_.key;
}

// Boxes are created on the first show only, so a later show keeps the user's ticks.
void frmUrDial::showEvent(QShowEvent* event) {
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
    QDialog::showEvent(event);
}

void frmUrDial::Form_Load() {
    result_ = {};
    const QStringList& captions = request_.captions;
    const int count = int(captions.size());
    // A first opening, with nothing stored under the key, starts with every column ticked.
    const QString allTicked(count, QLatin1Char('1'));
    QString mask = GetSetting(kUser, StorageKey(), allTicked);
    // A stored mask shorter than the captions is discarded whole rather than padded, so every box
    // can read its own character.
    if (mask.size() < count) mask = allTicked;

    qDeleteAll(Ch1);
    Ch1.clear();
    for (int i = 0; i < count; ++i) {
        auto* box = new QCheckBox(Frame1);
        box->setObjectName(QStringLiteral("Ch1(%1)").arg(i));
        box->setProperty(kIndexProperty, i);
        const bool second = i >= kBoxesPerColumn;
        const int row = second ? i - kBoxesPerColumn : i;
        // Example: box 17 goes to the second column, row 2, at x 2880 and y 240 + 720 = 960 twips.
        box->setGeometry(px(second ? 2880 : 240), px(240 + 360 * row), px(2295), px(375));
        box->setText(captions.at(i));
        const QChar c = mask.at(i);
        // Any digit other than '0' counts as ticked; letters and other marks count as cleared.
        box->setChecked(c.isDigit() && c != QLatin1Char('0'));
        box->show();
        Ch1 << box;
    }
    for (int i = 0; i < count; ++i)
        if (i > 0) setTabOrder(Ch1.at(i - 1), Ch1.at(i));

    // The frame holds the first column of boxes; the buttons stand under it.
    const int rows = qMax(1, qMin(count, kBoxesPerColumn));
    // Example: 20 captions use 15 rows, so the frame is 240 + 5400 + 120 = 5760 twips high, the
    // mark buttons stand at 6000 and OK at 6435.
    const int frameHeight = 240 + 360 * rows + 120;
    Frame1->move(px(120), px(120));
    Frame1->resize(Frame1->width(), px(frameHeight));
    const int marksTop = 120 + frameHeight + 120;
    Отметить[1]->setGeometry(px(120), px(marksTop), px(375), px(315));
    Отметить[0]->setGeometry(px(555), px(marksTop), px(375), px(315));
    const int buttonsTop = marksTop + 435;
    OKButton->setGeometry(px(120), px(buttonsTop), px(1185), px(315));
    CancelButton->setGeometry(px(1380), px(buttonsTop), px(1185), px(315));
    cmdApply->setGeometry(px(2640), px(buttonsTop), px(1185), px(315));
    setMinimumHeight(px(buttonsTop + 435));
    resize(width(), px(buttonsTop + 435));
    Form_Resize();
}

// Width depends only on the number of boxes, so it is set again after Form_Load has created them.
void frmUrDial::Form_Resize() {
    // Boxes beyond the fifteenth stand in a second column, which needs the wide frame.
    const bool wide = Ch1.size() > kBoxesPerColumn;
    Frame1->resize(px(wide ? 5310 : 3735), Frame1->height());
    setFixedWidth(px(wide ? 5640 : 4050));
}

// The mask follows the order of Ch1, which matches the order of request_.captions.
void frmUrDial::OKButton_Click() {
    QString mask;
    for (const QCheckBox* box : Ch1) mask += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');

    // A form of no column, or of the row numbers alone, is no form: the choice is
    // neither kept nor handed back.
    const QString notCreated = QStringLiteral("Печатная форма не создана...");
    if (!mask.contains(QLatin1Char('1'))) {
        ShowStatus(notCreated);
        MsgBox(
            QStringLiteral("Графы для печати не выбраны. Печатная форма справочника не создана."),
            vbInformation);
        return;
    }
    // A single tick on the first box means that only the row-number column was chosen.
    if (mask.count(QLatin1Char('1')) == 1 && mask.startsWith(QLatin1Char('1'))) {
        ShowStatus(notCreated);
        MsgBox(QStringLiteral("Выбрана только графа \"") + request_.captions.value(0) +
                   QStringLiteral("\". Печатная форма справочника не создана."),
               vbInformation);
        return;
    }
    // The setting is written only here, so a refused choice or a cancel leaves the stored mask
    // unchanged.
    SaveSetting(kUser, StorageKey(), mask);
    result_ = {.confirmed = true, .mask = mask};
    accept();
}

void frmUrDial::CancelButton_Click() {
    result_ = {};
    reject();
}

// Index 1 ticks every box and index 0 clears them all, whatever each box showed before.
void frmUrDial::Отметить_Click(int index) {
    for (QCheckBox* box : Ch1) box->setChecked(index == 1);
}

void frmUrDial::cmdApply_Click() { RequestUserManual(); }
