#pragma once
#include <QDate>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

// One sample of the selection: its time, its slot (the order the instrument
// recorded it in) and, when it holds a reading, the reading in ppm and in
// mg/m^3 (the slot's own conversion, as the data files write it).
struct MeasuredSample {
    qint64 utcSeconds = 0;
    bool hasReading = false;
    double ppm = 0;
    double mgm = 0;
    int slot = 0;
};

// A named averaging time for the rolling time-weighted averages ("8h", "15m").
struct AveragingWindow {
    QString name;
    qint64 seconds = 0;
};

// "8h", "15m", "30s", "1h30m": hours, minutes and seconds, at least one
// second and at most a week; nullopt for anything else.
std::optional<AveragingWindow> ParseAveragingWindow(const QString& text);
// 8 hours and 15 minutes.
std::vector<AveragingWindow> DefaultAveragingWindows();

struct StatisticsOptions {
    std::vector<AveragingWindow> windows = DefaultAveragingWindows();
    std::optional<double> limitPpm;          // no limit: no episodes, no time above it; compared in whole thousandths
    QTimeZone zone = QTimeZone::systemTimeZone();   // the days are this zone's dates
};

struct TimedValue {
    double value = 0;
    qint64 utcSeconds = 0;
};

struct WindowAverage {
    AveragingWindow window;
    // The highest average of the windows with enough coverage, and the start
    // of its window; unset when no window is covered well enough.
    std::optional<TimedValue> highest;
};

// The figures of one unit.
struct UnitStatistics {
    TimedValue minimum;                      // the first reading of the lowest value
    TimedValue maximum;                      // the first reading of the highest value
    double mean = 0;
    double median = 0;
    double percentile95 = 0;                 // linear between the two nearest ranks
    double standardDeviation = 0;            // of the readings as a whole (divides by n)
    double timeWeightedMean = 0;             // over the time the readings hold
    double twa8h = 0;                        // value x time held over the selection, divided by 8 h
    std::vector<WindowAverage> windows;      // in the order of the options: averages over sampled time
};

// A run of readings above the limit, without a gap in it.
struct Episode {
    qint64 start = 0;                        // the first reading above the limit
    qint64 end = 0;                          // where the last one's hold ends
    double highestPpm = 0;
    double highestMgm = 0;
    qint64 seconds() const { return end - start; }
};

struct DayFigures {
    QDate date;                              // in the options' zone
    int readings = 0;
    double meanPpm = 0, maxPpm = 0;
    double meanMgm = 0, maxMgm = 0;
    qint64 secondsAboveLimit = 0;            // split at midnight
    double twa8hPpm = 0, twa8hMgm = 0;       // value x time held on the date, divided by 8 h
};

// Two readings in slot order whose times do not increase: the instrument's
// clock was set back (or the same time was recorded twice).
struct ClockStep {
    int slot = 0;                            // the later slot, whose time is not after the one before
    qint64 from = 0, to = 0;                 // the two times
    qint64 secondsBack() const { return from - to; }
};

// No reading from start for seconds: longer than two sampling periods.
struct ReadingGap {
    qint64 start = 0;                        // the reading before it
    qint64 seconds = 0;                      // to the reading after it
};

// The figures of a selection of samples. The readings, in slot order, form
// runs of increasing time: the clock going back starts a new run. Within a
// run each reading holds its value until the next reading, but at most two
// sampling periods; the last reading of a run holds one period (in whole
// seconds). Time not held by a reading is not covered. Rolling averages,
// episodes and gaps stay within a run. Samples without a valid time are in
// no figure.
struct MeasurementStatistics {
    int samples = 0;                         // every sample selected
    int withoutValidTime = 0;                // of those, left out: their time is the lost clock's floor
    int readings = 0;                        // those with a valid time and a reading
    qint64 first = 0, last = 0;              // the earliest and latest valid sample time
    double samplingPeriod = 0;               // the median spacing of the readings within runs, seconds
    qint64 coveredSeconds = 0;               // the time the readings hold
    UnitStatistics ppm;
    UnitStatistics mgm;
    std::optional<double> limitPpm;
    std::vector<Episode> episodes;
    std::optional<size_t> longestEpisode;    // index into episodes (the first of equals)
    qint64 secondsAboveLimit = 0;
    std::vector<DayFigures> days;            // dates with a reading, in order
    std::vector<ReadingGap> gaps;
    std::vector<ClockStep> clockSteps;       // in slot order

    // The whole seconds the last reading of a run holds.
    qint64 lastHold() const { return qint64(samplingPeriod); }

    bool hasReadings() const { return readings > 0; }
};

// The message for a selection without a reading: there is nothing to report.
QString NoReadingsMessage();

// The time an 8-hour time-weighted average divides by.
inline constexpr qint64 kEightHourSeconds = 8 * 3600;

// Whether a reading is above a limit: both are compared in whole thousandths
// of a ppm (the instrument's resolution; the x10 range's hundredths lie on
// the same grid), so a reading at the limit is never above it.
bool AboveLimit(double ppm, double limitPpm);

// The figures of the samples (in any order; they are taken in slot order).
MeasurementStatistics ComputeStatistics(std::vector<MeasuredSample> samples, const StatisticsOptions& options);
