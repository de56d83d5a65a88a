// The Download page's chart as drawn: a marker for every sample, the wheel
// that scrolls the page unless asked to zoom, an axis that stays at zero.
#include "ReadingChartPanel.h"
#include "data/ReadingChartModel.h"
#include "instrument/DownloadTable.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

const QDateTime kFirst(QDate(2026, 3, 2), QTime(10, 0));

SlotRecord Sample(float reading, const QDateTime& when)
{
    SlotRecord s;
    s.Reading = reading;
    s.ReadingMGM = reading;
    s.SampleTime = when;
    s.TimeStamp = static_cast<int32_t>(when.toSecsSinceEpoch());
    return s;
}

constexpr int kFirstDaySamples = 5;

// Hourly samples through the first morning, then one on each of two more
// days: the last two have no neighbour within the gap limit.
ReadingChart ThreeDays()
{
    DownloadTable table;
    table.records.resize(1);
    for (int hour = 0; hour < kFirstDaySamples; ++hour)
        table.records.push_back(Sample(1.0f + 0.5f * float(hour % 2), kFirst.addSecs(3600 * hour)));
    table.records.push_back(Sample(3.0f, kFirst.addDays(1)));
    table.records.push_back(Sample(2.5f, kFirst.addDays(2)));
    ReadingChartModel model;
    model.setSource(ChartSource::of(table, {}, {}));
    model.setFilter(DownloadFilter{});
    return model.chart();
}

QValueAxis* ConcentrationAxis(ReadingChartPanel& panel)
{
    for (QAbstractAxis* axis : panel.view->chart()->axes(Qt::Vertical))
        if (axis->alignment() == Qt::AlignLeft)
            return static_cast<QValueAxis*>(axis);
    return nullptr;
}

// A page taller than the window, the chart in it, as on the Download page.
struct ScrolledChart {
    QScrollArea area;
    ReadingChartPanel* panel = new ReadingChartPanel;

    ScrolledChart()
    {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        panel->setMinimumHeight(300);
        layout->addWidget(panel);
        layout->addSpacing(1000);
        area.setWidgetResizable(true);
        area.setWidget(page);
        area.resize(600, 400);
        area.show();
        panel->draw(ThreeDays(), true);
    }

    void wheel(Qt::KeyboardModifiers modifiers)
    {
        QWidget* target = panel->view->viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
};

} // namespace

// A sample without a neighbour inside the gap limit is drawn as a marker.
TEST(ReadingChartPanel, EverySampleHasAMarkerEvenAlone)
{
    ReadingChartPanel panel;
    panel.resize(700, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const ReadingChart chart = ThreeDays();
    panel.draw(chart, true);
    QTest::qWait(20);
    EXPECT_EQ(panel.concentrationLine().segmentCount(), 3) << "the first day's run, then two lone samples";
    const QImage image = panel.view->grab().toImage();
    QChart* qchart = panel.view->chart();
    for (const QPointF& sample : chart.concentration.mid(kFirstDaySamples)) {
        const QPoint at = panel.view->mapFromScene(
            qchart->mapToScene(qchart->mapToPosition(sample, panel.concentrationLine().legendSeries())));
        int coloured = 0;
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const QColor c = image.pixelColor(at + QPoint(dx, dy));
                coloured += qAbs(c.red() - 0) < 40 && qAbs(c.green() - 90) < 40 && qAbs(c.blue() - 200) < 40;
            }
        EXPECT_GT(coloured, 0) << "no marker at " << at.x() << "," << at.y();
    }
}

// The wheel scrolls the page; with Ctrl held it zooms the chart.
TEST(ReadingChartPanel, TheWheelScrollsThePageAndZoomsOnlyWithCtrl)
{
    ScrolledChart s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.area));
    QValueAxis* axis = ConcentrationAxis(*s.panel);
    ASSERT_NE(axis, nullptr);
    const qreal top = axis->max();

    // The chart has not been clicked into: it does not have the focus.
    s.panel->view->clearFocus();
    s.wheel(Qt::NoModifier);
    EXPECT_GT(s.area.verticalScrollBar()->value(), 0) << "the page scrolled";
    EXPECT_EQ(axis->max(), top) << "the chart did not zoom";

    const int scrolled = s.area.verticalScrollBar()->value();
    s.wheel(Qt::ControlModifier);
    EXPECT_EQ(s.area.verticalScrollBar()->value(), scrolled);
    EXPECT_NE(axis->max(), top) << "the chart zoomed";
}

// Zoomed out as far as the user likes, the concentration axis starts at zero.
TEST(ReadingChartPanel, ZoomingOutNeverShowsBelowZero)
{
    ScrolledChart s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.area));
    QValueAxis* axis = ConcentrationAxis(*s.panel);
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->min(), 0);
    s.panel->view->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(s.panel->view, Qt::Key_Minus);
    EXPECT_EQ(axis->min(), 0);
    EXPECT_GT(axis->max(), ThreeDays().concentrationRange.max) << "it did zoom out";
}
