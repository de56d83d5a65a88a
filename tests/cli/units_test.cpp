#include "CliProcess.h"
#include "TempFolder.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Units on the command line are written one way: mg/m³ and °C where the
// terminal's character set is UTF-8, mg/m3 and degC where it is not; never
// the window's "mg/M^3" or "oC".
struct UnitsCase {
    const char* name;
    const char* locale;
    QByteArray massUnit;
};

class TerminalUnits : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(TerminalUnits, SettingsShowWritesThemOneWay)
{
    const UnitsCase& c = GetParam();
    TempFolder folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(BriskCli(), {"--data-dir", folder.path(), "--demo", "settings", "show"});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.contains("\n" + c.massUnit + " factor: ")) << out.constData();
    EXPECT_FALSE(out.contains("mg/M^3")) << out.constData();
    EXPECT_FALSE(out.contains("mg/m^3")) << out.constData();
    EXPECT_FALSE(QRegularExpression(QStringLiteral("[0-9] ?oC\\b")).match(QString::fromLatin1(out)).hasMatch())
        << out.constData();
}

INSTANTIATE_TEST_SUITE_P(Cli, TerminalUnits,
    ::testing::Values(UnitsCase{"Utf8", "C.UTF-8", QByteArray("mg/m\xC2\xB3")}, UnitsCase{"Ascii", "C", QByteArray("mg/m3")}),
    [](const auto& info) { return std::string(info.param.name); });
