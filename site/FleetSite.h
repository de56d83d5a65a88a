#pragma once
#include "records/ArchiveStore.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

class SessionLog;

// The fleet site: plain HTML pages, SVG charts and PDF reports, readable from
// file:// and behind any web server, with relative links only and no script.
//
//   index.html            one row per instrument: the last collection, the
//                         figures of the last 7 days, the calibration due date
//                         and a status word
//   <serial>.html         the charts of the last day, week, month and all time,
//                         the statistics and episodes of the week and the
//                         month, their PDF reports, the collection history
//   collections.html      every collection run kept in the collection log
//
// An instrument whose archive, limit and periods did not change since the
// site was last published keeps its charts, reports and figures; only the
// pages whose bytes change are written.
struct FleetSiteRequest {
    ArchiveStore store;
    QString dataFolder;        // the record folders and the collection log
    QString out;               // the site's folder
    QDateTime now;             // the figures are taken up to the end of its hour
    QTimeZone zone = QTimeZone::systemTimeZone();
    QString program;           // "tolvi-cli 1.2.3", in the pages' footer
};

struct FleetSiteResult {
    bool published = false;
    QString error;             // why nothing was published
    int instruments = 0;
    int instrumentsRead = 0;   // archives read again (the others were unchanged)
    int written = 0;           // files written
    int kept = 0;              // files taken unchanged from the site before
    QStringList problems;      // instruments whose archive could not be read
};

// Writes the site and publishes it in one step. Needs a QGuiApplication (the
// charts' and reports' fonts).
FleetSiteResult WriteFleetSite(const FleetSiteRequest& request, SessionLog& log);

// The section and key of "app.txt" that name the site's folder.
inline const QString SiteSection = QStringLiteral("Site");
inline const QString SiteFolderKey = QStringLiteral("Folder");
