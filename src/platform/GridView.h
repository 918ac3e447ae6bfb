#pragma once
// The grids of the journals and of their cards: a table view on which a typed character
// that the window gives no role moves nothing. Qt's item views search as the user types,
// making the next cell of the column whose text begins with the typed characters the
// current one; on a journal the next key (Delete, Space, Insert) would then act on
// another student's day. Navigation keys (arrows, Home/End, PageUp/PageDown) move the
// cell as ever, and the windows' own keys reach their handlers first.
//
// View is QTableView or a class built on it (QTableWidget), taking its constructors.

#include <QString>

template <class View>
class GridView : public View {
public:
    using View::View;

    // No search as the user types: the current cell stays where the user put it.
    void keyboardSearch(const QString&) override {}
};
