// The exposure figures against a second-by-second recomputation, on crafted
// memories and on random ones, and the figures a hygienist checks by hand.
#include "ExposureReference.h"
#include "SlotFixtures.h"
#include "data/MeasurementReport.h"
#include "data/MeasurementStatistics.h"
#include "data/ReadingChartModel.h"
#include "instrument/InstrumentInfo.h"
#include "link/FirmwareFlags.h"

#include <gtest/gtest.h>
#include <random>

// A named namespace: the data tests compile in unity batches, where another
// file's file-local names would clash.
namespace exposure_test {
constexpr double kMgmPerPpm = 1.25;
constexpr double kNone = -1;                 // a sample without a reading
constexpr qint64 kNoTime = tolviM::EarliestSlotTime;

qint64 Utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toSecsSinceEpoch();
}

// A memory written slot after slot: each reading at the time given.
class Memory {
public:
    Memory& at(qint64 t, double ppm)
    {
        const bool reading = ppm >= 0;
        // Readings are single-precision on the instrument: 0.1 arrives as 0.1f.
        const double stored = reading ? double(float(ppm)) : 0;
        samples_.push_back({t, reading, stored, stored * kMgmPerPpm, int(samples_.size()) + 1});
        return *this;
    }
    // Readings every period seconds from start.
    Memory& every(qint64 start, qint64 period, const std::vector<double>& ppm)
    {
        for (size_t i = 0; i < ppm.size(); ++i)
            at(start + qint64(i) * period, ppm[i]);
        return *this;
    }
    Memory& constant(qint64 start, qint64 period, int count, double ppm)
    {
        return every(start, period, std::vector<double>(size_t(count), ppm));
    }
    const std::vector<MeasuredSample>& samples() const { return samples_; }

private:
    std::vector<MeasuredSample> samples_;
};

StatisticsOptions Options(std::optional<double> limit, const QTimeZone& zone = QTimeZone::utc())
{
    StatisticsOptions options;
    options.limitPpm = limit;
    options.zone = zone;
    options.windows = {{QStringLiteral("15m"), 15 * 60}, {QStringLiteral("8h"), 8 * 3600}};
    return options;
}

void ExpectNear(const std::optional<TimedValue>& production, const std::optional<double>& reference, const char* what)
{
    ASSERT_EQ(production.has_value(), reference.has_value()) << what;
    if (production) {
        EXPECT_NEAR(production->value, *reference, 1e-9) << what;
    }
}

// Every figure the reference recomputes, production against reference.
void ExpectAgreesWithReference(const std::vector<MeasuredSample>& samples, std::optional<double> limit,
    const QTimeZone& zone = QTimeZone::utc())
{
    const MeasurementStatistics s = ComputeStatistics(samples, Options(limit, zone));
    const reference::Figures r = reference::Compute(samples, limit, zone);
    EXPECT_EQ(s.withoutValidTime, r.withoutValidTime);
    EXPECT_EQ(s.readings, r.readings);
    ASSERT_EQ(s.clockSteps.size(), r.clockSteps.size());
    for (size_t i = 0; i < r.clockSteps.size(); ++i) {
        EXPECT_EQ(s.clockSteps[i].slot, r.clockSteps[i].first) << "step " << i;
        EXPECT_EQ(s.clockSteps[i].secondsBack(), r.clockSteps[i].second) << "step " << i;
    }
    if (!s.hasReadings())
        return;
    ExpectNear(s.ppm.windows[0].highest, r.highest15m, "highest 15-min average");
    ExpectNear(s.ppm.windows[1].highest, r.highest8h, "highest 8-h average over sampled time");
    EXPECT_NEAR(s.ppm.twa8h, r.twa8h, 1e-9) << "8-h TWA of the selection";
    EXPECT_NEAR(s.mgm.twa8h, r.twa8h * kMgmPerPpm, 1e-9);
    std::set<QDate> dates;
    for (const DayFigures& day : s.days) {
        dates.insert(day.date);
        EXPECT_GT(day.readings, 0) << day.date.toString(Qt::ISODate).toStdString();
        EXPECT_NEAR(day.twa8hPpm, r.dayTwa8h.contains(day.date) ? r.dayTwa8h.at(day.date) : 0.0, 1e-9)
            << day.date.toString(Qt::ISODate).toStdString();
        const qint64 above = r.daySecondsAbove.contains(day.date) ? r.daySecondsAbove.at(day.date) : 0;
        EXPECT_EQ(day.secondsAboveLimit, above) << day.date.toString(Qt::ISODate).toStdString();
    }
    for (const auto& [date, twa] : r.dayTwa8h)
        EXPECT_TRUE(dates.contains(date)) << "exposure on a date without its row: " << date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(s.secondsAboveLimit, r.secondsAbove);
    ASSERT_EQ(s.episodes.size(), r.episodes.size());
    for (size_t i = 0; i < r.episodes.size(); ++i) {
        EXPECT_EQ(s.episodes[i].start, r.episodes[i].start) << "episode " << i;
        EXPECT_EQ(s.episodes[i].end, r.episodes[i].end) << "episode " << i;
    }
}

