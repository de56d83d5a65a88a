#include "CliProcess.h"
#include "QtPrinters.h"
#include "TempFolder.h"
#include "shell/Password.h"
#include "shell/TextFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
const QString kCli = BriskCli();

// tolvi-cli on the built-in simulated instrument, its data in the folder.
void startDemo(QProcess& process, const TempFolder& folder, const QStringList& arguments)
{
    process.setWorkingDirectory(folder.path());
    process.start(kCli, QStringList{QStringLiteral("--demo"), QStringLiteral("--data-dir"), folder.path()} + arguments);
}

CliFinished runDemo(const TempFolder& folder, const QStringList& arguments)
{
    QProcess process;
    startDemo(process, folder, arguments);
    return FinishCli(process);
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Whether the session log shows the text within the time allowed.
bool logShows(const TempFolder& folder, const QString& text, int withinMs)
{
    const QDeadlineTimer deadline(withinMs);
    while (!deadline.hasExpired()) {
        if (fileText(folder.file(QStringLiteral("session.txt"))).contains(text))
            return true;
        QThread::msleep(20);
    }
    return false;
}
}

TEST(DownloadCommand, PortionFilteredAndSavedWithTheChosenLayout)
{
    TempFolder folder;
    const CliFinished run = runDemo(folder, {"download", "-o", "part.txt", "--from", "5", "--to", "9", "--format", "utc",
                                             "--sep", "tab"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("5 samples saved to '") + folder.file(QStringLiteral("part.txt"))
            + QStringLiteral("'.\n"));
    const QStringList lines = fileText(folder.file(QStringLiteral("part.txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("UTC\tReading/ppm\t")));
    EXPECT_EQ(lines[1].count(QLatin1Char('\t')), 5);
    // The command line keeps none of its choices: they are the window's.
    const QString user = fileText(folder.file(QStringLiteral("user.txt")));
    EXPECT_FALSE(user.contains(QStringLiteral("Filter=")));
    EXPECT_FALSE(user.contains(QStringLiteral("Delimiter=")));
}

// A target that is not a regular file is written in place: a FIFO's reader
// gets the data and the FIFO stays a FIFO; "-" puts the data alone on
// standard output and the count on stderr.
TEST(DownloadCommand, WritesFifosAndStandardOutputInPlace)
{
    const QStringList portion{"--from", "5", "--to", "9", "--format", "utc"};
    TempFolder folder;
    const CliFinished toStdout = runDemo(folder, QStringList{"download", "-o", "-"} + portion);
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
    // Lines end LF on standard output, for the tools a pipe feeds.
    EXPECT_FALSE(toStdout.out.contains(QLatin1Char('\r')));
    const QStringList lines = toStdout.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << toStdout.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("UTC,Reading/ppm,"))) << lines[0].toStdString();
    EXPECT_TRUE(toStdout.err.contains(QStringLiteral("5 samples saved to standard output.\n")))
        << toStdout.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("-"))));

    const QString fifo = folder.file(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const CliFinished toFifo = runDemo(folder, QStringList{"download", "-o", "pipe"} + portion);
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    if (!reader.waitForFinished(10000))
        reader.kill();
    // The same data, the lines of a file ending CR LF.
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()), QString(toStdout.out).replace("\n", "\r\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(DownloadCommand, BadOptionsAreUsageErrors)
{
    struct Case { QStringList arguments; const char* message; };
    const Case cases[] = {
        {{"download"}, "download needs -o FILE"},
        {{"download", "-o", "x.csv", "--from", "3"}, "--from and --to go together"},
        {{"download", "-o", "x.csv", "--from", "9", "--to", "3"}, "--to not below --from"},
        {{"download", "-o", "x.csv", "--format", "pdf"}, "unknown --format: pdf"},
        {{"download", "-o", "x.csv", "--sep", "pipe"}, "--sep takes comma, semicolon, tab or space"},
        {{"download", "-o", "x.csv", "--format", "by-concentration", "--conc-a", "11"}, "--conc-a takes a concentration from 0 to 10 ppm"},
        {{"download", "-o", "x.csv", "--format", "6", "--conc-a", "nan"}, "--conc-a takes a concentration from 0 to 10 ppm"},
        {{"download", "-o", "x.csv", "--format", "by-concentration", "--conc-b", "inf"}, "--conc-b takes a concentration from 0 to 10 ppm"},
        {{"download", "-o", "-", "--format", "gnuplot"}, "--format gnuplot writes two files: -o - cannot take them"},
        {{"download", "-o", "/dev/null", "--format", "gnuplot"},
            "--format gnuplot writes two files named from -o FILE: /dev/null is not a regular file"},
        {{"download", "-o", "x.csv", "--format", "by-date", "--date-from", "yesterday"}, "--date-from takes \"YYYY-MM-DD hh:mm:ss\""},
        {{"download", "-o", "x.csv", "--from", "1", "--to", "5000"}, "the instrument holds 301 samples"},
        {{"erase"}, "erase needs --all or --to M"},
        {{"download", "-o", "missing/x.csv"}, "cannot write missing/x.csv: no such folder"},
        {{"download", "-o", "."}, "cannot write .: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.message);
        TempFolder folder;
        const CliFinished run = runDemo(folder, c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("x.csv"))));
    }
}

