#pragma once
#include "data/DownloadFilter.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class CliSession;
class TerminalProgress;
struct DownloadTable;
struct FirmwareFlags;
struct InstrumentInfo;

// The output file, format and filter options that download and archive
// export share: what they ask of the data-file writer.
struct DataFileRequest {
    QString output;
    std::optional<int> format;
    std::optional<int> typeNumber;
    std::optional<bool> singleColumn;
    std::optional<bool> onlyScheduled;
    std::optional<QDateTime> from, to;
    std::optional<int> boundA, boundB;
    std::optional<DownloadFilter::ConcentrationRule> rule;
};

// -o FILE and the format and filter options.
QList<QCommandLineOption> DataFileOptions();
// The format and filter options alone (a command that writes no data file).
QList<QCommandLineOption> FilterOptions();

// The request from the options; nullopt with the bad option named in problem
// (command names the command that needs them). The output file is checked
// before any instrument work. Without --sep the separator is the comma, and
// date and time share one column unless --two-columns.
std::optional<DataFileRequest> ReadDataFileRequest(const QCommandLineParser& parser, const QString& command,
    QString& problem);

// The format and filter choices alone (no output file); nullopt with the
// bad option named in problem.
std::optional<DataFileRequest> ReadFilterRequest(const QCommandLineParser& parser, QString& problem);

// The filter the options set over what a completed download of the table
// sets. Nothing comes from the window's stored choices: without --format the
// format is dd-mmm-yyyy.
DownloadFilter FilterAsRequested(const DataFileRequest& request, const DownloadTable& table);

// --date-from later than --date-to: no sample can pass.
bool DatesInWrongOrder(const DataFileRequest& request);
// Said when the filter passes no sample (or its dates are in the wrong order).
inline const QString EmptyResultText = QStringLiteral("no sample passes this filter: nothing saved");

// Filters the table as the options say over what a completed download sets,
// and writes it as "Save Data" does, storing no choice: ExitOk with the count
// printed (on stderr when the data go to standard output); ExitFailed, said,
// when no sample passes the filter (no file is written) or the write failed.
int SaveTableAsRequested(CliSession& session, const DataFileRequest& request, const DownloadTable& table,
    const InstrumentInfo& info, const FirmwareFlags& flags, TerminalProgress& progress);
