#include "MeasurementStatistics.h"
#include "data/RollingAverage.h"
#include "instrument/SlotDecoder.h"
#include "shell/TimeUnits.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {
constexpr qint64 kLongestWindow = 7 * 24 * TimeUnits::SecondsPerHour;
constexpr double kWindowCoverage = 0.75;     // share of a window the readings must hold
constexpr double kPercentile = 0.95;
constexpr qint64 kHoldPeriods = 2;           // a reading holds at most this many sampling periods
constexpr double kThousandthsPerPpm = 1000;

struct Reading {
    qint64 t = 0;
    double ppm = 0;
    double mgm = 0;
    qint64 hold = 0;
};
// Readings in time order, each holding until the next one of its run at most.
using Run = std::vector<Reading>;

// The median of the positive spacings within the runs, with its half second.
double MedianSpacing(const std::vector<Run>& runs)
{
    std::vector<qint64> spacings;
    for (const Run& run : runs) {
        for (size_t i = 1; i < run.size(); ++i)
            spacings.push_back(run[i].t - run[i - 1].t);
    }
    if (spacings.empty())
        return 0;
    std::sort(spacings.begin(), spacings.end());
    const size_t n = spacings.size();
    return n % 2 == 1 ? double(spacings[n / 2]) : double(spacings[n / 2 - 1] + spacings[n / 2]) / 2;
}

template <typename Value>
std::vector<HeldValue> Holds(const Run& run, Value value)
{
    std::vector<HeldValue> holds;
    holds.reserve(run.size());
    for (const Reading& r : run)
        holds.push_back({r.t, r.hold, value(r)});
    return holds;
}

template <typename Value>
UnitStatistics FiguresOf(const std::vector<Run>& runs, Value value, qint64 covered,
    const std::vector<AveragingWindow>& windows)
{
    UnitStatistics s;
    std::vector<double> sorted;
    const Reading* low = nullptr;
    const Reading* high = nullptr;
    double sum = 0, weighted = 0;
    for (const Run& run : runs) {
        for (const Reading& r : run) {
            const double v = value(r);
            if (!low || v < value(*low) || (v == value(*low) && r.t < low->t))
                low = &r;
            if (!high || v > value(*high) || (v == value(*high) && r.t < high->t))
                high = &r;
            sum += v;
            weighted += v * double(r.hold);
            sorted.push_back(v);
        }
    }
    const size_t n = sorted.size();
    s.minimum = {value(*low), low->t};
    s.maximum = {value(*high), high->t};
    s.mean = sum / double(n);
    double squares = 0;
    for (const double v : sorted)
        squares += (v - s.mean) * (v - s.mean);
    s.standardDeviation = std::sqrt(squares / double(n));

    std::sort(sorted.begin(), sorted.end());
    s.median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    const double rank = kPercentile * double(n - 1);
    const size_t below = static_cast<size_t>(std::floor(rank));
    const size_t above = std::min(below + 1, n - 1);
    s.percentile95 = sorted[below] + (rank - double(below)) * (sorted[above] - sorted[below]);
    // Readings that hold no time (fewer than two times) weigh alike.
    s.timeWeightedMean = covered > 0 ? weighted / double(covered) : s.mean;
    s.twa8h = weighted / double(kEightHourSeconds);
    for (const AveragingWindow& w : windows) {
        std::optional<TimedValue> best;
        for (const Run& run : runs) {
            const auto highest = HighestRollingAverage(Holds(run, value), w.seconds, kWindowCoverage);
            if (highest && (!best || highest->value > best->value))
                best = highest;
        }
        s.windows.push_back({w, best});
    }
    return s;
}

// The zone's date of a time, remembering the day last asked for: readings
// come a day at a time.
class DayCalendar {
public:
    explicit DayCalendar(const QTimeZone& zone) : zone_(zone) {}

