#include "ApplicationIcon.h"

#include "BuildConfig.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace larchwell {

namespace {

const QString pictureFile = QStringLiteral(":/larchwell/icon.svg");

// The picture at `pixels`, drawn by Qt's SVG image plugin: loaded when a window first shows
// the icon, where a library linked to the program would be loaded with it at every start.
QImage picture(const QSize& pixels) {
    QImageReader reader(pictureFile);
    reader.setScaledSize(pixels);
    return reader.read();
}

// The picture drawn when a window asks for it, at the size it asks for: a tray program may
// never open a window, and the icon is no memory of its own until one does. Where an icon theme
// holds the application's own picture, that one, looked up then too: the lookup reads the
// themes' folders, which the start need not wait for.
class PictureEngine final : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        if (const QIcon& icon = themed(); !icon.isNull())
            icon.paint(painter, rect, Qt::AlignCenter, mode, state);
        else
            painter->drawImage(rect, picture(rect.size() * painter->device()->devicePixelRatio()));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (const QIcon& icon = themed(); !icon.isNull())
            return icon.pixmap(size, mode, state);
        return QPixmap::fromImage(picture(size));
    }

    // The sizes a window manager is offered, as an icon theme installs them.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (const QIcon& icon = themed(); !icon.isNull())
            return icon.availableSizes(mode, state);
        QList<QSize> sizes;
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes.push_back(QSize(size, size));
        return sizes;
    }

    QIconEngine* clone() const override { return new PictureEngine(*this); }
    QString key() const override { return QStringLiteral("larchwell-picture"); }

  private:
    const QIcon& themed() {
        if (!themeAsked_) {
            themeAsked_ = true;
            const QString name = QString::fromUtf8(applicationIdentifier());
            if (QIcon::hasThemeIcon(name))
                themed_ = QIcon::fromTheme(name);
        }
        return themed_;
    }

    bool themeAsked_ = false;
    QIcon themed_;
};

} // namespace

QIcon applicationIcon() {
    return QIcon(new PictureEngine);
}

} // namespace larchwell
