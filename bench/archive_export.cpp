// `tolvi-cli archive export --all` as a user runs it: an archive of many
// generations of a full memory written as one CSV file, the program started
// and ended included. Reports the command's wall time, CPU time and peak
// memory (the only child process, so the children's figures are its own).
//
//   bench_archive_export [GENERATIONS [FORMAT]]   default 30 generations
//                                                 (491,520 rows), the stored format
#include "GeneratedMemory.h"
#include "records/InstrumentRecords.h"
#include "shell/SessionLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {
constexpr int kFullMemory = 16384;
constexpr int kDefaultGenerations = 30;
constexpr int kInterval = 60;
constexpr qint64 kFirstSample = 1796389500;
constexpr int kRunTimeoutMs = 600000;
const QString kFirmware = QStringLiteral("V2.31");
const QString kSerial = QStringLiteral("10234F");

bool FillArchive(const QString& recordFolder, int generations, SessionLog& log)
{
    if (!QDir().mkpath(recordFolder))
        return false;
    InstrumentArchive archive(InstrumentArchive::pathIn(recordFolder), log);
    if (!archive.open())
        return false;
    for (int g = 0; g < generations; ++g) {
        const qint64 start = kFirstSample + qint64(g) * (kFullMemory * kInterval + 86400);
        if (!archive.recordDownload(GeneratedDownload(kFullMemory, kFirmware, true),
                GeneratedMemory(kFullMemory, start, kInterval, unsigned(g + 1), kFirmware))) {
            std::fprintf(stderr, "archive failed: %s\n", qPrintable(archive.error()));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int generations = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : kDefaultGenerations;
    const QString format = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    QTemporaryDir data;
    SessionLog log(QStringLiteral("bench"));
    if (!FillArchive(RecordFolderFor(data.path(), kSerial), generations, log))
        return 1;

    const QString output = data.filePath(QStringLiteral("export.csv"));
    QProcess cli;
    QElapsedTimer wall;
    wall.start();
    QStringList arguments{QStringLiteral("--data-dir"), data.path(), QStringLiteral("archive"), QStringLiteral("export"),
        QStringLiteral("--serial"), kSerial, QStringLiteral("--all"), QStringLiteral("-o"), output};
    if (!format.isEmpty())
        arguments << QStringLiteral("--format") << format;
    cli.start(QStringLiteral(TOLVI_CLI), arguments);
    if (!cli.waitForFinished(kRunTimeoutMs) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "tolvi-cli archive export failed:\n%s\n",
            qPrintable(QString::fromLocal8Bit(cli.readAllStandardError())));
        return 1;
    }
    const double seconds = wall.elapsed() / 1000.0;
    rusage child{};
    getrusage(RUSAGE_CHILDREN, &child);
    const double cpu = child.ru_utime.tv_sec + child.ru_stime.tv_sec
        + (child.ru_utime.tv_usec + child.ru_stime.tv_usec) / 1e6;
    std::printf("archive export --all: %d generations of %d slots (%d rows), format %s\n", generations, kFullMemory,
        generations * kFullMemory, format.isEmpty() ? "as stored" : qPrintable(format));
    std::printf("  wall %.2f s, CPU %.2f s, peak memory %.0f MiB, file %.1f MiB, session log %.1f MiB\n", seconds,
        cpu, child.ru_maxrss / 1024.0, QFileInfo(output).size() / 1048576.0,
        QFileInfo(data.filePath(QStringLiteral("session.txt"))).size() / 1048576.0);
    return 0;
}
