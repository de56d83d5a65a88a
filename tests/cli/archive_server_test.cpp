// The archive in a PostgreSQL server shared by several PCs: each test runs
// a server of its own (tests/support/PgServer) and tolvi-cli processes as
// the PCs, each with its own data folder.
#include "CliProcess.h"
#include "DemoCli.h"
#include "PgServer.h"
#include "PortsSection.h"
#include "QtPrinters.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "instrument/DownloadTable.h"
#include "link/PortMap.h"
#include "records/InstrumentArchive.h"
#include "shell/SessionLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {
const QString kDatabase = QStringLiteral("archive");
constexpr int kDemoSlots = 301;
constexpr int kWaitMs = 60000;
constexpr int kPollMs = 20;

// A server of the test's own with an empty database, the password in
// PGPASSWORD as the programs read it.
class ServerRig {
public:
    ServerRig() : password_("PGPASSWORD", PgServer::Password) {}
    // Why the server is not usable; empty when it is.
    QString problem()
    {
        if (!server.running())
            return server.why();
        if (!created_ && !(created_ = server.createDatabase(kDatabase)))
            return server.why();
        return {};
    }
    QString url() const { return server.url(kDatabase); }
    QString psql(const QString& statements) const { return server.psql(kDatabase, statements); }

    PgServer server;

private:
    ScopedEnvironment password_;
    bool created_ = false;
};

// Skips where no server is installed; fails, saying why, where one is but
// does not start.
#define REQUIRE_SERVER(rig)                                                                  \
    if (PgServer::programFolder().isEmpty())                                                 \
        GTEST_SKIP() << "no PostgreSQL server installed (Debian package postgresql)";        \
    ASSERT_EQ((rig).problem(), QString()) << "the PostgreSQL server could not be started"

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Every file under the folder that holds the text.
QStringList FilesHolding(const QString& folder, const QByteArray& text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (FileBytes(path).contains(text))
            found << path;
    }
    return found;
}

// Starts the command line, by default with the brisk timing (every request
// here is answered).
QProcess* StartCli(QProcess& process, const QString& dataFolder, const QStringList& arguments,
    const QString& program = BriskCli())
{
    process.start(program, QStringList{"--data-dir", dataFolder} + arguments);
    return &process;
}

// A simulated instrument serving the network bridge on a free port.
class SimOnTcp {
public:
    explicit SimOnTcp(QStringList arguments)
    {
        sim_.start(QStringLiteral(TOLVI_BINARY_DIR "/sim/tolvi-sim"), QStringList{"--tcp", "0"} + arguments);
        QByteArray printed;
        const QRegularExpression tcpLine(QStringLiteral("tcp: 127\\.0\\.0\\.1:(\\d+)"));
        QRegularExpressionMatch match;
        while (!(match = tcpLine.match(QString::fromLatin1(printed))).hasMatch() && sim_.waitForReadyRead(kWaitMs))
            printed += sim_.readAllStandardOutput();
        if (match.hasMatch())
            port_ = QStringLiteral("net://127.0.0.1:") + match.captured(1);
    }
    ~SimOnTcp()
    {
        sim_.terminate();
        sim_.waitForFinished(kWaitMs);
    }
    QString port() const { return port_; }   // empty when it did not start

private:
    QProcess sim_;
    QString port_;
};

// Waits, within the bound, until the condition holds.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const QDeadlineTimer deadline(kWaitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
    return true;
}
} // namespace

