#pragma once
// Values fixed when the program is installed, not by the user: the maker's service
// addresses and the updater. They live in one read-only file, "tessora.conf", in the
// installed resource folder (INI format); a value that the file lacks takes its default.
//
//   UpdateServiceAddress = https://…/webservices/update/
//   ManualSiteAddress    = https://…/docs/tess/
//   CaFile               = extra trusted certificate authorities (PEM), optional
//   Updater              = the updater program (default: tessora-update beside the program)

#include <QString>

QString DeploymentValue(const QString& key, const QString& fallback = QString());

// The file read; tests point it elsewhere (empty goes back to the installed one).
QString DeploymentFile();
void SetDeploymentFile(const QString& path);

QString ManualSiteAddress();
QString UpdaterPath();
