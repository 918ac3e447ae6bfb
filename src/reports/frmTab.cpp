/*
 * The student choice for report cards. It lists the group's students with their ids as item data,
 * all checked at the start, and offers buttons to mark or clear them all and a box to print
 * without grades. ChooseReportCardStudents runs it modally and copies the request with the marked
 * ids and that flag when Print is accepted.
 */
#include "reports/frmTab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Units.h"
#include "reports/DocumentChoice.h"

frmTab::frmTab(int groupId, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTab"));
    setWindowTitle(QStringLiteral("Печать табеля"));

    Label1 = new QLabel(QStringLiteral("Выберите студентов:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Label1->setBuddy(List1);
    // Enter on a focused button presses it; elsewhere it prints.
    Command1 = MakeDialogButton(this, QStringLiteral("+"), QStringLiteral("Command1"), false);
    Command2 = MakeDialogButton(this, QStringLiteral("-"), QStringLiteral("Command2"), false);
    Command1->setToolTip(QStringLiteral("Отметить всех"));
    Command2->setToolTip(QStringLiteral("Снять все отметки"));
    Ch = new QCheckBox(QStringLiteral("Печать без оценок"), this);
    Ch->setObjectName(QStringLiteral("Ch"));
    Print = MakeDialogButton(this, QStringLiteral("Печать"), QStringLiteral("Print"), true);
    Close = MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("Close"), false);
    for (QPushButton* b : {Command1, Command2, Close}) b->setAutoDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(List1, 1, 0, 3, 1);
    grid->addWidget(Command1, 1, 1);
    grid->addWidget(Command2, 2, 1);
    grid->setRowStretch(3, 1);
    grid->addWidget(Ch, 4, 0, 1, 2);
    grid->addLayout(MakeButtonRow({Print, Close}), 5, 0, 1, 2);
    const int markWidth = TwipsToPixels(435, this);
    Command1->setFixedWidth(markWidth);
    Command2->setFixedWidth(markWidth);
    List1->setMinimumSize(TwipsToPixels(4200, this), TwipsToPixels(3600, this));

    connect(Command1, &QPushButton::clicked, this, [this] { markAll(true); });
    connect(Command2, &QPushButton::clicked, this, [this] { markAll(false); });
    connect(Print, &QPushButton::clicked, this, [this] { Print_Click(); });
    connect(Close, &QPushButton::clicked, this, [this] { reject(); });

    // Without an open database the list stays empty, so Print can only refuse.
    if (gDatabase)
        for (const ReportCardStudent& s : ReportCardStudents(*gDatabase, groupId)) {
            auto* item = new QListWidgetItem(s.text, List1);
            item->setData(Qt::UserRole, s.id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    // The first student is current, so the keyboard starts on the list.
    if (List1->count() > 0) List1->setCurrentRow(0);

    setFixedSize(sizeHint());
}

QList<int> frmTab::markedStudents() const {
    QList<int> ids;
    // The ids come in list order, as the database gave the students.
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked)
            ids << List1->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

bool frmTab::withoutGrades() const { return Ch->isChecked(); }

void frmTab::markAll(bool marked) {
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
}

void frmTab::Print_Click() {
    // With nothing checked, Print refuses and the dialog stays open.
    if (markedStudents().isEmpty()) {
        MsgBox(QStringLiteral("Не отмечен ни один студент."), vbOKOnly | vbExclamation);
        return;
    }
    accept();
}

void frmTab::keyPressEvent(QKeyEvent* event) {
    // Esc leaves the choice as it is.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps QDialog from rejecting, which would end the choice like Cancel.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<DocumentRequest> ChooseReportCardStudents(const DocumentRequest& request) {
    frmTab dialog(request.groupId);
    // Anything but acceptance, such as Cancel or the title bar's close, gives nullopt, which ends
    // PrintJournals' run.
    if (RunModal(&dialog) != QDialog::Accepted) return std::nullopt;
    // The copy keeps every other field of the request; only the students and the no-grades flag
    // are set.
    DocumentRequest chosen = request;
    chosen.studentIds = dialog.markedStudents();
    chosen.withoutGrades = dialog.withoutGrades();
    return chosen;
}
