#include "import/ImportMemory.h"

#include <new>

namespace {

ImportStage g_failingStage = ImportStage::Reading;
int g_pointsBeforeFailure = 0;

}  // namespace

void ImportAllocates(ImportStage stage) {
    if (g_pointsBeforeFailure > 0 && stage == g_failingStage && --g_pointsBeforeFailure == 0)
        throw std::bad_alloc();
}

void FailImportAllocation(ImportStage stage, int nth) {
    g_failingStage = stage;
    g_pointsBeforeFailure = nth;
}
