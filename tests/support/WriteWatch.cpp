#include "support/WriteWatch.h"

#include <sqlite3.h>

#include <utility>

namespace {

struct WatchedFile {
    sqlite3_file base;   // our methods
    sqlite3_file* real;  // the system layer's file, allocated right after us
    int flags;           // how the engine opened it
};

struct WatchVfs {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    sqlite3_io_methods methods{};
    ScopedWriteWatch::Hook hook;
    bool armed = false;
};

WatchVfs g_watch;

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<WatchedFile*>(f)->real; }

int watchClose(sqlite3_file* f) {
    sqlite3_file* real = realOf(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int watchRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
}
int watchWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    const int rc = realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
    if (g_watch.armed && rc == SQLITE_OK && g_watch.hook)
        g_watch.hook(reinterpret_cast<WatchedFile*>(f)->flags);
    return rc;
}
int watchTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int watchSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int watchFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int watchLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int watchUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int watchCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int watchFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int watchSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int watchDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

int watchOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<WatchedFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    file->base.pMethods = nullptr;
    file->flags = flags;
    const int rc = g_watch.real->xOpen(g_watch.real, name, file->real, flags, outFlags);
    if (file->real->pMethods) file->base.pMethods = &g_watch.methods;
    return rc;
}
int watchDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_watch.real->xDelete(g_watch.real, name, syncDir);
}
int watchAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_watch.real->xAccess(g_watch.real, name, flags, out);
}
int watchFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_watch.real->xFullPathname(g_watch.real, name, n, out);
}
int watchRandomness(sqlite3_vfs*, int n, char* out) {
    return g_watch.real->xRandomness(g_watch.real, n, out);
}
int watchSleep(sqlite3_vfs*, int us) { return g_watch.real->xSleep(g_watch.real, us); }
int watchCurrentTime(sqlite3_vfs*, double* t) {
    return g_watch.real->xCurrentTime(g_watch.real, t);
}
int watchGetLastError(sqlite3_vfs*, int n, char* out) {
    return g_watch.real->xGetLastError ? g_watch.real->xGetLastError(g_watch.real, n, out) : 0;
}

}  // namespace

ScopedWriteWatch::ScopedWriteWatch(Hook hook) {
    g_watch = WatchVfs{};
    g_watch.real = sqlite3_vfs_find(nullptr);
    g_watch.hook = std::move(hook);
    sqlite3_io_methods& m = g_watch.methods;
    m.iVersion = 1;
    m.xClose = watchClose;
    m.xRead = watchRead;
    m.xWrite = watchWrite;
    m.xTruncate = watchTruncate;
    m.xSync = watchSync;
    m.xFileSize = watchFileSize;
    m.xLock = watchLock;
    m.xUnlock = watchUnlock;
    m.xCheckReservedLock = watchCheckReservedLock;
    m.xFileControl = watchFileControl;
    m.xSectorSize = watchSectorSize;
    m.xDeviceCharacteristics = watchDeviceCharacteristics;
    sqlite3_vfs& v = g_watch.vfs;
    v.iVersion = 1;
    v.szOsFile = int(sizeof(WatchedFile)) + g_watch.real->szOsFile;
    v.mxPathname = g_watch.real->mxPathname;
    v.zName = "write-watch";
    v.xOpen = watchOpen;
    v.xDelete = watchDelete;
    v.xAccess = watchAccess;
    v.xFullPathname = watchFullPathname;
    v.xRandomness = watchRandomness;
    v.xSleep = watchSleep;
    v.xCurrentTime = watchCurrentTime;
    v.xGetLastError = watchGetLastError;
    sqlite3_vfs_register(&g_watch.vfs, 1);
}

ScopedWriteWatch::~ScopedWriteWatch() {
    g_watch.armed = false;
    sqlite3_vfs_unregister(&g_watch.vfs);
    g_watch.hook = nullptr;
}

void ScopedWriteWatch::arm(bool on) { g_watch.armed = on; }
