#include "ReportMethod.h"

#include "data/MeasurementReport.h"
#include "data/ReadingChartModel.h"

#include <QDateTime>

namespace {
// The local hours that repeat within the period: where the zone's offset
// drops, the hour before the change is lived twice.
QStringList RepeatedHours(qint64 first, qint64 last, const QTimeZone& zone)
{
    QStringList hours;
    if (!zone.hasTransitions())
        return hours;
    const auto utc = [](qint64 t) { return QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc()); };
    for (const QTimeZone::OffsetData& change : zone.transitions(utc(first), utc(last))) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        const int before = zone.offsetFromUtc(utc(at - 1));
        if (change.offsetFromUtc < before) {
            const QDateTime from = QDateTime::fromSecsSinceEpoch(at, zone);
            const QDateTime to = QDateTime::fromSecsSinceEpoch(at + before - change.offsetFromUtc, zone);
            hours << QStringLiteral("%1 to %2").arg(from.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                to.toString(QStringLiteral("HH:mm")));
        }
    }
    return hours;
}

QString LimitSentence(const ChartSource& source, const ReportRequest& request, const MeasurementStatistics& s)
{
    const QString above = QStringLiteral(" A reading is above it when it is above it in whole thousandths of a ppm "
                                         "(the instrument's resolution): a reading at the limit is not above it.");
    if (request.limitPpm)
        return ReportNumber(*s.limitPpm) + QStringLiteral(" ppm, as given.") + above;
    if (s.limitPpm)
        return ReportNumber(*s.limitPpm) + QStringLiteral(" ppm, the instrument's alarm level (the alarm was on).") + above;
    if (!source.alarmRecorded)
        return QStringLiteral("None: none was given, and this download does not record the instrument's alarm.");
    return QStringLiteral("None: none was given and the instrument's alarm was off.");
}

QString LeftOutSentence(const ChartSource& source, const MeasurementStatistics& s)
{
    QStringList parts;
    if (s.withoutValidTime > 0) {
        parts << QStringLiteral("%1 sample(s) without a valid time: their time stamp is the 2008-01-01 00:00:00 UTC "
                                "the instrument gives a sample when its clock was lost, so they are in no figure.")
                     .arg(s.withoutValidTime);
    }
    if (source.repeatsLeftOut > 0) {
        parts << QStringLiteral("%1 reading(s) held by more than one generation (same time, same slot contents) "
                                "were counted once.")
                     .arg(source.repeatsLeftOut);
    }
    return parts.isEmpty() ? QStringLiteral("Nothing.") : parts.join(QLatin1Char(' '));
}
} // namespace

std::vector<std::pair<QString, QString>> ReportMethod(const ChartSource& source, const ReportRequest& request,
    const MeasurementStatistics& s)
{
    std::vector<std::pair<QString, QString>> method;
    const auto add = [&method](const QString& label, const QString& text) { method.emplace_back(label, text); };
    QString times = QStringLiteral("Every time is in the zone %1 and carries its offset from UTC; dates are that "
                                   "zone's dates.")
                        .arg(QString::fromUtf8(request.zone.id()));
    if (const QStringList repeated = RepeatedHours(s.first, s.last, request.zone); !repeated.isEmpty())
        times += QStringLiteral(" The local times %1 occur twice; the offsets tell them apart.").arg(repeated.join(QStringLiteral(", ")));
    add(QStringLiteral("Times"), times);
    add(QStringLiteral("Readings hold"),
        QStringLiteral("Each reading holds its value until the next reading, at most two sampling periods (%1); the "
                       "last reading before a gap or the end holds one period. The sampling period is the median "
                       "spacing of the readings.")
            .arg(ReportDuration(2 * s.lastHold())));
    add(QStringLiteral("Gaps"),
        QStringLiteral("A spacing longer than two sampling periods is a gap: the time after the hold is not covered, "
                       "and an episode above the limit ends there."));
    add(QStringLiteral("Clock"),
        s.clockSteps.empty()
            ? QStringLiteral("The sample times increase from slot to slot.")
            : QStringLiteral("The sample times go back %1 time(s) (see the table). The readings are taken as runs of "
                             "increasing time: rolling averages, episodes and gaps stay within a run; the days and "
                             "the 8-h TWA count each reading at its own time.")
                  .arg(s.clockSteps.size()));
    add(QStringLiteral("Rolling averages"),
        QStringLiteral("The highest average over sampled time of each window is the highest over every position of "
                       "the window that the readings cover for at least 75 %; it divides by the time covered. The "
                       "window's start is shown."));
    add(QStringLiteral("8-h TWA (\u00f7 8 h)"),
        QStringLiteral("Concentration times the time each reading holds, summed over the date (or over the whole "
                       "selection) and divided by 8 hours; time without readings counts as zero. This is the figure "
                       "to compare with an 8-hour occupational exposure limit."));
    add(QStringLiteral("Limit"), LimitSentence(source, request, s));
    add(QStringLiteral("Left out"), LeftOutSentence(source, s));
    return method;
}
