/*
 * Describes the main window's menu tree and toolbar as two constant tables, each built on its
 * first call inside a function-local static and returned by reference after that. The small
 * helpers fill MainMenuEntry's seven fields in their declared order: kind, parent, name, caption,
 * shortcut, checkable, hidden. So a new field in the struct means changing every helper's braced
 * list. The menu list relies on its order: a menu entry comes before the entries that name it as
 * their parent, and the position within a parent is the display position. Toolbar rows join the
 * menus through their command field, which holds a menu item's name.
 */
#include "app/MainMenus.h"

namespace {

using K = MainMenuEntry::Kind;

// An empty parent puts the menu on the menu bar. Giving a parent makes a submenu, as the
// remote-access menu does with "mnuservies".
MainMenuEntry menu(const char* name, const char* caption, const char* parent = "") {
    return {K::Menu,
            QString::fromUtf8(parent),
            QString::fromUtf8(name),
            QString::fromUtf8(caption),
            QString(),
            false,
            false};
}

// An empty shortcut string gives an empty QString, meaning the item has no key sequence.
MainMenuEntry item(const char* parent, const char* name, const char* caption,
                   const char* shortcut = "") {
    return {K::Item,
            QString::fromUtf8(parent),
            QString::fromUtf8(name),
            QString::fromUtf8(caption),
            QString::fromUtf8(shortcut),
            false,
            false};
}

// The only checkable items are the status bar and toolbar toggles under "mnuview".
MainMenuEntry check(const char* parent, const char* name, const char* caption) {
    MainMenuEntry e = item(parent, name, caption);
    e.checkable = true;
    return e;
}

// The item stays in the tree, so its action exists and a command can be attached by its name, but
// it starts invisible.
MainMenuEntry hiddenItem(const char* parent, const char* name, const char* caption) {
    MainMenuEntry e = item(parent, name, caption);
    e.hidden = true;
    return e;
}

// Most separators are unnamed. The named ones ("mnuFileBar3", "mnuSprBar7", "mnuSRazd2") can be
// found by objectName like any item.
MainMenuEntry separator(const char* parent, const char* name = "") {
    return {K::Separator,
            QString::fromUtf8(parent),
            QString::fromUtf8(name),
            QString(),
            QString(),
            false,
            false};
}

}  // namespace

const QList<MainMenuEntry>& MainMenuEntries() {
    // The lambda runs once, on the first call. Every later call returns the same list without
    // rebuilding it.
    static const QList<MainMenuEntry> entries = [] {
        // menu() has no hidden parameter, so this entry is built first and then marked. The whole
        // "mnudeistvie" menu and its six items start hidden, although the items themselves are not
        // flagged.
        MainMenuEntry actions = menu("mnudeistvie", "&Действия");
        actions.hidden = true;
        // The parent's menu entry has to come before its items. For example, "mnuTeamViewer" is
        // listed before the four entries under it, and it follows "mnuservies", which it names as
        // its parent.
        return QList<MainMenuEntry>{
            menu("mnuFile", "&Файл"),
            item("mnuFile", "mnuFileCr", "&Создать...", "Ctrl+N"),
            item("mnuFile", "mnuFileOpen", "&Открыть...", "Ctrl+O"),
            item("mnuFile", "mnuFileOpenR", "&Открыть расположение базы данных..."),
            item("mnuFile", "mnuFileClose", "&Закрыть"),
            separator("mnuFile"),
            item("mnuFile", "mnuFileSaveAs", "Сохранить &как..."),
            separator("mnuFile"),
            item("mnuFile", "mnuFileSaveTo", "С&копировать на съемный диск"),
            item("mnuFile", "mnuFileOpenFrom", "&Восстановить со съемного диска"),
            separator("mnuFile"),
            item("mnuFile", "mnuprint", "&Печать...", "Ctrl+P"),
            separator("mnuFile", "mnuFileBar3"),
            item("mnuFile", "mnuexit", "&Выход"),

            menu("mnuview", "&Вид"),
            check("mnuview", "mnustatusbar", "&Статус строка"),
            check("mnuview", "mnupanels", "&Панель инструментов"),

            actions,
            item("mnudeistvie", "mnuins_oc", "Поставить &оценку"),
            item("mnudeistvie", "mnudel_oc", "У&далить оценку"),
            item("mnudeistvie", "mnuinsert", "Поставить &пропуск"),
            item("mnudeistvie", "mnuins_uv", "Сделать &уважительным"),
            item("mnudeistvie", "mnuins_nuv", "Сделать &неуважительным"),
            item("mnudeistvie", "mnudelet", "&Удалить пропуск"),

            menu("mnuoperzii", "Журналы"),
            item("mnuoperzii", "mnuuspevaemost", "&Успеваемость"),
            item("mnuoperzii", "mnuposechaemost", "&Посещаемость"),
            separator("mnuoperzii"),
            item("mnuoperzii", "mnuImpUr", "&Импорт сведений из Тактира"),

            menu("mnusprav", "Спр&авочники"),
            item("mnusprav", "mnuprepod", "&Преподаватели"),
            item("mnusprav", "mnuPred", "&Дисциплины"),
            item("mnusprav", "mnuspez", "&Специальности"),
            item("mnusprav", "mnugrup", "Учебные &группы"),
            item("mnusprav", "mnustud", "С&туденты"),
            separator("mnusprav"),
            item("mnusprav", "mnunagr", "&Нагрузка"),
            separator("mnusprav", "mnuSprBar7"),
            item("mnusprav", "mnuSprUsers", "Пользовател&и"),

            menu("mnuotchet", "О&тчеты"),
            item("mnuotchet", "mnuotpos", "Ведомость &посещаемости"),
            item("mnuotchet", "mnuVedMess", "Ведомость &успеваемости за месяц"),
            item("mnuotchet", "mnuotusp", "Ведомость &успеваемости по предметам"),
            item("mnuotchet", "mnuotchProgul",
                 "&Отчет по прогулам учащихся по преподавателям/группам"),
            item("mnuotchet", "mnuTab", "&Табель студента"),
            separator("mnuotchet"),
            item("mnuotchet", "mnuotitog", "&Итоговый отчет"),
            item("mnuotchet", "mnuotsvod", "&Сводный отчет"),
            item("mnuotchet", "mnuototd", "&Отчет по специальностям"),

            menu("mnuservies", "С&ервис"),
            item("mnuservies", "mnuToolsLock", "Установить &пароль..."),
            item("mnuservies", "mnuToolsCacl", "&Калькулятор"),
            item("mnuservies", "mnuToolsDay", "К&алендарь"),
            separator("mnuservies"),
            item("mnuservies", "mnuToolsAcc", "&Сжать базу данных"),
            item("mnuservies", "mnuToolsArh", "&Архивировать базу данных"),
            item("mnuservies", "mnuToolsCheck", "Про&верить базу данных полностью"),
            hiddenItem("mnuservies", "mnuToolsMail", "&Вложить в письмо базу данных"),
            separator("mnuservies", "mnuSRazd2"),
            item("mnuservies", "mnuNastroiki", "&Параметры..."),
            separator("mnuservies"),
            item("mnuservies", "mnuObnovlenie", "Обновить программу"),
            separator("mnuservies"),
            menu("mnuTeamViewer", "Удаленный доступ", "mnuservies"),
            item("mnuTeamViewer", "mnuAnyDesk", "AnyDesk"),
            item("mnuTeamViewer", "mnuAA", "AmmyyAdmin"),
            separator("mnuTeamViewer"),
            item("mnuTeamViewer", "mnuSpravUD", "Открыть инструкцию"),

            menu("mnuwindow", "&Окно"),
            item("mnuwindow", "mnuKaskadom", "&Каскад"),
            item("mnuwindow", "mnugorizont", "Расположить &горизонтально"),
            item("mnuwindow", "mnuVertikal", "Расположить &вертикально"),

            menu("mnuhelp", "&Справка"),
            item("mnuhelp", "mnuHelpManual", "&Руководство пользователя", "F1"),
            item("mnuhelp", "mnuBrowser", "Ваш &Помощник", "Ctrl+F1"),
            item("mnuhelp", "mnuTPemail", "Письмо в техническую поддержку"),
            separator("mnuhelp"),
            item("mnuhelp", "mnuoproge", "&О программе..."),
        };
    }();
    return entries;
}