    QDate dateOf(qint64 t)
    {
        if (!cached_ || t < dayStart_ || t >= dayEnd_) {
            date_ = QDateTime::fromSecsSinceEpoch(t, zone_).date();
            dayStart_ = QDateTime(date_, QTime(0, 0), zone_).toSecsSinceEpoch();
            dayEnd_ = QDateTime(date_.addDays(1), QTime(0, 0), zone_).toSecsSinceEpoch();
            cached_ = true;
        }
        return date_;
    }
    // The start of the day after the one of t.
    qint64 endOfDayAt(qint64 t)
    {
        dateOf(t);
        return dayEnd_;
    }

private:
    QTimeZone zone_;
    bool cached_ = false;
    QDate date_;
    qint64 dayStart_ = 0, dayEnd_ = 0;
};

// Each date with a reading gets its readings; a hold's time (its exposure
// and its time above the limit) counts for the dates it spans that have a
// reading, and for the reading's own date otherwise, so no date appears
// without one.
void FillDays(MeasurementStatistics& s, const std::vector<Run>& runs, const StatisticsOptions& options)
{
    DayCalendar calendar(options.zone);
    std::map<QDate, DayFigures> days;
    for (const Run& run : runs) {
        for (const Reading& r : run) {
            DayFigures& day = days[calendar.dateOf(r.t)];
            day.readings += 1;
            day.meanPpm += r.ppm;   // sums until the end
            day.meanMgm += r.mgm;
            day.maxPpm = day.readings == 1 ? r.ppm : std::max(day.maxPpm, r.ppm);
            day.maxMgm = day.readings == 1 ? r.mgm : std::max(day.maxMgm, r.mgm);
        }
    }
    for (const Run& run : runs) {
        for (const Reading& r : run) {
            const QDate own = calendar.dateOf(r.t);
            const bool above = s.limitPpm && AboveLimit(r.ppm, *s.limitPpm);
            for (qint64 from = r.t, end = r.t + r.hold; from < end;) {
                const qint64 to = std::min(end, calendar.endOfDayAt(from));
                const auto spanned = days.find(calendar.dateOf(from));
                DayFigures& day = spanned != days.end() ? spanned->second : days[own];
                day.twa8hPpm += r.ppm * double(to - from);   // exposure until the end
                day.twa8hMgm += r.mgm * double(to - from);
                if (above)
                    day.secondsAboveLimit += to - from;
                from = to;
            }
        }
    }
    for (auto& [date, day] : days) {
        day.date = date;
        day.meanPpm /= day.readings;
        day.meanMgm /= day.readings;
        day.twa8hPpm /= double(kEightHourSeconds);
        day.twa8hMgm /= double(kEightHourSeconds);
        s.days.push_back(day);
    }
}

// Runs of readings above the limit; a gap or the clock going back ends one.
void FillEpisodes(MeasurementStatistics& s, const std::vector<Run>& runs)
{
    if (!s.limitPpm)
        return;
    const qint64 gapAfter = kHoldPeriods * s.lastHold();
    for (const Run& run : runs) {
        bool inEpisode = false;
        for (size_t i = 0; i < run.size(); ++i) {
            const Reading& r = run[i];
            if (!AboveLimit(r.ppm, *s.limitPpm)) {
                inEpisode = false;
                continue;
            }
            const bool afterGap = i > 0 && r.t - run[i - 1].t > gapAfter;
            if (!inEpisode || afterGap)
                s.episodes.push_back({r.t, r.t, r.ppm, r.mgm});
            inEpisode = true;
            Episode& episode = s.episodes.back();
            episode.end = r.t + r.hold;
            episode.highestPpm = std::max(episode.highestPpm, r.ppm);
            episode.highestMgm = std::max(episode.highestMgm, r.mgm);
            s.secondsAboveLimit += r.hold;
        }
    }
    for (size_t i = 0; i < s.episodes.size(); ++i) {
        if (!s.longestEpisode || s.episodes[i].seconds() > s.episodes[*s.longestEpisode].seconds())
            s.longestEpisode = i;
    }
}

// The readings with a valid time, cut into runs of increasing time at every
// step back; the steps are noted.
std::vector<Run> RunsOf(const std::vector<MeasuredSample>& samples, MeasurementStatistics& s)
{
    std::vector<Run> runs;
    const MeasuredSample* previous = nullptr;
    for (const MeasuredSample& sample : samples) {
        if (!sample.hasReading)
            continue;
        if (!previous || sample.utcSeconds <= previous->utcSeconds) {
            if (previous)
                s.clockSteps.push_back({sample.slot, previous->utcSeconds, sample.utcSeconds});
            runs.emplace_back();
        }
        runs.back().push_back({sample.utcSeconds, sample.ppm, sample.mgm, 0});
        previous = &sample;
    }
    return runs;
}

