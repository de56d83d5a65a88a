#include "SerialPermission.h"

#include "PortMap.h"

#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString groupName(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// This process's groups, the effective one included.
QList<gid_t> processGroups()
{
    QList<gid_t> groups{::getegid()};
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return groups;
    QVarLengthArray<gid_t, 64> all(count);
    const int filled = ::getgroups(count, all.data());
    for (int i = 0; i < filled; ++i)
        groups << all[i];
    return groups;
}

// The user's groups in the group database: what the next login will carry.
QList<gid_t> listedGroups()
{
    const passwd* user = ::getpwuid(::getuid());
    if (!user)
        return {};
    int count = 64;
    QVarLengthArray<gid_t, 64> groups(count);
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return {};
    }
    return QList<gid_t>(groups.begin(), groups.begin() + count);
}

bool readsAndWrites(mode_t mode, mode_t read, mode_t write)
{
    return (mode & (read | write)) == (read | write);
}

// A built-in UART slot the kernel found no chip for: listed in /dev, never an instrument.
bool isEmptyUartSlot(const QString& devicePath)
{
    const QString name = QFileInfo(devicePath).fileName();
    if (!name.startsWith(QLatin1String("ttyS")))
        return false;
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    return type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0";
}

} // namespace

bool IsPermissionDenied(int error)
{
    return error == EACCES || error == EPERM;
}

SerialAccess DecideSerialAccess(const SerialDeviceFacts& device, const SerialUserFacts& user)
{
    // Root opens every device whatever its mode.
    if (user.effectiveUid == 0)
        return SerialAccess::Allowed;
    const bool inGroup = user.groups.contains(device.group);
    // One class of the mode applies: the owner's, else the group's, else the others'.
    const bool allowed = user.effectiveUid == device.owner ? readsAndWrites(device.mode, S_IRUSR, S_IWUSR)
        : inGroup                                        ? readsAndWrites(device.mode, S_IRGRP, S_IWGRP)
                                                         : readsAndWrites(device.mode, S_IROTH, S_IWOTH);
    if (allowed)
        return SerialAccess::Allowed;
    // Root's group is no group to send a user to.
    const bool groupMayUse = readsAndWrites(device.mode, S_IRGRP, S_IWGRP) && device.group != 0;
    if (!groupMayUse || inGroup || user.effectiveUid == device.owner)
        return SerialAccess::AskAdministrator;
    return user.listedGroups.contains(device.group) ? SerialAccess::LogInAgain : SerialAccess::JoinGroup;
}

QString SerialPermissionText(const QString& devicePath)
{
    struct stat info {};
    if (::stat(devicePath.toLocal8Bit().constData(), &info) != 0)
        return QStringLiteral("Permission denied on %1.").arg(devicePath);
    const QString group = groupName(info.st_gid);
    const SerialDeviceFacts device{info.st_mode, info.st_uid, info.st_gid};
    const SerialUserFacts user{::geteuid(), processGroups(), listedGroups()};
    switch (DecideSerialAccess(device, user)) {
    case SerialAccess::JoinGroup:
        return QStringLiteral("Permission denied on %1: you are not in its group \"%2\". Join the group with "
                              "\"sudo usermod -aG %2 $USER\", then log out and log in again.")
            .arg(devicePath, group);
    case SerialAccess::LogInAgain:
        return QStringLiteral("Permission denied on %1: you have joined its group \"%2\", but this login started "
                              "before that. Log out and log in again.")
            .arg(devicePath, group);
    case SerialAccess::Allowed:            // the mode allows it, something else refused the open
    case SerialAccess::AskAdministrator:
        break;
    }
    return QStringLiteral("Permission denied on %1 (group \"%2\"): joining its group does not give access to it; "
                          "ask the administrator to let you read and write the device.")
        .arg(devicePath, group);
}

std::optional<QString> SerialAccessProblem(const QString& devicePath)
{
    if (::access(devicePath.toLocal8Bit().constData(), R_OK | W_OK) == 0 || !IsPermissionDenied(errno))
        return std::nullopt;
    return SerialPermissionText(devicePath);
}

QList<DeniedPort> DeniedSerialPorts(const PortMap& portMap)
{
    QList<DeniedPort> denied;
    for (int port = PortMap::FirstPort; port <= PortMap::LastPort; ++port) {
        const QString device = portMap.devicePath(port);
        if (device.isEmpty() || isEmptyUartSlot(device))
            continue;
        if (auto text = SerialAccessProblem(device))
            denied.append({port, device, *text});
    }
    return denied;
}
