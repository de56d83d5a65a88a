#pragma once
#include "ManualPicture.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

// Saves a picture of a window into the build folder ("ui-snapshots"), for
// people to review the layouts; scripts/manual-screenshots.sh copies the
// manual's pictures from there. A picture the manual shows under the same
// name must match the window within a small tolerance (fonts render a few
// pixels differently from one machine to the next), so a window that changed
// fails here until its picture in the manual is made again. Returns false
// when nothing could be saved.
inline bool Snapshot(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(TOLVI_BINARY_DIR "/ui-snapshots");
    QDir().mkpath(folder);
    widget->ensurePolished();
    if (!widget->testAttribute(Qt::WA_WState_Created))
        widget->adjustSize();
    const QImage picture = widget->grab().toImage();
    const QString manual = QStringLiteral(TOLVI_SOURCE_DIR "/docs/manual/images/") + name + QStringLiteral(".png");
    if (QFileInfo::exists(manual)) {
        const QString difference = PictureDifference(QImage(manual), picture);
        EXPECT_TRUE(difference.isEmpty()) << "docs/manual/images/" << name.toStdString() << ".png: "
                                          << difference.toStdString()
                                          << " (run scripts/manual-screenshots.sh, review and commit)";
    }
    return picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
