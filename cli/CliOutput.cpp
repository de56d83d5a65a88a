#include "CliOutput.h"

#include <QRegularExpression>
#include <cstdio>
#include <langinfo.h>

QString TerminalUnits(const QString& text, bool utf8)
{
    static const QRegularExpression massPerVolume(QStringLiteral("mg/m\\^?3"), QRegularExpression::CaseInsensitiveOption);
    // "oC" after a figure ("25oC", "0 oC"), not inside a word.
    static const QRegularExpression degrees(QStringLiteral("(?<=[0-9] |[0-9])(oC|\u00B0C)\\b"));
    QString result = text;
    result.replace(massPerVolume, utf8 ? QStringLiteral("mg/m\u00B3") : QStringLiteral("mg/m3"));
    result.replace(degrees, utf8 ? QStringLiteral("\u00B0C") : QStringLiteral("degC"));
    if (!utf8)
        result.replace(QStringLiteral("\u00B0C"), QStringLiteral("degC"));
    return result;
}

QString TerminalUnits(const QString& text)
{
    static const bool utf8 = QByteArray(nl_langinfo(CODESET)) == "UTF-8";
    return TerminalUnits(text, utf8);
}

void PrintLine(const QString& line)
{
    std::fputs((TerminalUnits(line) + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

QCommandLineOption ValueOption(const char* name, const char* help, const char* value)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value));
}