// One download archived to the server, whichever way the server is named,
// read back with psql and by tolvi-cli; the password is nowhere in the
// data folder (settings, session log).
TEST(ArchiveServer, DownloadIsArchivedOnTheServerAndReadBack)
{
    ServerRig rig;
    REQUIRE_SERVER(rig);
    struct Case {
        const char* name;
        const char* settingsFile;   // names the server in its [Archive] section; null: --archive-db
    };
    int round = 0;
    for (const Case& c : {Case{"--archive-db", nullptr}, Case{"app.txt", "app.txt"}, Case{"user.txt", "user.txt"}}) {
        SCOPED_TRACE(c.name);
        const QString database = QStringLiteral("named_by_%1").arg(++round);
        ASSERT_TRUE(rig.server.createDatabase(database)) << rig.server.why().toStdString();
        const QString url = rig.server.url(database);
        TempFolder folder;
        QStringList option;
        if (c.settingsFile)
            ASSERT_TRUE(WriteText(folder.file(QString::fromLatin1(c.settingsFile)), "[Archive]\r\nDatabase=" + url.toUtf8() + "\r\n"));
        else
            option = QStringList{"--archive-db", url};
        const QString saved = folder.file(QStringLiteral("download.csv"));
        const CliFinished run = RunDemo(folder, QStringList{"download", "-o", saved} + option);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

        EXPECT_EQ(rig.server.psql(database,
                      "SELECT i.serial, COUNT(*), MIN(s.slot), MAX(s.slot), COUNT(DISTINCT s.generation)"
                      " FROM slots s JOIN instruments i ON i.id = s.instrument GROUP BY i.serial"),
            QStringLiteral("%1|%2|1|%2|1").arg(kDemoSerial).arg(kDemoSlots));
        EXPECT_EQ(rig.server.psql(database, "SELECT kind, first_slot, last_slot, slots_read, slots_added FROM downloads"),
            QStringLiteral("all|1|%1|%1|%1").arg(kDemoSlots));
        EXPECT_EQ(rig.server.psql(database, "SELECT MAX(version) FROM schema_migrations"),
            QString::number(InstrumentArchive::SchemaVersion));
        EXPECT_FALSE(QFile::exists(folder.file(kDemoSerial + QStringLiteral("/archive.sqlite"))));

        const CliFinished list = RunCliWithData(folder.path(), QStringList{"archive", "list"} + option);
        ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
        EXPECT_TRUE(list.out.startsWith(QStringLiteral("Instrument %1 (%2)\n").arg(kDemoSerial, url))) << list.out.toStdString();
        EXPECT_TRUE(list.out.contains(QStringLiteral(" 1 download, 301 samples (last slot 301)"))) << list.out.toStdString();
        const QString exported = folder.file(QStringLiteral("export.csv"));
        const CliFinished run2 = RunCliWithData(folder.path(), QStringList{"archive", "export", "--serial", kDemoSerial, "-o", exported} + option);
        ASSERT_EQ(run2.exitCode, 0) << run2.err.toStdString();
        EXPECT_EQ(FileBytes(exported), FileBytes(saved));
        const CliFinished summary = RunCliWithData(folder.path(), QStringList{"summary", "--archive", "--serial", kDemoSerial, "--json"} + option);
        EXPECT_EQ(summary.exitCode, 0) << summary.err.toStdString();
        EXPECT_TRUE(summary.out.contains(QStringLiteral("\"count\""))) << summary.out.toStdString();

        EXPECT_EQ(FilesHolding(folder.path(), PgServer::Password), QStringList{});
    }
}

// Addresses that cannot be used are refused before anything is done, by
// every command that uses the archive.
TEST(ArchiveServer, UnusableAddressesAreRefused)
{
    struct Case {
        QString url;
        QString error;
    };
    const QList<Case> cases{
        {"postgresql://tolvi:secret@localhost/archive",
            "--archive-db: the database address may not hold a password: give it in PGPASSWORD or ~/.pgpass"},
        {"postgresql://tolvi@localhost", "--archive-db: the database address names no database: postgresql://tolvi@localhost"
                                          " (the form is postgresql://user@host:port/dbname)"},
        {"mysql://tolvi@localhost/archive",
            "--archive-db: not a database address (the form is postgresql://user@host:port/dbname)"},
        {"postgresql://tolvi@localhost/archive?sslmode=disable",
            "--archive-db: the database address has an unknown parameter: sslmode"},
    };
    const QList<QStringList> commands{{"archive", "list"}, {"--demo", "erase", "--all"}, {"collect"}};
    TempFolder folder;
    for (const QStringList& command : commands) {
        for (const Case& c : cases) {
            SCOPED_TRACE((command.join(QLatin1Char(' ')) + QLatin1Char(' ') + c.url).toStdString());
            const CliFinished run = RunCliWithData(folder.path(), command + QStringList{"--archive-db", c.url});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err.trimmed(), QStringLiteral("tolvi-cli: ") + c.error);
            EXPECT_FALSE(run.err.contains(QStringLiteral("secret")));
        }
    }
}

