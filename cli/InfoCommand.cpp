#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "ExitCode.h"
#include "instrument/Measurement.h"
#include "session/InstrumentIdentity.h"
#include "session/KeepAlive.h"
#include "shell/TimeConv.h"


namespace {

QString afterColon(const QString& panelText) { return panelText.section(QLatin1Char(':'), 1).trimmed(); }

void printRow(const QString& name, const QString& value)
{
    PrintLine(name + QStringLiteral(": ") + value);
}

// The command line's own forms of the Configure page's rows: dates in ISO
// 8601, the memory counted in samples.
QString cliValue(const IdentityRow& row, const InstrumentInfo& info)
{
    const auto date = [&row](const QDateTime& d) {
        return d.isValid() && d != ZeroDate() ? d.date().toString(Qt::ISODate) : row.value;
    };
    if (row.name == QLatin1String("Manufactured"))
        return date(info.Manufactured);
    if (row.name == QLatin1String("Calibrated"))
        return date(info.Calibrated);
    if (row.name == QLatin1String("Serviced"))
        return date(info.Serviced);
    if (row.name == QLatin1String("Memory") && info.SlotsTotal > 0 && row.value.contains(QLatin1Char('%')))
        return QStringLiteral("%1 samples in %2 slots (%3% full)")
            .arg(info.SlotsUsed)
            .arg(info.SlotsTotal)
            .arg(qRound(100.0 * info.SlotsUsed / info.SlotsTotal));
    return row.value;
}

} // namespace

// Connects, runs connection control and prints what it read.
CliCommand InfoCommand()
{
    CliCommand command;
    command.name = QStringLiteral("info");
    command.summary = QStringLiteral("Connect and show the instrument's identity, dates, configuration, memory, "
                                     "clock error and schedule state.");
    command.run = [](CliSession& session, const QStringList&, const QCommandLineParser&) {
        const int status = session.connect();
        if (status != ExitOk)
            return status;
        const InstrumentInfo& info = session.instrument();
        // The identity as the Configure page shows it, then what the command line adds.
        for (const IdentityRow& row : InstrumentIdentityRows(info, true))
            printRow(row.name, cliValue(row, info));
        const QList<IdentityRow> more{
            {QStringLiteral("Mode"), QStringLiteral("%1 (%2)").arg(info.Mode).arg(tolviM::ModeName(info.Mode))},
            {QStringLiteral("Limit"), QStringLiteral("%1 (%2)").arg(info.Limit).arg(tolviM::LimitName(info.Limit))},
            {QStringLiteral("Calibration"),
                info.CalibrationValid ? QStringLiteral("valid") : QStringLiteral("not calibrated")},
            {QStringLiteral("Schedule"), afterColon(ScheduleStateText(info))},
            {QStringLiteral("Record folder"), info.RecordFolder},
        };
        for (const IdentityRow& row : more)
            printRow(row.name, row.value);
        return int(ExitOk);
    };
    return command;
}
