#pragma once
// What the preview tools share: the output folder from the command line, and widgets written
// to images in it.

#include <QDir>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace larchwell::preview {

// The folder named by the only argument, made if need be; none (after a message) otherwise.
inline std::optional<QDir> outputDirectory(int argc, char** argv, const char* program) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", program);
        return std::nullopt;
    }
    QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.mkpath(QStringLiteral(".")))
        return std::nullopt;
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