// Two PCs archiving two instruments at the same moment: each instrument
// gets its own rows, whole.
TEST(ArchiveServer, TwoPcsArchiveTwoInstrumentsAtOnce)
{
    ServerRig rig;
    REQUIRE_SERVER(rig);
    constexpr int Slots = 300;
    SimOnTcp first({"--baud", "0", "--slots", QString::number(Slots), "--serial", "1001"});
    SimOnTcp second({"--baud", "0", "--slots", QString::number(Slots), "--serial", "1002"});
    ASSERT_FALSE(first.port().isEmpty());
    ASSERT_FALSE(second.port().isEmpty());
    TempFolder pcA, pcB;
    QProcess a, b;
    StartCli(a, pcA.path(), {"--port", first.port(), "download", "-o", pcA.file("a.csv"), "--archive-db", rig.url()});
    StartCli(b, pcB.path(), {"--port", second.port(), "download", "-o", pcB.file("b.csv"), "--archive-db", rig.url()});
    for (QProcess* process : {&a, &b}) {
        const CliFinished run = FinishCli(*process);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    EXPECT_EQ(rig.psql("SELECT COUNT(*), COUNT(DISTINCT generation) FROM slots GROUP BY instrument ORDER BY instrument"),
        QStringLiteral("%1|1\n%1|1").arg(Slots));
    EXPECT_EQ(rig.psql("SELECT COUNT(*) FROM instruments"), QStringLiteral("2"));
}

// The same instrument archived from two PCs at the same moment: both end
// archived and each slot is held once.
TEST(ArchiveServer, SameInstrumentFromTwoPcsKeepsEachSlotOnce)
{
    ServerRig rig;
    REQUIRE_SERVER(rig);
    constexpr int Rounds = 3;
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE(round);
        TempFolder pcA, pcB;
        QProcess a, b;
        // First "Download New Data" on an empty database, then whole downloads
        // (new data would find the memory archived and write nothing).
        const QStringList download = round == 1 ? QStringList{"download", "--new"} : QStringList{"download"};
        StartCli(a, pcA.path(), QStringList{"--demo"} + download + QStringList{"-o", pcA.file("a.csv"), "--archive-db", rig.url()});
        StartCli(b, pcB.path(), QStringList{"--demo"} + download + QStringList{"-o", pcB.file("b.csv"), "--archive-db", rig.url()});
        for (QProcess* process : {&a, &b}) {
            const CliFinished run = FinishCli(*process);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        }
        // Each round is the same memory: one generation, two downloads a round.
        EXPECT_EQ(rig.psql("SELECT COUNT(*), COUNT(DISTINCT (generation, slot)), MAX(generation) FROM slots"),
            QStringLiteral("%1|%1|1").arg(kDemoSlots));
        EXPECT_EQ(rig.psql("SELECT COUNT(*), SUM(slots_added) FROM downloads"),
            QStringLiteral("%1|%2").arg(2 * round).arg(kDemoSlots));
    }
}

