#include "ApplicationIcon.h"

#include "BuildConfig.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace larchwell {

namespace {

const QString pictureFile = QStringLiteral(":/larchwell/icon.svg");

// The picture drawn when a window asks for it, at the size it asks for: a tray program may
// never open a window, and the icon is no memory of its own until one does.
class PictureEngine final : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer(pictureFile).render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // The sizes a window manager is offered, as an icon theme installs them.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes.push_back(QSize(size, size));
        return sizes;
    }

    QIconEngine* clone() const override { return new PictureEngine; }
    QString key() const override { return QStringLiteral("larchwell-picture"); }
};

} // namespace

QIcon applicationIcon() {
    const QString name = QString::fromUtf8(applicationIdentifier());
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QIcon(new PictureEngine);
}

} // namespace larchwell
