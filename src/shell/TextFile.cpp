#include "TextFile.h"

#include "AppPaths.h"
#include "DataFileWrite.h"
#include "SessionLog.h"

#include <QSaveFile>

#include <cerrno>

bool WriteLineToFile(const AppPaths& paths, SessionLog* log, const QString& path, const QString& line,
    bool overwrite, bool verbose)
{
    const QString full = paths.resolve(path);
    // A link, FIFO or device in the file's place is refused (and said once
    // by whoever opens the folder, not at every line).
    DataFileForWriting file(full, overwrite ? DataFileWriteMode::Replace : DataFileWriteMode::Append);
    const bool ok = file.write((line + QStringLiteral("\r\n")).toUtf8()) && file.close();
    if (log && verbose) {
        log->debugMessage(QStringLiteral("Data written to ") + full + QStringLiteral(":"), SessionLog::Info);
        log->debugMessage(QStringLiteral("\t\"") + line + QStringLiteral("\""), SessionLog::Info);
    }
    return ok;
}

bool WriteFileAtomically(const QString& path, const QByteArray& content, int* error)
{
    // errno is taken at once after the failing step, before the temporary
    // file is removed, so a full disk can be told from other failures.
    const auto failed = [error] {
        if (error)
            *error = errno;
        return false;
    };
    errno = 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // commit() does not report a failed final flush, so flush first: a full
    // disk must not rename a short temporary over the old file.
    if (file.write(content) != content.size() || !file.flush())
        return failed();
    return file.commit() || failed();
}
