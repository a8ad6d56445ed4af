#pragma once
// The tray icon drawn for a status title ("🟢 42%", "⚪ 42%", "❓", "⏳"): the title's leading
// glyph as a coloured disc or symbol, its percentage as digits on it.

#include "Models.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <string>
#include <string_view>

namespace larchwell {

struct TrayPicture {
    enum class Mark { none, status, error, start, fetching };
    Mark mark = Mark::none;
    Status status = Status::ok; // for Mark::status
    std::string digits;         // the percentage's digits in ASCII; empty when there is none
    bool operator==(const TrayPicture&) const = default;
};

// Reads a title: its leading glyph and the digits of the (locale-formatted) rest.
TrayPicture trayPicture(std::string_view title);

// The picture drawn on a transparent square of `pixels` device pixels.
QImage paintTrayIcon(const TrayPicture& picture, int pixels);

// The picture at the sizes trays ask for, at pixel ratio 1, 2 and the screen's.
QList<QImage> trayImages(const TrayPicture& picture, qreal screenRatio);
// Those images as one icon, for Qt's own tray icon.
QIcon trayIcon(const QList<QImage>& images);

} // namespace larchwell
