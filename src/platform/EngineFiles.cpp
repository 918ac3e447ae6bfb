#include "platform/EngineFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "platform/Database.h"

namespace {

// A file of the system's way, wrapped: the system's file follows this one in the same
// piece of memory the engine gives. Each file has its methods of its own, of the version
// of the system file's and offering what it offers: the engine asks a file's methods
// whether it can share memory with other connections or map the file, and the system
// gives files of one connection methods of different kinds (the database's, its
// journal's), so no one table fits every file.
struct WatchedFile {
    sqlite3_file base;
    sqlite3_io_methods methods;
    sqlite3_file* real;
    int flags;
};

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_watched;
EngineFileHook g_fileHook;

WatchedFile* watched(sqlite3_file* f) { return reinterpret_cast<WatchedFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return watched(f)->real; }

void tell(sqlite3_file* f, EngineFileEvent event) {
    if (g_fileHook) g_fileHook(event, watched(f)->flags);
    if (event != EngineFileEvent::Written) TellEngineProgress();
}

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    tell(f, EngineFileEvent::Reading);
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    tell(f, EngineFileEvent::Writing);
    const int rc = real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
    if (rc == SQLITE_OK) tell(f, EngineFileEvent::Written);
    return rc;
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

// Ours where the system's file has the method, none where it has not.
template <class Method>
Method ifThere(Method system, Method ours) {
    return system ? ours : nullptr;
}

// The methods of a file whose system file has `below`: as many versions as it has (of
// those known here), each method where it has one.
sqlite3_io_methods methodsOver(const sqlite3_io_methods& below) {
    sqlite3_io_methods m{};
    m.iVersion = std::min(below.iVersion, 3);
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    if (m.iVersion >= 2) {
        m.xShmMap = ifThere(below.xShmMap, xShmMap);
        m.xShmLock = ifThere(below.xShmLock, xShmLock);
        m.xShmBarrier = ifThere(below.xShmBarrier, xShmBarrier);
        m.xShmUnmap = ifThere(below.xShmUnmap, xShmUnmap);
    }
    if (m.iVersion >= 3) {
        m.xFetch = ifThere(below.xFetch, xFetch);
        m.xUnfetch = ifThere(below.xUnfetch, xUnfetch);
    }
    return m;
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* w = watched(file);
    w->base.pMethods = nullptr;
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    w->real->pMethods = nullptr;
    w->flags = flags;
    const int rc = g_system->xOpen(g_system, name, w->real, flags, outFlags);
    // Where the system's file has methods (also after a failure), the engine closes it
    // through ours.
    if (const sqlite3_io_methods* below = w->real->pMethods) {
        w->methods = methodsOver(*below);
        w->base.pMethods = &w->methods;
    }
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

EngineFileHook SetEngineFileHook(EngineFileHook hook) {
    return std::exchange(g_fileHook, std::move(hook));
}
