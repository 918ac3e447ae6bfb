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

void MakeRoomForList(qint64 rows, int columns) {
    // What an item of a list costs with its texts' places (the texts themselves are
    // shared with the rows it is made from), measured on the windows' lists.
    const qint64 bytes = rows * (256 + 96 * qint64(columns));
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
