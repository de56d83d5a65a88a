#pragma once
#include <QString>

// A duration for people: "20 d 20 h 5 min", "44 min 30 s", "0 s". Parts
// that are zero are left out; a negative duration is written as its length.
QString DurationText(qint64 seconds);
