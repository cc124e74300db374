#include "app/window_geometry.h"

#include "app/window_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// The room the window frame takes around the client area, which is what the
// placement stores and sets. Known once the window has been shown; before,
// an estimate from the style, so that the title bar fits on the screen too.
QMargins frameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    const QMargins known(client.left() - frame.left(),
                         client.top() - frame.top(),
                         frame.right() - client.right(),
                         frame.bottom() - client.bottom());
    if (!known.isNull()) {
        return known;
    }
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, title + border, border, border};
}

// What the window needs at least: its own minimum, or what its layout needs
// when that is more. Asked before the window shows, so its style and fonts are
// put in place first: they decide the sizes of its controls.
QSize minimumOf(QWidget& window)
{
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    return window.minimumSize().expandedTo(window.minimumSizeHint());
}

} // namespace

void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement)
{
    const QMargins frame = frameMargins(window);
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry().marginsRemoved(frame));
    }
    if (const std::optional<QRect> fitted = FitWindowRect(placement.geometry, areas, minimumOf(window))) {
        window.setGeometry(*fitted);
    } else {
        FitWindowToScreen(window);
    }
    if (placement.maximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

void FitWindowToScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry().marginsRemoved(frameMargins(window));
    const QSize size = FitWindowSize(window.size(), area, minimumOf(window));
    if (size != window.size()) {
        window.resize(size);
    }
}

TWindowPlacement WindowPlacementOf(const QWidget& window)
{
    TWindowPlacement p;
    p.maximized = window.isMaximized();
    p.geometry = p.maximized ? window.normalGeometry() : window.geometry();
    return p;
}
