#pragma once
#include "data/MeasurementReport.h"
#include "data/ReadingChartModel.h"
#include "records/CollectionLog.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

struct ArchiveStore;
class SessionLog;

// An instrument whose archive the store holds.
struct FleetMember {
    QString serial;
    QString recordFolder;   // empty for the database
};

// The instruments of the store, by serial number: the record folders with an
// archive, or the instruments the database holds. nullopt with the reason in
// problem when the database cannot be read.
std::optional<QList<FleetMember>> FleetMembers(const ArchiveStore& store, const QString& dataFolder, SessionLog& log,
    QString& problem);

// The times the fleet's figures are taken over: each ends at the end of the
// hour of the moment given, so figures made within one hour agree and a site
// remade within it can keep what did not change.
struct FleetPeriods {
    QDateTime end;            // UTC, on the hour
    QTimeZone zone;           // the days and times shown are this zone's
    QDateTime dayStart() const { return end.addSecs(-24 * 3600); }
    QDateTime weekStart() const { return end.addDays(-7); }
    QDateTime monthStart() const { return end.addDays(-30); }
    static FleetPeriods endingAfter(const QDateTime& now, const QTimeZone& zone);
};

// How long an instrument stays calibrated, and how early a coming due date
// asks for attention.
constexpr int CalibrationIntervalMonths = 12;
constexpr int CalibrationWarningDays = 14;
QDate CalibrationDue(const QDate& calibrated);

// An instrument's archive as the site shows it: every reading, the limit
// (the alarm level the last collection read, when the alarm was on), and the
// statistics of the last week and the last month.
struct FleetInstrument {
    QString serial;
    QString firmware;
    QString error;                   // the archive could not be read: nothing else is set
    ChartSource source;
    ReportRequest week;
    ReportRequest month;
    MeasurementStatistics weekFigures;
    MeasurementStatistics monthFigures;
};

// What the index shows of an instrument's archive: the figures of the last
// week. Kept with a published site, so an instrument whose archive did not
// change is not read again.
struct FleetFigures {
    QString firmware;
    QString error;
    int samplesWeek = 0;
    std::optional<double> highest15Minutes;   // ppm
    std::optional<double> highest8Hours;      // ppm
    std::optional<double> limitPpm;
    int episodesWeek = 0;

    QJsonObject toJson() const;
    static FleetFigures fromJson(const QJsonObject& object);
    bool operator==(const FleetFigures&) const = default;
};
FleetFigures FiguresOf(const FleetInstrument& instrument);

// A short fingerprint of an instrument's archive (its downloads), read
// without reading a slot; empty when the archive cannot be read.
QByteArray ArchiveFingerprint(const ArchiveStore& store, const FleetMember& member, SessionLog& log);

// Reads the whole archive of an instrument and works out its figures.
FleetInstrument ReadFleetInstrument(const ArchiveStore& store, const FleetMember& member, const FleetPeriods& periods,
    std::optional<double> alarmPpm, SessionLog& log);

// An instrument's state on the index, worst first.
enum class FleetStatus { Failed, CalibrationOverdue, Attention, Ok };
QString FleetStatusWord(FleetStatus status);

// A row of the index: the figures and what the collection log says.
struct FleetRow {
    QString serial;
    FleetFigures figures;
    QString lastWhere;
    QDateTime lastCollectedUtc;      // invalid when never collected
    QString outcome;                 // a CollectionOutcome word, or "never collected"
    QDate calibrationDue;            // invalid when unknown
    FleetStatus status = FleetStatus::Ok;
    QStringList reasons;             // why it is not ok, in words
};
FleetRow MakeFleetRow(const QString& serial, const FleetFigures& figures, const QList<CollectionRun>& runs,
    const QDate& today);

// The alarm level the newest collection of the instrument read, when the alarm was on.
std::optional<double> LoggedAlarm(const QList<CollectionRun>& runs, const QString& serial);
