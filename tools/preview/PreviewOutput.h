#pragma once
// What the preview tools share: the output folder, and widgets written to images in it.

#include <QDir>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace larchwell::preview {

// The folder at `path`, made if need be; none (after a message) when it cannot be made.
inline std::optional<QDir> outputDirectory(const QString& path) {
    QDir directory(path);
    if (!directory.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(path));
        return std::nullopt;
    }
    return directory;
}

// Writes the widget as it is drawn now to `file` in the folder and prints the path.
inline bool writeImage(QWidget& widget, const QDir& directory, const QString& file) {
    const QString path = directory.filePath(file);
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace larchwell::preview
