#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

namespace island::ui {

// A transparent ARGB32 premultiplied picture from zeroed memory (transparent in premultiplied ARGB): fresh
// pages come zeroed from the system, so no pass writes the whole picture, and the pages the drawing never
// reaches (the clear panel around a card) are never touched until they are read. A window's picture is
// megabytes.
QImage transparentImage(QSize pixels);

// The rows of `image` (whole rows, in its pixels) that lie wholly in pages of memory this process has
// neither written nor read since the system handed them out. Such anonymous memory reads as zero, so in a
// picture from transparentImage these rows are clear without being looked at: looking would fault every
// page in. Pages out in swap count as touched. Empty where the system does not tell
// (/proc/self/pagemap unreadable).
QRegion untouchedRows(const QImage& image);

}  // namespace island::ui
