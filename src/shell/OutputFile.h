#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class QSaveFile;

// Where a whole file the program writes may go. A regular file (or a new
// one) is replaced in one step, so a failed write leaves the old content. An
// existing target that is not a regular file (a device such as /dev/null, a
// terminal, a FIFO) is written in place: replacing it would put an ordinary
// file where the device was. "-" names standard output.

inline const QString StandardOutputName = QStringLiteral("-");

bool IsStandardOutput(const QString& path);
// True when path exists and is not a regular file or a folder (symbolic
// links followed): the target is written in place.
bool IsInPlaceTarget(const QString& path);

// The file an output named path lands in: a symbolic link is followed to
// its final target (which need not exist yet), as a user may point an
// output at a link on purpose; any other path is returned as it is.
QString OutputTargetPath(const QString& path);

// Why path cannot be written; empty when it can be tried. Checked before
// long work so nothing read is thrown away: the folder must exist and the
// name must not be a folder; a device must open for writing; a FIFO must
// allow this user to write.
QString OutputProblem(const QString& path);

// The whole of path written as its bytes come, in bounded memory: standard
// output for "-", in place for a device or FIFO, else a temporary file
// beside it that commit() renames over it (until then the old file stays;
// a stream dropped uncommitted leaves it as it was). A FIFO is waited for a
// reader when the stream opens, and every write for room, at most a
// bounded time.
class OutputStream {
public:
    explicit OutputStream(const QString& path);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Appends bytes; false once anything failed (later writes do nothing).
    bool write(const QByteArray& bytes);
    // Writes what is left and puts the file in place; false when the
    // content could not be written whole.
    bool commit();
    // The system's error number of the step that failed (0 unknown).
    int error() const { return error_; }

private:
    bool flushBuffer();

    std::unique_ptr<QSaveFile> file_;   // a regular (or new) file
    int fd_ = -1;                       // standard output or a device/FIFO
    bool ownsFd_ = false;
    QByteArray buffer_;
    bool ok_ = true;
    int error_ = 0;
};

// Writes content as the whole of path through an OutputStream. False when
// the content could not be written whole; error (when given) then holds the
// system's error number (0 unknown).
bool WriteOutputFile(const QString& path, const QByteArray& content, int* error = nullptr);
