#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class Prompts;
class SessionLog;

// Writing the program's own files in the data folder (settings, user,
// per-user, record, history and packet files, the archive) and the files it
// derives beside an output (a plot script's data file). Such a file is
// written only as a regular file of its own: a link in its place is never
// written through (its target could be any file of the user's) and a FIFO
// or device is never opened. The refusal names the reason and leaves the
// target untouched. Outputs named with -o follow their own rule (OutputFile.h).

// Why path may not be written as a data file: "it is a link", "it is a
// folder", "it is not a regular file"; empty when it is a regular file or
// does not exist yet.
QString DataFileWriteProblem(const QString& path);

enum class DataFileWriteMode { Append, Replace };

// An open descriptor on a data file, closed with the object; fd() < 0 when
// the open was refused or failed, with the reason in problem().
class DataFileForWriting {
public:
    DataFileForWriting(const QString& path, DataFileWriteMode mode);
    ~DataFileForWriting();
    DataFileForWriting(const DataFileForWriting&) = delete;
    DataFileForWriting& operator=(const DataFileForWriting&) = delete;

    int fd() const { return fd_; }
    const QString& problem() const { return problem_; }
    // Writes all of bytes; false (with the reason in problem()) when it could not.
    bool write(const QByteArray& bytes);
    // Closes the file; false when the last of it could not be stored.
    bool close();

private:
    int fd_ = -1;
    QString problem_;
};

// Replaces a data file's whole content in one step (WriteFileAtomically)
// unless DataFileWriteProblem refuses it. False with the reason in why when
// it was refused or could not be written.
bool ReplaceDataFile(const QString& path, const QByteArray& content, QString* why = nullptr);

// The user-facing line for a data file that is not written:
// "Not written: <path>: <why>; the file is left as it is."
QString UnwritableDataFileText(const QString& path, const QString& why);

// Tells the session log and the user (one message) about every one of paths
// that may not be written and that reading did not already skip (so a FIFO
// is said once): a link in a data file's place. Returns how many.
int ReportUnwritableDataFiles(SessionLog& log, Prompts& prompts, const QString& caption, const QStringList& paths);

// The reason of a failed write in a person's words: "the disk is full" for
// ENOSPC, "the file is too large" for EFBIG, else the system's text.
QString WriteErrorText(int error);
