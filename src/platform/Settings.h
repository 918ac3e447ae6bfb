#pragma once
// The per-user settings store, in sections ("Settings", "User", "mail").

#include <QList>
#include <QPair>
#include <QString>

QString GetSetting(const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Writes the value and makes sure it reached the file. False when the store could not
// be written: the value is then not kept, not even for this run.
bool SaveSetting(const QString& section, const QString& key, const QString& value);
// Several values of one section, stored together or not at all.
bool SaveSettings(const QString& section, const QList<QPair<QString, QString>>& values);
// An empty key deletes the whole section.
bool DeleteSetting(const QString& section, const QString& key);

// The file the store lives in, for messages.
QString SettingsFilePath();
// The same, found without opening the store (which reads the file): for a look at what
// stands there before anything reads it.
QString SettingsFileLocation();
// The lock every write of the settings file takes, beside it: the file's name with ".lock"
// added. Only a file of its own (or nothing) may stand there: anything else a write
// would wait on for ever, or remove as a lock left behind, and no write is made then.
QString SettingsLockLocation();
// The message for a store that could not be written: "Не удалось сохранить настройки…",
// naming what refused the last write (its lock, a read-only file) where that is known.
QString SettingsWriteFailureText();
// Why no write of the store can take its lock, as the reason of a message (something
// other than a file under its name, a lock file this user may not open); empty where a
// write can. A lock a killed run left behind (empty, or naming a process of this computer
// that no longer runs) is removed on the way, without waiting on it.
QString SettingsLockProblem();
// Removes what killed writes of the store left beside it under a temporary name
// ("<file>.XXXXXX", a whole copy of the settings), under the store's lock; returns how
// many.
int RemoveLeftoverSettingsTemporaries();

// What a start finds of the settings file, before anything writes it.
enum class SettingsFileState {
    Missing,  // none: the first start of the program for this user
    Sound,
    // There, but it cannot be read: no INI text, no access, or without the section "User"
    // that every run writes first (a file left empty or cut short).
    Unreadable,
    // Read, but cut short after a whole line: it opens as every file this program writes
    // opens, and lacks the line that ends every such file. What it held after the cut (the
    // program password among it) is lost. A file of an earlier version, which has neither
    // line, is Sound.
    CutShort,
};
SettingsFileState LookAtSettingsFile();
// A name of its own beside the settings file for one that cannot be read:
// "<file>.damaged-<yyyyMMdd-hhmmss>".
QString DamagedSettingsFileName();
// Moves the settings file to `aside`, never over anything there (EEXIST), opening
// nothing. Returns 0 or the system's error number.
int SetSettingsFileAside(const QString& aside);

// Tests point the store at a file of their own; an empty path goes back to the
// per-user store under the executable's name.
void SetSettingsFile(const QString& path);
