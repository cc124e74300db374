#include "app/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement)
{
    if (placement.geometry.isValid()) {
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens()) {
            onScreen = onScreen || screen->availableGeometry().intersects(placement.geometry);
        }
        if (onScreen) {
            window.setGeometry(placement.geometry);
        }
    }
    if (placement.maximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

TWindowPlacement WindowPlacementOf(const QWidget& window)
{
    TWindowPlacement p;
    p.maximized = window.isMaximized();
    p.geometry = p.maximized ? window.normalGeometry() : window.geometry();
    return p;
}
