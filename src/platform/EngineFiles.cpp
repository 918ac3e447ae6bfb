#include "platform/EngineFiles.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/Database.h"

namespace {

// A file of the system's way, wrapped: the system's file follows this one in the same
// piece of memory the engine gives.
struct WatchedFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_watched;
sqlite3_io_methods g_methods;
EngineFileHook g_fileHook = nullptr;

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<WatchedFile*>(f)->real; }

void told() {
    if (g_fileHook) g_fileHook();
    TellEngineProgress();
}

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    told();
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    told();
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int xUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* watched = reinterpret_cast<WatchedFile*>(file);
    watched->real = reinterpret_cast<sqlite3_file*>(watched + 1);
    const int rc = g_system->xOpen(g_system, name, watched->real, flags, outFlags);
    const sqlite3_io_methods* methods = watched->real->pMethods;
    if (methods && g_methods.iVersion == 0) {
        g_methods = {std::min(methods->iVersion, 3),
                     xClose,
                     xRead,
                     xWrite,
                     xTruncate,
                     xSync,
                     xFileSize,
                     xLock,
                     xUnlock,
                     xCheckReservedLock,
                     xFileControl,
                     xSectorSize,
                     xDeviceCharacteristics,
                     xShmMap,
                     xShmLock,
                     xShmBarrier,
                     xShmUnmap,
                     xFetch,
                     xUnfetch};
    }
    watched->base.pMethods = methods ? &g_methods : nullptr;
    return rc;
}

}  // namespace

void WatchEngineFiles() {
    if (g_system) return;
    g_system = sqlite3_vfs_find(nullptr);
    if (!g_system) return;
    g_watched = *g_system;
    g_watched.zName = "tessora";
    g_watched.szOsFile = int(sizeof(WatchedFile)) + g_system->szOsFile;
    g_watched.xOpen = xOpen;
    g_watched.pNext = nullptr;
    if (sqlite3_vfs_register(&g_watched, 1) != SQLITE_OK) g_system = nullptr;
}

void SetEngineFileHook(EngineFileHook hook) { g_fileHook = hook; }
