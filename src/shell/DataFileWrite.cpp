#include "DataFileWrite.h"

#include "DataFileRead.h"
#include "Prompts.h"
#include "SessionLog.h"
#include "TextFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString LinkReason = QStringLiteral("it is a link");
const QString FolderReason = QStringLiteral("it is a folder");
const QString NotRegularReason = QStringLiteral("it is not a regular file");

QString ReasonFor(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return LinkReason;
    if (S_ISDIR(info.st_mode))
        return FolderReason;
    return S_ISREG(info.st_mode) ? QString() : NotRegularReason;
}
} // namespace

QString DataFileWriteProblem(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return ReasonFor(info);
}

DataFileForWriting::DataFileForWriting(const QString& path, DataFileWriteMode mode)
{
    // O_NOFOLLOW refuses a link in the file's place; O_NONBLOCK makes a FIFO
    // fail or return at once instead of waiting for a reader.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
        | (mode == DataFileWriteMode::Replace ? 0 : O_APPEND);
    fd_ = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd_ < 0) {
        const int error = errno;
        problem_ = error == ELOOP ? LinkReason : (error == ENXIO ? NotRegularReason : WriteErrorText(error));
        if (error == EISDIR)
            problem_ = FolderReason;
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem_ = S_ISDIR(info.st_mode) ? FolderReason : NotRegularReason;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Emptied only once it is known to be a regular file: a device is never truncated.
    if (mode == DataFileWriteMode::Replace && ::ftruncate(fd_, 0) != 0) {
        problem_ = WriteErrorText(errno);
        ::close(fd_);
        fd_ = -1;
    }
}

DataFileForWriting::~DataFileForWriting() { close(); }

bool DataFileForWriting::write(const QByteArray& bytes)
{
    if (fd_ < 0)
        return false;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            problem_ = WriteErrorText(wrote < 0 ? errno : ENOSPC);
            return false;
        }
        done += wrote;
    }
    return true;
}

bool DataFileForWriting::close()
{
    if (fd_ < 0)
        return problem_.isEmpty();
    const bool closed = ::close(fd_) == 0;
    if (!closed && problem_.isEmpty())
        problem_ = WriteErrorText(errno);
    fd_ = -1;
    return closed && problem_.isEmpty();
}

bool ReplaceDataFile(const QString& path, const QByteArray& content, QString* why)
{
    QString problem = DataFileWriteProblem(path);
    int error = 0;
    if (problem.isEmpty() && !WriteFileAtomically(path, content, &error))
        problem = error != 0 ? WriteErrorText(error) : QStringLiteral("it could not be written");
    if (why)
        *why = problem;
    return problem.isEmpty();
}

QString UnwritableDataFileText(const QString& path, const QString& why)
{
    return QStringLiteral("Not written: ") + path + QStringLiteral(": ") + why
        + QStringLiteral("; the file is left as it is.");
}

int ReportUnwritableDataFiles(SessionLog& log, Prompts& prompts, const QString& caption, const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths) {
        const QString problem = DataFileWriteProblem(path);
        if (problem.isEmpty() || !ReadDataFile(path).skipped.isEmpty())
            continue;
        lines.append(UnwritableDataFileText(path, problem));
        log.debugMessage(lines.last(), SessionLog::Problem);
    }
    if (!lines.isEmpty())
        prompts.message(Prompts::Icon::Exclamation, lines.join(QStringLiteral("\r\n")), caption);
    return int(lines.size());
}

QString WriteErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EFBIG:
        return QStringLiteral("the file is too large");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
