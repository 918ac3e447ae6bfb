#pragma once
// Values fixed when the program is installed, not by the user: the maker's service
// addresses and the updater. They live in one file, "tessora.conf" (INI format), that
// the program only reads and the administrator may edit; a value that the file lacks
// takes its default.
//
//   UpdateServiceAddress = https://…/webservices/update/
//   ManualSiteAddress    = https://…/docs/tess/
//   CaFile               = extra trusted certificate authorities (PEM), optional
//   Updater              = the updater program (default: tessora-update beside the program)

#include <QString>

QString DeploymentValue(const QString& key, const QString& fallback = QString());

// The file read: the first that exists of /etc/tessora/tessora.conf (the package's,
// kept over upgrades), <prefix>/etc/tessora/tessora.conf (an install under another
// prefix) and tessora.conf in the resource folder beside the program (a build tree).
// Tests point it elsewhere (empty goes back to the search), or move the system's folder.
QString DeploymentFile();
void SetDeploymentFile(const QString& path);
void SetSystemConfigFolder(const QString& path);

// Whether this copy was installed by the system's package manager: dpkg's list of the
// package's files names the running program. Such a copy is updated by the package
// manager, never by the program. Tests point at another list (empty: dpkg's own).
bool InstalledByPackage();
void SetPackageFileList(const QString& path);

QString ManualSiteAddress();
QString UpdaterPath();
