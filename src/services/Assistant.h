#pragma once
// The assistant page without its window: the start-up wish, the window's placement, and
// what a link of the page does.

#include <QString>
#include <QUrl>
#include <optional>

// "IsOurHelp": an empty or absent value becomes "1" (saved). The wish is on when the
// text with "0" appended begins with a number above 0 ("1" yes; "0", "нет" no).
bool AssistantAtStart();
bool AssistantWishFromText(const QString& text);

// The page of the installed resources: the only one whose command links run.
QString TrustedAssistantPage();

// The window's placement in twips, from the stored values (absent or not a number:
// the window's own start value) and the main window's inner size.
struct AssistantPlacement {
    int state = 0;  // 0 normal, 2 maximised (a stored 1, minimised, becomes 0)
    int left = 0;
    int top = 0;
    int width = 11000;
    int height = 6500;
};
struct StoredAssistantPlacement {
    std::optional<int> state, left, top, width, height;
};
// minWidth, minHeight: the least size the window can be used at; a stored size below
// it counts as no size (a strip left by an earlier arrangement opens usable again).
AssistantPlacement PlaceAssistant(const StoredAssistantPlacement& stored, int innerWidth,
                                  int innerHeight, int minWidth = 0, int minHeight = 0);
StoredAssistantPlacement ReadAssistantPlacement();

// The main-window command a command word runs ("mnustud"), or empty. Exact match.
QString AssistantCommand(const QString& word);

struct AssistantLink {
    enum Action {
        Ignore,       // the page itself again, or a command not to run
        RunCommand,   // command holds the main-window command
        LinkMessage,  // "Ссылка": the thank-you message
        LoadInside,   // a file of the assistant's folder: shown in the window
        OpenOutside,  // any other address: the user's browser
    };
    Action action = Ignore;
    QString command;
    QUrl url;  // the resolved target
};

// What following href on the page currentPage does. pageOpened: the page has been
// shown once (so its own name does nothing).
AssistantLink DecideAssistantLink(const QUrl& href, const QString& currentPage, bool pageOpened);

// "Вы нажали на ссылку…"
QString AssistantLinkMessage();
// The message for a missing page (the menu item only).
QString MissingAssistantPageMessage(const QString& page);