// A {} row has an empty key and the default SP_CustomBase icon, and the window treats it as a
// separator. In most rows the command is a menu item's name, so the button runs the same command:
// "keyNew" runs "mnuFileCr", as Ctrl+N does. "Usp", "Pos" and "keyRep" use their own key, and no
// menu item in MainMenuEntries has that name.
const QList<ToolbarEntry>& ToolbarEntries() {
    static const QList<ToolbarEntry> entries = {
        {"Usp", "Успеваемость", "Usp", "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView},
        {"Pos", "Посещаемость", "Pos", "x-office-calendar", QStyle::SP_FileDialogListView},
        {},  // separator
        {"keyNew", "Создать", "mnuFileCr", "document-new", QStyle::SP_FileIcon},
        {"Open", "Открыть", "mnuFileOpen", "document-open", QStyle::SP_DialogOpenButton},
        {"Save", "Сохранить как", "mnuFileSaveAs", "document-save-as", QStyle::SP_DialogSaveButton},
        {},  // separator
        {"Print", "Печать", "mnuprint", "document-print", QStyle::SP_FileDialogContentsView},
        {},  // separator
        {"Prep", "Преподаватели", "mnuprepod", "system-users", QStyle::SP_DirHomeIcon},
        {"Predmet", "Дисциплины", "mnuPred", "accessories-dictionary",
         QStyle::SP_FileDialogInfoView},
        {"Nagr", "Нагрузка", "mnunagr", "view-list-details", QStyle::SP_FileDialogStart},
        {},  // separator
        {"Spezial", "Специальности", "mnuspez", "folder", QStyle::SP_DirClosedIcon},
        {"Grup", "Учебные группы", "mnugrup", "folder-open", QStyle::SP_DirOpenIcon},
        {"Stud", "Студенты", "mnustud", "user-info", QStyle::SP_DirLinkIcon},
        {},  // separator
        {"keyRep", "Отчетность", "keyRep", "x-office-document", QStyle::SP_FileLinkIcon},
        {"keyOpt", "Параметры", "mnuNastroiki", "preferences-system", QStyle::SP_ComputerIcon},
        {},  // separator
        {"keyObn", "Обновить программу", "mnuObnovlenie", "system-software-update",
         QStyle::SP_BrowserReload},
        {"keyHelp", "Руководство пользователя (F1)", "mnuHelpManual", "help-contents",
         QStyle::SP_DialogHelpButton},
        {"keyStart", "Ваш помощник", "mnuBrowser", "help-browser", QStyle::SP_MessageBoxQuestion},
    };
    return entries;
}
