#pragma once
#include <QString>
#include <utility>
#include <vector>

struct ChartSource;
struct ReportRequest;
struct MeasurementStatistics;

// How a report computed its figures, a sentence or two per rule: the time
// zone of its times (and the hours that repeat), how long a reading holds,
// what a gap is, the coverage a rolling average needs, the two 8-hour
// conventions, the limit and where it came from, and what was left out.
std::vector<std::pair<QString, QString>> ReportMethod(const ChartSource& source, const ReportRequest& request,
    const MeasurementStatistics& statistics);
