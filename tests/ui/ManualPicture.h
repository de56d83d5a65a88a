#pragma once
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>

// How far a picture in the manual is from the window it shows: empty when
// they match within the tolerance, else what differs. A pixel counts as
// changed when a colour channel moved by more than ChannelTolerance (smoothed
// text edges move less); the pictures match when they have one size and at
// most ChangedShare of their pixels changed.
inline QString PictureDifference(const QImage& committed, const QImage& made)
{
    constexpr int ChannelTolerance = 48;
    constexpr double ChangedShare = 0.005;
    if (committed.isNull())
        return QStringLiteral("the manual's picture cannot be read");
    if (committed.size() != made.size())
        return QStringLiteral("%1x%2 in the manual, %3x%4 now")
            .arg(committed.width()).arg(committed.height()).arg(made.width()).arg(made.height());
    const QImage a = committed.convertToFormat(QImage::Format_RGB32);
    const QImage b = made.convertToFormat(QImage::Format_RGB32);
    qint64 changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int moved = std::max({std::abs(qRed(left[x]) - qRed(right[x])),
                std::abs(qGreen(left[x]) - qGreen(right[x])), std::abs(qBlue(left[x]) - qBlue(right[x]))});
            if (moved > ChannelTolerance)
                ++changed;
        }
    }
    const qint64 total = qint64(a.width()) * a.height();
    if (changed <= qint64(double(total) * ChangedShare))
        return {};
    return QStringLiteral("%1 of %2 pixels differ").arg(changed).arg(total);
}