struct CraftedMemory {
    const char* name;
    Memory memory;
    std::optional<double> limit;
    QTimeZone zone = QTimeZone::utc();
};

std::vector<CraftedMemory> CraftedMemories()
{
    const qint64 nine = Utc(2026, 12, 4, 9, 0);
    std::vector<CraftedMemory> memories;
    memories.push_back({"window between readings, 10-min sampling",
        Memory().every(nine, 600, {0.1, 0.1, 0.1, 0.1, 0.5, 1.0, 0.1, 0.1, 0.1}), 0.8});
    memories.push_back({"readings at the limit", Memory().every(nine, 60, {0.1, 0.7, 1.001, 1.002, 1.001, 0.1}), 1.001});
    memories.push_back({"6.5-h shift at 1 ppm", Memory().constant(Utc(2026, 12, 4, 8, 0), 60, 390, 1.0), 0.5});
    {
        Memory m;
        m.every(nine, 60, {0.2, 1.4, 1.4, 0.2, 0.2, 1.2, 1.2, 1.2, 0.2});
        m.every(nine + 540 - 2670, 60, {1.5, 1.5, 0.2, 0.2, 1.3, 0.2});
        memories.push_back({"clock set back 44 min 30 s", m, 1.0});
    }
    memories.push_back({"the same time twice", Memory().every(nine, 60, {0.5, 2, 2}).every(nine + 120, 60, {2, 0.5}), 1.0});
    {
        Memory m;
        m.every(nine, 60, {0.4, 0.6});
        m.at(kNoTime, 9.0).at(kNoTime, 9.0);
        m.every(nine + 120, 60, {0.8, 0.6});
        m.at(kNoTime, 9.0);
        memories.push_back({"samples without a valid time", m, 0.5});
    }
    memories.push_back({"a hold crossing midnight", Memory().every(Utc(2026, 12, 4, 23, 58), 30, {1, 1, 2, 2}), 1.5});
    memories.push_back({"irregular spacing and gaps",
        Memory().every(nine, 45, {0.3, 0.9, 0.9}).every(nine + 200, 60, {1.1, 1.1, kNone, 0.4}).every(nine + 4000, 75,
            {2.0, 2.0, 2.0, 0.1}),
        0.95});
    memories.push_back({"one reading", Memory().at(nine, 3.0), 1.0});
    memories.push_back({"no limit", Memory().every(nine, 300, {0.2, 0.4, 0.3, 0.5}), std::nullopt});
    memories.push_back({"samples without a reading only", Memory().every(nine, 60, {kNone, kNone}), 1.0});
    const QTimeZone berlin("Europe/Berlin");
    if (berlin.isValid()) {
        // The local hour from 02:00 on 25 October 2026 is lived twice.
        memories.push_back({"the local hour that repeats",
            Memory().constant(Utc(2026, 10, 24, 22, 0), 600, 36, 0.6).every(Utc(2026, 10, 25, 4, 0), 600, {1.2, 1.2}),
            1.0, berlin});
    }
    return memories;
}

TEST(ExposureFigures, CraftedMemoriesAgreeWithTheSecondBySecondReference)
{
    for (const CraftedMemory& c : CraftedMemories()) {
        SCOPED_TRACE(c.name);
        ExpectAgreesWithReference(c.memory.samples(), c.limit, c.zone);
    }
}

