#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "ExitCode.h"
#include "shell/Password.h"
#include "shell/Services.h"
#include "shell/StartupFiles.h"

namespace {
constexpr const char* kNewPasswordVariable = "TOLVI_PASSWORD";

QString userFile(CliSession& session) { return UserSettingsPath(session.services().paths); }

// The current password: given (--password, or for "off" TOLVI_PASSWORD as
// well), else typed on the terminal; nullopt (said) when neither gives one.
std::optional<QString> CurrentPassword(CliSession& session, const std::optional<QString>& given)
{
    if (given)
        return given;
    return session.prompts().askSecretOnTerminal(PasswordDialogModel::label(PasswordDialogModel::Box::OldPassword),
        QStringLiteral("give the current password with --password"));
}

int ShowStatus(CliSession& session)
{
    switch (ReadPasswordPolicy(userFile(session))) {
    case PasswordPolicy::Required:
        PrintLine(QStringLiteral("A password guards the commands that change the instrument."));
        break;
    case PasswordPolicy::NotRequired:
        PrintLine(QStringLiteral("Passwords are off: the commands that change the instrument are not guarded."));
        break;
    case PasswordPolicy::Undecided:
        PrintLine(NoPasswordSetText + QLatin1Char('.'));
        break;
    }
    return ExitOk;
}

// Chooses a new password as the window's new-password dialog does: the
// current one first when one is required, then the new one twice (from
// TOLVI_PASSWORD, or typed twice on the terminal).
int SetPassword(CliSession& session)
{
    // TOLVI_PASSWORD is the new password here: only --password gives the current one.
    const CliOptions& options = session.options();
    const std::optional<QString> typed = options.passwordTyped ? options.password : std::nullopt;
    Services& services = session.services();
    PasswordDialogModel dialog(services, true);
    dialog.activate();
    const bool change = dialog.panel() == PasswordDialogModel::Panel::Change;
    // Only a password that is required is asked for before it is changed.
    const bool required = ReadPasswordPolicy(userFile(session)) == PasswordPolicy::Required;
    const std::optional<QString> old = required ? CurrentPassword(session, typed) : std::optional<QString>(QString());
    if (!old)
        return ExitRefused;
    std::optional<QString> first, again;
    if (qEnvironmentVariableIsSet(kNewPasswordVariable)) {
        first = again = qEnvironmentVariable(kNewPasswordVariable);
    } else {
        using Box = PasswordDialogModel::Box;
        const QString otherwise = QStringLiteral("give the new password in TOLVI_PASSWORD");
        first = session.prompts().askSecretOnTerminal(PasswordDialogModel::label(Box::NewPassword), otherwise);
        again = first ? session.prompts().askSecretOnTerminal(PasswordDialogModel::label(Box::NewPasswordAgain), otherwise)
                      : std::nullopt;
    }
    if (!again)
        return ExitRefused;
    if (change)
        dialog.submitChange(*old, *first, *again);
    else
        dialog.submitNewUser(*first, *again);
    // The dialog has said what went wrong; what counts is what user.txt now holds.
    const bool saved = ReadPasswordPolicy(userFile(session)) == PasswordPolicy::Required && IsStoredPassword(userFile(session), *first);
    return saved ? ExitOk : ExitRefused;
}

// Switches passwords off as the window's cancelled new-password dialog
// does; a password that is required must be given first.
int SwitchOff(CliSession& session, const std::optional<QString>& given)
{
    const PasswordPolicy policy = ReadPasswordPolicy(userFile(session));
    if (policy == PasswordPolicy::NotRequired) {
        PrintLine(QStringLiteral("Passwords are off already."));
        return ExitOk;
    }
    if (policy == PasswordPolicy::Required) {
        const std::optional<QString> current = CurrentPassword(session, given);
        if (!current)
            return ExitRefused;
        if (!IsStoredPassword(userFile(session), *current)) {
            session.error(QStringLiteral("That's the wrong password, so passwords stay on."));
            return ExitRefused;
        }
    }
    if (!WritePasswordPolicy(userFile(session), false)) {
        session.error(QStringLiteral("cannot write ") + userFile(session));
        return ExitFailed;
    }
    session.services().log.debugMessage(QStringLiteral("Passwords switched off."), SessionLog::Info);
    PrintLine(QStringLiteral("Passwords are off: the commands that change the instrument are not guarded."));
    return ExitOk;
}

int runPassword(CliSession& session, const QStringList& arguments, const QCommandLineParser&)
{
    const QString what = arguments.value(0);
    if (what == QLatin1String("status"))
        return ShowStatus(session);
    if (what == QLatin1String("set"))
        return SetPassword(session);
    if (what == QLatin1String("off"))
        return SwitchOff(session, session.options().password);
    session.error(QStringLiteral("password takes set, off or status"));
    return ExitUsage;
}
} // namespace

// The password that guards the commands that change the instrument: chosen,
// switched off, or its state shown.
CliCommand PasswordCommand()
{
    CliCommand command;
    command.name = QStringLiteral("password");
    command.arguments = QStringLiteral("set|off|status");
    command.summary = QStringLiteral("Choose the password (set: TOLVI_PASSWORD or typed twice), switch passwords off"
                                     " (the current one first), or show whether one is set.");
    command.minArguments = command.maxArguments = 1;
    command.run = runPassword;
    return command;
}
