#include "OutputFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a FIFO may go without a reader, and a device or pipe without room
// for the next bytes, before the write is given up.
constexpr int kReaderWaitMs = 10000;
constexpr int kRoomWaitMs = 60000;
constexpr int kReaderPollMs = 50;
// Links followed to an output's target before it counts as a loop.
constexpr int kLinkDepth = 40;
// Bytes gathered before they go to the file: few system calls, bounded memory.
constexpr qsizetype kChunkBytes = 256 * 1024;

std::optional<struct stat> statOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A FIFO without a reader refuses a non-blocking open (ENXIO): ask again
// until a reader comes or the wait is over.
int openForWriting(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QDeadlineTimer readerWait(kReaderWaitMs);
    for (;;) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || readerWait.hasExpired())
            return fd;
        QThread::msleep(kReaderPollMs);
    }
}

// Writes all of content to a descriptor that may be non-blocking, waiting
// for room a bounded time each time none is left.
bool writeAll(int fd, const QByteArray& content)
{
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, kRoomWaitMs) <= 0 || (room.revents & (POLLERR | POLLHUP)))
            return false;
    }
    return true;
}

} // namespace

bool IsStandardOutput(const QString& path)
{
    return path == StandardOutputName;
}

QString OutputTargetPath(const QString& path)
{
    QFileInfo target(path);
    for (int depth = 0; depth < kLinkDepth && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    return target.isSymLink() ? path : target.absoluteFilePath();
}

bool IsInPlaceTarget(const QString& path)
{
    const auto info = statOf(path);
    return info && !S_ISREG(info->st_mode) && !S_ISDIR(info->st_mode);
}

QString OutputProblem(const QString& path)
{
    if (IsStandardOutput(path))
        return {};
    const QString cannot = QStringLiteral("cannot write ") + path + QStringLiteral(": ");
    if (const auto info = statOf(path); info && !S_ISREG(info->st_mode) && !S_ISDIR(info->st_mode)) {
        // Opening a FIFO here would end the file early for a reader already
        // waiting on it; its permission says enough.
        if (S_ISFIFO(info->st_mode))
            return ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? QString()
                                                                            : cannot + QString::fromLocal8Bit(std::strerror(errno));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return cannot + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return {};
    }
    const QFileInfo output(path);
    if (!output.absoluteDir().exists() || output.isDir())
        return cannot + QStringLiteral("no such folder, or a folder by that name");
    return {};
}

OutputStream::OutputStream(const QString& path)
{
    if (IsStandardOutput(path)) {
        fd_ = STDOUT_FILENO;
    } else if (IsInPlaceTarget(path)) {
        fd_ = openForWriting(path);
        ownsFd_ = fd_ >= 0;
    } else {
        file_ = std::make_unique<QSaveFile>(path);
        if (!file_->open(QIODevice::WriteOnly))
            file_.reset();
    }
    ok_ = file_ || fd_ >= 0;
    if (!ok_)
        error_ = errno;
}

OutputStream::~OutputStream()
{
    if (ownsFd_)
        ::close(fd_);
}

bool OutputStream::write(const QByteArray& bytes)
{
    if (!ok_)
        return false;
    buffer_ += bytes;
    return buffer_.size() < kChunkBytes || flushBuffer();
}

bool OutputStream::flushBuffer()
{
    if (ok_ && !buffer_.isEmpty()) {
        errno = 0;
        ok_ = file_ ? file_->write(buffer_) == buffer_.size() : writeAll(fd_, buffer_);
        if (!ok_)
            error_ = errno;
    }
    buffer_.truncate(0);   // keeps its room for the next chunk
    return ok_;
}

bool OutputStream::commit()
{
    if (!flushBuffer())
        return false;
    if (file_) {
        // commit() does not report a failed final flush, so flush first: a
        // full disk must not rename a short temporary over the old file.
        // errno is taken before the temporary file is removed, so a full
        // disk can be told from other failures.
        errno = 0;
        ok_ = file_->flush();
        if (!ok_)
            error_ = errno;
        ok_ = ok_ && file_->commit();
        if (!ok_ && error_ == 0)
            error_ = errno;
        file_.reset();
        return ok_;
    }
    if (ownsFd_) {
        ownsFd_ = false;
        errno = 0;
        ok_ = ::close(fd_) == 0;
        if (!ok_)
            error_ = errno;
    }
    return ok_;
}

bool WriteOutputFile(const QString& path, const QByteArray& content, int* error)
{
    OutputStream stream(path);
    stream.write(content);
    const bool written = stream.commit();
    if (!written && error)
        *error = stream.error();
    return written;
}
