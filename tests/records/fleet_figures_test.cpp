// The index's status of an instrument from its figures and the collection
// log, and the collection log itself: bounded, and never read or written
// through a link.
#include "QtPrinters.h"
#include "TempFolder.h"
#include "records/CollectionLog.h"
#include "records/FleetFigures.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
const QString Serial = QStringLiteral("10234F");
const QDate Today(2026, 6, 15);

CollectionRun RunWith(const QList<CollectionLogInstrument>& instruments, int minutesAgo = 0)
{
    const QDateTime when = QDateTime(Today, QTime(8, 0), QTimeZone::utc()).addSecs(-60 * minutesAgo);
    return CollectionRun{when, when, 0, {}, instruments};
}

CollectionLogInstrument Found(const QString& outcome, QDate calibrated = QDate(2026, 1, 1), const QString& serial = Serial)
{
    return CollectionLogInstrument{serial, QStringLiteral("/dev/ttyUSB0"), outcome, 3, calibrated, std::nullopt};
}

FleetFigures Quiet()
{
    FleetFigures f;
    f.firmware = QStringLiteral("V2.31");
    f.samplesWeek = 1008;
    f.highest15Minutes = 1.5;
    f.highest8Hours = 0.8;
    f.limitPpm = 2.0;
    return f;
}
} // namespace