// Random memories: spacing, gaps, clock steps, lost times, missing readings,
// values and limits on the thousandth grid.
TEST(ExposureFigures, RandomMemoriesAgreeWithTheSecondBySecondReference)
{
    std::mt19937 random(20261212);
    const std::vector<qint64> spacings{30, 60, 60, 60, 61, 90, 600, 3000};
    for (int memory = 0; memory < 150; ++memory) {
        SCOPED_TRACE("memory " + std::to_string(memory));
        std::uniform_int_distribution<int> count(2, 80), thousandths(0, 3000), percent(0, 99);
        std::uniform_int_distribution<size_t> spacing(0, spacings.size() - 1);
        Memory m;
        qint64 t = Utc(2026, 12, 4, 20, 0) + random() % 14400;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            const int roll = percent(random);
            if (roll < 3)
                m.at(kNoTime, thousandths(random) / 1000.0);
            else if (roll < 6)
                m.at(t, kNone);
            else
                m.at(t, thousandths(random) / 1000.0);
            t += percent(random) < 4 ? -qint64(random() % 3600) : spacings[spacing(random)];
        }
        const std::optional<double> limit =
            percent(random) < 10 ? std::nullopt : std::optional<double>(thousandths(random) / 1000.0);
        ExpectAgreesWithReference(m.samples(), limit);
    }
}

// The figures of the cases above worked out by hand.
TEST(ExposureFigures, FiguresWorkedOutByHand)
{
    const qint64 nine = Utc(2026, 12, 4, 9, 0);
    {
        SCOPED_TRACE("the highest 15 minutes start between two readings");
        const auto s = ComputeStatistics(Memory().every(nine, 600, {0.1, 0.1, 0.1, 0.1, 0.5, 1.0, 0.1, 0.1}).samples(),
            Options(0.8));
        // 09:45 to 10:00: five minutes of 0.5 and ten of 1.0.
        ASSERT_TRUE(s.ppm.windows[0].highest);
        EXPECT_NEAR(s.ppm.windows[0].highest->value, 12.5 / 15, 1e-12);
        EXPECT_EQ(s.ppm.windows[0].highest->utcSeconds, nine + 45 * 60);
        EXPECT_GT(s.ppm.windows[0].highest->value, 0.8) << "above the 0.8 ppm limit";
    }
    {
        SCOPED_TRACE("6.5 hours at 1 ppm");
        const auto s = ComputeStatistics(Memory().constant(Utc(2026, 12, 4, 8, 0), 60, 390, 1.0).samples(), Options({}));
        EXPECT_NEAR(s.ppm.twa8h, 0.8125, 1e-12);
        ASSERT_EQ(s.days.size(), 1u);
        EXPECT_NEAR(s.days[0].twa8hPpm, 0.8125, 1e-12);
        ASSERT_TRUE(s.ppm.windows[1].highest) << "6.5 h cover more than 75 % of 8 h";
        EXPECT_NEAR(s.ppm.windows[1].highest->value, 1.0, 1e-12);
    }
    {
        SCOPED_TRACE("readings at the limit are not above it");
        const auto s = ComputeStatistics(Memory().every(nine, 60, {0.1, 0.7, 1.001, 0.1}).samples(), Options(0.1));
        ASSERT_EQ(s.episodes.size(), 1u);
        EXPECT_EQ(s.episodes[0].start, nine + 60);
        EXPECT_EQ(s.episodes[0].end, nine + 180);
        const auto at = ComputeStatistics(Memory().every(nine, 60, {1.001, 0.7}).samples(), Options(1.001));
        EXPECT_TRUE(at.episodes.empty());
    }
    {
        SCOPED_TRACE("the clock set back 44 min 30 s");
        Memory m;
        m.every(nine, 60, {0.2, 1.4, 1.4, 0.2});
        m.every(nine + 180 - 2670, 60, {1.5, 0.2});
        const auto s = ComputeStatistics(m.samples(), Options(1.0));
        ASSERT_EQ(s.clockSteps.size(), 1u);
        EXPECT_EQ(s.clockSteps[0].slot, 5);
        EXPECT_EQ(s.clockSteps[0].secondsBack(), 2670);
        ASSERT_EQ(s.episodes.size(), 2u) << "one episode in each run";
        EXPECT_EQ(s.episodes[0].start, nine + 60);
        EXPECT_EQ(s.episodes[1].start, nine + 180 - 2670);
        EXPECT_EQ(s.first, nine + 180 - 2670);
        EXPECT_EQ(s.last, nine + 180);
    }
    {
        SCOPED_TRACE("samples without a valid time");
        Memory m;
        m.at(kNoTime, 9.0).every(nine, 60, {0.4, 0.6}).at(kNoTime, 9.0).at(kNoTime, kNone);
        const auto s = ComputeStatistics(m.samples(), Options(0.5));
        EXPECT_EQ(s.samples, 5);
        EXPECT_EQ(s.withoutValidTime, 3);
        EXPECT_EQ(s.readings, 2);
        EXPECT_EQ(s.first, nine);
        EXPECT_DOUBLE_EQ(s.ppm.maximum.value, double(0.6f));
        EXPECT_TRUE(s.gaps.empty());
        EXPECT_TRUE(s.clockSteps.empty()) << "a lost time is not the clock going back";
    }
    {
        SCOPED_TRACE("a hold over midnight makes no day of its own");
        const auto s = ComputeStatistics(Memory().every(Utc(2026, 12, 4, 23, 59), 30, {2, 2}).samples(), Options(1.0));
        ASSERT_EQ(s.days.size(), 1u);
        EXPECT_EQ(s.days[0].secondsAboveLimit, 60);
    }
    {
        SCOPED_TRACE("the sampling period keeps its half second");
        const auto s = ComputeStatistics(Memory().every(nine, 60, {1}).every(nine + 60, 61, {1, 1}).samples(), Options({}));
        EXPECT_DOUBLE_EQ(s.samplingPeriod, 60.5);
    }
}

