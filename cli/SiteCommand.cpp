#include "ArchiveSelection.h"
#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "ExitCode.h"
#include "FleetSite.h"
#include "SiteCommand.h"
#include "shell/AppPaths.h"
#include "shell/Services.h"
#include "shell/SettingsFile.h"
#include "shell/StartupFiles.h"

#include <QDateTime>

QString SiteFolderSetting(const AppPaths& paths)
{
    return ReadSettingsText(AppSettingsPath(paths), SiteSection, SiteFolderKey, QString()).trimmed();
}

int PublishFleetSite(CliSession& session, const ArchiveStore& store, const QString& folder)
{
    Services& services = session.services();
    FleetSiteRequest request;
    request.store = store;
    request.dataFolder = services.paths.dataFolder;
    request.out = folder;
    request.now = QDateTime::currentDateTimeUtc();
    request.program = QStringLiteral("tolvi-cli " TOLVI_VERSION);
    const FleetSiteResult result = WriteFleetSite(request, services.log);
    if (!result.published) {
        session.error(QStringLiteral("The site was not published: ") + result.error);
        return ExitFailed;
    }
    for (const QString& problem : result.problems)
        session.error(problem);
    PrintLine(QStringLiteral("Site published in %1: %2 instruments (%3 read from the archive), %4 files written, %5"
                             " unchanged.")
                  .arg(folder)
                  .arg(result.instruments)
                  .arg(result.instrumentsRead)
                  .arg(result.written)
                  .arg(result.kept));
    return result.problems.isEmpty() ? ExitOk : ExitIncomplete;
}

namespace {
int runSite(CliSession& session, const QStringList&, const QCommandLineParser& parser)
{
    const QString folder = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out"))
                                                               : SiteFolderSetting(session.services().paths);
    if (folder.isEmpty()) {
        session.error(QStringLiteral("site needs --out DIR (or \"%1\" in section \"%2\" of app.txt)")
                          .arg(SiteFolderKey, SiteSection));
        return ExitUsage;
    }
    const std::optional<ArchiveStore> store = ChosenArchiveStore(session, parser);
    if (!store)
        return ExitUsage;
    return PublishFleetSite(session, *store, folder);
}
} // namespace

// The fleet's static web site from the archive.
CliCommand SiteCommand()
{
    CliCommand command;
    command.name = QStringLiteral("site");
    command.summary = QStringLiteral("Write the fleet's web site from the archive into --out DIR (or [Site] Folder= in"
                                     " app.txt).");
    command.options = {ValueOption("out", "site: the folder of the fleet's web site.", "DIR"), ArchiveDatabaseOption()};
    command.run = runSite;
    return command;
}
