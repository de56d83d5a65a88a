#include "DurationText.h"
#include "TimeUnits.h"

#include <QStringList>

namespace {
constexpr qint64 kSecondsPerDay = 24 * TimeUnits::SecondsPerHour;
}

QString DurationText(qint64 seconds)
{
    if (seconds < 0)
        seconds = -seconds;
    const struct {
        qint64 size;
        const char* unit;
    } parts[] = {{kSecondsPerDay, "d"}, {TimeUnits::SecondsPerHour, "h"}, {TimeUnits::SecondsPerMinute, "min"}, {1, "s"}};
    QStringList words;
    for (const auto& part : parts) {
        const qint64 count = seconds / part.size;
        seconds %= part.size;
        if (count > 0)
            words << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(part.unit));
    }
    return words.isEmpty() ? QStringLiteral("0 s") : words.join(QLatin1Char(' '));
}
