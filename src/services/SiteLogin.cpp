/*
 * Asks for the site account before a request that needs it, and keeps the account editor the main
 * window installs. AskSiteLogin reads the stored account and asks SiteLoginQuestion's question
 * only when the login or the password is empty. After Yes it runs the installed editor and reads
 * the account once more, so the editor must be set before the question for Yes to offer any
 * editing.
 */
#include "services/SiteLogin.h"

#include "db/Options.h"
#include "platform/AppInfo.h"
#include "platform/Prompt.h"
#include "platform/SitePassword.h"

namespace {
// Empty until SetSiteAccountEditor is called; AskSiteLogin tests it before the call.
std::function<void()> g_accountEditor;
}  // namespace

void SetSiteAccountEditor(std::function<void()> editor) { g_accountEditor = std::move(editor); }

QString SiteLoginQuestion() {
    return QStringLiteral(
               "Для автоматического получения обновлений программе необходимо авторизоваться. "
               "Пожалуйста, введите логин и пароль для доступа к личному кабинету сайта ") +
           MakerSiteName() + QStringLiteral(" (") + MakerSiteAddress() + QStringLiteral(")") +
           QStringLiteral(
               ". С помощью логина и пароля программа сможет автоматически получать обновления. "
               "Логин и пароль был выслан Вам в письме после заполнения формы заказа или после "
               "регистрации на сайте. Вы можете восстановить пароль на сайте автоматически, либо "
               "связаться с отделом продаж ") +
           CompanyName() + QStringLiteral(" (бесплатный, многоканальный телефон ") +
           MakerSalesPhone() + QStringLiteral(", электронная почта ") + MakerSalesEmail() +
           QStringLiteral(")") +
           QStringLiteral(". \"Да\" - ввести, \"Нет\" - отмена обновления программы.");
}

int AskSiteLogin(QString& login, QString& password) {
    const auto read = [&] {
        const SiteAccount account = ReadSiteAccount();
        login = account.login;
        password = account.password;
    };
    read();
    // Both parts must be non-empty to skip the question: a login with no password still asks.
    if (!login.isEmpty() && !password.isEmpty()) return 0;
    if (MsgBox(SiteLoginQuestion(), vbYesNo | vbQuestion) != vbYes) return vbNo;
    {
        if (g_accountEditor) g_accountEditor();
    }
    // Read again so the caller gets what the editor stored; 0 comes back even if both are still
    // empty, so callers must test the strings themselves.
    read();
    return 0;
}
