#include "FleetSite.h"

#include "ChartPainter.h"
#include "ReportPdf.h"
#include "SitePages.h"
#include "records/CollectionLog.h"
#include "records/FleetFigures.h"
#include "records/SiteFolder.h"
#include "shell/SessionLog.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QSvgGenerator>

namespace {
// The marker's layout; a marker of another layout keeps nothing.
constexpr int MarkerLayout = 1;
constexpr int ChartWidth = 800;
constexpr int ChartHeight = 400;

struct ChartPeriod {
    QString suffix;       // of the file name
    QString caption;
};

const QList<ChartPeriod>& ChartPeriods()
{
    static const QList<ChartPeriod> periods{{QStringLiteral("day"), QStringLiteral("The last 24 hours")},
        {QStringLiteral("week"), QStringLiteral("The last 7 days")},
        {QStringLiteral("month"), QStringLiteral("The last 30 days")},
        {QStringLiteral("all"), QStringLiteral("Everything in the archive")}};
    return periods;
}

// What a published site keeps of an instrument to reuse it unchanged.
struct KeptInstrument {
    QByteArray key;
    FleetFigures figures;
    QString fragment;                 // the page's charts, figures and report links
    QStringList files;                // its charts and reports
};

QMap<QString, KeptInstrument> ReadMarker(const QByteArray& marker)
{
    QMap<QString, KeptInstrument> kept;
    const QJsonObject root = QJsonDocument::fromJson(marker).object();
    if (root.value("layout").toInt() != MarkerLayout)
        return kept;
    const QJsonObject instruments = root.value("instruments").toObject();
    for (auto it = instruments.begin(); it != instruments.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        KeptInstrument k;
        k.key = o.value("key").toString().toLatin1();
        k.figures = FleetFigures::fromJson(o.value("figures").toObject());
        k.fragment = o.value("fragment").toString();
        for (const QJsonValue& f : o.value("files").toArray())
            k.files << f.toString();
        kept.insert(it.key(), k);
    }
    return kept;
}

QByteArray MarkerOf(const QMap<QString, KeptInstrument>& instruments, const QString& program)
{
    QJsonObject all;
    for (auto it = instruments.begin(); it != instruments.end(); ++it) {
        all.insert(it.key(), QJsonObject{{"key", QString::fromLatin1(it->key)}, {"figures", it->figures.toJson()},
                                 {"fragment", it->fragment}, {"files", QJsonArray::fromStringList(it->files)}});
    }
    return QJsonDocument(QJsonObject{{"layout", MarkerLayout}, {"program", program}, {"instruments", all}})
        .toJson(QJsonDocument::Compact);
}

// What decides an instrument's charts and figures besides the site's code.
QByteArray InstrumentKey(const QByteArray& fingerprint, const FleetPeriods& periods, std::optional<double> alarm,
    const QString& program)
{
    if (fingerprint.isEmpty())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(fingerprint);
    hash.addData(periods.end.toString(Qt::ISODate).toUtf8());
    hash.addData(periods.zone.id());
    hash.addData(alarm ? QByteArray::number(*alarm, 'g', 17) : QByteArray("no alarm"));
    hash.addData(program.toUtf8());
    return hash.result().toHex();
}

QString ChartAlternative(const ReadingChart& chart, const QString& caption)
{
    return QStringLiteral("%1: %2 in %3 from %4 to %5, between %6 and %7")
        .arg(caption, chart.countText, UnitText(chart.unit),
            SiteTime(QDateTime::fromMSecsSinceEpoch(qint64(chart.time.min), QTimeZone::utc())),
            SiteTime(QDateTime::fromMSecsSinceEpoch(qint64(chart.time.max), QTimeZone::utc())),
            ReportNumber(chart.concentrationRange.min), ReportNumber(chart.concentrationRange.max));
}

QByteArray ChartSvg(const ReadingChart& chart, const QString& title, const QString& description)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(ChartWidth, ChartHeight));
        generator.setViewBox(QRect(0, 0, ChartWidth, ChartHeight));
        // The generator writes its title and description as they are: a
        // serial number holding markup would break the file.
        generator.setTitle(title.toHtmlEscaped());
        generator.setDescription(description.toHtmlEscaped());
        QPainter painter(&generator);
        PaintReadingChart(painter, QRectF(0, 0, ChartWidth, ChartHeight), chart);
    }
    return buffer.data();
}

