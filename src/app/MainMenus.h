#pragma once
// The main window's menu bar and toolbar as data: the window builds them from these
// tables, and commands are attached by item name, so adding an item or a command is
// a line here or in the window, not new building code.

#include <QList>
#include <QString>
#include <QStyle>

struct MainMenuEntry {
    enum Kind { Menu, Item, Separator };
    Kind kind = Item;
    QString parent;    // the enclosing menu's name; empty for a menu-bar entry
    QString name;      // objectName of the action (empty for an unnamed separator)
    QString caption;   // "&" marks the access key
    QString shortcut;  // QKeySequence text, e.g. "Ctrl+N"
    bool checkable = false;
    bool hidden = false;  // not visible when the window opens
};

// The whole menu tree, each entry after its parent, in display order.
const QList<MainMenuEntry>& MainMenuEntries();

struct ToolbarEntry {
    QString key;  // objectName of the button; empty for a separator
    QString toolTip;
    QString command;    // the command it runs (a menu item's name, or its own key)
    QString iconTheme;  // the desktop theme's icon
    QStyle::StandardPixmap fallbackIcon = QStyle::SP_CustomBase;  // when the theme has none
};

// The toolbar Toolbar1, in display order.
const QList<ToolbarEntry>& ToolbarEntries();
