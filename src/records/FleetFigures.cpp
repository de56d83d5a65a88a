#include "records/FleetFigures.h"

#include "data/DataFormat.h"
#include "records/ArchiveExport.h"
#include "records/ArchiveLocation.h"
#include "records/ArchiveStore.h"
#include "records/InstrumentRecords.h"
#include "shell/SessionLog.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <algorithm>

namespace {
const QString NeverCollected = QStringLiteral("never collected");

std::optional<double> OptionalNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

void InsertOptional(QJsonObject& object, const char* key, std::optional<double> value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

// The highest rolling average of the named window, in ppm.
std::optional<double> HighestOf(const MeasurementStatistics& figures, const QString& window)
{
    for (const WindowAverage& average : figures.ppm.windows)
        if (average.window.name == window && average.highest)
            return average.highest->value;
    return std::nullopt;
}

ReportRequest PeriodRequest(const QDateTime& from, const QDateTime& to, const QTimeZone& zone, const QString& origin)
{
    ReportRequest request;
    request.filter.formatIndex = int(DataFormat::ByDateRange);
    request.filter.from = from.toTimeZone(zone);
    request.filter.to = to.toTimeZone(zone);
    request.origin = origin;
    request.zone = zone;
    return request;
}

bool Above(std::optional<double> value, std::optional<double> limit)
{
    return value && limit && *value > *limit;
}
} // namespace

std::optional<QList<FleetMember>> FleetMembers(const ArchiveStore& store, const QString& dataFolder, SessionLog& log,
    QString& problem)
{
    QList<FleetMember> members;
    if (!store.server) {
        for (const ArchiveLocation& location : ArchivesIn(dataFolder))
            members << FleetMember{location.serial, RecordFolderFor(dataFolder, location.serial)};
        return members;
    }
    InstrumentArchive database(*store.server, QString(), log);
    std::optional<QStringList> serials;
    if (database.open(InstrumentArchive::Access::ReadOnly))
        serials = database.instruments();
    if (!serials) {
        problem = database.error();
        return std::nullopt;
    }
    std::sort(serials->begin(), serials->end());
    for (const QString& serial : std::as_const(*serials))
        members << FleetMember{serial, QString()};
    return members;
}

FleetPeriods FleetPeriods::endingAfter(const QDateTime& now, const QTimeZone& zone)
{
    const qint64 seconds = now.toSecsSinceEpoch();
    constexpr qint64 Hour = 3600;
    return FleetPeriods{QDateTime::fromSecsSinceEpoch((seconds / Hour + 1) * Hour, QTimeZone::utc()), zone};
}

QDate CalibrationDue(const QDate& calibrated)
{
    return calibrated.isValid() ? calibrated.addMonths(CalibrationIntervalMonths) : QDate();
}

QJsonObject FleetFigures::toJson() const
{
    QJsonObject object{{"firmware", firmware}, {"error", error}, {"samplesWeek", samplesWeek},
        {"episodesWeek", episodesWeek}};
    InsertOptional(object, "highest15Minutes", highest15Minutes);
    InsertOptional(object, "highest8Hours", highest8Hours);
    InsertOptional(object, "limitPpm", limitPpm);
    return object;
}

FleetFigures FleetFigures::fromJson(const QJsonObject& object)
{
    FleetFigures figures;
    figures.firmware = object.value("firmware").toString();
    figures.error = object.value("error").toString();
    figures.samplesWeek = object.value("samplesWeek").toInt();
    figures.episodesWeek = object.value("episodesWeek").toInt();
    figures.highest15Minutes = OptionalNumber(object, "highest15Minutes");
    figures.highest8Hours = OptionalNumber(object, "highest8Hours");
    figures.limitPpm = OptionalNumber(object, "limitPpm");
    return figures;
}

FleetFigures FiguresOf(const FleetInstrument& instrument)
{
    FleetFigures figures;
    figures.firmware = instrument.firmware;
    figures.error = instrument.error;
    const MeasurementStatistics& week = instrument.weekFigures;
    figures.samplesWeek = week.samples;
    figures.highest15Minutes = HighestOf(week, QStringLiteral("15m"));
    figures.highest8Hours = HighestOf(week, QStringLiteral("8h"));
    figures.limitPpm = week.limitPpm;
    figures.episodesWeek = int(week.episodes.size());
    return figures;
}

QByteArray ArchiveFingerprint(const ArchiveStore& store, const FleetMember& member, SessionLog& log)
{
    const std::unique_ptr<InstrumentArchive> archive = store.archiveOf(member.serial, member.recordFolder, log);
    if (!archive->open(InstrumentArchive::Access::ReadOnly))
        return {};
    const std::optional<QList<StoredDownload>> downloads = archive->downloads();
    if (!downloads)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const StoredDownload& d : *downloads)
        hash.addData(QStringLiteral("%1/%2/%3;").arg(d.generation).arg(d.lastSlot).arg(d.download.uid).toUtf8());
    return hash.result().toHex();
}

