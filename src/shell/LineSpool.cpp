#include "LineSpool.h"

#include <QByteArray>

LineSpool::LineSpool() : toDisk_(file_.open()) {}

void LineSpool::append(const QString& line)
{
    if (toDisk_) {
        // Length first: a line may hold any character.
        const QByteArray bytes = line.toUtf8();
        const qint32 size = qint32(bytes.size());
        if (file_.write(reinterpret_cast<const char*>(&size), sizeof size) == sizeof size
            && file_.write(bytes) == bytes.size()) {
            spooledBytes_ += qint64(sizeof size) + bytes.size();
            return;
        }
        toDisk_ = false;
    }
    inMemory_ << line;
}

void LineSpool::forEach(const std::function<void(const QString&)>& take)
{
    if (spooledBytes_ > 0 && file_.flush() && file_.seek(0)) {
        qint64 read = 0;
        while (read < spooledBytes_) {
            qint32 size = 0;
            if (file_.read(reinterpret_cast<char*>(&size), sizeof size) != sizeof size || size < 0)
                break;
            const QByteArray bytes = file_.read(size);
            if (bytes.size() != size)
                break;
            take(QString::fromUtf8(bytes));
            read += qint64(sizeof size) + size;
        }
    }
    for (const QString& line : std::as_const(inMemory_))
        take(line);
}
