/*
 * Copies the screen pixels in a rectangle, in screen coordinates, into a 32-bit image; the screen
 * is the one under the rectangle's centre, or else the primary one. Areas that cannot be read stay
 * black, and the shot is drawn into the full target rectangle, so a shot of another pixel size is
 * scaled to fit.
 */
#include "TreeView/Source/paint/LTScreenCopy.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

QImage CopyScreenArea(const QRect& r)
{
    QImage result(r.size(), QImage::Format_ARGB32);
    result.fill(Qt::black);
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return result;
    const QRect geometry = screen->geometry();
    const QPixmap shot = screen->grabWindow(0, r.x() - geometry.x(), r.y() - geometry.y(), r.width(), r.height());
    if (!shot.isNull()) {
        QPainter painter(&result);
        painter.drawPixmap(QRect(QPoint(0, 0), r.size()), shot);
    }
    return result;
}
