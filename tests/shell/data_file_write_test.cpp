#include "QtPrinters.h"
#include "TempFolder.h"
#include "shell/DataFileWrite.h"
#include "shell/IniFile.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

const QByteArray OutsideContent = "the user's own file\n";

QByteArray WrittenContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What may stand in a data file's place, each refused with its reason and
// the file behind it untouched, by every way the program writes such a file.
TEST(DataFileWrite, RefusesWhatIsNotARegularFileOfItsOwn)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& outside)> place;
        const char* why;
    };
    const Case cases[] = {
        {"linkToAFile", [](const QString& p, const QString& o) { ASSERT_TRUE(QFile::link(o, p)); }, "it is a link"},
        {"danglingLink", [](const QString& p, const QString& o) { ASSERT_TRUE(QFile::link(o + ".gone", p)); },
            "it is a link"},
        {"linkToADevice", [](const QString& p, const QString&) { ASSERT_TRUE(QFile::link("/dev/null", p)); },
            "it is a link"},
        {"fifo", [](const QString& p, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
            "it is not a regular file"},
        {"folder", [](const QString& p, const QString&) { ASSERT_TRUE(QDir().mkpath(p)); }, "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString outside = folder.file(QStringLiteral("outside.txt"));
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(OutsideContent) == OutsideContent.size());
        file.close();
        const QString path = folder.file(QStringLiteral("user.txt"));
        c.place(path, outside);

        EXPECT_EQ(DataFileWriteProblem(path), QLatin1String(c.why));
        for (const DataFileWriteMode mode : {DataFileWriteMode::Append, DataFileWriteMode::Replace}) {
            DataFileForWriting opened(path, mode);
            EXPECT_LT(opened.fd(), 0);
            EXPECT_EQ(opened.problem(), QLatin1String(c.why));
            EXPECT_FALSE(opened.write("x\r\n"));
        }
        QString why;
        EXPECT_FALSE(ReplaceDataFile(path, "[Section]\r\n", &why));
        EXPECT_EQ(why, QLatin1String(c.why));
        IniFile settings;
        EXPECT_FALSE(settings.save(path));
        EXPECT_EQ(WrittenContent(outside), OutsideContent);
        EXPECT_FALSE(QFile::exists(outside + ".gone"));
    }
}

TEST(DataFileWrite, WritesARegularOrNewFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("history.txt"));
    EXPECT_EQ(DataFileWriteProblem(path), QString());
    {
        DataFileForWriting added(path, DataFileWriteMode::Append);
        EXPECT_TRUE(added.write("one\r\n") && added.close());
    }
    {
        DataFileForWriting added(path, DataFileWriteMode::Append);
        EXPECT_TRUE(added.write("two\r\n") && added.close());
    }
    EXPECT_EQ(WrittenContent(path), "one\r\ntwo\r\n");
    DataFileForWriting replaced(path, DataFileWriteMode::Replace);
    EXPECT_TRUE(replaced.write("three\r\n") && replaced.close());
    EXPECT_EQ(WrittenContent(path), "three\r\n");
    EXPECT_TRUE(ReplaceDataFile(path, "four\r\n"));
    EXPECT_EQ(WrittenContent(path), "four\r\n");
}

} // namespace
