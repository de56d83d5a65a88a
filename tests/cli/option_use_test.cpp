#include "CliProcess.h"
#include "TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

// An option that does not go with its command is a usage error found before
// anything is done: exit 1, one line on stderr, and the data folder not even
// made, so the simulated instrument was never started nor asked anything.
struct MisuseCase {
    const char* name;
    QStringList arguments;
    const char* line;
};

class OptionMisuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(OptionMisuse, IsAUsageErrorBeforeAnythingIsDone)
{
    const MisuseCase& c = GetParam();
    TempFolder folder;
    const QString data = folder.file(QStringLiteral("data"));
    const CliFinished run = RunCliWithData(data, c.arguments);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("tolvi-cli: ") + QString::fromUtf8(c.line) + QLatin1Char('\n'));
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_FALSE(QDir(data).exists()) << "nothing written, no instrument started";
}

INSTANTIATE_TEST_SUITE_P(Cli, OptionMisuse,
    ::testing::Values(
        MisuseCase{"EraseFrom", {"--demo", "erase", "--from", "3", "--to", "5"},
            "erase always starts at slot 1: --from does not go with it"},
        MisuseCase{"PortWithDemo", {"--demo", "--port", "7", "info"},
            "--demo is the instrument: --port and --auto do not go with it"},
        MisuseCase{"ScheduledWithoutItsFormat", {"--demo", "download", "-o", "x.csv", "--scheduled"},
            "--scheduled goes with --format by-schedule"},
        MisuseCase{"BoundWithTheDateFormat", {"--demo", "download", "-o", "x.csv", "--format", "by-date", "--conc-a", "1"},
            "--conc-a goes with --format by-concentration"},
        MisuseCase{"DateWithAnotherFormatInSummary", {"--demo", "summary", "--format", "utc", "--date-to", "2026-01-01 00:00:00"},
            "--date-to goes with --format by-date"},
        MisuseCase{"SendWithScheduleShow", {"--demo", "schedule", "show", "--send"}, "--send does not go with schedule show"},
        MisuseCase{"JsonWithOffsets", {"--demo", "offsets", "--json"}, "--json does not go with offsets"},
        MisuseCase{"JsonWithPorts", {"ports", "--json"}, "--json does not go with ports"},
        MisuseCase{"PortWithArchiveList", {"--port", "7", "archive", "list"}, "--port does not go with archive list"},
        MisuseCase{"JsonWithCollect", {"collect", "--json"}, "--json does not go with collect"},
        MisuseCase{"OutputWithInfo", {"--demo", "info", "-o", "x.txt"}, "--output does not go with info"},
        MisuseCase{"NetworkPortOutOfRange", {"--port", "net://127.0.0.1:99999", "info"},
            "a network port is net://HOST:PORT with PORT from 1 to 65535: net://127.0.0.1:99999"},
        MisuseCase{"NetworkAddressWithoutPort", {"--port", "net://host", "info"},
            "a network port is net://HOST:PORT with PORT from 1 to 65535: net://host"},
        MisuseCase{"FormatWithArchivePush", {"archive", "push", "--format", "utc"}, "--format does not go with archive push"}),
    [](const auto& info) { return std::string(info.param.name); });
