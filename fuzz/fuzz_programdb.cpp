// libFuzzer target: see FuzzEntries.h.
#include <cstddef>
#include <cstdint>

#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Wraps libFuzzer's bytes without copying; the outcome text is discarded, and 0 returned.
    FuzzProgramDb(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
