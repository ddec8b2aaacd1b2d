/*
 * Draws or measures text in a rectangle under DT_-style flags, which are turned into Qt alignment
 * and text flags. With DT_CALCRECT it resizes the rectangle to the text instead of drawing.
 */
#include "TreeView/Source/paint/LTDrawText.h"

#include "Platform/graphics/PainterState.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Centre wins over right. Vertical alignment applies to single lines only; multi-line text is
// always top-aligned and wraps only with DT_WORDBREAK.
int QtFlags(unsigned flags)
{
    int qt = 0;
    if (flags & DT_CENTER)
        qt |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        qt |= Qt::AlignRight;
    else
        qt |= Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        qt |= Qt::TextSingleLine;
        qt |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        qt |= Qt::AlignTop;
        if (flags & DT_WORDBREAK)
            qt |= Qt::TextWordWrap;
    }
    if (!(flags & DT_NOPREFIX))
        qt |= Qt::TextShowMnemonic;
    // why: right and left are edges of the rectangle whatever the reading order; Qt would swap
    // them for right-to-left text.
    qt |= Qt::AlignAbsolute;
    return qt;
}

} // namespace

int DrawTextInRect(QPainter* painter, const QFont& font, const QString& text, TRect& r, unsigned flags)
{
    const QFontMetrics metrics(font);
    const int qtFlags = QtFlags(flags);
    if (flags & DT_CALCRECT) {
        // Wrapped multi-line text is measured at the rectangle's width (at least 1), any other
        // text at the effectively unbounded width 1 << 20.
        const int width = (flags & (DT_WORDBREAK)) && !(flags & DT_SINGLELINE) ? std::max(r.Width(), 1) : 1 << 20;
        const QRect bounds = metrics.boundingRect(QRect(r.Left, r.Top, width, 1 << 20), qtFlags & ~Qt::AlignVCenter, text);
        // Empty text still measures one line high.
        const int height = text.isEmpty() ? metrics.height() : bounds.height();
        r.Bottom = r.Top + height;
        // When wrapping, the right edge stays unless a word is wider than the rectangle: a
        // 140-pixel word in a 100-wide rectangle gives Right = Left + 140.
        if (!(flags & DT_WORDBREAK) || (flags & DT_SINGLELINE) || bounds.width() > r.Width())
            r.Right = r.Left + bounds.width();
        return height;
    }
    // Measuring needs no painter; drawing without one does nothing and returns 0.
    if (!painter)
        return 0;
    QString shown = text;
    // Eliding applies to single lines only; right-to-left text loses its start instead of its end.
    if ((flags & DT_END_ELLIPSIS) && (flags & DT_SINGLELINE))
        shown = metrics.elidedText(text, (flags & DT_RTLREADING) ? Qt::ElideLeft : Qt::ElideRight, r.Width());
    // The guard restores the font, layout direction and clip after drawing.
    const TPainterStateGuard guard(*painter);
    painter->setFont(font);
    if (flags & DT_RTLREADING)
        painter->setLayoutDirection(Qt::RightToLeft);
    QRect bounds;
    const QRect area = r.ToQt();
    if (flags & DT_NOCLIP) {
        painter->drawText(area, qtFlags | Qt::TextDontClip, shown, &bounds);
    } else {
        painter->setClipRect(area, Qt::IntersectClip);
        painter->drawText(area, qtFlags, shown, &bounds);
    }
    return bounds.height();
}
