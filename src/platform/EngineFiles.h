#pragma once
// The engine's way to its files: the system's own, with every read and write told to the
// engine's progress hook (Database.h), since the engine walks whole trees of pages (its
// integrity checks, the end of a compacting) without a step of its own to tell. Every
// connection the program opens goes this way.

#include <functional>

// Tells the engine's progress hook (Database.h) that the engine works on.
void TellEngineProgress();

// Makes it the engine's way for the connections opened from now on (once per process).
void WatchEngineFiles();

// Tests only: what the engine does with its files, told from inside the engine (so the
// hook must not use a connection): a read or a write about to be made, and a write that
// succeeded. fileFlags are those the file was opened with (SQLITE_OPEN_MAIN_DB for the
// database itself, SQLITE_OPEN_MAIN_JOURNAL for its journal, ...).
enum class EngineFileEvent { Reading, Writing, Written };
using EngineFileHook = std::function<void(EngineFileEvent event, int fileFlags)>;
// Sets the hook (empty: none) and gives back the one it replaces.
EngineFileHook SetEngineFileHook(EngineFileHook hook);
