#include "DataFolder.h"

#include <QDir>
#include <QStandardPaths>

QString PerUserDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString DataFolderPath(const QString& appFolder, const QString& dataLocation)
{
    if (dataLocation.isEmpty())
        return appFolder;
    return QDir::cleanPath(QDir(dataLocation).filePath(QStringLiteral("Karvex/Tolvi")));
}

DataFolderChoice ChooseDataFolder(const QString& appFolder, const QString& dataLocation)
{
    const QString folder = DataFolderPath(appFolder, dataLocation);
    if (!dataLocation.isEmpty() && QDir().mkpath(folder))
        return {folder, true};
    return {appFolder, false};
}
