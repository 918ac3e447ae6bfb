/*
 * Builds the three-page options dialog, fills it from the stored options and stores the user's
 * edits on OK. The constructor creates the tab bar and three page widgets stacked in one grid
 * cell, builds each page's controls, wires the buttons and then calls Form_Load. The tab bar's
 * data keys decide which page is visible. Form_Load reads the options, copies them into the
 * controls and keeps two snapshots: the options as read, and as the controls then showed them.
 * cmdOK_Click reads the controls back through shownOptions, saves them, applies them with
 * untouched period dates taken from the first snapshot, and refreshes the main window before
 * accepting.
 */
#include "app/frmOption.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/frmMain.h"
#include "db/DataAccess.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/DateBox.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"
#include "platform/TextFit.h"
#include "services/SiteLogin.h"

namespace {

// Builds an object name in the form name(index), so that members of one array get distinct names:
// arrayName("Ch1", 2) gives "Ch1(2)".
QString arrayName(const char* name, int index) {
    return QString::fromUtf8(name) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A maxLength of 0 or less leaves the field's size as Qt sets it; the network page's boxes are
// made that way.
QLineEdit* makeEdit(QWidget* parent, const QString& name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0) SetFieldSize(edit, maxLength);
    return edit;
}

// Starts on today's date, so a control that is never given a stored date shows today. The Russian
// locale makes the MMMM format spell out Russian month names.
QDateEdit* makeDate(QWidget* parent, const QString& name, const QString& format) {
    auto* date = new DatePicker(parent);
    date->setDate(QDate::currentDate());
    date->setObjectName(name);
    date->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    date->setDisplayFormat(format);
    date->setCalendarPopup(true);
    return date;
}

}  // namespace

