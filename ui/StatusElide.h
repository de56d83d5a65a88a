#pragma once
#include <QString>
#include <functional>

// Shortens a status message to fit room pixels. A message that names a
// path ('/home/user/.../week.sch', quoted or a word with slashes) gives up
// the middle of that path's folders first (its file name stays whole), so
// the sentence around it stays whole;
// only when even that does not fit is the middle of the message left out.
// width measures a text in pixels.
QString ElideStatusText(const QString& text, int room, const std::function<int(const QString&)>& width,
    const std::function<QString(const QString&, int)>& elideMiddle);
