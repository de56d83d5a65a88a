// Where F1 finds the user manual: beside the program (an unpacked copy),
// else in <prefix>/share/tolvi of an installed program, else in the build
// tree's docs folder beside the program's.
#include "TempFolder.h"
#include "shell/AboutText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString Manual = QStringLiteral("Tolvi-M Download Software Manual.pdf");

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(ManualPath, BesideTheProgramFirstThenTheInstalledShareFolderThenTheBuildTree)
{
    enum class Found { Beside, Installed, BuildTree };
    struct Case {
        const char* name;
        bool beside;
        bool installed;
        bool built;
        Found expected;
    };
    const Case cases[] = {
        {"OnlyInstalled", false, true, false, Found::Installed},
        {"OnlyBeside", true, false, false, Found::Beside},
        {"BothPreferBeside", true, true, false, Found::Beside},
        {"OnlyBuilt", false, false, true, Found::BuildTree},
        {"InstalledBeforeBuilt", false, true, true, Found::Installed},
        // None: the documented place, so the failure names it.
        {"Neither", false, false, false, Found::Beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder prefix;
        const QString bin = prefix.file(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString beside = QDir(bin).filePath(Manual);
        const QString installed = prefix.file(QStringLiteral("share/tolvi/") + Manual);
        const QString built = prefix.file(QStringLiteral("docs/") + Manual);
        if (c.beside)
            touch(beside);
        if (c.installed)
            touch(installed);
        if (c.built)
            touch(built);
        const QString expected = c.expected == Found::Installed ? installed
            : c.expected == Found::BuildTree                    ? built
                                                                : beside;
        EXPECT_EQ(ManualPath(bin), expected);
    }
}

} // namespace
