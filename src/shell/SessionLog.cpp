#include "SessionLog.h"

#include "DataFileWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A new log file: read and write for everyone the umask allows.
constexpr mode_t kNewFileMode = 0666;

QString NotRegularText() { return QStringLiteral("it is not a regular file"); }

// Why a write or an opening failed, in words.
QString ReasonFor(int error)
{
    switch (error) {
    case ELOOP: return QStringLiteral("it is a symbolic link");
    case ENXIO: return NotRegularText();
    default: return WriteErrorText(error);
    }
}

// One line in as few writes as the system allows; false with errno set.
bool WriteWhole(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
} // namespace

SessionLog::SessionLog(QString appTitle, QString userProfileDir)
    : appTitle_(std::move(appTitle)), userProfileDir_(std::move(userProfileDir)), timeLocale_(timeLocale())
{
    if (userProfileDir_.isEmpty())
        userProfileDir_ = QDir::homePath();
}

QString SessionLog::marker(int level, int& spinner)
{
    switch (level) {
    case Info: return QStringLiteral(":::");
    case Sent: return QStringLiteral(">>>");
    case Received: return QStringLiteral("<<<");
    case Detail: return QStringLiteral("===");
    case Note: return QStringLiteral(" : ");
    case Query: return QStringLiteral("???");
    case Spinner: {
        static const char* const spin[4] = {"+  ", " + ", "  +", " + "};
        const QString m = QString::fromLatin1(spin[spinner & 3]);
        spinner = (spinner + 1) % 4;
        return m;
    }
    case Warning: return QStringLiteral("!  ");
    case Problem: return QStringLiteral("!! ");
    case Error: return QStringLiteral("!!!");
    default: return QStringLiteral("%1").arg(level, 3, 10, QLatin1Char('0'));
    }
}

QLocale SessionLog::timeLocale()
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString SessionLog::timeField(double secondsSinceMidnight)
{
    return timeLocale().toString(secondsSinceMidnight, 'f', 2);
}

void SessionLog::debugMessage(const QString& message, int level)
{
    const QTime now = QTime::currentTime();
    const double seconds = now.msecsSinceStartOfDay() / 1000.0;

    QString toReport;
    FailureReporter reporter;
    {
        QMutexLocker lock(&mutex_);
        const QString line = timeLocale_.toString(seconds, 'f', 2) + QLatin1Char('\t') + marker(level, spinner_)
            + QLatin1Char('\t') + message;
        if (listener_)
            listener_(line, level);
        if (!toFile_)
            return;
        if (path_.isEmpty())
            path_ = QDir(userProfileDir_).filePath(appTitle_ + QStringLiteral("_debuglog.txt"));
        QString reason = fd_ < 0 ? openFile() : QString();
        if (reason.isEmpty() && !WriteWhole(fd_, (line + QStringLiteral("\r\n")).toUtf8()))
            reason = ReasonFor(errno);
        if (reason.isEmpty())
            return;
        toReport = turnOff(reason, seconds);
        reporter = reporter_;
    }
    if (reporter && !toReport.isEmpty())
        reporter(toReport);
}

QString SessionLog::openFile()
{
    // Not blocking: a FIFO without a reader is refused at once instead of
    // holding every line until some program read it.
    const int fd = ::open(QFile::encodeName(path_).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode);
    if (fd < 0)
        return ReasonFor(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return NotRegularText();
    }
    fd_ = fd;
    return {};
}

void SessionLog::closeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QString SessionLog::turnOff(const QString& reason, double seconds)
{
    closeFile();
    toFile_ = false;
    if (listener_)
        listener_(timeField(seconds) + QLatin1Char('\t') + marker(Error, spinner_) + QLatin1Char('\t')
                + QStringLiteral("DebugToFile turned off as '") + path_ + QStringLiteral("' can't be opened."),
            Error);
    if (failureReported_ || !failure_.isEmpty())
        return {};
    failure_ = QStringLiteral("The session log '%1' cannot be written (%2); the program goes on without it.")
                   .arg(QDir::toNativeSeparators(path_), reason);
    if (!reporter_)
        return {};
    failureReported_ = true;
    return failure_;
}

void SessionLog::setFailureReporter(FailureReporter reporter)
{
    QString pending;
    {
        QMutexLocker lock(&mutex_);
        reporter_ = std::move(reporter);
        if (!reporter_ || failureReported_ || failure_.isEmpty())
            return;
        failureReported_ = true;
        pending = failure_;
        reporter = reporter_;
    }
    reporter(pending);
}

SessionLog::~SessionLog() { closeFile(); }

bool SessionLog::logToFile() const { QMutexLocker lock(&mutex_); return toFile_; }
QString SessionLog::logFilePath() const { QMutexLocker lock(&mutex_); return path_; }

void SessionLog::setLogToFile(bool on)
{
    QMutexLocker lock(&mutex_);
    toFile_ = on;
    if (!on)
        closeFile();
}

void SessionLog::setLogFilePath(const QString& path)
{
    QMutexLocker lock(&mutex_);
    if (path != path_)
        closeFile();
    path_ = path;
}
void SessionLog::setListener(Listener listener) { QMutexLocker lock(&mutex_); listener_ = std::move(listener); }