// The server goes away while the instrument is being read: the readings
// are saved, the user is told they were not archived (exit 6), and the
// server, back again, holds nothing of that download.
TEST(ArchiveServer, ServerStoppedMidDownloadSavesTheFileAndArchivesNothing)
{
    ServerRig rig;
    REQUIRE_SERVER(rig);
    TempFolder pc;
    ASSERT_EQ(RunDemo(pc, {"download", "-o", pc.file("first.csv"), "--archive-db", rig.url()}).exitCode, 0);
    const QString before = rig.psql("SELECT COUNT(*) FROM downloads; SELECT COUNT(*) FROM slots");

    constexpr int Slots = 100;
    const QString frames = pc.file(QStringLiteral("frames.txt"));
    SimOnTcp sim({"--baud", "9600", "--slots", QString::number(Slots), "--serial", "1003", "--log", frames});
    ASSERT_FALSE(sim.port().isEmpty());
    const QString saved = pc.file(QStringLiteral("out.csv"));
    QProcess cli;
    // The shipped pause after each request keeps the download going while the server stops.
    StartCli(cli, pc.path(), {"--port", sim.port(), "download", "--new", "-o", saved, "--archive-db", rig.url()},
        QStringLiteral(TOLVI_BINARY_DIR "/cli/tolvi-cli"));
    // The memory is being read: the slot requests have gone out.
    ASSERT_TRUE(WaitFor([&] { return FileBytes(frames).contains("J01"); }));
    ASSERT_TRUE(rig.server.stop()) << rig.server.why().toStdString();
    const CliFinished run = FinishCli(cli);
    EXPECT_EQ(run.exitCode, 6) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral(" samples saved to '%1'.\n").arg(saved))) << run.out.toStdString();
    EXPECT_FALSE(FileBytes(saved).isEmpty());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("tolvi-cli: The readings were saved to %1 but not added to the archive:"
                                                  " the archive server cannot be reached (")
                                       .arg(saved)))
        << run.err.toStdString();

    ASSERT_TRUE(rig.server.start()) << rig.server.why().toStdString();
    EXPECT_EQ(rig.psql("SELECT COUNT(*) FROM downloads; SELECT COUNT(*) FROM slots"), before);
}

// collect --archive-db: the built-in simulated instrument, the only port
// of the list (every other port number is pointed at nothing, the highest
// left for it), collected into the server; again, nothing is added.
TEST(ArchiveServer, CollectArchivesOnTheServer)
{
    ServerRig rig;
    REQUIRE_SERVER(rig);
    TempFolder pc;
    ASSERT_TRUE(WriteText(pc.file(QStringLiteral("app.txt")), PortsSection({}, pc.path(), PortMap::LastPort - 1)));
    for (const int added : {kDemoSlots, 0}) {
        SCOPED_TRACE(added);
        const CliFinished run = RunDemo(pc, {"collect", "--archive-db", rig.url()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(kDemoSerial + QStringLiteral(" on /dev/"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": %1 slots added").arg(added))) << lines[0].toStdString();
        EXPECT_EQ(rig.psql("SELECT COUNT(*) FROM slots"), QString::number(kDemoSlots));
    }
    EXPECT_FALSE(QFile::exists(pc.file(kDemoSerial + QStringLiteral("/archive.sqlite"))));
}

namespace {
constexpr int kPushDownloads = 24;
constexpr int kPushSlots = 4000;
const QString kPushSerial = QStringLiteral("PUSH01");

// A record folder's archive of many downloads (a new memory generation
// every eighth one), made up without an instrument.
void WriteLocalArchive(const TempFolder& data)
{
    ASSERT_TRUE(QDir(data.path()).mkdir(kPushSerial));
    SessionLog log;
    InstrumentArchive archive(data.file(kPushSerial + QStringLiteral("/archive.sqlite")), log);
    ASSERT_TRUE(archive.open()) << archive.error().toStdString();
    for (int d = 0; d < kPushDownloads; ++d) {
        DownloadTable table;
        table.resize(kPushSlots);
        for (int i = 1; i <= kPushSlots; ++i) {
            table[i].RawHex = QStringLiteral("%1%2").arg(d / 8, 8, 16, QLatin1Char('0')).arg(i, 24, 16, QLatin1Char('0')).toUpper();
            table[i].TimeStamp = 1796389500 + i * 600;
            table[i].Reading = 0.01f * i;
        }
        ArchiveDownload download;
        download.whenUtc = QDateTime::currentDateTimeUtc();
        download.slotsUsed = kPushSlots;
        download.firmware = QStringLiteral("V2.31");
        download.newGeneration = d % 8 == 0;
        ASSERT_TRUE(archive.recordDownload(download, table)) << archive.error().toStdString();
    }
}

// Every download on the server is whole: the slots it added are there.
QString PartialDownloads(const ServerRig& rig)
{
    return rig.psql("SELECT COUNT(*) FROM downloads d WHERE d.slots_added <>"
                    " (SELECT COUNT(*) FROM slots s WHERE s.download = d.id)");
}
} // namespace

// A push killed in the middle leaves whole downloads only; pushing again
// completes it, and a push of what is there adds nothing.
TEST(ArchiveServer, PushKilledMidwayLeavesWholeDownloadsAndPushingAgainAddsOnlyWhatIsMissing)
{
    ServerRig rig;
    REQUIRE_SERVER(rig);
    TempFolder pc;
    WriteLocalArchive(pc);
    if (HasFatalFailure())
        return;

    QProcess push;
    StartCli(push, pc.path(), {"archive", "push", "--archive-db", rig.url()});
    ASSERT_TRUE(WaitFor([&] { return rig.psql("SELECT COUNT(*) FROM downloads").toInt() >= 2 || push.state() == QProcess::NotRunning; }));
    push.kill();
    push.waitForFinished(kWaitMs);
    EXPECT_EQ(PartialDownloads(rig), QStringLiteral("0"));
    const int first = rig.psql("SELECT COUNT(*) FROM downloads").toInt();

    const CliFinished again = RunCliWithData(pc.path(), {"archive", "push", "--archive-db", rig.url()});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("Instrument %1: %2 downloads added (").arg(kPushSerial).arg(kPushDownloads - first)))
        << again.out.toStdString();
    const QString expected = QStringLiteral("%1|%2|%3").arg(kPushDownloads).arg(kPushDownloads / 8 * kPushSlots).arg(kPushDownloads / 8);
    const QString totals = "SELECT (SELECT COUNT(*) FROM downloads), (SELECT COUNT(*) FROM slots),"
                           " (SELECT COUNT(*) FROM generations)";
    EXPECT_EQ(rig.psql(totals), expected);
    EXPECT_EQ(PartialDownloads(rig), QStringLiteral("0"));

    const CliFinished twice = RunCliWithData(pc.path(), {"archive", "push", "--serial", kPushSerial, "--archive-db", rig.url()});
    EXPECT_EQ(twice.exitCode, 0) << twice.err.toStdString();
    EXPECT_EQ(twice.out, QStringLiteral("Instrument %1: 0 downloads added (0 samples), %2 already in %3\n")
                             .arg(kPushSerial)
                             .arg(kPushDownloads)
                             .arg(rig.url()));
    EXPECT_EQ(rig.psql(totals), expected);
    // The copy reads back as the original does.
    const CliFinished local = RunCliWithData(pc.path(), {"archive", "list"});
    const CliFinished server = RunCliWithData(pc.path(), {"archive", "list", "--archive-db", rig.url()});
    ASSERT_EQ(local.exitCode, 0) << local.err.toStdString();
    ASSERT_EQ(server.exitCode, 0) << server.err.toStdString();
    EXPECT_EQ(local.out.section(QLatin1Char('\n'), 1), server.out.section(QLatin1Char('\n'), 1));
}

