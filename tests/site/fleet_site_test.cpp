// The fleet site written from archives of generated samples: what the pages
// hold, how they read in a strict parser and in a real browser, what a
// second publication keeps, and the folders it refuses.
#include "PgServer.h"
#include "QtPrinters.h"
#include "ScopedEnvironment.h"
#include "SiteRig.h"
#include "records/SiteFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <functional>

namespace {
const QString Plain = QStringLiteral("10234F");
const QString Odd = QStringLiteral("A<b>&\"1");   // a serial number that must be escaped everywhere

CollectionLogInstrument Collected(const QString& serial, const QString& outcome, std::optional<double> alarm = {})
{
    return CollectionLogInstrument{serial, QStringLiteral("/dev/ttyUSB0"), outcome, 12, QDate(2026, 1, 10), alarm};
}

// The files of a folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A headless Chromium's run on a page: its log, or why it could not run.
struct BrowserRun {
    bool ran = false;
    QString log;
};

BrowserRun OpenInBrowser(const QString& browser, const QString& page, const QString& screenshot, const QString& profile)
{
    QProcess chromium;
    chromium.setProcessChannelMode(QProcess::MergedChannels);
    chromium.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--enable-logging=stderr"),
                                QStringLiteral("--v=1"), QStringLiteral("--window-size=412,915"),
                                QStringLiteral("--screenshot=") + screenshot, QUrl::fromLocalFile(page).toString()});
    BrowserRun run;
    run.ran = chromium.waitForFinished(120000) && chromium.exitStatus() == QProcess::NormalExit;
    run.log = QString::fromLocal8Bit(chromium.readAll());
    return run;
}
} // namespace

