#pragma once
// A second-by-second recomputation of the exposure figures, written from
// their definitions without the production code's sums and searches: every
// covered second of a run gets the value of the reading that holds it, and
// windows, episodes and time-weighted averages are counted over those
// seconds. Slow, so for small memories only.
#include "data/MeasurementStatistics.h"
#include "instrument/SlotDecoder.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace reference {

struct HeldSecond {
    double ppm = 0;
    QDate readingDate;                       // the date of the reading that holds it
};

// One run of increasing times: its covered seconds.
struct RunSeconds {
    std::map<qint64, HeldSecond> seconds;
};

struct Episode {
    qint64 start = 0, end = 0;
};

struct Figures {
    int withoutValidTime = 0;
    int readings = 0;
    std::vector<std::pair<int, qint64>> clockSteps;   // slot, seconds back
    std::optional<double> highest15m, highest8h;
    double twa8h = 0;
    std::map<QDate, double> dayTwa8h;
    std::map<QDate, qint64> daySecondsAbove;
    std::vector<Episode> episodes;
    qint64 secondsAbove = 0;
};

inline QDate DateOf(qint64 t, const QTimeZone& zone)
{
    constexpr qint64 kDay = 86400;
    if (zone == QTimeZone::utc())
        return QDate(1970, 1, 1).addDays(t >= 0 ? t / kDay : (t - kDay + 1) / kDay);
    return QDateTime::fromSecsSinceEpoch(t, zone).date();
}

// The highest average over covered seconds of every window start, one
// second apart, whose window has at least three quarters covered.
inline std::optional<double> HighestWindow(const std::vector<RunSeconds>& runs, qint64 window)
{
    std::optional<double> best;
    for (const RunSeconds& run : runs) {
        if (run.seconds.empty())
            continue;
        const qint64 first = run.seconds.begin()->first;
        const qint64 last = run.seconds.rbegin()->first;
        // Prefix counts over [first - window, last + window].
        const qint64 origin = first - window;
        const size_t span = size_t(last + window - origin + 2);
        std::vector<double> covered(span + 1, 0), sum(span + 1, 0);
        for (const auto& [second, held] : run.seconds) {
            covered[size_t(second - origin) + 1] = 1;
            sum[size_t(second - origin) + 1] = held.ppm;
        }
        for (size_t i = 0; i < span; ++i) {
            covered[i + 1] += covered[i];
            sum[i + 1] += sum[i];
        }
        for (qint64 a = origin; a <= last; ++a) {
            const size_t from = size_t(a - origin);
            const size_t to = from + size_t(window);
            const double c = covered[to] - covered[from];
            if (c > 0 && c >= 0.75 * double(window)) {
                const double average = (sum[to] - sum[from]) / c;
                if (!best || average > *best)
                    best = average;
            }
        }
    }
    return best;
}

// samples in slot order; the limit on the thousandth grid.
inline Figures Compute(const std::vector<MeasuredSample>& samples, std::optional<double> limit, const QTimeZone& zone)
{
    Figures f;
    struct R {
        qint64 t;
        double ppm;
    };
    std::vector<std::vector<R>> runs;
    std::optional<qint64> previous;
    for (const MeasuredSample& s : samples) {
        if (s.utcSeconds <= tolviM::EarliestSlotTime) {
            ++f.withoutValidTime;
            continue;
        }
        if (!s.hasReading)
            continue;
        ++f.readings;
        if (!previous || s.utcSeconds <= *previous) {
            if (previous)
                f.clockSteps.emplace_back(s.slot, *previous - s.utcSeconds);
            runs.emplace_back();
        }
        runs.back().push_back({s.utcSeconds, s.ppm});
        previous = s.utcSeconds;
    }
    std::vector<qint64> spacings;
    for (const auto& run : runs)
        for (size_t i = 1; i < run.size(); ++i)
            spacings.push_back(run[i].t - run[i - 1].t);
    std::sort(spacings.begin(), spacings.end());
    const size_t n = spacings.size();
    const double period = n == 0 ? 0 : n % 2 ? double(spacings[n / 2]) : (spacings[n / 2 - 1] + spacings[n / 2]) / 2.0;
    const qint64 lastHold = qint64(period);

    std::set<QDate> readingDates;
    for (const auto& run : runs)
        for (const R& r : run)
            readingDates.insert(DateOf(r.t, zone));
    std::vector<RunSeconds> timeline;
    for (const auto& run : runs) {
        RunSeconds seconds;
        for (size_t i = 0; i < run.size(); ++i) {
            const qint64 hold = i + 1 < run.size() ? std::min(run[i + 1].t - run[i].t, 2 * lastHold) : lastHold;
            for (qint64 s = run[i].t; s < run[i].t + hold; ++s)
                seconds.seconds[s] = {run[i].ppm, DateOf(run[i].t, zone)};
        }
        timeline.push_back(std::move(seconds));
    }
    const auto above = [&limit](double ppm) { return limit && std::llround(ppm * 1000) > std::llround(*limit * 1000); };
    for (const RunSeconds& run : timeline) {
        std::optional<qint64> last;
        for (const auto& [second, held] : run.seconds) {
            f.twa8h += held.ppm / 28800.0;
            const QDate date = readingDates.contains(DateOf(second, zone)) ? DateOf(second, zone) : held.readingDate;
            f.dayTwa8h[date] += held.ppm / 28800.0;
            if (!above(held.ppm))
                continue;
            ++f.secondsAbove;
            ++f.daySecondsAbove[date];
            if (last && *last == second - 1)
                f.episodes.back().end = second + 1;
            else
                f.episodes.push_back({second, second + 1});
            last = second;
        }
    }
    // Without a sampling period a reading holds no time: one above the limit
    // is an episode of no length.
    if (lastHold == 0) {
        for (const auto& run : runs)
            for (const R& r : run)
                if (above(r.ppm))
                    f.episodes.push_back({r.t, r.t});
    }
    f.highest15m = HighestWindow(timeline, 15 * 60);
    f.highest8h = HighestWindow(timeline, 8 * 3600);
    return f;
}

} // namespace reference
