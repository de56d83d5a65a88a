#include "RollingAverage.h"

#include <algorithm>
#include <cmath>

namespace {
// The held time and held value before a point in time: prefix sums over the
// holds and the part of the hold the point falls in.
class HeldSums {
public:
    explicit HeldSums(const std::vector<HeldValue>& run) : run_(run), seconds_(run.size() + 1), value_(run.size() + 1)
    {
        for (size_t i = 0; i < run.size(); ++i) {
            seconds_[i + 1] = seconds_[i] + double(run[i].hold);
            value_[i + 1] = value_[i] + run[i].value * double(run[i].hold);
        }
    }

    struct Sums {
        double seconds = 0;
        double value = 0;
    };

    // Where a point in time lies among the holds; the points asked for
    // through one cursor never go back, so it only moves forward.
    struct Cursor {
        size_t holdsStarted = 0;
    };

    Sums before(qint64 t, Cursor& cursor) const
    {
        while (cursor.holdsStarted < run_.size() && run_[cursor.holdsStarted].start <= t)
            ++cursor.holdsStarted;
        const size_t k = cursor.holdsStarted;
        if (k == 0)
            return {};
        const HeldValue& h = run_[k - 1];
        const double part = double(std::clamp<qint64>(t - h.start, 0, h.hold));
        return {seconds_[k - 1] + part, value_[k - 1] + h.value * part};
    }

private:
    const std::vector<HeldValue>& run_;
    std::vector<double> seconds_, value_;
};
} // namespace

std::optional<TimedValue> HighestRollingAverage(const std::vector<HeldValue>& run, qint64 window, double coverage)
{
    if (run.empty() || window <= 0)
        return std::nullopt;
    // Window starts where an edge meets a hold's start or end: four lists
    // in time order each (the holds are), merged.
    const auto positions = [&run](qint64 shift, bool atEnd) {
        std::vector<qint64> list;
        list.reserve(run.size());
        for (const HeldValue& h : run)
            list.push_back(h.start + (atEnd ? h.hold : 0) - shift);
        return list;
    };
    const auto merged = [](const std::vector<qint64>& a, const std::vector<qint64>& b) {
        std::vector<qint64> both(a.size() + b.size());
        std::merge(a.begin(), a.end(), b.begin(), b.end(), both.begin());
        return both;
    };
    std::vector<qint64> starts = merged(merged(positions(0, false), positions(0, true)),
        merged(positions(window, false), positions(window, true)));
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    const HeldSums sums(run);
    const double needed = coverage * double(window);
    std::optional<TimedValue> best;
    const auto consider = [&best](double average, double at) {
        if (!best || average > best->value)
            best = TimedValue{average, qint64(std::llround(at))};
    };
    HeldSums::Sums previous;
    HeldSums::Cursor atStart, atEnd;
    for (size_t i = 0; i < starts.size(); ++i) {
        const HeldSums::Sums from = sums.before(starts[i], atStart);
        const HeldSums::Sums to = sums.before(starts[i] + window, atEnd);
        const HeldSums::Sums here{to.seconds - from.seconds, to.value - from.value};
        // Between two positions both sums are linear: where the coverage
        // reaches the share from below or above, the average may be highest.
        if (i > 0) {
            const double low = std::min(previous.seconds, here.seconds);
            const double high = std::max(previous.seconds, here.seconds);
            if (low < needed && needed < high) {
                const double share = (needed - previous.seconds) / (here.seconds - previous.seconds);
                const double value = previous.value + share * (here.value - previous.value);
                consider(value / needed, double(starts[i - 1]) + share * double(starts[i] - starts[i - 1]));
            }
        }
        if (here.seconds > 0 && here.seconds >= needed)
            consider(here.value / here.seconds, double(starts[i]));
        previous = here;
    }
    return best;
}
