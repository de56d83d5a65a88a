// The word after a collection: what counts as needing attention, and the
// command that hears of it, run for real through the shell.
#include "QtPrinters.h"
#include "TempFolder.h"
#include "session/CollectNotify.h"
#include "shell/SessionLog.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
const QDate Today(2026, 6, 15);

CollectedInstrument Archived(const QString& serial, QDate calibrated = QDate(2026, 1, 1), int newEpisodes = 0)
{
    CollectedInstrument c;
    c.where = QStringLiteral("/dev/ttyUSB0");
    c.serial = serial;
    c.answered = true;
    c.result = CollectedInstrument::Result::Archived;
    c.calibrated = calibrated;
    c.newEpisodes = newEpisodes;
    return c;
}

CollectedInstrument NotCollected(CollectedInstrument::Result result, const QString& why)
{
    CollectedInstrument c = Archived(QStringLiteral("30001F"));
    c.result = result;
    c.why = why;
    return c;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Each kind of trouble is counted once per instrument; a sound collection has nothing to tell.
TEST(CollectNotify, CountsEachKindOfTrouble)
{
    struct Case {
        const char* name;
        std::vector<CollectedInstrument> collected;
        int failed, notArchived, calibrationDue, episodes;
        QString line;                // a line the text holds; empty: none beyond the counts
    };
    const QList<Case> cases{
        {"AllSound", {Archived(QStringLiteral("10001F")), Archived(QStringLiteral("10002F"))}, 0, 0, 0, 0, {}},
        {"NotReached", {NotCollected(CollectedInstrument::Result::Failed, QStringLiteral("no instrument answered"))}, 1,
            0, 0, 0, QStringLiteral("30001F on /dev/ttyUSB0: not collected: no instrument answered")},
        {"ArchiveRefused",
            {NotCollected(CollectedInstrument::Result::Failed, QStringLiteral("not archived: the file is damaged"))}, 0,
            1, 0, 0, QStringLiteral("30001F on /dev/ttyUSB0: not collected: not archived: the file is damaged")},
        {"Incomplete", {NotCollected(CollectedInstrument::Result::Incomplete, QStringLiteral("slot 4 could not be read"))},
            0, 1, 0, 0, QStringLiteral("30001F on /dev/ttyUSB0: incomplete, nothing added: slot 4 could not be read")},
        {"CalibrationDueSoon", {Archived(QStringLiteral("10001F"), QDate(2025, 6, 29))}, 0, 0, 1, 0,
            QStringLiteral("10001F: calibration due on 2026-06-29")},
        {"CalibrationOverdue", {Archived(QStringLiteral("10001F"), QDate(2025, 5, 1))}, 0, 0, 1, 0,
            QStringLiteral("10001F: calibration was due on 2026-05-01")},
        {"CalibrationNotRead", {Archived(QStringLiteral("10001F"), QDate())}, 0, 0, 0, 0, {}},
        {"NewEpisodes", {Archived(QStringLiteral("10001F"), QDate(2026, 1, 1), 2)}, 0, 0, 0, 1,
            QStringLiteral("10001F: the new data holds 2 episodes above the limit")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectNotice notice = NoticeFor(c.collected, Today);
        EXPECT_EQ(notice.failed, c.failed);
        EXPECT_EQ(notice.notArchived, c.notArchived);
        EXPECT_EQ(notice.calibrationDue, c.calibrationDue);
        EXPECT_EQ(notice.episodes, c.episodes);
        EXPECT_EQ(notice.needed(), !c.line.isEmpty());
        const QStringList lines = notice.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.mid(1), c.line.isEmpty() ? QStringList() : QStringList{c.line});
    }
}

// The command gets the summary on its standard input and the counts in its
// environment; one that fails, or does not end in time, is reported.
TEST(CollectNotify, CommandHearsTheSummaryAndItsFailureIsReported)
{
    TempFolder folder;
    const QString heard = folder.file(QStringLiteral("heard.txt"));
    const QString environment = folder.file(QStringLiteral("environment.txt"));
    const CollectNotice notice = NoticeFor({Archived(QStringLiteral("10001F"), QDate(2025, 6, 20), 1),
                                               NotCollected(CollectedInstrument::Result::Failed, QStringLiteral("gone"))},
        Today);
    SessionLog log;

    const QString recorder = QStringLiteral("cat > '%1'; echo \"$TOLVI_FAILED $TOLVI_NOT_ARCHIVED $TOLVI_CALIBRATION_DUE"
                                            " $TOLVI_EPISODES\" > '%2'")
                                 .arg(heard, environment);
    EXPECT_EQ(RunNotifyCommand(recorder, notice, log), QString());
    EXPECT_EQ(Contents(heard), notice.text.toUtf8());
    EXPECT_EQ(Contents(environment), QByteArray("1 0 1 1\n"));

    EXPECT_EQ(RunNotifyCommand(QStringLiteral("cat >/dev/null; exit 7"), notice, log),
        QStringLiteral("the notification command failed (exit status 7)"));
    constexpr int ShortWaitMs = 1000;
    EXPECT_EQ(RunNotifyCommand(QStringLiteral("exec sleep 60"), notice, log, ShortWaitMs),
        QStringLiteral("the notification command did not end within 1 s and was stopped"));
}
