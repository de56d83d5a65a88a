#include "records/CollectionLog.h"

#include "shell/DataFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A log larger than this is not ours: it is refused rather than read whole.
constexpr qint64 MaxLogFileBytes = 16 * 1024 * 1024;

QString Bounded(const QString& line)
{
    return line.size() <= MaxCollectionLineLength ? line : line.left(MaxCollectionLineLength - 3) + QStringLiteral("...");
}

QJsonObject InstrumentJson(const CollectionLogInstrument& i)
{
    QJsonObject o{{"serial", Bounded(i.serial)}, {"where", Bounded(i.where)}, {"outcome", i.outcome},
        {"slotsAdded", i.slotsAdded}};
    if (i.calibrated.isValid())
        o.insert("calibrated", i.calibrated.toString(Qt::ISODate));
    if (i.alarmPpm)
        o.insert("alarmPpm", *i.alarmPpm);
    return o;
}

CollectionLogInstrument InstrumentFrom(const QJsonObject& o)
{
    CollectionLogInstrument i;
    i.serial = o.value("serial").toString();
    i.where = o.value("where").toString();
    i.outcome = o.value("outcome").toString();
    i.slotsAdded = o.value("slotsAdded").toInt();
    i.calibrated = QDate::fromString(o.value("calibrated").toString(), Qt::ISODate);
    if (o.value("alarmPpm").isDouble())
        i.alarmPpm = o.value("alarmPpm").toDouble();
    return i;
}

QJsonObject RunJson(const CollectionRun& run)
{
    QJsonArray lines;
    for (const QString& line : run.lines.mid(0, MaxCollectionLines))
        lines.append(Bounded(line));
    QJsonArray instruments;
    for (const CollectionLogInstrument& i : run.instruments)
        instruments.append(InstrumentJson(i));
    return QJsonObject{{"started", run.startedUtc.toUTC().toString(Qt::ISODate)},
        {"finished", run.finishedUtc.toUTC().toString(Qt::ISODate)}, {"exitStatus", run.exitStatus},
        {"lines", lines}, {"instruments", instruments}};
}

CollectionRun RunFrom(const QJsonObject& o)
{
    CollectionRun run;
    run.startedUtc = QDateTime::fromString(o.value("started").toString(), Qt::ISODate);
    run.finishedUtc = QDateTime::fromString(o.value("finished").toString(), Qt::ISODate);
    run.exitStatus = o.value("exitStatus").toInt();
    for (const QJsonValue& line : o.value("lines").toArray())
        run.lines << line.toString();
    for (const QJsonValue& i : o.value("instruments").toArray())
        run.instruments << InstrumentFrom(i.toObject());
    return run;
}
} // namespace

QString CollectionLogPath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(CollectionLogFileName);
}

std::optional<QList<CollectionRun>> ReadCollectionLog(const QString& dataFolder, QString& problem)
{
    const QString path = CollectionLogPath(dataFolder);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QList<CollectionRun>{};
    if (info.isSymLink() || !info.isFile()) {
        problem = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if (info.size() > MaxLogFileBytes) {
        problem = QStringLiteral("%1 is too large to be a collection log").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value("runs").isArray()) {
        problem = QStringLiteral("%1 is not a collection log").arg(path);
        return std::nullopt;
    }
    QList<CollectionRun> runs;
    for (const QJsonValue& run : document.object().value("runs").toArray())
        runs << RunFrom(run.toObject());
    return runs;
}

bool AppendCollectionRun(const QString& dataFolder, const CollectionRun& run, QString& problem)
{
    std::optional<QList<CollectionRun>> runs = ReadCollectionLog(dataFolder, problem);
    if (!runs)
        return false;
    runs->append(run);
    QJsonArray array;
    for (qsizetype i = std::max<qsizetype>(0, runs->size() - MaxCollectionRuns); i < runs->size(); ++i)
        array.append(RunJson(runs->at(i)));
    const QString path = CollectionLogPath(dataFolder);
    QString why;
    if (!ReplaceDataFile(path, QJsonDocument(QJsonObject{{"runs", array}}).toJson(QJsonDocument::Indented), &why)) {
        problem = QStringLiteral("%1 cannot be written: %2").arg(path, why);
        return false;
    }
    return true;
}

std::optional<LoggedCollection> LastCollectionOf(const QList<CollectionRun>& runs, const QString& serial)
{
    for (qsizetype r = runs.size() - 1; r >= 0; --r)
        for (const CollectionLogInstrument& i : runs[r].instruments)
            if (i.serial == serial)
                return LoggedCollection{&runs[r], i};
    return std::nullopt;
}
