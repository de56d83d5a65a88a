#include "session/CollectNotify.h"

#include "records/FleetFigures.h"
#include "shell/AppPaths.h"
#include "shell/SessionLog.h"
#include "shell/SettingsFile.h"
#include "shell/StartupFiles.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {
bool NotArchived(const CollectedInstrument& c)
{
    return c.result == CollectedInstrument::Result::Incomplete
        || (c.result == CollectedInstrument::Result::Failed && c.why.startsWith(QStringLiteral("not archived")));
}
} // namespace

QString CollectNotifyCommand(const AppPaths& paths)
{
    return ReadSettingsText(AppSettingsPath(paths), CollectSection, CollectNotifyKey, QString()).trimmed();
}

CollectNotice NoticeFor(const std::vector<CollectedInstrument>& collected, const QDate& today)
{
    CollectNotice notice;
    QStringList lines;
    for (const CollectedInstrument& c : collected) {
        QStringList reasons;
        if (NotArchived(c)) {
            ++notice.notArchived;
            reasons << CollectedLine(c);
        } else if (c.result == CollectedInstrument::Result::Failed) {
            ++notice.failed;
            reasons << CollectedLine(c);
        }
        const QString who = c.serial.isEmpty() ? c.where : c.serial;
        const QDate due = CalibrationDue(c.calibrated);
        if (due.isValid() && today.daysTo(due) <= CalibrationWarningDays) {
            ++notice.calibrationDue;
            reasons << QStringLiteral("%1: calibration %2 %3").arg(who, due < today ? QStringLiteral("was due on")
                                                                                  : QStringLiteral("due on"),
                                                                  due.toString(Qt::ISODate));
        }
        if (c.newEpisodes > 0) {
            ++notice.episodes;
            reasons << QStringLiteral("%1: the new data holds %2 above the limit")
                           .arg(who, c.newEpisodes == 1 ? QStringLiteral("1 episode")
                                                        : QStringLiteral("%1 episodes").arg(c.newEpisodes));
        }
        lines << reasons;
    }
    notice.text = QStringLiteral("Tolvi-M collection: %1 failed, %2 not archived, %3 calibration due, %4 with episodes"
                                 " above the limit.\n")
                      .arg(notice.failed)
                      .arg(notice.notArchived)
                      .arg(notice.calibrationDue)
                      .arg(notice.episodes);
    for (const QString& line : std::as_const(lines))
        notice.text += line + QLatin1Char('\n');
    return notice;
}

QString RunNotifyCommand(const QString& command, const CollectNotice& notice, SessionLog& log, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLVI_FAILED"), QString::number(notice.failed));
    environment.insert(QStringLiteral("TOLVI_NOT_ARCHIVED"), QString::number(notice.notArchived));
    environment.insert(QStringLiteral("TOLVI_CALIBRATION_DUE"), QString::number(notice.calibrationDue));
    environment.insert(QStringLiteral("TOLVI_EPISODES"), QString::number(notice.episodes));
    process.setProcessEnvironment(environment);
    // Its output goes nowhere: a command that talks without end must not
    // fill memory. Its exit status says whether it worked.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QString problem;
    if (!process.waitForStarted(timeoutMs)) {
        problem = QStringLiteral("the notification command could not be started: ") + process.errorString();
    } else {
        process.write(notice.text.toUtf8());
        process.closeWriteChannel();
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(timeoutMs);
            problem = QStringLiteral("the notification command did not end within %1 s and was stopped")
                          .arg(timeoutMs / 1000);
        } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            problem = QStringLiteral("the notification command failed (exit status %1)").arg(process.exitCode());
        }
    }
    if (problem.isEmpty())
        log.debugMessage(QStringLiteral("Notification sent."), SessionLog::Info);
    else
        log.debugMessage(problem, SessionLog::Warning);
    return problem;
}
