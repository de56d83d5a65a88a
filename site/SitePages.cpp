#include "SitePages.h"

#include "records/SiteFolder.h"

namespace {
QString Esc(const QString& text)
{
    return text.toHtmlEscaped();
}

QString Cell(const QString& text, const QString& cls = QString())
{
    return (cls.isEmpty() ? QStringLiteral("<td>") : QStringLiteral("<td class=\"%1\">").arg(cls)) + Esc(text)
        + QStringLiteral("</td>");
}

QString HeaderRow(const QStringList& headings)
{
    QString row = QStringLiteral("<tr>");
    for (const QString& h : headings)
        row += QStringLiteral("<th scope=\"col\">") + Esc(h) + QStringLiteral("</th>");
    return row + QStringLiteral("</tr>\n");
}

QString Ppm(std::optional<double> value)
{
    return value ? ReportNumber(*value) : QStringLiteral("-");
}

// The status word as a style class: "overdue calibration" is "overdue-calibration".
QString StatusClass(FleetStatus status)
{
    return FleetStatusWord(status).replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString OutcomeOf(const CollectionRun& run, const QString& serial)
{
    for (const CollectionLogInstrument& i : run.instruments)
        if (i.serial == serial)
            return i.outcome;
    return QString();
}

const char* const Style = R"(body{font-family:sans-serif;margin:0 auto;padding:0.5em;max-width:90em;line-height:1.4}
nav a{margin-right:1em}
.scroll{overflow-x:auto}
table{border-collapse:collapse;margin:0.5em 0}
th,td{border:1px solid #999;padding:0.2em 0.5em;text-align:left;vertical-align:top}
td.number{text-align:right}
.ok{background:#d4edda}
.attention{background:#fff3cd}
.failed{background:#f8d7da}
.overdue-calibration{background:#e2d4f0}
img{max-width:100%;height:auto}
pre{white-space:pre-wrap}
footer{margin-top:2em;color:#555;font-size:small})";
} // namespace

QString HtmlTable(const ReportTable& table)
{
    QString html = QStringLiteral("<h3>") + Esc(table.title) + QStringLiteral("</h3>\n");
    if (table.rows.empty())
        return html + QStringLiteral("<p>") + Esc(table.whenEmpty) + QStringLiteral("</p>\n");
    html += QStringLiteral("<div class=\"scroll\"><table>\n") + HeaderRow(table.headings);
    for (const QStringList& row : table.rows) {
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < row.size(); ++c)
            html += Cell(row[c], c == 0 ? QString() : QStringLiteral("number"));
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table></div>\n");
}

QString SiteTime(const QDateTime& utc)
{
    return utc.isValid() ? utc.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" UTC")
                         : QStringLiteral("-");
}

QByteArray HtmlPage(const QString& title, const QString& body, const QString& footer)
{
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                                        "<title>%1</title>\n<style>\n%2\n</style>\n</head>\n<body>\n"
                                        "<nav><a href=\"index.html\">Instruments</a><a href=\"collections.html\">"
                                        "Collections</a></nav>\n<h1>%1</h1>\n%3<footer>%4</footer>\n</body>\n</html>\n")
                             .arg(Esc(title), QString::fromLatin1(Style), body, Esc(footer));
    return page.toUtf8();
}

QString IndexBody(const QList<FleetRow>& rows, const QDateTime& periodEnd)
{
    if (rows.isEmpty())
        return QStringLiteral("<p>The archive holds no instrument.</p>\n");
    QString html = QStringLiteral("<p>Figures of the 7 days up to %1; concentrations in ppm.</p>\n"
                                  "<div class=\"scroll\"><table>\n")
                       .arg(Esc(SiteTime(periodEnd)));
    html += HeaderRow({QStringLiteral("Instrument"), QStringLiteral("Status"), QStringLiteral("Firmware"),
        QStringLiteral("Last collected"), QStringLiteral("Where"), QStringLiteral("Outcome"),
        QStringLiteral("Samples (7 days)"), QStringLiteral("Highest 15-minute average"),
        QStringLiteral("Highest 8-hour average"), QStringLiteral("Limit"), QStringLiteral("Episodes above the limit"),
        QStringLiteral("Calibration due")});
    for (const FleetRow& row : rows) {
        const QString cls = StatusClass(row.status);
        html += QStringLiteral("<tr><th scope=\"row\"><a href=\"%1.html\">%2</a></th>")
                    .arg(SiteFileStem(row.serial), Esc(row.serial));
        html += QStringLiteral("<td class=\"%1\"><strong>%2</strong>%3</td>")
                    .arg(cls, Esc(FleetStatusWord(row.status)),
                        row.reasons.isEmpty() ? QString() : QStringLiteral("<br>") + Esc(row.reasons.join(QStringLiteral("; "))));
        html += Cell(row.figures.firmware.isEmpty() ? QStringLiteral("-") : row.figures.firmware)
            + Cell(SiteTime(row.lastCollectedUtc)) + Cell(row.lastWhere.isEmpty() ? QStringLiteral("-") : row.lastWhere)
            + Cell(row.outcome) + Cell(QString::number(row.figures.samplesWeek), QStringLiteral("number"))
            + Cell(Ppm(row.figures.highest15Minutes), QStringLiteral("number"))
            + Cell(Ppm(row.figures.highest8Hours), QStringLiteral("number"))
            + Cell(row.figures.limitPpm ? ReportNumber(*row.figures.limitPpm) : QStringLiteral("none"), QStringLiteral("number"))
            + Cell(QString::number(row.figures.episodesWeek), QStringLiteral("number"))
            + Cell(row.calibrationDue.isValid() ? row.calibrationDue.toString(Qt::ISODate) : QStringLiteral("unknown"));
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table></div>\n");
}

QString InstrumentHistory(const QList<CollectionRun>& runs, const QString& serial)
{
    QString html = QStringLiteral("<h2>Collections</h2>\n");
    QString rows;
    for (qsizetype r = runs.size() - 1; r >= 0; --r) {
        const QString outcome = OutcomeOf(runs[r], serial);
        if (outcome.isEmpty())
            continue;
        for (const CollectionLogInstrument& i : runs[r].instruments)
            if (i.serial == serial)
                rows += QStringLiteral("<tr>") + Cell(SiteTime(runs[r].finishedUtc)) + Cell(i.where) + Cell(outcome)
                    + Cell(QString::number(i.slotsAdded), QStringLiteral("number")) + QStringLiteral("</tr>\n");
    }
    if (rows.isEmpty())
        return html + QStringLiteral("<p>No collection in the log found this instrument.</p>\n");
    return html + QStringLiteral("<div class=\"scroll\"><table>\n")
        + HeaderRow({QStringLiteral("When"), QStringLiteral("Where"), QStringLiteral("Outcome"),
            QStringLiteral("Slots added")})
        + rows + QStringLiteral("</table></div>\n");
}

QString CollectionsBody(const QList<CollectionRun>& runs)
{
    if (runs.isEmpty())
        return QStringLiteral("<p>No collection has been logged.</p>\n");
    QString html;
    for (qsizetype r = runs.size() - 1; r >= 0; --r) {
        const CollectionRun& run = runs[r];
        html += QStringLiteral("<section>\n<h2>%1</h2>\n<p>Started %2, exit status %3.</p>\n")
                    .arg(Esc(SiteTime(run.finishedUtc)), Esc(SiteTime(run.startedUtc)))
                    .arg(run.exitStatus);
        if (!run.lines.isEmpty())
            html += QStringLiteral("<pre>") + Esc(run.lines.join(QLatin1Char('\n'))) + QStringLiteral("</pre>\n");
        html += QStringLiteral("</section>\n");
    }
    return html;
}
