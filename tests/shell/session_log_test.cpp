#include "TempFolder.h"
#include "shell/SessionLog.h"
#include "shell/TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString all = QString::fromUtf8(f.readAll());
    QStringList lines = all.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString markerOf(const QString& line) { return line.section(QLatin1Char('\t'), 1, 1); }

} // namespace

TEST(SessionLog, MarkersByLevel)
{
    struct Case { int level; const char* marker; };
    const Case cases[] = {{0, ":::"}, {1, ">>>"}, {2, "<<<"}, {3, "==="}, {4, " : "}, {5, "???"},
        {7, "007"}, {253, "!  "}, {254, "!! "}, {255, "!!!"}, {300, "300"}};
    for (const auto& c : cases) {
        int spinner = 0;
        EXPECT_EQ(SessionLog::marker(c.level, spinner), QString::fromLatin1(c.marker)) << c.level;
    }
}

TEST(SessionLog, SpinnerRotatesThroughFourMarkersThenRepeats)
{
    TempFolder tmp;
    SessionLog log;
    log.setLogFilePath(tmp.file(QStringLiteral("session.txt")));
    log.setLogToFile(true);
    for (int i = 0; i < 5; ++i)
        log.debugMessage(QStringLiteral("tick"), SessionLog::Spinner);
    QStringList markers;
    for (const QString& line : fileLines(log.logFilePath()))
        markers << markerOf(line);
    EXPECT_EQ(markers, (QStringList{"+  ", " + ", "  +", " + ", "+  "}));
}

TEST(SessionLog, LineHasTimeMarkerAndTextAndEndsCrLf)
{
    TempFolder tmp;
    SessionLog log;
    log.setLogFilePath(tmp.file(QStringLiteral("session.txt")));
    log.setLogToFile(true);
    log.debugMessage(QStringLiteral("hello\tworld"), 1);
    QFile f(log.logFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_TRUE(raw.endsWith("\r\n"));
    const QString line = QString::fromUtf8(raw.chopped(2));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+[.,]\\d\\d\t>>>\thello\tworld$")).match(line).hasMatch()) << line.toStdString();
}

TEST(SessionLog, TimeFieldHasTwoDecimals)
{
    EXPECT_EQ(SessionLog::timeField(0.5), QStringLiteral("0.50"));
    EXPECT_EQ(SessionLog::timeField(86399.999), QStringLiteral("86400.00"));
    EXPECT_EQ(SessionLog::timeField(12345.6), QStringLiteral("12345.60"));
}

TEST(SessionLog, NothingWrittenWhenFileLoggingIsOff)
{
    TempFolder tmp;
    SessionLog log;
    log.setLogFilePath(tmp.file(QStringLiteral("session.txt")));
    log.debugMessage(QStringLiteral("x"), 0);
    EXPECT_FALSE(QFile::exists(log.logFilePath()));
}

TEST(SessionLog, EmptyPathFallsBackToTitleDebuglogInProfileFolder)
{
    TempFolder tmp;
    SessionLog log(QStringLiteral("Tolvi"), tmp.path());
    log.setLogToFile(true);
    log.debugMessage(QStringLiteral("x"), 0);
    EXPECT_EQ(log.logFilePath(), tmp.file(QStringLiteral("Tolvi_debuglog.txt")));
    EXPECT_EQ(fileLines(log.logFilePath()).size(), 1);
}

// A missing folder, a FIFO in the log's place (opened, it would block until
// some program read it), or a symbolic link (never written through): the
// first line turns file logging off, the log's view gets its line and the
// user is told once, however many lines follow.
TEST(SessionLog, FailedWriteTurnsFileLoggingOffAndReportsOnce)
{
    TempFolder tmp;
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.file(QStringLiteral("fifo.txt"))).constData(), 0600), 0);
    const QString outside = tmp.file(QStringLiteral("outside.txt"));
    ASSERT_TRUE(WriteLineToFile(tmp.paths(), nullptr, outside, QStringLiteral("keep"), true, false));
    ASSERT_TRUE(QFile::link(outside, tmp.file(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QFile::link(tmp.file(QStringLiteral("gone.txt")), tmp.file(QStringLiteral("dangling.txt"))));
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"no/such/folder/session.txt", "No such file or directory"},
        {"fifo.txt", "it is not a regular file"},
        {"link.txt", "it is a symbolic link"},
        {"dangling.txt", "it is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionLog log;
        QStringList seen;
        QStringList told;
        log.setListener([&](const QString& line, int) { seen << line; });
        log.setFailureReporter([&](const QString& text) { told << text; });
        log.setLogFilePath(tmp.file(QString::fromLatin1(c.name)));
        log.setLogToFile(true);
        log.debugMessage(QStringLiteral("first"), 0);
        EXPECT_FALSE(log.logToFile());
        ASSERT_EQ(seen.size(), 2);
        EXPECT_TRUE(seen[1].endsWith(QStringLiteral("DebugToFile turned off as '") + log.logFilePath()
            + QStringLiteral("' can't be opened.")));
        EXPECT_EQ(markerOf(seen[1]), QStringLiteral("!!!"));
        log.setLogToFile(true);
        log.debugMessage(QStringLiteral("second"), 0);
        EXPECT_EQ(told, QStringList{QStringLiteral("The session log '%1' cannot be written (%2); the program goes on "
                                                  "without it.").arg(log.logFilePath(), QLatin1String(c.why))});
    }
    EXPECT_EQ(fileLines(outside), QStringList{QStringLiteral("keep")});
    EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("gone.txt"))));
}

