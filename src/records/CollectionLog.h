#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What one collection found on one instrument, as the fleet site and the
// notification read it back.
struct CollectionLogInstrument {
    QString serial;                       // empty when no instrument was read there
    QString where;                        // the device path or "net://host:port"
    QString outcome;                      // one of the CollectionOutcome words
    int slotsAdded = 0;
    QDate calibrated;                     // invalid when not read
    std::optional<double> alarmPpm;       // the alarm level when the alarm is on
};

// The outcome words, as the site and the log file show them.
namespace CollectionOutcome {
inline const QString Archived = QStringLiteral("archived");
inline const QString Incomplete = QStringLiteral("incomplete");
inline const QString Failed = QStringLiteral("failed");
inline const QString NotSeen = QStringLiteral("not seen");   // the last run did not find it
} // namespace CollectionOutcome

// One run of "collect": when, the lines it printed, its exit status and what
// it found on each instrument.
struct CollectionRun {
    QDateTime startedUtc;
    QDateTime finishedUtc;
    int exitStatus = 0;
    QStringList lines;
    QList<CollectionLogInstrument> instruments;
};

// The collection log, "collect-log.json" in the data folder: the newest runs,
// at most MaxCollectionRuns of them, each line at most MaxCollectionLineLength
// characters, so the file stays small however long collection runs.
inline const QString CollectionLogFileName = QStringLiteral("collect-log.json");
constexpr int MaxCollectionRuns = 200;
constexpr int MaxCollectionLines = 100;
constexpr int MaxCollectionLineLength = 500;

QString CollectionLogPath(const QString& dataFolder);

// The runs, oldest first. A missing file is an empty log; a file that cannot
// be read or is not a log gives nullopt with the reason in problem.
std::optional<QList<CollectionRun>> ReadCollectionLog(const QString& dataFolder, QString& problem);

// Adds a run and keeps the newest MaxCollectionRuns; the file is replaced in
// one step and never written through a link. False with the reason in problem.
bool AppendCollectionRun(const QString& dataFolder, const CollectionRun& run, QString& problem);

// The newest entry of an instrument across the runs (oldest first), and the
// run it is in; nullopt when no run found it.
struct LoggedCollection {
    const CollectionRun* run = nullptr;
    CollectionLogInstrument instrument;
};
std::optional<LoggedCollection> LastCollectionOf(const QList<CollectionRun>& runs, const QString& serial);
