#include "StatusElide.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
// The first quoted text holding a slash, else the first word holding one.
QRegularExpressionMatch FindPath(const QString& text)
{
    static const QRegularExpression quoted(QStringLiteral("'([^']*[/\\\\][^']*)'|\"([^\"]*[/\\\\][^\"]*)\""));
    static const QRegularExpression word(QStringLiteral("()([^\\s'\"]*[/\\\\][^\\s'\"]*[^\\s'\".,;:!?)])"));
    const QRegularExpressionMatch inQuotes = quoted.match(text);
    return inQuotes.hasMatch() ? inQuotes : word.match(text);
}

// The path in room pixels: its folders give up their middle, or all of
// them go ("…/week.sch"), while the file name stays whole; empty when even
// the file name does not fit.
QString elidePath(const QString& path, int room, const std::function<int(const QString&)>& width,
    const std::function<QString(const QString&, int)>& elideMiddle)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const QString name = path.mid(cut);
    const QString folders = elideMiddle(path.left(cut), room - width(name));
    if (folders.size() > 1)
        return folders + name;
    const QString nameOnly = QString(QChar(0x2026)) + name;
    return width(nameOnly) <= room ? nameOnly : QString();
}
}

QString ElideStatusText(const QString& text, int room, const std::function<int(const QString&)>& width,
    const std::function<QString(const QString&, int)>& elideMiddle)
{
    if (width(text) <= room)
        return text;
    const QRegularExpressionMatch path = FindPath(text);
    const int group = path.capturedLength(1) > 0 ? 1 : 2;
    if (path.hasMatch() && path.capturedLength(group) > 0) {
        const QString before = text.left(path.capturedStart(group));
        const QString after = text.mid(path.capturedEnd(group));
        const QString shortened = elidePath(path.captured(group), room - width(before) - width(after), width, elideMiddle);
        if (!shortened.isEmpty())
            return before + shortened + after;
    }
    return elideMiddle(text, room);
}