// Each way an instrument can need attention gets its word and its reason;
// the worst one wins the status.
TEST(FleetRowStatus, WorstConditionWinsAndEveryReasonIsSaid)
{
    struct Case {
        const char* name;
        FleetFigures figures;
        QList<CollectionRun> runs;
        FleetStatus status;
        QString outcome;
        QString reason;              // one of the reasons given; empty: none
    };
    FleetFigures episodes = Quiet();
    episodes.episodesWeek = 2;
    FleetFigures overLimit = Quiet();
    overLimit.highest8Hours = 2.5;
    FleetFigures silent = Quiet();
    silent.samplesWeek = 0;
    FleetFigures unreadable;
    unreadable.error = QStringLiteral("the file is damaged");
    const CollectionLogInstrument other = Found(CollectionOutcome::Archived, QDate(2026, 1, 1), QStringLiteral("20001F"));
    const QList<Case> cases{
        {"AllWell", Quiet(), {RunWith({Found(CollectionOutcome::Archived)})}, FleetStatus::Ok,
            CollectionOutcome::Archived, {}},
        {"NeverCollected", Quiet(), {}, FleetStatus::Attention, QStringLiteral("never collected"),
            QStringLiteral("last collection: never collected")},
        {"LastRunDidNotFindIt", Quiet(), {RunWith({Found(CollectionOutcome::Archived)}, 60), RunWith({other})},
            FleetStatus::Attention, CollectionOutcome::NotSeen, QStringLiteral("last collection: not seen")},
        {"Incomplete", Quiet(), {RunWith({Found(CollectionOutcome::Incomplete)})}, FleetStatus::Attention,
            CollectionOutcome::Incomplete, QStringLiteral("last collection: incomplete")},
        {"Failed", Quiet(), {RunWith({Found(CollectionOutcome::Failed, QDate(2025, 1, 1))})}, FleetStatus::Failed,
            CollectionOutcome::Failed, QStringLiteral("the last collection failed")},
        {"ArchiveUnreadable", unreadable, {RunWith({Found(CollectionOutcome::Archived)})}, FleetStatus::Failed,
            CollectionOutcome::Archived, QStringLiteral("the archive cannot be read: the file is damaged")},
        {"CalibrationOverdue", Quiet(), {RunWith({Found(CollectionOutcome::Archived, QDate(2025, 6, 14))})},
            FleetStatus::CalibrationOverdue, CollectionOutcome::Archived,
            QStringLiteral("calibration was due on 2026-06-14")},
        {"CalibrationDueOnTheLastWarningDay", Quiet(), {RunWith({Found(CollectionOutcome::Archived, QDate(2025, 6, 29))})},
            FleetStatus::Attention, CollectionOutcome::Archived, QStringLiteral("calibration due on 2026-06-29")},
        {"CalibrationDueLater", Quiet(), {RunWith({Found(CollectionOutcome::Archived, QDate(2025, 6, 30))})},
            FleetStatus::Ok, CollectionOutcome::Archived, {}},
        // The newest run did not read the date: the one before it did.
        {"CalibrationFromAnEarlierRun", Quiet(),
            {RunWith({Found(CollectionOutcome::Archived, QDate(2025, 6, 1))}, 60),
                RunWith({Found(CollectionOutcome::Archived, QDate())})},
            FleetStatus::CalibrationOverdue, CollectionOutcome::Archived, QStringLiteral("calibration was due on 2026-06-01")},
        {"EpisodesAboveTheLimit", episodes, {RunWith({Found(CollectionOutcome::Archived)})}, FleetStatus::Attention,
            CollectionOutcome::Archived, QStringLiteral("2 episodes above the limit this week")},
        {"EightHourAverageAboveTheLimit", overLimit, {RunWith({Found(CollectionOutcome::Archived)})},
            FleetStatus::Attention, CollectionOutcome::Archived, QStringLiteral("the 8-hour average is above the limit")},
        {"NoSamplesThisWeek", silent, {RunWith({Found(CollectionOutcome::Archived)})}, FleetStatus::Attention,
            CollectionOutcome::Archived, QStringLiteral("no samples in the last 7 days")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FleetRow row = MakeFleetRow(Serial, c.figures, c.runs, Today);
        EXPECT_EQ(FleetStatusWord(row.status), FleetStatusWord(c.status));
        EXPECT_EQ(row.outcome, c.outcome);
        if (c.reason.isEmpty())
            EXPECT_EQ(row.reasons, QStringList());
        else
            EXPECT_TRUE(row.reasons.contains(c.reason)) << row.reasons.join(QStringLiteral("; ")).toStdString();
    }
}

// The figures a published site keeps read back the same, unset ones unset.
TEST(FleetRowStatus, FiguresReadBackFromTheSiteAsWritten)
{
    FleetFigures partly = Quiet();
    partly.highest8Hours.reset();
    partly.limitPpm.reset();
    for (const FleetFigures& figures : {Quiet(), partly})
        EXPECT_EQ(FleetFigures::fromJson(figures.toJson()), figures);
}

// The log keeps the newest runs only, each line cut to its bound, oldest first.
TEST(CollectionLog, KeepsTheNewestRunsWithinItsBounds)
{
    TempFolder data;
    QString problem;
    for (int i = 0; i < MaxCollectionRuns + 3; ++i) {
        CollectionRun run = RunWith({Found(CollectionOutcome::Archived)});
        run.exitStatus = i;
        run.lines << QString(MaxCollectionLineLength + 50, QLatin1Char('x'));
        ASSERT_TRUE(AppendCollectionRun(data.path(), run, problem)) << problem.toStdString();
    }
    const std::optional<QList<CollectionRun>> runs = ReadCollectionLog(data.path(), problem);
    ASSERT_TRUE(runs) << problem.toStdString();
    ASSERT_EQ(runs->size(), MaxCollectionRuns);
    EXPECT_EQ(runs->first().exitStatus, 3);
    EXPECT_EQ(runs->last().exitStatus, MaxCollectionRuns + 2);
    EXPECT_EQ(runs->last().lines.first().size(), MaxCollectionLineLength);
    EXPECT_EQ(runs->last().instruments.first().calibrated, QDate(2026, 1, 1));
}

// A log that is a link or not a log is refused, and nothing is written over it.
TEST(CollectionLog, RefusesALinkOrAFileThatIsNoLog)
{
    struct Case {
        const char* name;
        std::function<void(const TempFolder&)> make;
    };
    const QList<Case> cases{
        {"LinkToAFile",
            [](const TempFolder& d) {
                QFile target(d.file(QStringLiteral("elsewhere.json")));
                ASSERT_TRUE(target.open(QIODevice::WriteOnly));
                target.write("{\"runs\": []}");
                target.close();
                QFile::link(target.fileName(), CollectionLogPath(d.path()));
            }},
        {"NotJson",
            [](const TempFolder& d) {
                QFile f(CollectionLogPath(d.path()));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("collected on Monday\n");
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data;
        c.make(data);
        QFile log(CollectionLogPath(data.path()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray before = log.readAll();
        log.close();
        QString problem;
        EXPECT_FALSE(AppendCollectionRun(data.path(), RunWith({}), problem));
        EXPECT_FALSE(problem.isEmpty());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), before);
    }
}
