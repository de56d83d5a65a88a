#include "ArchiveSelection.h"
#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "ExitCode.h"
#include "MemoryCommands.h"
#include "SiteCommand.h"
#include "records/CollectionLog.h"
#include "session/Collect.h"
#include "session/CollectNotify.h"
#include "shell/AppPaths.h"
#include "shell/Operation.h"
#include "shell/Services.h"

#include <QDateTime>

namespace {
int CollectStatus(CollectVerdict verdict)
{
    switch (verdict) {
    case CollectVerdict::AllArchived:
        return ExitOk;
    case CollectVerdict::SomeIncomplete:
        return ExitIncomplete;
    case CollectVerdict::SomeFailed:
        return ExitFailed;
    case CollectVerdict::NoInstrument:
        break;
    }
    return ExitNoInstrument;
}

QString OutcomeWord(CollectedInstrument::Result result)
{
    switch (result) {
    case CollectedInstrument::Result::Archived:
        return CollectionOutcome::Archived;
    case CollectedInstrument::Result::Incomplete:
        return CollectionOutcome::Incomplete;
    case CollectedInstrument::Result::Failed:
        break;
    }
    return CollectionOutcome::Failed;
}

// The run as the collection log keeps it.
CollectionRun LoggedRun(const std::vector<CollectedInstrument>& collected, const QStringList& lines,
    const QDateTime& started, int status)
{
    CollectionRun run{started, QDateTime::currentDateTimeUtc(), status, lines, {}};
    for (const CollectedInstrument& c : collected)
        run.instruments << CollectionLogInstrument{c.serial, c.where, OutcomeWord(c.result), c.slotsAdded, c.calibrated,
            c.alarmPpm};
    return run;
}

// Tells the notification command, when one is set and there is something to tell.
void Notify(CliSession& session, const std::vector<CollectedInstrument>& collected)
{
    Services& services = session.services();
    const QString command = CollectNotifyCommand(services.paths);
    if (command.isEmpty())
        return;
    const CollectNotice notice = NoticeFor(collected, QDate::currentDate());
    if (!notice.needed())
        return;
    const QString problem = RunNotifyCommand(command, notice, services.log);
    if (!problem.isEmpty())
        session.error(QStringLiteral("No notification was sent: ") + problem);
}

int runCollect(CliSession& session, const QStringList&, const QCommandLineParser& parser)
{
    const std::optional<ArchiveStore> store = ChosenArchiveStore(session, parser);
    if (!store)
        return ExitUsage;
    const QString site = parser.value(QStringLiteral("site"));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    QStringList lines;
    std::vector<CollectedInstrument> collected;
    {
        CancelToken cancel;
        const InterruptCancels interrupt(cancel);
        collected = CollectNewData(session.instrumentSession(), CollectBridges(session.services().paths), *store,
            cancel, [&lines](const CollectedInstrument& c) {
                lines << CollectedLine(c);
                PrintLine(lines.last());
            });
    }
    const CollectVerdict verdict = CollectionVerdict(collected);
    if (verdict == CollectVerdict::NoInstrument) {
        lines << QStringLiteral("no instrument found on the serial ports or on the network bridges listed in"
                                " app.txt (section \"%1\", %2=net://host:port ...)")
                     .arg(CollectSection, CollectBridgesKey);
        session.error(lines.last());
    }
    const int status = CollectStatus(verdict);
    QString problem;
    if (!AppendCollectionRun(session.services().paths.dataFolder, LoggedRun(collected, lines, started, status), problem))
        session.error(QStringLiteral("The collection was not logged: ") + problem);
    Notify(session, collected);
    if (site.isEmpty())
        return status;
    const int published = PublishFleetSite(session, *store, site);
    return status == ExitOk ? published : status;
}
} // namespace

// "Download New Data" into the archive on every instrument found: a line each.
CliCommand CollectCommand()
{
    CliCommand command;
    command.name = QStringLiteral("collect");
    command.summary = QStringLiteral("Download New Data into the archive from every instrument on the serial ports and"
                                     " the bridges listed in app.txt.");
    command.options = {ArchiveDatabaseOption(),
        ValueOption("site", "collect: then publish the fleet's web site in DIR.",
            "DIR")};
    command.run = runCollect;
    return command;
}