// The command line's first lines are logged before its prompts exist: a
// failure then is told when the reporter comes, and only then.
TEST(SessionLog, FailureBeforeTheReporterIsToldWhenItIsSet)
{
    TempFolder tmp;
    SessionLog log;
    log.setLogFilePath(tmp.file(QStringLiteral("no/folder/session.txt")));
    log.setLogToFile(true);
    log.debugMessage(QStringLiteral("early"), 0);
    QStringList told;
    log.setFailureReporter([&](const QString& text) { told << text; });
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The session log '") + log.logFilePath())) << told[0].toStdString();
    log.setFailureReporter([&](const QString& text) { told << text; });
    EXPECT_EQ(told.size(), 1);
}

// The file stays open for the run: moving the log to another file (the
// post-install log) and back appends to each, the first one's earlier lines kept.
TEST(SessionLog, ChangedPathAppendsToEachFile)
{
    TempFolder tmp;
    SessionLog log;
    const QString session = tmp.file(QStringLiteral("session.txt"));
    const QString postInstall = tmp.file(QStringLiteral("postinst.log"));
    log.setLogFilePath(session);
    log.setLogToFile(true);
    log.debugMessage(QStringLiteral("one"), 0);
    log.setLogFilePath(postInstall);
    log.debugMessage(QStringLiteral("two"), 0);
    log.setLogFilePath(session);
    log.debugMessage(QStringLiteral("three"), 0);
    const auto texts = [](const QString& path) {
        QStringList out;
        for (const QString& line : fileLines(path))
            out << line.section(QLatin1Char('\t'), 2);
        return out;
    };
    EXPECT_EQ(texts(session), (QStringList{"one", "three"}));
    EXPECT_EQ(texts(postInstall), QStringList{"two"});
}

TEST(WriteLineToFile, OverwriteAppendVerboseAndRelativePaths)
{
    TempFolder tmp;
    SessionLog log;
    QStringList seen;
    log.setListener([&](const QString& line, int) { seen << line.section(QLatin1Char('\t'), 2); });

    ASSERT_TRUE(WriteLineToFile(tmp.paths(), &log, QStringLiteral("notes.txt"), QStringLiteral("one"), true, false));
    ASSERT_TRUE(WriteLineToFile(tmp.paths(), &log, QStringLiteral("notes.txt"), QStringLiteral("two"), false, true));
    EXPECT_EQ(fileLines(tmp.file(QStringLiteral("notes.txt"))), (QStringList{"one", "two"}));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Data written to ") + tmp.file(QStringLiteral("notes.txt")) + ":",
                        QStringLiteral("\t\"two\"")}));

    ASSERT_TRUE(WriteLineToFile(tmp.paths(), &log, tmp.file(QStringLiteral("notes.txt")), QString(), true, false));
    EXPECT_EQ(fileLines(tmp.file(QStringLiteral("notes.txt"))), QStringList{QString()});
}
