#include "app/ui/SplashWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSplashScreen>
#include <QSvgRenderer>
#include <QTimer>

// The picture lives in this library's resources, which a program linking the
// library statically must register before use.
static void InitSplashResources() {
    Q_INIT_RESOURCE(app_ui);
}

namespace varkona {

QWidget* ShowSplash(QWidget* window) {
    InitSplashResources();
    QSvgRenderer svg(QStringLiteral(":/app/icons/splash.svg"));
    const QSize size = svg.defaultSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    // Drawn at the screen's pixel density, so it stays sharp on HiDPI screens.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        svg.render(&p, QRectF(QPointF(0, 0), size));
    }
    auto* splash = new QSplashScreen(screen, picture, Qt::WindowStaysOnTopHint);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    if (screen != nullptr) {
        QRect r(QPoint(0, 0), size);
        r.moveCenter(screen->geometry().center());
        splash->move(r.topLeft());
    }
    splash->show();
    // Stay above the main window, which is shown after this; some desktops
    // ignore the stay-on-top hint.
    QTimer::singleShot(0, splash, [splash] { splash->raise(); });
    QPointer<QWidget> frame(window);
    QTimer::singleShot(kSplashMilliseconds, splash, [splash, frame] {
        splash->close();
        if (frame) {
            frame->update();
        }
    });
    return splash;
}

}  // namespace varkona