// An archive read across generations after a partial erase holds the same
// readings twice: each is taken once, and the report says how many.
TEST(ExposureFigures, ReadingsHeldByTwoGenerationsCountOnce)
{
    const QDateTime noon(QDate(2026, 12, 4), QTime(12, 0), QTimeZone::utc());
    auto slot = [&noon](int minute, float ppm, const char* raw) {
        SlotRecord s = fixtures::slot(ppm, noon.addSecs(60 * minute));
        s.RawHex = QString::fromLatin1(raw);
        return s;
    };
    // Generation 1: minutes 0-2; generation 2, after erasing minute 0, holds
    // minutes 1-2 again and minute 3.
    DownloadTable table = fixtures::table({slot(0, 1, "A0"), slot(1, 2, "A1"), slot(2, 3, "A2"), slot(1, 2, "A1"),
        slot(2, 3, "A2"), slot(3, 4, "A3"), slot(3, 4, "B3")});
    InstrumentInfo info;
    const ChartSource source = ChartSource::taking(std::move(table), info, FirmwareFlags{});
    EXPECT_EQ(source.repeatsLeftOut, 2);
    ASSERT_EQ(source.slotNumbers, (std::vector<int>{1, 2, 3, 6, 7}));
    ReportRequest request;
    request.zone = QTimeZone::utc();
    const MeasurementStatistics s = StatisticsFor(source, request);
    EXPECT_EQ(s.readings, 5) << "a different slot at the same time is a reading of its own";
    EXPECT_TRUE(s.clockSteps.size() == 1u && s.clockSteps[0].slot == 7 && s.clockSteps[0].secondsBack() == 0);
    const MeasurementReport report = BuildMeasurementReport(source, request, s, QStringLiteral("Tolvi-M 1.0.0"),
        QDateTime::currentDateTime());
    const auto taken = std::find_if(report.facts.begin(), report.facts.end(),
        [](const auto& fact) { return fact.first == QStringLiteral("Taken once"); });
    ASSERT_NE(taken, report.facts.end());
    EXPECT_EQ(taken->second, QStringLiteral("2 readings held by two generations were counted once"));
}

} // namespace exposure_test
