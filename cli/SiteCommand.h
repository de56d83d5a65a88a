#pragma once
#include <QString>

class CliSession;
struct AppPaths;
struct ArchiveStore;

// The site's folder "app.txt" names; empty when none.
QString SiteFolderSetting(const AppPaths& paths);

// Writes and publishes the fleet site, saying how it went: ExitOk, ExitFailed
// when nothing was published, ExitIncomplete when an archive could not be read.
int PublishFleetSite(CliSession& session, const ArchiveStore& store, const QString& folder);
