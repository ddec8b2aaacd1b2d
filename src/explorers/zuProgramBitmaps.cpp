#include "explorers/zuProgramBitmaps.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace {

// A 64-pixel tile of soft diagonal bands over a pale ground; the bands run out at the tile's
// edges where the next tile takes them up, so the tiled picture shows no seams.
QImage DrawBackgroundTile()
{
    constexpr int Size = 64;
    QImage tile(Size, Size, QImage::Format_RGB32);
    tile.fill(QColor(0xFB, 0xFC, 0xFE));
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0xEC, 0xF1, 0xF8), 1));
    // why: a band every 16 pixels along x + y = c; shifted copies by the tile size close the seams.
    for (int c = -Size; c <= 2 * Size; c += 16)
        for (int shift : {-Size, 0, Size})
            painter.drawLine(c + shift, 0, c + shift - Size, Size);
    painter.setPen(QPen(QColor(0xF3, 0xF6, 0xFB), 1));
    for (int c = -Size + 8; c <= 2 * Size; c += 16)
        painter.drawLine(c, 0, c - Size, Size);
    return tile;
}

} // namespace

QImage ProgramBitmap(std::string_view name)
{
    if (name == "B1") {
        static const QImage background = DrawBackgroundTile();
        return background;
    }
    return {};
}
