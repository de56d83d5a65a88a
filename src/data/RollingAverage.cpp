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

    Sums before(qint64 t) const
    {
        // The last hold starting at or before t.
        const auto after = std::upper_bound(run_.begin(), run_.end(), t,
            [](qint64 at, const HeldValue& h) { return at < h.start; });
        const size_t k = size_t(after - run_.begin());
        if (k == 0)
            return {};
        const HeldValue& h = run_[k - 1];
        const double part = double(std::clamp<qint64>(t - h.start, 0, h.hold));
        return {seconds_[k - 1] + part, value_[k - 1] + h.value * part};
    }

    Sums window(qint64 start, qint64 length) const
    {
        const Sums a = before(start);
        const Sums b = before(start + length);
        return {b.seconds - a.seconds, b.value - a.value};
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
    // Window starts where an edge meets a hold's start or end.
    std::vector<qint64> starts;
    starts.reserve(run.size() * 4);
    for (const HeldValue& h : run) {
        starts.push_back(h.start);
        starts.push_back(h.start + h.hold);
        starts.push_back(h.start - window);
        starts.push_back(h.start + h.hold - window);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    const HeldSums sums(run);
    const double needed = coverage * double(window);
    std::optional<TimedValue> best;
    const auto consider = [&best](double average, double at) {
        if (!best || average > best->value)
            best = TimedValue{average, qint64(std::llround(at))};
    };
    HeldSums::Sums previous;
    for (size_t i = 0; i < starts.size(); ++i) {
        const HeldSums::Sums here = sums.window(starts[i], window);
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
