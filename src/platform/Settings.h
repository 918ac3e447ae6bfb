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
// The message for a store that could not be written: "Не удалось сохранить настройки…".
QString SettingsWriteFailureText();

// Tests point the store at a file of their own; an empty path goes back to the
// per-user store under the executable's name.
void SetSettingsFile(const QString& path);
