#pragma once
// The journals' grids, their cards' grid and the directory lists: an item view on which
// a typed character that the window gives no role moves nothing. Qt's item views search
// as the user types, making the next row of the column whose text begins with the typed
// characters the current one; the next key (Delete, Space, Insert, Enter, F9) would then
// act on another student's day, or a list's band would leave the selected row that the
// keys act on. Navigation keys (arrows, Home/End, PageUp/PageDown) move as ever, and the
// windows' own keys reach their handlers first.
//
// View is an item view class (QTableView, QTableWidget, QTreeView, QTreeWidget), taking
// its constructors.

#include <QString>

template <class View>
class NoTypeAhead : public View {
public:
    using View::View;

    // No search as the user types: the current cell stays where the user put it.
    void keyboardSearch(const QString&) override {}
};