frmOption::frmOption(QWidget* parent, const QString& tabKey) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("Параметры"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    tbsOptions = new QTabBar(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    struct Tab {
        const char* caption;
        const char* key;
        const char* tip;
    };
    // Each tab carries its key as tab data. selectTab and tbsOptions_Click find pages by that key,
    // not by tab index.
    for (const Tab& t : {Tab{"&Общие", "tbs1", "Общие параметры"},
                         Tab{"&Учебное заведение", "tbs2", "Реквизиты учебного заведения"},
                         Tab{"&Сеть", "tbs3", "Параметры сетевой версии"}}) {
        const int i = tbsOptions->addTab(QString::fromUtf8(t.caption));
        tbsOptions->setTabData(i, QString::fromLatin1(t.key));
        tbsOptions->setTabToolTip(i, QString::fromUtf8(t.tip));
    }

    auto* pages = new QWidget(this);
    auto* pagesLayout = new QGridLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    // Only slots 0, 3 and 4 of picOptions are filled. All three pages share grid cell 0,0, and
    // tbsOptions_Click keeps just one of them visible.
    for (const int i : {0, 3, 4}) {
        picOptions[i] = new QWidget(pages);
        picOptions[i]->setObjectName(arrayName("picOptions", i));
        pagesLayout->addWidget(picOptions[i], 0, 0);
    }
    buildGeneralPage(picOptions[0]);
    buildInstitutionPage(picOptions[3]);
    buildNetworkPage(picOptions[4]);

    const DialogButtons row =
        MakeOkCancelHelp(this, QStringLiteral("OK"), QStringLiteral("cmdOK"),
                         QStringLiteral("cmdCancel"), QStringLiteral("cmdApply"));
    cmdOK = row.ok;
    cmdCancel = row.cancel;
    cmdApply = row.help;
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // Cancel only rejects the dialog; cmdOK_Click is the only path that writes anything.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    WireHelp(this, cmdApply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions);
    layout->addWidget(pages, 1);
    layout->addLayout(MakeButtonRow({cmdOK, cmdCancel, cmdApply}));

    connect(tbsOptions, &QTabBar::currentChanged, this, [this] { tbsOptions_Click(); });
    // An empty or unknown key leaves current the first tab, which addTab made current.
    selectTab(tabKey.isEmpty() ? QStringLiteral("tbs1") : tabKey);
    // Called directly because selecting the tab that is already current, as tbs1 is once the tabs
    // are added, emits no currentChanged. Without this call every page would stay visible at once.
    tbsOptions_Click();

    // Loading comes last because it needs every control the page builders create.
    Form_Load();
}

void frmOption::buildGeneralPage(QWidget* page) {
    auto* workFrame = new QGroupBox(QStringLiteral("Рабочая дата"), page);
    DT0 = makeDate(workFrame, QStringLiteral("DT0"), QStringLiteral("dd MMMM yyyy"));
    Ch1[2] = makeCheck(workFrame, arrayName("Ch1", 2),
                       QStringLiteral("Запрашивать рабочую дату при загрузке"));
    auto* workLayout = new QVBoxLayout(workFrame);
    workLayout->addWidget(DT0);
    workLayout->addWidget(Ch1[2]);

    auto* periodFrame = new QGroupBox(QStringLiteral("Учебный период"), page);
    auto* Метка1 = new QLabel(QStringLiteral("с:"), periodFrame);
    Метка1->setObjectName(QStringLiteral("Метка1"));
    auto* Метка2 = new QLabel(QStringLiteral("по:"), periodFrame);
    Метка2->setObjectName(QStringLiteral("Метка2"));
    DT1[0] = makeDate(periodFrame, arrayName("DT1", 0), QStringLiteral("dd.MM.yyyy"));
    DT1[1] = makeDate(periodFrame, arrayName("DT1", 1), QStringLiteral("dd.MM.yyyy"));
    Метка1->setBuddy(DT1[0]);
    Метка2->setBuddy(DT1[1]);
    auto* periodLayout = new QHBoxLayout(periodFrame);
    periodLayout->addWidget(Метка1);
    periodLayout->addWidget(DT1[0], 1);
    periodLayout->addWidget(Метка2);
    periodLayout->addWidget(DT1[1], 1);

    auto* uiFrame = new QGroupBox(QStringLiteral("Интерфейс"), page);
    Ch1[0] =
        makeCheck(uiFrame, arrayName("Ch1", 0), QStringLiteral("Использовать расписание занятий"));
    Ch1[1] = makeCheck(uiFrame, arrayName("Ch1", 1), QStringLiteral("Автосохранение успеваемости"));
    auto* uiLayout = new QVBoxLayout(uiFrame);
    uiLayout->addWidget(Ch1[0]);
    uiLayout->addWidget(Ch1[1]);

    auto* hoursFrame = new QGroupBox(QStringLiteral("Занятие, час."), page);
    // The box takes a single character, so it holds one digit. Its width fits two zeros plus room
    // for the frame.
    Text12 = makeEdit(hoursFrame, QStringLiteral("Text12"), 1);
    Text12->setMaximumWidth(Text12->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 16);
    // The up-down steps between the two allowed values.
    UpDown9 = new QWidget(hoursFrame);
    UpDown9->setObjectName(QStringLiteral("UpDown9"));
    auto* up = new QToolButton(UpDown9);
    up->setObjectName(QStringLiteral("UpDown9Up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(UpDown9);
    down->setObjectName(QStringLiteral("UpDown9Down"));
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) b->setFixedSize(18, 12);
    auto* upDownLayout = new QVBoxLayout(UpDown9);
    upDownLayout->setContentsMargins(0, 0, 0, 0);
    upDownLayout->setSpacing(0);
    upDownLayout->addWidget(up);
    upDownLayout->addWidget(down);
    // The arrows set fixed values instead of stepping: up always gives 2 and down always gives 1.
    connect(up, &QToolButton::clicked, this, [this] { Text12->setText(QStringLiteral("2")); });
    connect(down, &QToolButton::clicked, this, [this] { Text12->setText(QStringLiteral("1")); });
    auto* hoursLayout = new QHBoxLayout(hoursFrame);
    hoursLayout->addWidget(Text12);
    hoursLayout->addWidget(UpDown9);
    hoursLayout->addStretch(1);

    auto* layout = new QGridLayout(page);
    layout->addWidget(workFrame, 0, 0);
    layout->addWidget(periodFrame, 0, 1);
    layout->addWidget(uiFrame, 1, 0);
    layout->addWidget(hoursFrame, 1, 1);
    // The empty third row takes the spare height, so the frames stay at the top of the page.
    layout->setRowStretch(2, 1);
}

void frmOption::buildInstitutionPage(QWidget* page) {
    txtNaim = makeEdit(page, QStringLiteral("txtNaim"), 100);
    txtAdres = makeEdit(page, QStringLiteral("txtAdres"), 255);

    auto* headFrame = new QGroupBox(QStringLiteral("Руководитель"), page);
    txtRuk1[0] = makeEdit(headFrame, arrayName("txtRuk1", 0), 50);
    txtRuk1[1] = makeEdit(headFrame, arrayName("txtRuk1", 1), 50);
    RukCH[0] = makeCheck(headFrame, arrayName("RukCH", 0), QStringLiteral("Печатать УТВЕРЖДАЮ"));
    auto* headLayout = new QFormLayout(headFrame);
    headLayout->addRow(QStringLiteral("Должность:"), txtRuk1[0]);
    headLayout->addRow(QStringLiteral("И.О. Фамилия:"), txtRuk1[1]);
    headLayout->addRow(RukCH[0]);

    auto* respFrame = new QGroupBox(QStringLiteral("Ответственное лицо"), page);
    txtDol1[2] = makeEdit(respFrame, arrayName("txtDol1", 2), 50);
    txtDol1[3] = makeEdit(respFrame, arrayName("txtDol1", 3), 50);
    dolCH[1] =
        makeCheck(respFrame, arrayName("dolCH", 1), QStringLiteral("Печать подписи отв. лица"));
    auto* respLayout = new QFormLayout(respFrame);
    respLayout->addRow(QStringLiteral("Должность:"), txtDol1[2]);
    respLayout->addRow(QStringLiteral("И.О. Фамилия:"), txtDol1[3]);
    respLayout->addRow(dolCH[1]);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Наименование учебного заведения:"), page));
    layout->addWidget(txtNaim);
    layout->addWidget(new QLabel(QStringLiteral("Адрес:"), page));
    layout->addWidget(txtAdres);
    auto* people = new QHBoxLayout;
    people->addWidget(headFrame);
    people->addWidget(respFrame);
    layout->addLayout(people);
    layout->addStretch(1);
}

void frmOption::buildNetworkPage(QWidget* page) {
    auto* updateFrame = new QGroupBox(QStringLiteral("Обновление программы"), page);
    auto* siteFrame =
        new QGroupBox(QStringLiteral("Авторизация на сайте ") + MakerSiteAddress(), updateFrame);
    siteFrame->setObjectName(QStringLiteral("FrameSite"));
    login = makeEdit(siteFrame, QStringLiteral("login"), 0);
    pass = makeEdit(siteFrame, QStringLiteral("pass"), 0);
    pass->setEchoMode(QLineEdit::Password);
    auto* siteLayout = new QFormLayout(siteFrame);
    siteLayout->addRow(QStringLiteral("Логин"), login);
    siteLayout->addRow(QStringLiteral("Пароль"), pass);

    puttserv = makeEdit(updateFrame, QStringLiteral("puttserv"), 0);
    // The update server address is only shown here. Form_Load fills it, and shownOptions never
    // reads it back.
    puttserv->setReadOnly(true);
    timeout = makeEdit(updateFrame, QStringLiteral("timeout"), 0);
    auto* updateLayout = new QFormLayout(updateFrame);
    updateLayout->addRow(siteFrame);
    updateLayout->addRow(QStringLiteral("Сервер обновлений:"), puttserv);
    updateLayout->addRow(QStringLiteral("Время ожидания ответа, сек.:"), timeout);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(updateFrame);
    layout->addStretch(1);
}

// When no tab has the key, the current tab stays. When several have it, the last match wins.
void frmOption::selectTab(const QString& key) {
    for (int i = 0; i < tbsOptions->count(); ++i)
        if (tbsOptions->tabData(i).toString() == key) tbsOptions->setCurrentIndex(i);
}

void frmOption::tbsOptions_Click() {
    const QString key = tbsOptions->tabData(tbsOptions->currentIndex()).toString();
    // Maps tbs1 to page 0 and tbs2 to page 3. Every other key, tbs3 included, maps to page 4.
    const int shown = key == QLatin1String("tbs1") ? 0 : key == QLatin1String("tbs2") ? 3 : 4;
    for (const int i : {0, 3, 4}) picOptions[i]->setVisible(i == shown);
}

void frmOption::Form_Load() {
    // Making the dialog loads the options: into the option variables and the controls.
    Options o = CurrentOptions();
    // A read failure is kept in loadError_, and cmdOK_Click passes it to SaveOptions.
    LoadOptions(gDatabase.get(), o, &loadError_);
    ApplyOptions(o, false);

    // A date is set only when it is valid. Otherwise the control keeps the today that makeDate
    // gave it.
    if (o.workDate.isValid()) DT0->setDate(o.workDate);
    Ch1[2]->setChecked(o.askWorkDate);
    if (o.periodStart.isValid()) DT1[0]->setDate(o.periodStart);
    if (o.periodEnd.isValid()) DT1[1]->setDate(o.periodEnd);
    Ch1[0]->setChecked(o.useSchedule);
    Ch1[1]->setChecked(o.autoSave);
    Text12->setText(QString::number(o.hoursPerLesson));
    SetStoredText(txtNaim, o.instName);
    SetStoredText(txtAdres, o.instAddress);
    SetStoredText(txtRuk1[0], o.headPosition);
    SetStoredText(txtRuk1[1], o.headName);
    RukCH[0]->setChecked(o.headSign);
    SetStoredText(txtDol1[2], o.respPosition);
    SetStoredText(txtDol1[3], o.respName);
    dolCH[1]->setChecked(o.respSign);
    SetTextFromStart(login, o.siteLogin);
    pass->setText(o.sitePassword);
    SetTextFromStart(puttserv, UpdateServiceAddress());
    SetTextFromStart(timeout, o.siteTimeout);
    // Runs after the texts are in, because the widths are measured from them.
    fitBoxesToTexts();
    loaded_ = o;
    // Taken after every control is filled, so it records exactly what the user first saw,
    // including today in place of an invalid stored date. cmdOK_Click compares against it to tell
    // the user's changes apart.
    shownAtLoad_ = shownOptions();
}

// Each box of the institution's details as wide as its text, within the screen: the
// name and address across it, the head's and the responsible person's boxes side by
// side in half of it. A longer text shows its start.
void frmOption::fitBoxesToTexts() {
    const int room = ScreenRoomWidth(this);
    // The dialog's margins and frames, and the captions before the boxes.
    const int beside = 2 * fontMetrics().horizontalAdvance(QStringLiteral("И.О. Фамилия:")) + 120;
    // The name and address may grow up to the screen room less 60.
    for (QLineEdit* box : {txtNaim, txtAdres})
        box->setMinimumWidth(CappedWidth(LineEditWidthFor(box, box->text()), room - 60));
    // Example: with a room of 1200 and a caption width of 90, beside is 2 * 90 + 120 = 300, so
    // each of the four boxes is capped at (1200 - 300) / 2 = 450.
    for (QLineEdit* box : {txtRuk1[0], txtRuk1[1], txtDol1[2], txtDol1[3]})
        box->setMinimumWidth(CappedWidth(LineEditWidthFor(box, box->text()), (room - beside) / 2));
}

Options frmOption::shownOptions() const {
    Options o;
    o.workDate = DT0->date();
    o.askWorkDate = Ch1[2]->isChecked();
    o.periodStart = DT1[0]->date();
    o.periodEnd = DT1[1]->date();
    o.useSchedule = Ch1[0]->isChecked();
    o.autoSave = Ch1[1]->isChecked();
    // Val("0" & text), rounded to a whole number; only 1 and 2 are taken.
    o.hoursPerLesson = int(std::llround(ValZero(QVariant(QStringLiteral("0") + Text12->text()))));
    o.instName = txtNaim->text();
    o.instAddress = txtAdres->text();
    o.headPosition = txtRuk1[0]->text();
    o.headName = txtRuk1[1]->text();
    o.headSign = RukCH[0]->isChecked();
    o.respPosition = txtDol1[2]->text();
    o.respName = txtDol1[3]->text();
    o.respSign = dolCH[1]->isChecked();
    o.siteLogin = login->text();
    o.sitePassword = pass->text();
    o.siteTimeout = timeout->text();
    return o;
}

bool frmOption::cmdOK_Click() {
    // Reads every control afresh, so edits on pages that are not currently shown are saved too.
    const Options o = shownOptions();
    QString reason;
    // On failure nothing is applied and the dialog stays open, with the reason appended to the
    // message.
    if (!SaveOptions(gDatabase.get(), o, loadError_, &reason, &shownAtLoad_)) {
        MsgBox(QStringLiteral("Не удалось сохранить параметры. ") + reason, vbExclamation);
        return false;
    }
    // A period date left as shown stays in effect as loaded: one the record holds in a
    // form the dialog cannot read shows as today, and is neither stored nor taken.
    Options applied = o;
    // Example: the record's start date cannot be read, so loaded_.periodStart is invalid and the
    // box showed today. If the box still shows today, applied keeps the invalid value; a date the
    // user picked instead is applied as picked.
    if (o.periodStart == shownAtLoad_.periodStart) applied.periodStart = loaded_.periodStart;
    if (o.periodEnd == shownAtLoad_.periodEnd) applied.periodEnd = loaded_.periodEnd;
    ApplyOptions(applied, true);
    // Where no secret store took the password, the user is told once what that means.
    if (TakeObscuredPasswordNotice()) MsgBox(ObscuredPasswordNoticeText(), vbInformation);

    // Without a main window, only the stored and applied options change.
    if (frmMain* main = TheMainWindow()) {
        // The selector takes gWorkDate as it stands after ApplyOptions, while the label gets the
        // date from the controls.
        main->selector().setDate(gWorkDate);
        main->showWorkDate(o.workDate);  // as just stored
    }
    // The open journals and the rating show what the options decide.
    NotifyOptionsSaved();
    // Accept comes last, after every refresh, so the dialog closes only on a successful save.
    QDialog::accept();
    return true;
}

void InstallSiteAccountEditor() {
    // The dialog lives on the callback's stack and has no parent. RunModal blocks until the dialog
    // closes, and the dialog is destroyed when the callback returns.
    SetSiteAccountEditor([] {
        // A dialog of its own, opened on the page that holds the account.
        frmOption options(nullptr, QStringLiteral("tbs3"));
        RunModal(&options);
    });
}