// The window's stored choices (here the plot script, the tab and a
// by-concentration filter of an earlier save) are not the command line's:
// without options it writes dd-mmm-yyyy with commas, every sample, and
// leaves user.txt as it was.
TEST(DownloadCommand, TakesNoStoredChoiceAndStoresNone)
{
    struct Case { const char* name; const char* stored; };
    const Case cases[] = {
        {"plot script", "[Datafiles]\r\nFilter=8\r\nDelimiter=3\r\nCombineDateAndTime=False\r\n"},
        {"by concentration", "[Datafiles]\r\nFilter=6\r\nDelimiter=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_TRUE(WriteFileAtomically(folder.file(QStringLiteral("user.txt")), c.stored));
        const CliFinished run = runDemo(folder, {"download", "-o", "-"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("301 samples saved to standard output."))) << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 302);
        EXPECT_EQ(lines[1].count(QLatin1Char(',')), lines[0].count(QLatin1Char(','))) << lines[1].toStdString();
        EXPECT_EQ(fileText(folder.file(QStringLiteral("user.txt"))), QString::fromLatin1(c.stored));
    }
}

// A filter that passes nothing saves nothing and says so with status 3;
// dates in the wrong order are found before the instrument is read.
TEST(DownloadCommand, EmptyResultIsAFailureAndWritesNoFile)
{
    struct Case { const char* name; QStringList filter; bool downloads; };
    const Case cases[] = {
        {"dates in the wrong order", {"--format", "by-date", "--date-from", "2030-01-02 00:00:00", "--date-to",
            "2030-01-01 00:00:00"}, false},
        {"concentration nothing has", {"--format", "by-concentration", "--conc-a", "9.99", "--conc-rule", "equal"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const CliFinished run = runDemo(folder, QStringList{"download", "-o", "x.csv", "--from", "1", "--to", "3"} + c.filter);
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_EQ(run.err, QStringLiteral("tolvi-cli: no sample passes this filter: nothing saved\n"));
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("x.csv"))));
        EXPECT_EQ(fileText(folder.file(QStringLiteral("session.txt"))).contains(QStringLiteral("J01")), c.downloads);
    }
}

// Ctrl-C while the slots stream in cancels as the status-bar gesture does.
TEST(DownloadCommand, InterruptCancelsTheDownloadAndSavesNothing)
{
    TempFolder folder;
    QProcess process;
    startDemo(process, folder, {"download", "-o", "never.csv"});
    ASSERT_TRUE(logShows(folder, QStringLiteral("J010001012D"), 60000));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const CliFinished run = FinishCli(process);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Download has been cancelled.")));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("never.csv"))));
    const QString log = fileText(folder.file(QStringLiteral("session.txt")));
    EXPECT_TRUE(log.indexOf(QStringLiteral("!C1C")) > log.indexOf(QStringLiteral("J010001012D")));
    EXPECT_TRUE(log.contains(QStringLiteral("'A05000073")));
}

// Without a terminal nothing can be asked: a missing password or confirmation
// refuses the erase with one line on stderr that says how to give it, and
// nothing is erased.
TEST(EraseCommand, NeedsThePasswordAndConfirmation)
{
    struct Refusal { QStringList arguments; const char* line; };
    const Refusal refusals[] = {
        {{"erase", "--all"}, "tolvi-cli: No password given (no terminal to ask): use --password or TOLVI_PASSWORD.\n"},
        {{"--password", "any", "erase", "--all"}, "tolvi-cli: Not confirmed (no terminal and no --yes): "},
    };
    TempFolder folder;
    // A password was chosen: "any".
    WriteFileAtomically(folder.file(QStringLiteral("user.txt")),
        "[Password]\r\nValid=True\r\nValue=" + PasswordHash(QStringLiteral("any")).toUtf8() + "\r\n");
    for (const Refusal& r : refusals) {
        const CliFinished refused = runDemo(folder, r.arguments);
        EXPECT_EQ(refused.exitCode, 4) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.startsWith(QString::fromLatin1(r.line))) << refused.err.toStdString();
        EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
        EXPECT_FALSE(fileText(folder.file(QStringLiteral("session.txt"))).contains(QStringLiteral("J02")));
    }

    // --to M erases slots 1 to M: the count sent is M.
    const CliFinished erased = runDemo(folder, {"--yes", "--password", "any", "erase", "--to", "51"});
    EXPECT_EQ(erased.exitCode, 0) << erased.err.toStdString();
    EXPECT_EQ(erased.out, QStringLiteral("Memory slots 1 to 51 erased from the instrument; 250 samples still held.\n"));
    EXPECT_TRUE(fileText(folder.file(QStringLiteral("session.txt"))).contains(QStringLiteral("J020033")));
}
