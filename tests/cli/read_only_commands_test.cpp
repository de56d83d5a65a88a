#include "CliProcess.h"
#include "TempFolder.h"

#include <QDir>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// The commands that only read make nothing where no data folder exists:
// no folder, no settings files, no session log. The per-user data folder
// is taken under XDG_DATA_HOME, pointed at an empty folder of the test's.
struct ReadOnlyCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* out;     // the start of standard output; "" for anything
};

class ReadOnlyCommand : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyCommand, CreatesNoFileWithoutADataFolder)
{
    const ReadOnlyCase& c = GetParam();
    TempFolder folder;
    const QString dataHome = folder.file(QStringLiteral("data-home"));
    ASSERT_TRUE(QDir().mkpath(dataHome));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(BriskCli(), c.arguments);
    const CliFinished run = FinishCli(process);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (*c.out != '\0') {
        EXPECT_TRUE(run.out.startsWith(QString::fromUtf8(c.out))) << run.out.toStdString();
    }
    EXPECT_TRUE(QDir(dataHome).isEmpty()) << "the per-user data folder was made";
    const QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("data-home")});
}

INSTANTIATE_TEST_SUITE_P(Cli, ReadOnlyCommand,
    ::testing::Values(
        ReadOnlyCase{"Ports", {"ports"}, 0, ""},
        ReadOnlyCase{"ArchiveList", {"archive", "list"}, 0, "No archives yet in "},
        ReadOnlyCase{"ArchiveListInAGivenFolder", {"--data-dir", "given", "archive", "list"}, 0, "No archives yet in "},
        ReadOnlyCase{"ArchiveExport", {"archive", "export", "--serial", "10234F", "-o", "-"}, 3, ""},
        ReadOnlyCase{"SummaryOfAnArchive", {"summary", "--archive", "--serial", "10234F"}, 3, ""},
        ReadOnlyCase{"Help", {"--help"}, 0, "Usage: "},
        ReadOnlyCase{"Version", {"--version"}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });
