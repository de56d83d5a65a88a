// The fleet site of a large fleet: 20 instruments with a year of archive
// each (6 memory generations of 16,384 samples, one every 320 s: 98,304
// samples an instrument), published cold, then again after one new download
// of one instrument.
//
//   bench_site                   all of it, in a temporary data folder
//   bench_site make DIR          fills the data folder's archives
//   bench_site publish DIR       publishes DIR/site: wall and CPU time, peak memory
//   bench_site add DIR           one new download (100 samples) of one instrument
//
// Each step of the whole run is a process of its own, so the peak memory
// is that of publishing alone.
#include "BenchRig.h"
#include "FleetSite.h"
#include "GeneratedMemory.h"
#include "records/InstrumentRecords.h"
#include "shell/Startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

namespace {
constexpr int kInstruments = 20;
constexpr int kGenerations = 6;
constexpr int kMemory = 16384;
constexpr int kInterval = 320;
constexpr int kNewSamples = 100;
const QString kFirmware = QStringLiteral("V2.31");

QString SerialOf(int i)
{
    return QStringLiteral("%1F").arg(10000 + i);
}

qint64 Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

bool Record(const QString& data, const QString& serial, int count, qint64 start, unsigned seed, SessionLog& log)
{
    const QString folder = RecordFolderFor(data, serial);
    QDir().mkpath(folder);
    InstrumentArchive archive(InstrumentArchive::pathIn(folder), log);
    if (!archive.open())
        return false;
    return archive.recordDownload(GeneratedDownload(count, kFirmware, true),
               GeneratedMemory(count, start, kInterval, seed, kFirmware))
        .has_value();
}

int make(const QString& data)
{
    SessionLog log;
    const qint64 yearAgo = Now() - qint64(kGenerations) * kMemory * kInterval - 3600;
    for (int i = 0; i < kInstruments; ++i)
        for (int g = 0; g < kGenerations; ++g)
            if (!Record(data, SerialOf(i), kMemory, yearAgo + qint64(g) * kMemory * kInterval, unsigned(i * 100 + g), log)) {
                std::fprintf(stderr, "archive of %s failed\n", qPrintable(SerialOf(i)));
                return 1;
            }
    std::printf("make: %d instruments, %d samples each\n", kInstruments, kGenerations * kMemory);
    return 0;
}

int add(const QString& data)
{
    SessionLog log;
    if (!Record(data, SerialOf(0), kNewSamples, Now() - kNewSamples * kInterval, 9999, log))
        return 1;
    std::printf("add: one new download of %d samples for %s\n", kNewSamples, qPrintable(SerialOf(0)));
    return 0;
}

int publish(const QString& data)
{
    SessionLog log;
    FleetSiteRequest request;
    request.dataFolder = data;
    request.out = QDir(data).filePath(QStringLiteral("site"));
    request.now = QDateTime::currentDateTimeUtc();
    request.program = QStringLiteral("bench");
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const FleetSiteResult result = WriteFleetSite(request, log);
    if (!result.published) {
        std::fprintf(stderr, "not published: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("publish: %d instruments, %d read, %d files written, %d kept\n", result.instruments,
        result.instrumentsRead, result.written, result.kept);
    std::printf("  wall %.2f s, CPU %.2f s, peak memory %.0f MiB\n", wall.elapsed() / 1000.0,
        cpuSeconds(RUSAGE_SELF) - cpu0, peakMemoryKiB() / 1024.0);
    return 0;
}

int step(const QString& program, const QString& name, const QString& data)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {name, data});
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}
} // namespace

int main(int argc, char** argv)
{
    PinSystemTimeZone();   // as the programs do
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("make"))
        return make(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("add"))
        return add(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("publish"))
        return publish(args[1]);
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_site [make|publish|add DIR]\n");
        return 1;
    }
    QTemporaryDir data;
    const QString self = QCoreApplication::applicationFilePath();
    for (const char* name : {"make", "publish", "add", "publish"})
        if (step(self, QLatin1String(name), data.path()) != 0)
            return 1;
    return 0;
}
