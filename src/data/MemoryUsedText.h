#pragma once
#include <QString>

// Status panel 4 and the Download page say the memory use in the same words.
inline const QString MemoryUsedBlank = QStringLiteral("Memory used:");

// "Memory used: 37 %": the share of the slots in use, whole per cent;
// empty when the capacity is unknown (0).
QString MemoryUsedText(int slotsUsed, int slotsTotal);
