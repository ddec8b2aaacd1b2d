#include "TreeView/Source/core/LTFrameStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QStyleOption>

QStyle* TLTFrameStyle::Target() const
{
    // FTarget is a QPointer, so it reads as null once the style it watched is destroyed; a deleted
    // target therefore falls back to the application style instead of leaving a dangling pointer.
    return FTarget ? FTarget.data() : QApplication::style();
}

QRect TLTFrameStyle::subElementRect(SubElement subElement, const QStyleOption* option, const QWidget* widget) const
{
    // The target style's rectangle is taken first for every element, so the ring is added inside
    // whatever frame width that style already gives.
    QRect r = Target()->subElementRect(subElement, option, widget);
    // The widget is matched by address, so another widget sharing this style object gets the
    // target style's answer unchanged.
    if (subElement != SE_ShapedFrameContents || widget != &FTree)
        return r;
    // why: the scroll area takes the frame's sides as the reading direction's start and end
    // and mirrors its layout for right-to-left reading; the ring's sides are the window's.
    const bool mirrored = option && option->direction == Qt::RightToLeft;
    const int start = mirrored ? FRing.right() : FRing.left();
    const int end = mirrored ? FRing.left() : FRing.right();
    // Top and bottom do not depend on direction. Example: ring left 3, right 5, right-to-left.
    // Then start = 5 and end = 3, so r loses 5 on its left and 3 on its right. After the scroll
    // area mirrors the layout, the window's right side ends 5 in and its left side 3 in, which
    // matches the ring as painted.
    return r.adjusted(start, FRing.top(), -end, -FRing.bottom());
}

int TLTFrameStyle::styleHint(StyleHint stylehint, const QStyleOption* opt, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    // The ring surrounds the scroll bars, so the frame may not go around the client area alone.
    if (stylehint == SH_ScrollView_FrameOnlyAroundContents && widget == &FTree)
        return 0;
    // Every other hint, and this hint for any other widget, comes from the target style.
    return Target()->styleHint(stylehint, opt, widget, returnData);
}

void TLTFrameStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    // From here to the end, every override only forwards to Target() with its arguments unchanged,
    // so painting, metrics and hit tests follow the target style.
    Target()->drawPrimitive(pe, opt, p, w);
}

void TLTFrameStyle::drawControl(ControlElement element, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    Target()->drawControl(element, opt, p, w);
}

void TLTFrameStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                       const QWidget* widget) const
{
    Target()->drawComplexControl(cc, opt, p, widget);
}

QStyle::SubControl TLTFrameStyle::hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt,
                                                        const QPoint& pt, const QWidget* widget) const
{
    return Target()->hitTestComplexControl(cc, opt, pt, widget);
}

QRect TLTFrameStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                    const QWidget* widget) const
{
    return Target()->subControlRect(cc, opt, sc, widget);
}

int TLTFrameStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    return Target()->pixelMetric(metric, option, widget);
}

QSize TLTFrameStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& contentsSize,
                                      const QWidget* w) const
{
    return Target()->sizeFromContents(ct, opt, contentsSize, w);
}

QPixmap TLTFrameStyle::standardPixmap(StandardPixmap standardPixmap, const QStyleOption* opt,
                                      const QWidget* widget) const
{
    return Target()->standardPixmap(standardPixmap, opt, widget);
}

QIcon TLTFrameStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                  const QWidget* widget) const
{
    return Target()->standardIcon(standardIcon, option, widget);
}

QPixmap TLTFrameStyle::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap, const QStyleOption* opt) const
{
    return Target()->generatedIconPixmap(iconMode, pixmap, opt);
}

int TLTFrameStyle::layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                                 Qt::Orientation orientation, const QStyleOption* option, const QWidget* widget) const
{
    return Target()->layoutSpacing(control1, control2, orientation, option, widget);
}

void TLTFrameStyle::polish(QWidget* widget)
{
    // Polishing and unpolishing go to whatever Target() is at that moment. A widget polished under
    // one target and unpolished after SetTarget changed it reaches two different styles.
    Target()->polish(widget);
}

void TLTFrameStyle::unpolish(QWidget* widget)
{
    Target()->unpolish(widget);
}

void TLTFrameStyle::polish(QPalette& palette)
{
    Target()->polish(palette);
}

QRect TLTFrameStyle::itemTextRect(const QFontMetrics& fm, const QRect& r, int flags, bool enabled,
                                  const QString& text) const
{
    return Target()->itemTextRect(fm, r, flags, enabled, text);
}

QRect TLTFrameStyle::itemPixmapRect(const QRect& r, int flags, const QPixmap& pixmap) const
{
    return Target()->itemPixmapRect(r, flags, pixmap);
}

void TLTFrameStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                                 const QString& text, QPalette::ColorRole textRole) const
{
    Target()->drawItemText(painter, rect, flags, pal, enabled, text, textRole);
}

void TLTFrameStyle::drawItemPixmap(QPainter* painter, const QRect& rect, int alignment, const QPixmap& pixmap) const
{
    Target()->drawItemPixmap(painter, rect, alignment, pixmap);
}

QPalette TLTFrameStyle::standardPalette() const
{
    // The palette comes from the target style, so the tree takes on that style's colours.
    return Target()->standardPalette();
}
