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
#include <cmath>
#include <memory>

#include "app/frmMain.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"
#include "services/SiteLogin.h"

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kLoginKey = QStringLiteral("Логин");
const QString kPasswordKey = QStringLiteral("Пароль");
const QString kTimeoutKey = QStringLiteral("МПТаймаутСайт");

QString arrayName(const char* name, int index) {
    return QString::fromUtf8(name) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

QDateEdit* makeDate(QWidget* parent, const QString& name, const QString& format) {
    auto* date = new QDateEdit(QDate::currentDate(), parent);
    date->setObjectName(name);
    date->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    date->setDisplayFormat(format);
    date->setCalendarPopup(true);
    return date;
}

QString fieldText(const QVariant& v) { return v.isValid() ? v.toString() : QString(); }

// An empty detail is stored as "нет", as the printed documents expect something there.
QString storedText(const QString& text) { return text.isEmpty() ? QStringLiteral("нет") : text; }

QString errorText(const DbError& e) { return QStringLiteral("Ошибка: ") + e.text(); }

// Val("0" & text), rounded to a whole number.
qint64 hoursFromText(const QString& text) {
    return std::llround(ValZero(QVariant(QStringLiteral("0") + text)));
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
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    WireHelp(this, cmdApply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions);
    layout->addWidget(pages, 1);
    layout->addLayout(MakeButtonRow({cmdOK, cmdCancel, cmdApply}));

    connect(tbsOptions, &QTabBar::currentChanged, this, [this] { tbsOptions_Click(); });
    selectTab(tabKey.isEmpty() ? QStringLiteral("tbs1") : tabKey);
    tbsOptions_Click();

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

void frmOption::selectTab(const QString& key) {
    for (int i = 0; i < tbsOptions->count(); ++i)
        if (tbsOptions->tabData(i).toString() == key) tbsOptions->setCurrentIndex(i);
}

void frmOption::tbsOptions_Click() {
    const QString key = tbsOptions->tabData(tbsOptions->currentIndex()).toString();
    const int shown = key == QLatin1String("tbs1") ? 0 : key == QLatin1String("tbs2") ? 3 : 4;
    for (const int i : {0, 3, 4}) picOptions[i]->setVisible(i == shown);
}

void frmOption::Form_Load() {
    std::unique_ptr<Recordset> rs;
    if (gDatabase) rs = gDatabase->openRecordset(QStringLiteral("select rasp.* from rasp;"));
    if (gDatabase && !rs) loadError_ = errorText(gDatabase->lastError());
    // Without the record every read fails: the controls keep their first state and the
    // option variables their values.
    if (rs && !rs->eof()) {
        const auto flag = [&rs](const char* field, QCheckBox* box, bool* target) {
            const QVariant v = rs->value(QString::fromLatin1(field));
            if (!v.isValid()) return;
            if (box) box->setChecked(v.toBool());
            if (target) *target = v.toBool();
        };
        const auto date = [&rs](const char* field, QDateEdit* edit) {
            const QDate d = rs->value(QString::fromLatin1(field)).toDate();
            if (d.isValid()) edit->setDate(d);
        };
        const auto text = [&rs](const char* field, QLineEdit* edit, QString* target) {
            const QString t = fieldText(rs->value(QString::fromLatin1(field)));
            edit->setText(t);
            *target = t;
        };

        // The working date 1 January 2000 stands for "not set": today. So does none.
        const QDate datr = rs->value(QStringLiteral("DATR")).toDate();
        DT0->setDate(!datr.isValid() || datr == QDate(2000, 1, 1) ? QDate::currentDate() : datr);
        flag("AvtSave", Ch1[1], &gAutoSave);
        date("DATN", DT1[0]);
        date("DATK", DT1[1]);
        flag("Uroki", Ch1[0], &gUseSchedule);
        text("NAIM", txtNaim, &gInstName);
        text("ADR", txtAdres, &gInstAddress);
        text("DIR_D", txtRuk1[0], &gHeadPosition);
        text("DIR_FIO", txtRuk1[1], &gHeadName);
        text("OTV_D", txtDol1[2], &gRespPosition);
        text("OTV_FIO", txtDol1[3], &gRespName);
        flag("DIR_P", RukCH[0], &gHeadSign);
        flag("OTV_P", dolCH[1], &gRespSign);
        flag("LockOR", Ch1[2], nullptr);
        gAskWorkDate = Ch1[2]->isChecked();
        gWorkDate = DT0->date();
        Text12->setText(QString::number(ValKey(rs->value(QStringLiteral("MNJ")))));
    }

    const qint64 hours = hoursFromText(Text12->text());
    if (hours < 1 || hours > 2) {
        if (gHoursPerLesson < 1 || gHoursPerLesson > 2) gHoursPerLesson = 2;
        Text12->setText(QString::number(gHoursPerLesson));
    } else {
        gHoursPerLesson = int(hours);
    }

    login->setText(GetSetting(kSettings, kLoginKey, QString()));
    const QString stored = GetSetting(kSettings, kPasswordKey, QString());
    pass->setText(stored.isEmpty() ? QString() : DecryptSitePassword(stored));
    puttserv->setText(UpdateServiceAddress());
    timeout->setText(GetSetting(kSettings, kTimeoutKey, QStringLiteral("150")));
}

bool frmOption::cmdOK_Click() {
    const auto fail = [](const QString& reason) {
        MsgBox(QStringLiteral("Не удалось сохранить параметры. ") + reason, vbExclamation);
        return false;
    };

    const QString password = pass->text();
    const QString encrypted = password.isEmpty() ? QString() : EncryptSitePassword(password);
    // An empty result for a password would silently drop the account.
    if (!password.isEmpty() && encrypted.isEmpty())
        return fail(QStringLiteral("Не удалось зашифровать пароль для входа на сайт."));

    const qint64 hours = hoursFromText(Text12->text());
    const bool hoursValid = hours == 1 || hours == 2;

    // The record is written whole or not at all; the option variables and settings
    // change only once it is stored.
    if (!gDatabase) return fail(QStringLiteral("Нет открытой базы данных."));
    if (!loadError_.isEmpty()) return fail(loadError_);
    {
        Transaction tx(gDatabase.get());
        if (!tx.active()) {
            return fail(errorText(gDatabase->lastError()));
        }
        std::unique_ptr<Recordset> rs = gDatabase->openTable(QStringLiteral("RASP"));
        if (!rs) {
            return fail(errorText(gDatabase->lastError()));
        }
        const QList<std::pair<const char*, QVariant>> values = {
            {"AvtSave", Ch1[1]->isChecked()},
            {"LockOR", Ch1[2]->isChecked()},
            {"Uroki", Ch1[0]->isChecked()},
            {"DIR_D", storedText(txtRuk1[0]->text())},
            {"DIR_FIO", storedText(txtRuk1[1]->text())},
            {"DIR_P", RukCH[0]->isChecked()},
            {"OTV_D", storedText(txtDol1[2]->text())},
            {"OTV_FIO", storedText(txtDol1[3]->text())},
            {"OTV_P", dolCH[1]->isChecked()},
            {"ADR", storedText(txtAdres->text())},
            {"NAIM", storedText(txtNaim->text())},
            {"DATR", DT0->date()},
            {"DATN", DT1[0]->date()},
            {"DATK", DT1[1]->date()},
        };
        if (rs->eof()) return fail(QStringLiteral("В базе данных нет записи параметров."));
        bool ok = rs->edit();
        for (const auto& [field, value] : values) {
            if (!ok) break;
            ok = rs->setValue(QString::fromLatin1(field), value);
        }
        if (ok && hoursValid) ok = rs->setValue(QStringLiteral("MNJ"), hours);
        if (ok) ok = rs->update();
        if (!ok) {
            const DbError e = rs->error();
            rs->cancelUpdate();
            return fail(errorText(e));
        }
        // The settings go with the record: a store that cannot be written keeps the
        // record as it was, and the dialog stays open.
        const QList<QPair<QString, QString>> before = {
            {kLoginKey, GetSetting(kSettings, kLoginKey)},
            {kPasswordKey, GetSetting(kSettings, kPasswordKey)},
            {kTimeoutKey, GetSetting(kSettings, kTimeoutKey, QStringLiteral("150"))},
        };
        if (!SaveSettings(kSettings, {{kLoginKey, login->text()},
                                      {kPasswordKey, encrypted},
                                      {kTimeoutKey, timeout->text()}}))
            return fail(SettingsWriteFailureText());
        if (!tx.commit()) {
            SaveSettings(kSettings, before);
            return fail(errorText(gDatabase->lastError()));
        }
    }

    gAutoSave = Ch1[1]->isChecked();
    gUseSchedule = Ch1[0]->isChecked();
    gAskWorkDate = Ch1[2]->isChecked();
    gInstName = txtNaim->text();
    gInstAddress = txtAdres->text();
    gHeadPosition = txtRuk1[0]->text();
    gHeadName = txtRuk1[1]->text();
    gHeadSign = RukCH[0]->isChecked();
    gRespPosition = txtDol1[2]->text();
    gRespName = txtDol1[3]->text();
    gRespSign = dolCH[1]->isChecked();
    gPeriodStart = DT1[0]->date();
    gPeriodEnd = DT1[1]->date();
    if (hoursValid) gHoursPerLesson = int(hours);
    gWorkDate = DT0->date();

    // Readers of the settings record see what was just stored.
    if (gRaspRs) gRaspRs->requery();
    if (frmMain* main = TheMainWindow()) {
        main->selector().setDate(gWorkDate);
        QDate stored = DT0->date();
        if (gRaspRs && !gRaspRs->eof()) stored = gRaspRs->value(QStringLiteral("DATR")).toDate();
        main->showWorkDate(stored);
    }
    QDialog::accept();
    return true;
}

void InstallSiteAccountEditor() {
    SetSiteAccountEditor([] {
        // A dialog of its own, opened on the page that holds the account.
        frmOption options(nullptr, QStringLiteral("tbs3"));
        RunModal(&options);
    });
}
