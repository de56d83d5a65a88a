#include "records/SiteFolder.h"

#include "shell/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
bool IsLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

bool ExchangeFolders(const QString& a, const QString& b)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
               RENAME_EXCHANGE)
        == 0;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

SiteFolder::SiteFolder(const QString& target)
    : target_(QDir::cleanPath(QDir(target).absolutePath()))
{
    const QFileInfo info(target_);
    staging_ = info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".new"));
}

SiteFolder::~SiteFolder()
{
    if (staged_)
        QDir(staging_).removeRecursively();
    if (parentLock_ >= 0)
        ::close(parentLock_);   // releases the lock
}

bool SiteFolder::prepare()
{
    const QFileInfo target(target_);
    if (target.fileName().isEmpty()) {
        error_ = QStringLiteral("%1 cannot hold a site").arg(target_);
        return false;
    }
    if (target.isSymLink()) {
        error_ = QStringLiteral("%1 is a link: the site is not written through it").arg(target_);
        return false;
    }
    targetExists_ = target.exists();
    if (targetExists_) {
        if (!target.isDir()) {
            error_ = QStringLiteral("%1 is not a folder").arg(target_);
            return false;
        }
        const QDir folder(target_);
        const bool empty = folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QFileInfo marker(inTarget(SiteMarkerName));
        if (!empty && !(marker.isFile() && !marker.isSymLink())) {
            error_ = QStringLiteral("%1 is neither empty nor a site written by this program: nothing was written")
                         .arg(target_);
            return false;
        }
    } else if (!target.dir().exists()) {
        error_ = QStringLiteral("the folder %1 does not exist").arg(target.dir().path());
        return false;
    }
    parentLock_ = ::open(QFile::encodeName(target.dir().path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentLock_ < 0 || ::flock(parentLock_, LOCK_EX | LOCK_NB) != 0) {
        error_ = QStringLiteral("another site is being published in %1").arg(target.dir().path());
        return false;
    }
    // What a run that stopped midway left beside it.
    const QFileInfo staging(staging_);
    if (staging.isSymLink() || (staging.exists() && !staging.isDir())) {
        error_ = QStringLiteral("%1 is in the way of the new site").arg(staging_);
        return false;
    }
    if (staging.exists() && !QDir(staging_).removeRecursively()) {
        error_ = QStringLiteral("%1, left by an earlier run, cannot be removed").arg(staging_);
        return false;
    }
    if (!QDir().mkdir(staging_)) {
        error_ = QStringLiteral("%1 cannot be made").arg(staging_);
        return false;
    }
    staged_ = true;
    return true;
}

QString SiteFolder::inTarget(const QString& name) const
{
    return target_ + QLatin1Char('/') + name;
}

QString SiteFolder::inStaging(const QString& name) const
{
    return staging_ + QLatin1Char('/') + name;
}

QByteArray SiteFolder::previousMarker() const
{
    const QString marker = inTarget(SiteMarkerName);
    return targetExists_ && !IsLink(marker) ? FileBytes(marker) : QByteArray();
}

bool SiteFolder::write(const QString& name, const QByteArray& content)
{
    QFile file(inStaging(name));
    // The staging folder is ours: a file of the same name there (kept from
    // the old site before the instrument was read again) is replaced.
    QFile::remove(file.fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(content) != content.size()
        || !file.flush()) {
        error_ = QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    ++written_;
    return true;
}

bool SiteFolder::keep(const QString& name)
{
    const QString old = inTarget(name);
    if (!targetExists_ || IsLink(old) || !QFileInfo(old).isFile())
        return false;
    if (::link(QFile::encodeName(old).constData(), QFile::encodeName(inStaging(name)).constData()) != 0
        && !QFile::copy(old, inStaging(name)))
        return false;
    ++kept_;
    return true;
}

bool SiteFolder::writeOrKeep(const QString& name, const QByteArray& content)
{
    const QString old = inTarget(name);
    if (targetExists_ && !IsLink(old) && QFileInfo(old).size() == content.size() && FileBytes(old) == content
        && keep(name))
        return true;
    return write(name, content);
}

bool SiteFolder::publish(const QByteArray& marker)
{
    if (!staged_ || !write(SiteMarkerName, marker))
        return false;
    --written_;   // the marker is not a page
    if (!targetExists_) {
        if (!QDir().rename(staging_, target_)) {
            error_ = QStringLiteral("%1 cannot be made").arg(target_);
            return false;
        }
        staged_ = false;
        return true;
    }
    if (!ExchangeFolders(staging_, target_)) {
        error_ = QStringLiteral("the new site cannot take the place of %1: %2").arg(target_, qt_error_string(errno));
        return false;
    }
    // The old site is now in the staging folder's place; the destructor removes it.
    return true;
}

QString SiteFileStem(const QString& serial)
{
    QString stem;
    for (const QChar c : serial) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
        stem += plain ? QString(c) : QStringLiteral("~%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return stem.isEmpty() ? QStringLiteral("~") : stem;
}
