#pragma once
// The remote-access tool, fetched from its maker when it is not installed: over HTTPS
// only, and kept only when its SHA-256 is the one the deployment names.

#include <QString>

// The SHA-256 (hex) the deployment names for the download ("RemoteAccessSha256");
// empty: no download is offered.
QString RemoteAccessToolHash();

// True when a file is at path and its SHA-256 is the configured one.
bool RemoteAccessToolVerified(const QString& path);

// One GET of url with a time-out and a progress dialog the user may cancel. Only a
// status 200 with the whole body whose hash matches replaces the file at path (made
// executable for its owner); anything else leaves path as it was. The result: a
// verified file is at path now.
bool DownloadRemoteAccessTool(const QString& url, const QString& path);
