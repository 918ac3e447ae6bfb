/*
 * Moves a journal cell from one build of the grid to the next by what its row and column stand
 * for.
 */
#include "db/JournalCell.h"

JournalCellPlace FollowJournalCell(const JournalLines& before, int row, int col,
                                   const JournalLines& after, bool sameJournal) {
    if (!sameJournal) return {};
    if (row < 0 || row >= before.rows.size() || col < 0 || col >= before.cols.size()) return {};
    JournalCellPlace place;
    // indexOf gives -1 when the line is gone, which found() rejects.
    place.row = int(after.rows.indexOf(before.rows.at(row)));
    place.col = int(after.cols.indexOf(before.cols.at(col)));
    if (!place.found()) return {};
    return place;
}
