/*
 * Holds at most one manual opener; while it is empty, dialogs offer no help and requests do
 * nothing.
 */
#include "app/Help.h"

namespace {
std::function<void()> g_opener;
}

void SetUserManualOpener(std::function<void()> opener) { g_opener = std::move(opener); }

bool HasUserManualOpener() { return bool(g_opener); }

void RequestUserManual() {
    if (g_opener) g_opener();
}