FleetInstrument ReadFleetInstrument(const ArchiveStore& store, const FleetMember& member, const FleetPeriods& periods,
    std::optional<double> alarmPpm, SessionLog& log)
{
    FleetInstrument instrument;
    instrument.serial = member.serial;
    const std::unique_ptr<InstrumentArchive> archive = store.archiveOf(member.serial, member.recordFolder, log);
    std::optional<QList<ArchiveGeneration>> generations;
    if (archive->open(InstrumentArchive::Access::ReadOnly))
        generations = archive->generations();
    if (!generations) {
        instrument.error = archive->error();
        return instrument;
    }
    QList<int> numbers;
    for (const ArchiveGeneration& generation : std::as_const(*generations))
        numbers << generation.number;
    ArchiveExport exported = ExportArchive(*archive, member.serial, member.recordFolder, numbers, log);
    if (!exported.error.isEmpty()) {
        instrument.error = exported.error;
        return instrument;
    }
    instrument.firmware = exported.info.FirmwareID;
    instrument.source = ChartSource::taking(std::move(exported.table), exported.info, exported.flags);
    instrument.source.calibrationValid.reset();   // the archive does not keep it
    instrument.source.alarmEnabled = alarmPpm.has_value();
    instrument.source.alarmOver = true;
    instrument.source.alarmPpm = float(alarmPpm.value_or(0));
    instrument.week = PeriodRequest(periods.weekStart(), periods.end, periods.zone,
        QStringLiteral("Archive of %1, the last 7 days").arg(member.serial));
    instrument.month = PeriodRequest(periods.monthStart(), periods.end, periods.zone,
        QStringLiteral("Archive of %1, the last 30 days").arg(member.serial));
    instrument.weekFigures = StatisticsFor(instrument.source, instrument.week);
    instrument.monthFigures = StatisticsFor(instrument.source, instrument.month);
    return instrument;
}

QString FleetStatusWord(FleetStatus status)
{
    switch (status) {
    case FleetStatus::Failed:
        return QStringLiteral("failed");
    case FleetStatus::CalibrationOverdue:
        return QStringLiteral("overdue calibration");
    case FleetStatus::Attention:
        return QStringLiteral("attention");
    case FleetStatus::Ok:
        break;
    }
    return QStringLiteral("ok");
}

std::optional<double> LoggedAlarm(const QList<CollectionRun>& runs, const QString& serial)
{
    const std::optional<LoggedCollection> last = LastCollectionOf(runs, serial);
    return last ? last->instrument.alarmPpm : std::nullopt;
}

FleetRow MakeFleetRow(const QString& serial, const FleetFigures& figures, const QList<CollectionRun>& runs,
    const QDate& today)
{
    FleetRow row;
    row.serial = serial;
    row.figures = figures;
    row.outcome = NeverCollected;
    if (const std::optional<LoggedCollection> last = LastCollectionOf(runs, serial)) {
        row.lastWhere = last->instrument.where;
        row.lastCollectedUtc = last->run->finishedUtc;
        row.outcome = last->run == &runs.last() ? last->instrument.outcome : CollectionOutcome::NotSeen;
    }
    for (qsizetype r = runs.size() - 1; r >= 0 && !row.calibrationDue.isValid(); --r)
        for (const CollectionLogInstrument& i : runs[r].instruments)
            if (i.serial == serial && i.calibrated.isValid()) {
                row.calibrationDue = CalibrationDue(i.calibrated);
                break;
            }

    bool failed = !figures.error.isEmpty() || row.outcome == CollectionOutcome::Failed;
    if (!figures.error.isEmpty())
        row.reasons << QStringLiteral("the archive cannot be read: ") + figures.error;
    if (row.outcome == CollectionOutcome::Failed)
        row.reasons << QStringLiteral("the last collection failed");
    else if (row.outcome != CollectionOutcome::Archived)
        row.reasons << QStringLiteral("last collection: ") + row.outcome;
    const bool overdue = row.calibrationDue.isValid() && row.calibrationDue < today;
    if (overdue)
        row.reasons << QStringLiteral("calibration was due on ") + row.calibrationDue.toString(Qt::ISODate);
    else if (row.calibrationDue.isValid() && today.daysTo(row.calibrationDue) <= CalibrationWarningDays)
        row.reasons << QStringLiteral("calibration due on ") + row.calibrationDue.toString(Qt::ISODate);
    if (figures.episodesWeek > 0)
        row.reasons << QStringLiteral("%1 above the limit this week")
                           .arg(figures.episodesWeek == 1 ? QStringLiteral("1 episode")
                                                          : QStringLiteral("%1 episodes").arg(figures.episodesWeek));
    if (Above(figures.highest8Hours, figures.limitPpm))
        row.reasons << QStringLiteral("the 8-hour average is above the limit");
    if (figures.error.isEmpty() && figures.samplesWeek == 0)
        row.reasons << QStringLiteral("no samples in the last 7 days");
    row.status = failed ? FleetStatus::Failed
        : overdue       ? FleetStatus::CalibrationOverdue
        : row.reasons.isEmpty() ? FleetStatus::Ok
                                : FleetStatus::Attention;
    return row;
}
