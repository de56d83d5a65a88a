#include "CliProcess.h"
#include "TempFolder.h"
#include "shell/Password.h"
#include "shell/SettingsFile.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
// tolvi-cli on the folder, TOLVI_PASSWORD set to newPassword when given
// (and unset otherwise), no terminal.
CliFinished runWith(const TempFolder& folder, const QStringList& arguments, const char* newPassword = nullptr)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TOLVI_PASSWORD"));
    if (newPassword)
        environment.insert(QStringLiteral("TOLVI_PASSWORD"), QString::fromUtf8(newPassword));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(BriskCli(), QStringList{"--data-dir", folder.path()} + arguments);
    return FinishCli(process);
}

QString storedHash(const TempFolder& folder)
{
    return ReadSettingsEntry(folder.file(QStringLiteral("user.txt")), PasswordKeys::Section, PasswordKeys::Value)
        .value_or(QString());
}
} // namespace

// A password never chosen guards nothing: the guarded command runs and says
// so once, where it used to stop at "No password given".
TEST(PasswordCommand, NeverChosenGuardsNothingAndSaysSoOnce)
{
    TempFolder folder;
    const CliFinished erased = runWith(folder, {"--demo", "--yes", "erase", "--to", "2"});
    EXPECT_EQ(erased.exitCode, 0) << erased.err.toStdString();
    EXPECT_EQ(erased.err, QStringLiteral("note: No password is set (tolvi-cli password set to choose one)\n"));
    EXPECT_TRUE(erased.out.startsWith(QStringLiteral("Memory slots 1 to 2 erased"))) << erased.out.toStdString();

    const CliFinished status = runWith(folder, {"password", "status"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out, QStringLiteral("No password is set (tolvi-cli password set to choose one).\n"));
}

// set, off and status do what the window's new-password dialog does, and
// say what they did by their status: a refusal (4) changes nothing stored.
TEST(PasswordCommand, SetChangeAndSwitchOff)
{
    struct Step {
        const char* name;
        QStringList arguments;
        const char* newPassword;   // TOLVI_PASSWORD
        int exitCode;
        const char* err;           // the start of stderr; "" for nothing
        const char* hashOf;        // the password stored after it
    };
    const Step steps[] = {
        {"first choice from the environment", {"password", "set"}, "alpha", 0, "note: Your new password has been saved.", "alpha"},
        {"guarded command without it", {"--demo", "--yes", "erase", "--to", "2"}, nullptr, 4,
            "tolvi-cli: No password given (no terminal to ask)", "alpha"},
        {"change without the current one", {"password", "set"}, "beta", 4,
            "tolvi-cli: no terminal to ask: give the current password with --password", "alpha"},
        {"change with a wrong current one", {"--password", "wrong", "password", "set"}, "beta", 4,
            "tolvi-cli: Sorry, that's not your password.", "alpha"},
        {"change without the new one", {"--password", "alpha", "password", "set"}, nullptr, 4,
            "tolvi-cli: no terminal to ask: give the new password in TOLVI_PASSWORD", "alpha"},
        {"change", {"--password", "alpha", "password", "set"}, "beta", 0, "note: Your new password has been saved.", "beta"},
        {"off with the old one", {"--password", "alpha", "password", "off"}, nullptr, 4,
            "tolvi-cli: That's the wrong password, so passwords stay on.", "beta"},
        {"off", {"--password", "beta", "password", "off"}, nullptr, 0, "", "beta"},
        {"guarded command once off", {"--demo", "--yes", "erase", "--to", "2"}, nullptr, 0, "", "beta"},
    };
    TempFolder folder;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const CliFinished run = runWith(folder, s.arguments, s.newPassword);
        EXPECT_EQ(run.exitCode, s.exitCode) << run.err.toStdString();
        if (*s.err == '\0')
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        else
            EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(s.err))) << run.err.toStdString();
        EXPECT_EQ(storedHash(folder), PasswordHash(QString::fromUtf8(s.hashOf)));
    }
    const CliFinished status = runWith(folder, {"password", "status"});
    EXPECT_EQ(status.out, QStringLiteral("Passwords are off: the commands that change the instrument are not guarded.\n"));
}
