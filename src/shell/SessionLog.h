#pragma once
#include <QLocale>
#include <QMutex>
#include <QString>
#include <functional>

// The session log: one line per event, "seconds since midnight<TAB>marker<TAB>text".
// The file is opened at its first line and kept open for the run; each line
// goes to it in one write, so it is complete on disk at any moment. It is
// opened without following a symbolic link, and only when it is a regular
// file (or a new one): a link, FIFO or device in its place is never written.
// A file that cannot be written turns file logging off and is reported once.
// Written from the GUI thread and the instrument thread, hence the mutex.
class SessionLog {
public:
    // Levels with a meaning of their own.
    enum Level : int {
        Info = 0,         // ":::"
        Sent = 1,         // ">>>" every frame sent
        Received = 2,     // "<<<" every frame received
        Detail = 3,       // "==="
        Note = 4,         // " : "
        Query = 5,        // "???"
        Spinner = 6,      // rotating "+"
        Warning = 253,    // "!  "
        Problem = 254,    // "!! "
        Error = 255,      // "!!!"
    };

    // userProfileDir and appTitle name the fallback file used when no path was set.
    explicit SessionLog(QString appTitle = QStringLiteral("Tolvi"), QString userProfileDir = {});
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    void debugMessage(const QString& message, int level);

    bool logToFile() const;
    void setLogToFile(bool on);
    QString logFilePath() const;
    void setLogFilePath(const QString& path);

    // Every line built (written or not) is also passed here: the GUI's log view, tests.
    using Listener = std::function<void(const QString& line, int level)>;
    void setListener(Listener listener);

    // Told once, in words for the user, when the log's file cannot be
    // written (the program goes on without it). A failure before the
    // reporter is set is told when it is set. Called without the log's
    // lock held, so it may write to the log.
    using FailureReporter = std::function<void(const QString& text)>;
    void setFailureReporter(FailureReporter reporter);

    // The marker for a level; level 6 uses and advances the spinner.
    static QString marker(int level, int& spinner);
    // The time field: seconds since local midnight, two decimals, locale decimal separator.
    static QString timeField(double secondsSinceMidnight);

private:
    // The time field's locale: the system's, without group separators.
    static QLocale timeLocale();
    // Opens path_ for appending; the reason in words when it cannot be.
    QString openFile();
    void closeFile();
    // Turns file logging off after a failure; the text for the reporter.
    QString turnOff(const QString& reason, double seconds);

    mutable QMutex mutex_;
    QString appTitle_;
    QString userProfileDir_;
    QLocale timeLocale_;          // read once: every line has a time field
    QString path_;
    bool toFile_ = false;
    int spinner_ = 0;
    Listener listener_;
    int fd_ = -1;                 // the open file, or -1
    FailureReporter reporter_;
    QString failure_;             // a failure not yet reported
    bool failureReported_ = false;
};
