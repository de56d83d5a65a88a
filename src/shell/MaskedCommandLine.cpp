#include "MaskedCommandLine.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

bool IsPasswordOption(const QString& argument)
{
    return argument == QLatin1String("--password") || argument == QLatin1String("-password");
}

// The secrets that a single argument can carry in its own text.
QString MaskEmbedded(QString text)
{
    // "scheme://user:SECRET@host": the user stays, the password goes.
    static const QRegularExpression addressPassword(QStringLiteral("(://[^/@:?#\\s]*):[^/@?#\\s]*@"));
    // "password=SECRET" as a query parameter or a key=value connection word.
    static const QRegularExpression passwordParameter(QStringLiteral("(password=)[^&;\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(addressPassword, QStringLiteral("\\1:") + WithheldText + QLatin1Char('@'));
    text.replace(passwordParameter, QStringLiteral("\\1") + WithheldText);
    return text;
}

QString MaskArgument(const QString& argument, const QStringList& secretValues)
{
    for (const QString& secret : secretValues)
        if (!secret.isEmpty() && argument == secret)
            return WithheldText;
    for (const QString& option : {QStringLiteral("--password="), QStringLiteral("-password=")})
        if (argument.startsWith(option))
            return option + WithheldText;

    QString masked = MaskEmbedded(argument);
    // An address given %-encoded hides its password from the plain match:
    // decoded, the same secret shows, and then the decoded form is kept.
    if (masked == argument && argument.contains(QLatin1Char('%'))) {
        const QString decoded = QUrl::fromPercentEncoding(argument.toUtf8());
        if (const QString maskedDecoded = MaskEmbedded(decoded); maskedDecoded != decoded)
            masked = maskedDecoded;
    }
    for (const QString& secret : secretValues)
        if (secret.size() >= SecretValueMinChars)
            masked.replace(secret, WithheldText);
    return masked;
}

} // namespace

QString MaskedCommandLine(const QStringList& arguments, const QStringList& secretValues)
{
    QStringList masked;
    masked.reserve(arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        masked << MaskArgument(arguments[i], secretValues);
        if (IsPasswordOption(arguments[i]) && i + 1 < arguments.size()) {
            masked << WithheldText;
            ++i;
        }
    }
    return masked.join(QLatin1Char(' '));
}

QString MaskedCommandLine(const QStringList& arguments)
{
    return MaskedCommandLine(arguments,
        {qEnvironmentVariable("TOLVI_PASSWORD"), qEnvironmentVariable("PGPASSWORD")});
}
