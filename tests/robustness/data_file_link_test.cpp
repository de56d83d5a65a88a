// A link, FIFO or device in the place of a file the program writes for
// itself (the data folder's settings, the record folder's files, the
// archive, the plot script's data beside an output) is never written
// through: its target stays as it was, the file is named with the reason,
// and the command goes on where that is safe. What -o names follows the
// other rule: a link there is the user's choice and its target gets the file.
#include "ArchiveContents.h"
#include "CliProcess.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString DemoRecordFolder = QStringLiteral("10234F");
const QByteArray OutsideFileContent = "a file of the user's that no run may change\n";

QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileContent(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A data folder and, outside it, the file a hostile link points at.
struct DataFolderRig {
    TempFolder folder;
    QString data = folder.file(QStringLiteral("data"));
    QString victim = folder.file(QStringLiteral("victim.txt"));

    DataFolderRig()
    {
        QDir().mkpath(data);
        WriteFileContent(victim, OutsideFileContent);
    }
    QString inData(const QString& relative) const { return QDir(data).filePath(relative); }
    CliFinished run(const QStringList& arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(BriskCli(), QStringList{"--data-dir", data, "--demo"} + arguments);
        return FinishCli(process);
    }
    QString log() const { return QString::fromUtf8(FileContent(inData(QStringLiteral("session.txt")))); }
};

TEST(DataFileLinks, AreNeverWrittenThroughAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        QString file;            // relative to the data folder
        bool recordFile;         // in the instrument's record folder: made by a first run
        QStringList arguments;
        int exitCode;
        const char* said;        // on stderr, exactly once
    };
    const QString record = DemoRecordFolder + QLatin1Char('/');
    const Case cases[] = {
        {"userSettings", "user.txt", false, {"download", "-o", "out.csv"}, 0, nullptr},
        {"perUserSettings", "peruser.ini", false, {"download", "-o", "out.csv"}, 0, nullptr},
        {"recordSettings", record + "settings.txt", true, {"download", "-o", "out.csv"}, 0,
            "settings.txt: it is a link; the file is left as it is."},
        {"history", record + "history.txt", true, {"download", "-o", "out.csv"}, 0,
            "history.txt: it is a link; the file is left as it is."},
        {"archive", record + "archive.sqlite", true, {"download", "--new", "-o", "out.csv"}, 6,
            "it is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolderRig rig;
        if (c.recordFile) {
            ASSERT_EQ(rig.run({"download", "--new", "-o", "first.csv"}).exitCode, 0);
        }
        QFile::remove(rig.inData(c.file));
        ASSERT_TRUE(QFile::link(rig.victim, rig.inData(c.file)));

        const CliFinished run = rig.run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(FileContent(rig.victim), OutsideFileContent);
        EXPECT_TRUE(QFileInfo(rig.inData(c.file)).isSymLink());
        EXPECT_TRUE(run.out.contains(QStringLiteral(" samples saved"))) << run.out.toStdString();
        if (c.said) {
            EXPECT_EQ(run.err.count(QString::fromLatin1(c.said)), 1) << run.err.toStdString();
        }
    }
}

// The plot script's data file is checked before the instrument is asked
// anything: a link or FIFO there refuses the save at once.
TEST(DataFileLinks, PlotDataBesideTheOutputIsCheckedFirst)
{
    struct Case {
        const char* name;
        bool fifo;   // else a link to the victim
    };
    for (const Case& c : {Case{"link", false}, Case{"fifo", true}}) {
        SCOPED_TRACE(c.name);
        DataFolderRig rig;
        const QString dataFile = rig.folder.file(QStringLiteral("plot.dat"));
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(dataFile).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(rig.victim, dataFile));
        }
        const CliFinished run = rig.run({"download", "-o", "plot.plt", "--format", "gnuplot"});
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(dataFile + QStringLiteral(" cannot be written, it is "))) << run.err.toStdString();
        EXPECT_FALSE(rig.log().contains(QStringLiteral("J01"))) << "the instrument was read";
        EXPECT_FALSE(QFile::exists(rig.folder.file(QStringLiteral("plot.plt"))));
        EXPECT_EQ(FileContent(rig.victim), OutsideFileContent);
    }
}

// -o is the user's choice: a link there is followed, its target gets the
// whole file and the link stays a link, for a data file and a technical file.
TEST(DataFileLinks, OutputsFollowALinkTheUserPointedThemAt)
{
    struct Case {
        const char* name;
        QStringList arguments;   // the output is "out.link"
        bool archive;            // a technical file (ZIP), else a data file
    };
    const Case cases[] = {
        {"download", {"download", "-o", "out.link"}, false},
        {"techfile", {"techfile", "-o", "out.link"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolderRig rig;
        const QString link = rig.folder.file(QStringLiteral("out.link"));
        ASSERT_TRUE(QFile::link(rig.victim, link));
        const CliFinished run = rig.run(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (c.archive) {
            EXPECT_TRUE(ArchiveEntries(rig.victim).contains(QStringLiteral("info.txt")));
        } else {
            EXPECT_TRUE(FileContent(rig.victim).contains("\r\n") && FileContent(rig.victim).size() > 301 * 10);
        }
    }
}

// A device that is full, as a full disk is: the save says so in words.
TEST(DataFileLinks, AFullDiskIsSaidAsSuch)
{
    DataFolderRig rig;
    const CliFinished run = rig.run({"download", "-o", "/dev/full"});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("/dev/full could not be written: the disk is full"))) << run.err.toStdString();
}

} // namespace
