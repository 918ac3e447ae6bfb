#include "import/ImportMemory.h"

#include <cstdlib>
#include <new>

namespace {

ImportStage g_failingStage = ImportStage::Reading;
int g_pointsBeforeFailure = 0;

}  // namespace

void ImportAllocates(ImportStage stage) {
    if (g_pointsBeforeFailure > 0 && stage == g_failingStage && --g_pointsBeforeFailure == 0)
        throw std::bad_alloc();
}

qint64 ListRoomBytes(qint64 rows, int columns) {
    // What a row of a list costs: the texts built for it (a list of them, and the texts
    // made from numbers and dates) and its item with the places of its texts (the texts
    // themselves shared with the row), measured on the windows' lists with a margin.
    return rows * (512 + 160 * qint64(columns));
}

void MakeRoomForList(qint64 rows, int columns) {
    const qint64 bytes = ListRoomBytes(rows, columns);
    if (bytes <= 0) return;
    // Kept in a volatile place, so that the request is made and not left out.
    static void* volatile room = nullptr;
    room = std::malloc(size_t(bytes));
    if (!room) throw std::bad_alloc();
    std::free(room);
    room = nullptr;
}

void FailImportAllocation(ImportStage stage, int nth) {
    g_failingStage = stage;
    g_pointsBeforeFailure = nth;
}
