#pragma once
// The per-user settings store, in sections ("Settings", "User", "mail").

#include <QString>

QString GetSetting(const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void SaveSetting(const QString& section, const QString& key, const QString& value);
// An empty key deletes the whole section.
void DeleteSetting(const QString& section, const QString& key);

// Tests point the store at a file of their own; an empty path goes back to the
// per-user store under the executable's name.
void SetSettingsFile(const QString& path);
