// A password typed on the command line, held in a database address or in
// the password variables never reaches a file the program writes: the
// session log's options line, the technical file's record of the software,
// a saved data file's header.
#include "ArchiveContents.h"
#include "CliProcess.h"
#include "TempFolder.h"

#include <QDirIterator>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

const QByteArray TypedSecret = "Qz7-never-written";

// Every file under folder that holds the secret, a technical file's entries
// read unpacked ("file:entry").
QStringList FilesHoldingTheSecret(const QString& folder)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(TypedSecret))
            holding << path;
        const QMap<QString, QByteArray> entries = ArchiveEntries(path);
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            if (entry.value().contains(TypedSecret))
                holding << path + QLatin1Char(':') + entry.key();
    }
    return holding;
}

TEST(RecordedSecrets, NoFileHoldsAPasswordGivenOnTheCommandLine)
{
    struct Case {
        const char* name;
        QStringList arguments;
        const char* variable;   // set to the secret for the run; nullptr for none
        int exitCode;
    };
    const QString secret = QString::fromLatin1(TypedSecret);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("postgresql://ann:") + secret
        + QStringLiteral("@db.lab/tolvi")));
    const Case cases[] = {
        {"passwordForTechfile", {"--password", secret, "techfile", "-o", "service.tolvi"}, nullptr, 0},
        {"passwordEqualsForTechfile", {"--password=" + secret, "techfile", "-o", "service.tolvi"}, nullptr, 0},
        {"passwordForDownload", {"-password", secret, "download", "-o", "readings.csv"}, nullptr, 0},
        {"databaseAddressRefused",
            {"download", "-o", "out.csv", "--archive-db", "postgresql://ann:" + secret + "@db.lab/tolvi"}, nullptr, 1},
        {"encodedAddressRefused", {"download", "-o", "out.csv", "--archive-db", encoded}, nullptr, 1},
        {"serverVariableInAddress",
            {"download", "-o", "out.csv", "--archive-db", "postgresql://ann:" + secret + "@db.lab/x"}, "PGPASSWORD", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder.path());
        if (c.variable)
            environment.insert(QString::fromLatin1(c.variable), secret);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.start(BriskCli(), QStringList{"--data-dir", folder.file("data"), "--demo"} + c.arguments);
        const CliFinished run = FinishCli(process);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(QFile::exists(folder.file("data/session.txt")));
        EXPECT_EQ(FilesHoldingTheSecret(folder.path()), QStringList());
        EXPECT_FALSE(run.err.contains(secret)) << run.err.toStdString();
    }
}

} // namespace
