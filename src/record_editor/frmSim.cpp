/*
 * The quote picker's window and its entry point: ShowQuotePicker builds a frmSim for the request,
 * runs it modally and returns what it left in result_. The constructor fills the list with the
 * marks, offers the requested position when in range, and wires OK, Cancel and a double click to
 * their handlers. OKButton_Click and reject both clear result_ first, so any close without an OK
 * on a selected item reports nothing chosen.
 */
#include "record_editor/frmSim.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Controls.h"
#include "platform/Prompt.h"

QuotePickResult ShowQuotePicker(const QuotePickRequest& request, QWidget* parent) {
    frmSim picker(request, parent);
    RunModal(&picker);
    return picker.result();
}

frmSim::frmSim(const QuotePickRequest& request, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSim"));
    setWindowTitle(QStringLiteral("Вставка кавычек"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QuoteCaptions = {QStringLiteral("«"), QStringLiteral("»"), QStringLiteral("„"),
                     QStringLiteral("“")};
    // OKButton_Click picks from QuoteTexts by list row, so both lists must keep the same length
    // and order.
    QuoteTexts = QuoteCaptions;

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->addItems(QuoteCaptions);
    OKButton = MakeDialogButton(this, QStringLiteral("OK"), QStringLiteral("OKButton"), true);
    CancelButton =
        MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("CancelButton"), false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(List1);
    layout->addLayout(buttons);

    // A row outside 0..3, such as 4 or -1, leaves no current row, so an OK before any click
    // chooses nothing.
    if (request.row >= 0 && request.row < int(QuoteCaptions.size()))
        List1->setCurrentRow(request.row);

    connect(OKButton, &QPushButton::clicked, this, &frmSim::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmSim::CancelButton_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &frmSim::OKButton_Click);
    List1->setFocus();
}

void frmSim::OKButton_Click() {
    result_ = {};
    const int row = List1->currentRow();
    // A current row whose item is no longer selected still counts as no choice.
    if (row >= 0 && row < int(QuoteTexts.size()) && List1->currentItem()->isSelected())
        result_ = {.chosen = true, .text = QuoteTexts.at(row), .row = row};
    accept();
}

void frmSim::CancelButton_Click() { reject(); }

void frmSim::reject() {
    result_ = {};
    QDialog::reject();
}