DownloadFilter PeriodFilter(const FleetInstrument& instrument, const QString& suffix, const FleetPeriods& periods)
{
    if (suffix == QLatin1String("week"))
        return instrument.week.filter;
    if (suffix == QLatin1String("month"))
        return instrument.month.filter;
    DownloadFilter filter = instrument.week.filter;
    if (suffix == QLatin1String("day")) {
        filter.from = periods.dayStart().toTimeZone(periods.zone);
        return filter;
    }
    return DownloadFilter{};   // entry 0: every sample
}

// The charts, the figures of a period and its report, written into the
// staging folder; the HTML that shows them.
class InstrumentPages {
public:
    InstrumentPages(SiteFolder& folder, const FleetSiteRequest& request, const FleetPeriods& periods,
        const FleetInstrument& instrument)
        : folder_(folder), request_(request), periods_(periods), instrument_(instrument),
          stem_(SiteFileStem(instrument.serial))
    {
        // One chart model for every chart of the instrument: its slots are copied once.
        model_.setSource(instrument.source);
    }

    bool write(KeptInstrument& kept)
    {
        if (!instrument_.error.isEmpty()) {
            kept.fragment = QStringLiteral("<p>The archive cannot be read: %1</p>\n").arg(instrument_.error.toHtmlEscaped());
            return true;
        }
        QString html = QStringLiteral("<p>Firmware %1. Limit: %2.</p>\n<h2>Charts</h2>\n")
                           .arg(instrument_.firmware.toHtmlEscaped(),
                               instrument_.weekFigures.limitPpm
                                   ? ReportNumber(*instrument_.weekFigures.limitPpm) + QStringLiteral(" ppm (the alarm level)")
                                   : QStringLiteral("none (the alarm was off or never read)"));
        for (const ChartPeriod& period : ChartPeriods())
            if (!chart(period, html, kept.files))
                return false;
        if (!report(QStringLiteral("week"), QStringLiteral("The last 7 days"), instrument_.week, instrument_.weekFigures,
                html, kept.files)
            || !report(QStringLiteral("month"), QStringLiteral("The last 30 days"), instrument_.month,
                instrument_.monthFigures, html, kept.files))
            return false;
        kept.fragment = html;
        return true;
    }

private:
    bool chart(const ChartPeriod& period, QString& html, QStringList& files)
    {
        model_.setFilter(PeriodFilter(instrument_, period.suffix, periods_));
        const ReadingChart& chart = model_.chart();
        html += QStringLiteral("<h3>") + period.caption.toHtmlEscaped() + QStringLiteral("</h3>\n");
        if (chart.slotsShown == 0) {
            html += QStringLiteral("<p>No samples.</p>\n");
            return true;
        }
        const QString name = stem_ + QLatin1Char('-') + period.suffix + QStringLiteral(".svg");
        const QString alternative = ChartAlternative(chart, period.caption);
        if (!folder_.write(name, ChartSvg(chart, instrument_.serial + QStringLiteral(": ") + period.caption, alternative)))
            return false;
        files << name;
        html += QStringLiteral("<p><img src=\"%1\" alt=\"%2\" width=\"%3\" height=\"%4\"></p>\n")
                    .arg(name, alternative.toHtmlEscaped())
                    .arg(ChartWidth)
                    .arg(ChartHeight);
        return true;
    }

    bool report(const QString& suffix, const QString& caption, const ReportRequest& request,
        const MeasurementStatistics& figures, QString& html, QStringList& files)
    {
        html += QStringLiteral("<h2>") + caption.toHtmlEscaped() + QStringLiteral("</h2>\n");
        if (!figures.hasReadings()) {
            html += QStringLiteral("<p>") + NoReadingsMessage().toHtmlEscaped() + QStringLiteral("</p>\n");
            return true;
        }
        const MeasurementReport report = BuildMeasurementReport(instrument_.source, request, figures, request_.program,
            periods_.end.toTimeZone(periods_.zone));
        model_.setFilter(request.filter);
        const QString name = stem_ + QLatin1Char('-') + suffix + QStringLiteral(".pdf");
        if (!folder_.write(name, RenderReportPdf(report, model_.chart(), PaperFor(QLocale::system()))))
            return false;
        files << name;
        html += QStringLiteral("<p><a href=\"%1\">The report as PDF</a></p>\n").arg(name);
        html += HtmlTable(report.figures) + HtmlTable(report.episodes);
        return true;
    }

