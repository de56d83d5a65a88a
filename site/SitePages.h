#pragma once
#include "data/MeasurementReport.h"
#include "records/CollectionLog.h"
#include "records/FleetFigures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimeZone>

// The HTML of the fleet site's pages: HTML5 that a strict parser accepts,
// every table with header cells, every picture with a text alternative, a
// layout that fits a phone, and no script.

// A table of the report as an HTML table (or its words when it is empty).
QString HtmlTable(const ReportTable& table);

// A time for the pages: "2026-12-12 14:19:27 UTC".
QString SiteTime(const QDateTime& utc);

// A whole page around its body.
QByteArray HtmlPage(const QString& title, const QString& body, const QString& footer);

// The index's body: one row per instrument.
QString IndexBody(const QList<FleetRow>& rows, const QDateTime& periodEnd);

// The collection history of an instrument: the runs that found it, newest first.
QString InstrumentHistory(const QList<CollectionRun>& runs, const QString& serial);

// The collection log page's body: every run, newest first.
QString CollectionsBody(const QList<CollectionRun>& runs);
