#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <functional>

// Lines set aside until they are wanted, in the order they came, kept in a
// temporary file so memory does not grow with their number (the lines a
// data file logs once it is written). Where the temporary file cannot be
// made or runs out of room, the lines from there on are kept in memory.
class LineSpool {
public:
    LineSpool();
    void append(const QString& line);
    // Each line once, in order.
    void forEach(const std::function<void(const QString&)>& take);

private:
    QTemporaryFile file_;
    bool toDisk_ = false;
    qint64 spooledBytes_ = 0;   // the whole lines in the file
    QStringList inMemory_;
};