    SiteFolder& folder_;
    const FleetSiteRequest& request_;
    const FleetPeriods& periods_;
    const FleetInstrument& instrument_;
    QString stem_;
    ReadingChartModel model_;
};

FleetSiteResult Failure(FleetSiteResult result, const QString& error, SessionLog& log)
{
    result.error = error;
    log.debugMessage(QStringLiteral("Fleet site not published: ") + error, SessionLog::Warning);
    return result;
}
} // namespace

FleetSiteResult WriteFleetSite(const FleetSiteRequest& request, SessionLog& log)
{
    FleetSiteResult result;
    QString problem;
    const std::optional<QList<FleetMember>> members = FleetMembers(request.store, request.dataFolder, log, problem);
    if (!members)
        return Failure(result, problem, log);
    const std::optional<QList<CollectionRun>> runs = ReadCollectionLog(request.dataFolder, problem);
    if (!runs)
        return Failure(result, problem, log);
    SiteFolder folder(request.out);
    if (!folder.prepare())
        return Failure(result, folder.error(), log);

    const FleetPeriods periods = FleetPeriods::endingAfter(request.now, request.zone);
    const QString footer = QStringLiteral("%1; figures up to %2.").arg(request.program, SiteTime(periods.end));
    const QMap<QString, KeptInstrument> before = ReadMarker(folder.previousMarker());
    QMap<QString, KeptInstrument> after;
    QList<FleetRow> rows;
    const QDate today = periods.end.toTimeZone(request.zone).date();
    for (const FleetMember& member : *members) {
        const std::optional<double> alarm = LoggedAlarm(*runs, member.serial);
        KeptInstrument kept;
        kept.key = InstrumentKey(ArchiveFingerprint(request.store, member, log), periods, alarm, request.program);
        const auto old = before.constFind(member.serial);
        bool reused = !kept.key.isEmpty() && old != before.cend() && old->key == kept.key;
        for (const QString& file : reused ? old->files : QStringList())
            reused = reused && folder.keep(file);
        if (reused) {
            kept = *old;
        } else {
            kept.files.clear();
            const FleetInstrument instrument = ReadFleetInstrument(request.store, member, periods, alarm, log);
            ++result.instrumentsRead;
            if (!InstrumentPages(folder, request, periods, instrument).write(kept))
                return Failure(result, folder.error(), log);
            kept.figures = FiguresOf(instrument);
            if (!instrument.error.isEmpty())
                result.problems << member.serial + QStringLiteral(": ") + instrument.error;
        }
        const QString page = kept.fragment + InstrumentHistory(*runs, member.serial);
        if (!folder.writeOrKeep(SiteFileStem(member.serial) + QStringLiteral(".html"),
                HtmlPage(QStringLiteral("Instrument ") + member.serial, page, footer)))
            return Failure(result, folder.error(), log);
        rows << MakeFleetRow(member.serial, kept.figures, *runs, today);
        after.insert(member.serial, kept);
    }
    if (!folder.writeOrKeep(QStringLiteral("index.html"),
            HtmlPage(QStringLiteral("Instruments"), IndexBody(rows, periods.end), footer))
        || !folder.writeOrKeep(QStringLiteral("collections.html"),
            HtmlPage(QStringLiteral("Collections"), CollectionsBody(*runs), footer))
        || !folder.publish(MarkerOf(after, request.program)))
        return Failure(result, folder.error(), log);
    result.published = true;
    result.instruments = int(members->size());
    result.written = folder.written();
    result.kept = folder.kept();
    log.debugMessage(QStringLiteral("Fleet site published in %1: %2 instruments, %3 read, %4 files written, %5 kept.")
                         .arg(request.out)
                         .arg(result.instruments)
                         .arg(result.instrumentsRead)
                         .arg(result.written)
                         .arg(result.kept),
        SessionLog::Info);
    return result;
}