// Each reading holds until the next one of its run, at most two sampling
// periods; longer spacings are gaps.
void SetHolds(std::vector<Run>& runs, MeasurementStatistics& s)
{
    const qint64 longestHold = kHoldPeriods * s.lastHold();
    for (Run& run : runs) {
        for (size_t i = 0; i < run.size(); ++i) {
            if (i + 1 < run.size()) {
                const qint64 spacing = run[i + 1].t - run[i].t;
                run[i].hold = std::min(spacing, longestHold);
                if (s.samplingPeriod > 0 && spacing > longestHold)
                    s.gaps.push_back({run[i].t, spacing});
            } else {
                run[i].hold = s.lastHold();
            }
            s.coveredSeconds += run[i].hold;
        }
    }
}
} // namespace

bool AboveLimit(double ppm, double limitPpm)
{
    return std::llround(ppm * kThousandthsPerPpm) > std::llround(limitPpm * kThousandthsPerPpm);
}

std::optional<AveragingWindow> ParseAveragingWindow(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(?:(\\d{1,3})h)?(?:(\\d{1,5})m)?(?:(\\d{1,6})s)?$"));
    const QString trimmed = text.trimmed().toLower();
    const QRegularExpressionMatch m = form.match(trimmed);
    if (trimmed.isEmpty() || !m.hasMatch())
        return std::nullopt;
    const qint64 seconds = m.captured(1).toLongLong() * TimeUnits::SecondsPerHour + m.captured(2).toLongLong() * TimeUnits::SecondsPerMinute
        + m.captured(3).toLongLong();
    if (seconds < 1 || seconds > kLongestWindow)
        return std::nullopt;
    return AveragingWindow{trimmed, seconds};
}

std::vector<AveragingWindow> DefaultAveragingWindows()
{
    return {{QStringLiteral("8h"), 8 * TimeUnits::SecondsPerHour}, {QStringLiteral("15m"), 15 * TimeUnits::SecondsPerMinute}};
}

QString NoReadingsMessage()
{
    return QStringLiteral("No reading passes this filter: there is nothing to summarise.");
}

MeasurementStatistics ComputeStatistics(std::vector<MeasuredSample> samples, const StatisticsOptions& options)
{
    MeasurementStatistics s;
    s.limitPpm = options.limitPpm;
    s.samples = static_cast<int>(samples.size());
    std::stable_sort(samples.begin(), samples.end(),
        [](const MeasuredSample& a, const MeasuredSample& b) { return a.slot < b.slot; });
    std::erase_if(samples, [](const MeasuredSample& sample) { return !tolviM::HasValidTime(sample.utcSeconds); });
    s.withoutValidTime = s.samples - static_cast<int>(samples.size());
    if (samples.empty())
        return s;
    const auto [earliest, latest] = std::minmax_element(samples.begin(), samples.end(),
        [](const MeasuredSample& a, const MeasuredSample& b) { return a.utcSeconds < b.utcSeconds; });
    s.first = earliest->utcSeconds;
    s.last = latest->utcSeconds;

    std::vector<Run> runs = RunsOf(samples, s);
    for (const Run& run : runs)
        s.readings += static_cast<int>(run.size());
    if (runs.empty())
        return s;
    s.samplingPeriod = MedianSpacing(runs);
    SetHolds(runs, s);
    std::sort(s.gaps.begin(), s.gaps.end(), [](const ReadingGap& a, const ReadingGap& b) { return a.start < b.start; });

    s.ppm = FiguresOf(runs, [](const Reading& r) { return r.ppm; }, s.coveredSeconds, options.windows);
    s.mgm = FiguresOf(runs, [](const Reading& r) { return r.mgm; }, s.coveredSeconds, options.windows);
    FillDays(s, runs, options);
    FillEpisodes(s, runs);
    return s;
}
