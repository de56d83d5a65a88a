#include "ScopedEnvironment.h"
#include "shell/MaskedCommandLine.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char* name;
    QStringList arguments;
    QString recorded;
};

// Each way a secret can be typed is withheld; the rest of the line stays as
// typed, so the log still says what was run.
TEST(MaskedCommandLine, WithholdsEverySecretAndKeepsTheRest)
{
    const QStringList secrets = {QStringLiteral("envSecret"), QStringLiteral("pg")};
    const MaskCase cases[] = {
        {"nothingSecret", {"--port", "COM3", "download", "-o", "x.csv"}, "--port COM3 download -o x.csv"},
        {"passwordThenValue", {"--password", "hunter2", "erase", "--all"}, "--password (withheld) erase --all"},
        {"passwordEquals", {"--password=hunter2", "erase"}, "--password=(withheld) erase"},
        {"singleDashPassword", {"-password", "hunter2"}, "-password (withheld)"},
        {"singleDashEquals", {"-password=hunter2"}, "-password=(withheld)"},
        {"passwordLast", {"erase", "--password"}, "erase --password"},
        {"addressPassword", {"--archive-db", "postgresql://ann:s3cr%40t@db.lab/tolvi"},
            "--archive-db postgresql://ann:(withheld)@db.lab/tolvi"},
        {"addressPasswordInOption", {"--archive-db=postgres://ann:pw@db/tolvi"},
            "--archive-db=postgres://ann:(withheld)@db/tolvi"},
        {"addressWithoutPassword", {"--archive-db", "postgresql://ann@db.lab:5433/tolvi"},
            "--archive-db postgresql://ann@db.lab:5433/tolvi"},
        {"addressPercentEncoded", {"--archive-db", "postgresql%3A%2F%2Fann%3Ahidden%40db%2Ftolvi"},
            "--archive-db postgresql://ann:(withheld)@db/tolvi"},
        {"passwordParameter", {"--archive-db", "postgresql://ann@db/tolvi?password=hidden&host=/run"},
            "--archive-db postgresql://ann@db/tolvi?password=(withheld)&host=/run"},
        {"keywordPassword", {"host=db PASSWORD=hidden dbname=tolvi"}, "host=db PASSWORD=(withheld) dbname=tolvi"},
        {"environmentValueAlone", {"--yes", "envSecret"}, "--yes (withheld)"},
        {"environmentValueInside", {"-o", "/tmp/envSecret.csv"}, "-o /tmp/(withheld).csv"},
        {"shortEnvironmentValueAlone", {"pg"}, "(withheld)"},
        {"shortEnvironmentValueInside", {"upgrade"}, "upgrade"},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(MaskedCommandLine(c.arguments, secrets), c.recorded) << c.name;
}

TEST(MaskedCommandLine, TakesThePasswordVariablesFromTheEnvironment)
{
    const ScopedEnvironment tolvi("TOLVI_PASSWORD", "fromTolviVariable");
    const ScopedEnvironment server("PGPASSWORD", "fromServerVariable");
    EXPECT_EQ(MaskedCommandLine({"fromTolviVariable", "x=fromServerVariable"}), "(withheld) x=(withheld)");
}

} // namespace
