// Slot rows per insert statement: the CPU and wall time of archiving a
// download of 16,384 slots into a fresh archive, for each batch size, on
// SQLite and (when its programs are installed) on a PostgreSQL server of
// its own on 127.0.0.1.
//
//   bench_archive_rows            both databases
//   bench_archive_rows sqlite     SQLite only
#include "BenchRig.h"
#include "GeneratedMemory.h"
#include "PgServer.h"
#include "records/ArchiveServer.h"
#include "records/InstrumentArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>

namespace {
constexpr int kFullMemory = 16384;
constexpr int kInterval = 60;
constexpr qint64 kFirstSample = 1796389500;
const QString kFirmware = QStringLiteral("V2.31");
const QString kSerial = QStringLiteral("10234F");
constexpr int kBatchSizes[] = {1, 10, 25, 50, 100, 200, 500};

using OpenArchive = std::function<std::unique_ptr<InstrumentArchive>(int batch)>;

int compare(const char* database, const OpenArchive& open)
{
    const DownloadTable table = GeneratedMemory(kFullMemory, kFirstSample, kInterval, 1, kFirmware);
    std::printf("%s: archiving %d slots, by slot rows per statement\n", database, kFullMemory);
    for (const int batch : kBatchSizes) {
        const std::unique_ptr<InstrumentArchive> archive = open(batch);
        if (!archive || !archive->open())
            return 1;
        archive->setSlotRowsPerStatement(batch);
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds(RUSAGE_THREAD);
        if (!archive->recordDownload(GeneratedDownload(kFullMemory, kFirmware, false), table)) {
            std::fprintf(stderr, "archive failed: %s\n", qPrintable(archive->error()));
            return 1;
        }
        std::printf("  %4d rows: program CPU %.3f s, wall %.3f s\n", batch, cpuSeconds(RUSAGE_THREAD) - cpu0,
            wall.elapsed() / 1000.0);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool sqliteOnly = argc > 1 && QLatin1String(argv[1]) == QLatin1String("sqlite");
    SessionLog log;
    QTemporaryDir folder;
    int status = compare("SQLite", [&](int batch) {
        return std::make_unique<InstrumentArchive>(folder.filePath(QStringLiteral("archive-%1.sqlite").arg(batch)), log);
    });
    if (sqliteOnly || PgServer::programFolder().isEmpty())
        return status;
    PgServer server(PgServer::Listen::Loopback);
    if (!server.running()) {
        std::fprintf(stderr, "the PostgreSQL server did not start: %s\n", qPrintable(server.why()));
        return 1;
    }
    qputenv("PGPASSWORD", PgServer::Password);
    status |= compare("PostgreSQL", [&](int batch) -> std::unique_ptr<InstrumentArchive> {
        const QString name = QStringLiteral("rows%1").arg(batch);
        QString problem;
        const std::optional<ArchiveServer> address = ArchiveServer::parse(server.url(name), problem);
        if (!server.createDatabase(name) || !address)
            return nullptr;
        return std::make_unique<InstrumentArchive>(*address, kSerial, log);
    });
    return status;
}
