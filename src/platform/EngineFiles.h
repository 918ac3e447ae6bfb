#pragma once
// The engine's way to its files: the system's own, with every read and write told to the
// engine's progress hook (Database.h), since the engine walks whole trees of pages (its
// integrity checks, the end of a compacting) without a step of its own to tell. Every
// connection the program opens goes this way.

// Tells the engine's progress hook (Database.h) that the engine works on.
void TellEngineProgress();

// Makes it the engine's way for the connections opened from now on (once per process).
void WatchEngineFiles();

// Tests only: called at every read and write of the engine's files, from inside the
// engine (it must not use a connection); nullptr: none.
using EngineFileHook = void (*)();
void SetEngineFileHook(EngineFileHook hook);