// Two instruments, one of them with a serial number full of markup: every
// page parses without an error in a strict parser, every link and picture is
// relative and names a file of the site, the serial number is escaped, and
// the pages hold the figures, the charts, the reports and the collections.
TEST(FleetSite, PagesParseStrictlyAndEveryLinkNamesAFileOfTheSite)
{
    SiteRig rig;
    rig.archive(Plain, 2000, 1);
    rig.archive(Odd, 300, 2);
    rig.logRun({Collected(Plain, CollectionOutcome::Archived, 5.0), Collected(Odd, CollectionOutcome::Failed)}, 3);

    const FleetSiteResult result = rig.publish();
    ASSERT_TRUE(result.published) << result.error.toStdString();
    EXPECT_EQ(result.instruments, 2);
    EXPECT_EQ(result.instrumentsRead, 2);
    EXPECT_EQ(result.problems, QStringList());
    EXPECT_EQ(SiteProblems(rig.site()), QString());

    const QString index = rig.text(QStringLiteral("index.html"));
    EXPECT_FALSE(index.contains(Odd));
    EXPECT_TRUE(index.contains(QStringLiteral(">A&lt;b&gt;&amp;&quot;1</a>"))) << index.toStdString();
    const QString oddPage = SiteFileStem(Odd) + QStringLiteral(".html");
    EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(oddPage)));
    EXPECT_TRUE(QFile::exists(rig.page(oddPage)));
    // The failed collection is said in words, not by colour alone.
    EXPECT_TRUE(index.contains(QStringLiteral("<strong>failed</strong>"))) << index.toStdString();

    const QString page = rig.text(Plain + QStringLiteral(".html"));
    for (const char* file : {"10234F-day.svg", "10234F-week.svg", "10234F-month.svg", "10234F-all.svg",
             "10234F-week.pdf", "10234F-month.pdf"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(page.contains(QLatin1String(file)));
        EXPECT_GT(QFileInfo(rig.page(QLatin1String(file))).size(), 0);
    }
    EXPECT_TRUE(page.contains(QStringLiteral("5.000 ppm (the alarm level)"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<td>/dev/ttyUSB0</td><td>archived</td>")));
    EXPECT_TRUE(rig.text(QStringLiteral("collections.html")).contains(QStringLiteral("exit status 3")));
}

// A second publication keeps the charts and reports of an instrument whose
// archive did not change (the very files: they are not rewritten) and reads
// again only the archive that did; a third, with nothing changed, writes
// nothing. No folder of the swap is left beside the site.
TEST(FleetSite, RerunReadsOnlyTheArchiveThatChanged)
{
    SiteRig rig;
    rig.archive(Plain, 500, 1);
    rig.archive(QStringLiteral("20001F"), 500, 2);
    ASSERT_TRUE(rig.publish().published);
    const ino_t unchangedChart = InodeOf(rig.page(QStringLiteral("10234F-week.svg")));
    const ino_t changedChart = InodeOf(rig.page(QStringLiteral("20001F-week.svg")));
    ASSERT_NE(unchangedChart, ino_t(0));

    rig.archive(QStringLiteral("20001F"), 510, 2);
    const FleetSiteResult second = rig.publish();
    ASSERT_TRUE(second.published) << second.error.toStdString();
    EXPECT_EQ(second.instrumentsRead, 1);
    EXPECT_EQ(InodeOf(rig.page(QStringLiteral("10234F-week.svg"))), unchangedChart);
    EXPECT_NE(InodeOf(rig.page(QStringLiteral("20001F-week.svg"))), changedChart);
    EXPECT_GT(second.written, 0);
    EXPECT_EQ(SiteProblems(rig.site()), QString());

    const FleetSiteResult third = rig.publish();
    ASSERT_TRUE(third.published) << third.error.toStdString();
    EXPECT_EQ(third.instrumentsRead, 0);
    EXPECT_EQ(third.written, 0);
    EXPECT_EQ(third.kept, second.written + second.kept);
    EXPECT_EQ(Entries(rig.web.path()), QStringList{QStringLiteral("site")});
}

// The site goes only where it may: a missing or empty folder, or one it wrote
// before. Anything else is refused with nothing written, inside or beside.
TEST(FleetSite, WritesOnlyIntoAnEmptyFolderOrOneOfItsOwn)
{
    struct Case {
        const char* name;
        std::function<void(const SiteRig&)> prepare;   // makes what stands at the site's place
        bool published;
        QStringList entriesAfter;                      // of the site's folder, when it is one
    };
    const QList<Case> cases{
        {"Missing", [](const SiteRig&) {}, true, {}},
        {"EmptyFolder", [](const SiteRig& r) { QDir().mkdir(r.site()); }, true, {}},
        {"FolderOfOtherFiles",
            [](const SiteRig& r) {
                QDir().mkdir(r.site());
                QFile f(r.page(QStringLiteral("notes.txt")));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            },
            false, {QStringLiteral("notes.txt")}},
        {"LinkToAnEmptyFolder",
            [](const SiteRig& r) {
                QDir().mkdir(r.web.filePath(QStringLiteral("elsewhere")));
                QFile::link(r.web.filePath(QStringLiteral("elsewhere")), r.site());
            },
            false, {}},
        {"PlainFile",
            [](const SiteRig& r) {
                QFile f(r.site());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            },
            false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteRig rig;
        rig.archive(Plain, 50);
        c.prepare(rig);
        const QStringList before = Entries(rig.web.path());
        const FleetSiteResult result = rig.publish();
        EXPECT_EQ(result.published, c.published) << result.error.toStdString();
        if (c.published) {
            EXPECT_EQ(SiteProblems(rig.site()), QString());
            continue;
        }
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(Entries(rig.web.path()), before);
        if (QFileInfo(rig.site()).isSymLink()) {
            EXPECT_EQ(Entries(rig.web.filePath(QStringLiteral("elsewhere"))), QStringList());
        } else if (QFileInfo(rig.site()).isDir()) {
            EXPECT_EQ(Entries(rig.site()), c.entriesAfter);
        }
    }
}

// A real browser opens the index and an instrument page from file:// at a
// phone's width: it takes a picture, logs no console message, and every file
// it loaded (the page, its charts) is there.
TEST(FleetSite, BrowserShowsThePagesWithoutAnError)
{
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        GTEST_SKIP() << "no headless browser installed (Debian package chromium)";
    SiteRig rig;
    rig.archive(Plain, 2000, 1);
    rig.logRun({Collected(Plain, CollectionOutcome::Archived, 5.0)});
    ASSERT_TRUE(rig.publish().published);
    QTemporaryDir shots;
    static const QRegularExpression loaded(QStringLiteral("FileURLLoader::Start: (file://\\S+)"));
    for (const QString& page : {QStringLiteral("index.html"), Plain + QStringLiteral(".html")}) {
        SCOPED_TRACE(page.toStdString());
        const QString shot = shots.filePath(page + QStringLiteral(".png"));
        const BrowserRun run = OpenInBrowser(browser, rig.page(page), shot, shots.filePath(QStringLiteral("profile")));
        ASSERT_TRUE(run.ran) << run.log.toStdString();
        EXPECT_GT(QFileInfo(shot).size(), 0);
        EXPECT_FALSE(run.log.contains(QStringLiteral(":CONSOLE"))) << run.log.toStdString();
        QStringList files;
        for (auto match = loaded.globalMatch(run.log); match.hasNext();)
            files << QUrl(match.next().captured(1)).toLocalFile();
        EXPECT_TRUE(files.contains(rig.page(page))) << run.log.toStdString();
        for (const QString& file : files)
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        if (page != QLatin1String("index.html")) {
            EXPECT_TRUE(files.contains(rig.page(Plain + QStringLiteral("-week.svg"))));
        }
    }
}

// The same site from a PostgreSQL database that holds the instruments'
// archives: every instrument the database holds gets its row and its page.
TEST(FleetSite, SiteFromTheSharedDatabase)
{
    if (PgServer::programFolder().isEmpty())
        GTEST_SKIP() << "no PostgreSQL server installed (Debian package postgresql)";
    const ScopedEnvironment password("PGPASSWORD", PgServer::Password);
    PgServer server;
    ASSERT_TRUE(server.running()) << server.why().toStdString();
    ASSERT_TRUE(server.createDatabase(QStringLiteral("fleet"))) << server.why().toStdString();
    SiteRig rig;
    QString problem;
    const std::optional<ArchiveStore> store = ArchiveStoreAt(server.url(QStringLiteral("fleet")), problem);
    ASSERT_TRUE(store) << problem.toStdString();
    rig.store = *store;
    rig.archive(Plain, 400, 1);
    rig.archive(Odd, 100, 2);

    const FleetSiteResult result = rig.publish();
    ASSERT_TRUE(result.published) << result.error.toStdString();
    EXPECT_EQ(result.instruments, 2);
    EXPECT_EQ(result.problems, QStringList());
    EXPECT_EQ(SiteProblems(rig.site()), QString());
    EXPECT_TRUE(QFileInfo(rig.page(SiteFileStem(Odd) + QStringLiteral("-week.svg"))).isFile());
    // The record folders hold no archive: the site came from the database.
    EXPECT_FALSE(QFile::exists(InstrumentArchive::pathIn(RecordFolderFor(rig.data.path(), Plain))));
}

// A publication that starts while another one into the same place is under
// way is refused and leaves the first one's work alone.
TEST(FleetSite, SecondPublicationAtOnceIsRefused)
{
    SiteRig rig;
    rig.archive(Plain, 50);
    SiteFolder first(rig.site());
    ASSERT_TRUE(first.prepare()) << first.error().toStdString();
    ASSERT_TRUE(first.write(QStringLiteral("index.html"), "first"));

    const FleetSiteResult second = rig.publish();
    EXPECT_FALSE(second.published);
    EXPECT_TRUE(second.error.startsWith(QStringLiteral("another site is being published in"))) << second.error.toStdString();

    ASSERT_TRUE(first.publish("{}")) << first.error().toStdString();
    EXPECT_EQ(rig.text(QStringLiteral("index.html")), QStringLiteral("first"));
}

// An archive that cannot be read is named, its row says failed, and the
// other instruments are published all the same.
TEST(FleetSite, ArchiveThatCannotBeReadIsNamedAndTheRestPublished)
{
    SiteRig rig;
    rig.archive(Plain, 200);
    const QString damaged = QStringLiteral("20001F");
    QDir().mkpath(RecordFolderFor(rig.data.path(), damaged));
    QFile file(InstrumentArchive::pathIn(RecordFolderFor(rig.data.path(), damaged)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    const FleetSiteResult result = rig.publish();
    ASSERT_TRUE(result.published) << result.error.toStdString();
    EXPECT_EQ(result.instruments, 2);
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_TRUE(result.problems.first().startsWith(damaged + QStringLiteral(": "))) << result.problems.first().toStdString();
    EXPECT_EQ(SiteProblems(rig.site()), QString());
    const QString index = rig.text(QStringLiteral("index.html"));
    EXPECT_TRUE(index.contains(QStringLiteral("<strong>failed</strong><br>the archive cannot be read: "))) << index.toStdString();
    EXPECT_TRUE(QFileInfo(rig.page(QStringLiteral("10234F-week.svg"))).isFile());
    EXPECT_TRUE(rig.text(damaged + QStringLiteral(".html")).contains(QStringLiteral("The archive cannot be read: ")));
}
