// The desktop program stopped from outside (a service manager's SIGTERM, the
// end of the session's SIGHUP) closes as when its user closes it: the
// instrument link is stopped, the window's placement stored, the session log
// ended, and the program exits normally.
#include "QtPrinters.h"
#include "TempFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QString StoppedLogText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool StoppedLogShows(const QString& path, const QString& text, int withinMs)
{
    const QDeadlineTimer deadline(withinMs);
    while (!deadline.hasExpired()) {
        if (StoppedLogText(path).contains(text))
            return true;
        QThread::msleep(50);
    }
    return false;
}

TEST(StopSignal, ClosesTheWindowAsItsUserWould)
{
    struct Case {
        const char* name;
        int signal;
    };
    for (const Case& c : {Case{"terminate", SIGTERM}, Case{"hangUp", SIGHUP}}) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const QString data = home.file(QStringLiteral("share/Karvex/Tolvi"));
        ASSERT_TRUE(QDir().mkpath(data));
        // The password question of a first start is answered already.
        QFile user(QDir(data).filePath(QStringLiteral("user.txt")));
        ASSERT_TRUE(user.open(QIODevice::WriteOnly) && user.write("[Password]\r\nValid=False\r\n") > 0);
        user.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess tolvi;
        tolvi.setProcessEnvironment(environment);
        tolvi.start(QStringLiteral(TOLVI_BINARY_DIR "/ui/tolvi"), {QStringLiteral("--demo")});
        const QString log = QDir(data).filePath(QStringLiteral("session.txt"));
        // Connected to the built-in instrument and idle, as a window usually is.
        ASSERT_TRUE(StoppedLogShows(log, QStringLiteral("Comms Idle for"), 60000)) << StoppedLogText(log).toStdString();

        ::kill(static_cast<pid_t>(tolvi.processId()), c.signal);
        ASSERT_TRUE(tolvi.waitForFinished(120000));
        EXPECT_EQ(tolvi.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tolvi.exitCode(), 0);
        EXPECT_TRUE(StoppedLogText(log).contains(QStringLiteral("Stopping application"))) << StoppedLogText(log).toStdString();
        EXPECT_TRUE(StoppedLogText(home.file(QStringLiteral("config/Karvex/Tolvi.conf"))).contains(QStringLiteral("[Window]")));
    }
}

} // namespace
