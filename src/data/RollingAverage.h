#pragma once
#include "data/MeasurementStatistics.h"

#include <optional>
#include <vector>

// A reading's value held from start for hold seconds.
struct HeldValue {
    qint64 start = 0;
    qint64 hold = 0;
    double value = 0;
};

// The highest average over every position of a window of the given length
// over one run of holds (in time order, not overlapping), counting only
// windows the holds cover for at least the given share; the average is over
// the covered time. The held time and the held value of a window change
// linearly between the positions where a window edge meets the start or end
// of a hold, so the maximum lies at such a position or where the coverage
// reaches the share between two of them: trying those is exact. The start
// returned is the earliest such window's start (rounded to a second).
std::optional<TimedValue> HighestRollingAverage(const std::vector<HeldValue>& run, qint64 window, double coverage);
