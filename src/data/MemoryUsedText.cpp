#include "data/MemoryUsedText.h"

#include <cmath>

QString MemoryUsedText(int slotsUsed, int slotsTotal)
{
    if (slotsTotal == 0)
        return {};
    constexpr double Percent = 100.0;
    return MemoryUsedBlank + QLatin1Char(' ')
        + QString::number(std::lround(Percent * slotsUsed / slotsTotal)) + QStringLiteral(" %");
}
