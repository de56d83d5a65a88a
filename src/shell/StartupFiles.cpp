#include "StartupFiles.h"

#include "AppPaths.h"
#include "DataFileWrite.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Something else in the file's place (a link, a FIFO) is left as it is:
// the program goes on, and every write to it is refused.
bool createWhenMissing(const QString& path, const char* heading)
{
    if (QFileInfo::exists(path) || !DataFileWriteProblem(path).isEmpty())
        return true;
    return ReplaceDataFile(path, QByteArray(heading) + "\r\n");
}

} // namespace

QString AppSettingsPath(const AppPaths& paths)
{
    return QDir(paths.dataFolder).filePath(QStringLiteral("app.txt"));
}

QString UserSettingsPath(const AppPaths& paths)
{
    return QDir(paths.dataFolder).filePath(QStringLiteral("user.txt"));
}

bool CreateSettingsFiles(const AppPaths& paths)
{
    const bool app = createWhenMissing(AppSettingsPath(paths), "; === Application Settings ===");
    const bool user = createWhenMissing(UserSettingsPath(paths), "; === User Settings ===");
    return app && user;
}