// A database written by a newer program is refused and left alone; the
// download is saved all the same (exit 6).
TEST(ArchiveServer, DatabaseOfANewerProgramIsRefused)
{
    ServerRig rig;
    REQUIRE_SERVER(rig);
    TempFolder pc;
    ASSERT_EQ(RunDemo(pc, {"download", "-o", pc.file("first.csv"), "--archive-db", rig.url()}).exitCode, 0);
    ASSERT_EQ(rig.psql("INSERT INTO schema_migrations (version, applied_utc) VALUES (99, 'later')"), QString());
    const QString newer = QStringLiteral("it was written by a newer version of the program (schema 99, this one knows %1)")
                              .arg(InstrumentArchive::SchemaVersion);

    const CliFinished list = RunCliWithData(pc.path(), {"archive", "list", "--archive-db", rig.url()});
    EXPECT_EQ(list.exitCode, 3);
    EXPECT_EQ(list.err.trimmed(), QStringLiteral("tolvi-cli: The archive database %1 cannot be read: %2").arg(rig.url(), newer));

    const QString saved = pc.file(QStringLiteral("again.csv"));
    const CliFinished run = RunDemo(pc, {"download", "--new", "-o", saved, "--archive-db", rig.url()});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.err.trimmed(),
        QStringLiteral("tolvi-cli: The readings were saved to %1 but not added to the archive: %2").arg(saved, newer));
    EXPECT_EQ(FileBytes(saved), FileBytes(pc.file("first.csv")));
    EXPECT_EQ(rig.psql("SELECT COUNT(*) FROM downloads"), QStringLiteral("1"));
}
