#pragma once
// What the fleet site's tests share: a data folder with the archives of
// instruments filled with generated samples, a collection log, and the
// folder the site is published in.
#include "../../bench/GeneratedMemory.h"
#include "FleetSite.h"
#include "TempFolder.h"
#include "records/CollectionLog.h"
#include "records/InstrumentRecords.h"
#include "shell/SessionLog.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Where the site's figures end: a fixed hour, so the tests do not depend on the clock.
inline const QDateTime SiteNow = QDateTime(QDate(2026, 6, 15), QTime(12, 30), QTimeZone::utc());
constexpr int SampleSeconds = 600;

struct SiteRig {
    TempFolder data;
    QTemporaryDir web;
    SessionLog log;
    ArchiveStore store;           // the record folders unless a test names a database

    QString site() const { return web.filePath(QStringLiteral("site")); }
    QString page(const QString& name) const { return QDir(site()).filePath(name); }

    // Archives `count` samples of the instrument, ten minutes apart, the last
    // one `hoursBeforeNow` before SiteNow; a second call with more samples
    // extends the same memory.
    void archive(const QString& serial, int count, unsigned seed = 1, int hoursBeforeNow = 1)
    {
        const qint64 start = SiteNow.toSecsSinceEpoch() - qint64(hoursBeforeNow) * 3600 - qint64(count - 1) * SampleSeconds;
        const QString folder = RecordFolderFor(data.path(), serial);
        QDir().mkpath(folder);
        const std::unique_ptr<InstrumentArchive> archive = store.archiveOf(serial, folder, log);
        ASSERT_TRUE(archive->open()) << archive->error().toStdString();
        ASSERT_TRUE(archive->recordDownload(GeneratedDownload(count, QStringLiteral("V2.31"), false),
            GeneratedMemory(count, start, SampleSeconds, seed, QStringLiteral("V2.31"))))
            << archive->error().toStdString();
    }

    void logRun(const QList<CollectionLogInstrument>& instruments, int exitStatus = 0)
    {
        CollectionRun run{SiteNow.addSecs(-600), SiteNow.addSecs(-300), exitStatus, {}, instruments};
        for (const CollectionLogInstrument& i : instruments)
            run.lines << i.serial + QStringLiteral(" on ") + i.where + QStringLiteral(": ") + i.outcome;
        QString problem;
        ASSERT_TRUE(AppendCollectionRun(data.path(), run, problem)) << problem.toStdString();
    }

    FleetSiteResult publish(const QString& out)
    {
        FleetSiteRequest request;
        request.store = store;
        request.dataFolder = data.path();
        request.out = out;
        request.now = SiteNow;
        request.zone = QTimeZone::utc();
        request.program = QStringLiteral("tolvi-test");
        return WriteFleetSite(request, log);
    }
    FleetSiteResult publish() { return publish(site()); }

    QString text(const QString& name) const
    {
        QFile file(page(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// What the strict check of a site found: empty when nothing.
inline QString SiteProblems(const QString& folder)
{
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TOLVI_SOURCE_DIR "/tests/site/check_site.py"), folder});
    if (!check.waitForFinished(60000))
        return QStringLiteral("the check did not end");
    const QString out = QString::fromUtf8(check.readAll());
    return check.exitCode() == 0 ? QString() : out + QStringLiteral("(exit %1)").arg(check.exitCode());
}

inline ino_t InodeOf(const QString& path)
{
    struct stat s {};
    return ::lstat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_ino : 0;
}
