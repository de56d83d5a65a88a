#pragma once
#include "session/Collect.h"

#include <QDate>
#include <QString>
#include <vector>

class SessionLog;
struct AppPaths;

// A word to someone after a collection that needs attention: "app.txt" may
// name a command that is run once with a short summary on its standard input
// and the counts in its environment:
//
//     [Collect]
//     Notify=mail -s "Tolvi-M" lab@example.org
//
// The command runs through /bin/sh, at most NotifyTimeoutMs; its failure is
// logged and reported, never the collection's. Its output is not kept.
inline const QString CollectNotifyKey = QStringLiteral("Notify");
constexpr int NotifyTimeoutMs = 60000;

// The command as written; empty when none is set.
QString CollectNotifyCommand(const AppPaths& paths);

// What a collection has to tell.
struct CollectNotice {
    int failed = 0;             // not reached, not read
    int notArchived = 0;        // read, but nothing (or not all) went into the archive
    int calibrationDue = 0;     // calibration due within CalibrationWarningDays, or overdue
    int episodes = 0;           // instruments whose new data holds an episode above the limit
    QString text;               // a line per instrument that needs attention

    bool needed() const { return failed + notArchived + calibrationDue + episodes > 0; }
};
CollectNotice NoticeFor(const std::vector<CollectedInstrument>& collected, const QDate& today);

// Runs the command with the notice; empty when it ran and ended with status
// 0, else what went wrong (also logged).
QString RunNotifyCommand(const QString& command, const CollectNotice& notice, SessionLog& log,
    int timeoutMs = NotifyTimeoutMs);
