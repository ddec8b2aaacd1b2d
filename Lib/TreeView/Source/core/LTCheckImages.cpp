/*
 * Draws in code the image lists used for check boxes, radio buttons, push buttons and header
 * glyphs, and keeps them in one function-local holder of nine lists. CreateCheckImageSets
 * allocates all nine and fills them. ReloadCheckImageSets redraws into the same list objects when
 * the application's palette cache key differs from the one recorded at the last fill.
 * FreeCheckImageSets drops them all, after which every lookup returns null. Colours come from
 * QApplication's palette at drawing time, except for the XP set and the stripe of the utility set.
 * The two system sets copy their push button images from already filled drawn sets, so the fill
 * order matters.
 */
#include "TreeView/Source/core/LTCheckImages.h"

#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <array>
#include <memory>

namespace {

// Width and height in pixels of every drawn tile. The system sets size their tiles by the style's
// indicator metric instead and centre these 16-pixel button images in them.
constexpr int TileSize = 16;

// The glyph a checked box shows; a mixed box always gets a filled square instead, whatever this
// says.
enum class TMark { Cross, Tick };

// How one drawn set looks; the colours follow the palette as the strips were remapped to the
// system colours.
struct TSetLook {
    // Outline of the box, circle or mark area; a disabled tile uses the palette's Mid instead.
    QColor Frame;
    // Fill, HotFill and PressedFill are picked by the Normal, Hot and Pressed variants; Disabled
    // ignores all three and takes the palette's Button colour.
    QColor Fill;
    QColor HotFill;
    QColor PressedFill;
    // Used for the tick or cross, the radio dot and the mixed square alike.
    QColor MarkColor;
    TMark Mark;
    // Thins the outline pen from 1.5 to 1.0 and leaves out the light top and left edge of the push
    // button.
    bool Flat;
};

// The order matches the image layout: FillDrawnSet adds Empty once, then four variants per later
// group, so image index = 1 + 4 × (group position after Empty) + variant. BoxOn Hot gives 1 + 4 ×
// 3 + 1 = 14.
enum class TGroup { Empty, RadioOff, RadioOn, BoxOff, BoxOn, BoxMixed, Button };
enum class TVariant { Normal, Hot, Pressed, Disabled };

// The mark area is the box inset by 3.5 on every side. For the 12-pixel box at (1.5, 1.5), that is
// the square from (5, 5) to (10, 10). A tick there runs through (5, 7.5), (7, 10) and (10, 5).
void DrawMark(QPainter& p, const QRectF& box, TMark mark, const QColor& color)
{
    QPen pen(color, 2.0);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QRectF m = box.adjusted(3.5, 3.5, -3.5, -3.5);
    if (mark == TMark::Cross) {
        p.drawLine(m.topLeft(), m.bottomRight());
        p.drawLine(m.topRight(), m.bottomLeft());
    } else {
        QPainterPath path;
        path.moveTo(m.left(), m.center().y());
        path.lineTo(m.left() + m.width() * 0.4, m.bottom());
        path.lineTo(m.right(), m.top());
        // Without this, drawPath would fill the open tick shape with the fill brush the caller
        // left set.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

QPixmap DrawTile(const TSetLook& look, TGroup group, TVariant variant)
{
    QPixmap tile(TileSize, TileSize);
    tile.fill(Qt::transparent);
    // An Empty tile stays fully transparent, and no painter is opened for it.
    if (group == TGroup::Empty)
        return tile;
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = QApplication::palette();
    const bool disabled = variant == TVariant::Disabled;
    QColor fill = variant == TVariant::Hot ? look.HotFill : variant == TVariant::Pressed ? look.PressedFill : look.Fill;
    if (disabled)
        fill = pal.color(QPalette::Button);
    const QColor frame = disabled ? pal.color(QPalette::Mid) : look.Frame;
    const QColor markColor = disabled ? pal.color(QPalette::Mid) : look.MarkColor;
    // The box spans 1.5 to 13.5, so even the 1.5-pixel outline stays inside the 16-pixel tile.
    const QRectF box(1.5, 1.5, 12, 12);
    p.setPen(QPen(frame, look.Flat ? 1.0 : 1.5));
    p.setBrush(fill);
    switch (group) {
    case TGroup::RadioOff:
    case TGroup::RadioOn:
        p.drawEllipse(box);
        if (group == TGroup::RadioOn) {
            p.setPen(Qt::NoPen);
            p.setBrush(markColor);
            // The dot has radius 2.5 around the box centre (7.5, 7.5).
            p.drawEllipse(box.center(), 2.5, 2.5);
        }
        break;
    // Buttons take only Flat from the look. Their colours all come from the palette, with Mid as
    // the face only when pressed.
    case TGroup::Button: {
        const QRectF button(0.5, 0.5, 15, 15);
        p.setBrush(disabled ? pal.color(QPalette::Button) : variant == TVariant::Pressed ? pal.color(QPalette::Mid)
                                                                                          : pal.color(QPalette::Button));
        p.setPen(QPen(pal.color(QPalette::Shadow), 1.0));
        p.drawRect(button);
        if (variant != TVariant::Pressed && !look.Flat) {
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(QPointF(1.5, 1.5), QPointF(14, 1.5));
            p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, 14));
        }
        // Hot adds a highlight frame one pixel inside the outer rectangle.
        if (variant == TVariant::Hot) {
            p.setPen(QPen(pal.color(QPalette::Highlight), 1.0));
            p.drawRect(button.adjusted(1, 1, -1, -1));
        }
        break;
    }
    // Reached by BoxOff, BoxOn and BoxMixed, since Empty returned earlier.
    default:
        p.drawRect(box);
        if (group == TGroup::BoxOn)
            DrawMark(p, box, look.Mark, markColor);
        else if (group == TGroup::BoxMixed) {
            p.setPen(Qt::NoPen);
            p.setBrush(markColor);
            // The mixed square is the box inset by 3, a 6×6 square at (4.5, 4.5).
            p.drawRect(box.adjusted(3, 3, -3, -3));
        }
        break;
    }
    return tile;
}

// Produces 1 + 6 × 4 = 25 images in the layout of the header. ReloadCheckImageSets clears each
// list before refilling.
void FillDrawnSet(TCustomImageList& list, const TSetLook& look)
{
    list.SetSize(TileSize, TileSize);
    list.Add(DrawTile(look, TGroup::Empty, TVariant::Normal).toImage());
    for (TGroup group : {TGroup::RadioOff, TGroup::RadioOn, TGroup::BoxOff, TGroup::BoxOn, TGroup::BoxMixed,
                         TGroup::Button})
        for (TVariant variant : {TVariant::Normal, TVariant::Hot, TVariant::Pressed, TVariant::Disabled})
            list.Add(DrawTile(look, group, variant).toImage());
}

// The platform's own check boxes and radio buttons, drawn by the style.
void FillSystemSet(TCustomImageList& list, bool flat, const TCustomImageList& buttons)
{
    QStyle* style = QApplication::style();
    // Three pixels are added around the style's indicator; the indicator is drawn at (1, 2) with
    // size w−3 by h−3.
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth) + 3;
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight) + 3;
    list.SetSize(w, h);
    QPixmap empty(w, h);
    empty.fill(Qt::transparent);
    list.Add(empty.toImage());
    // Makes images 1 to 20. i % 4 picks the variant: 0 enabled, 1 hover, 2 sunken, 3 without
    // State_Enabled as disabled. For example, i = 13 is a checked check box with mouse-over, image
    // 14.
    for (int i = 0; i < 20; ++i) {
        QPixmap tile(w, h);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        QStyleOptionButton option;
        option.rect = QRect(1, 2, w - 3, h - 3);
        option.palette = QApplication::palette();
        const int state = i % 4;
        option.state = state == 3 ? QStyle::State_None : QStyle::State_Enabled;
        if (state == 1)
            option.state |= QStyle::State_MouseOver;
        if (state == 2)
            option.state |= QStyle::State_Sunken;
        if (flat)
            option.features |= QStyleOptionButton::Flat;
        // checked also holds for 16 to 19, but those take the branch below and get State_NoChange
        // as mixed.
        const bool checked = (i >= 4 && i <= 7) || i >= 12;
        if (i >= 16)
            option.state |= QStyle::State_NoChange;
        else
            option.state |= checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(i <= 7 ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &option, &p);
        p.end();
        list.Add(tile.toImage());
    }
    // Images 21 to 24 are the given set's push buttons, centred. With an indicator metric of 13, w
    // is 16 and the offset is 0.
    for (int i = 21; i <= 24; ++i) {
        QPixmap tile(w, h);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.drawImage((w - TileSize) / 2, (h - TileSize) / 2, buttons.Image(i));
        p.end();
        list.Add(tile.toImage());
    }
}

// Nine 16-pixel tiles. Each call of tile paints one into a fresh transparent pixmap and adds it to
// the list.
void FillUtilitySet(TCustomImageList& list)
{
    const QPalette pal = QApplication::palette();
    list.SetSize(TileSize, TileSize);
    auto tile = [&](auto draw) {
        QPixmap pixmap(TileSize, TileSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        p.end();
        list.Add(pixmap.toImage());
    };
    const QColor mark = pal.color(QPalette::Highlight);
    const QColor text = pal.color(QPalette::ButtonText);
    auto dropMark = [&](bool left) {
        tile([&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            const qreal x = left ? 1 : 13;
            // Each drop mark is a bar 2 pixels wide and 14 high, at the left or right edge.
            p.drawRect(QRectF(x, 1, 2, 14));
        });
    };
    auto sortGlyph = [&](bool up, bool themed) {
        tile([&](QPainter& p) {
            p.setPen(Qt::NoPen);
            // The themed glyphs differ only in colour, using Mid instead of ButtonText.
            p.setBrush(themed ? pal.color(QPalette::Mid) : text);
            const QPolygonF triangle = up ? QPolygonF({QPointF(4, 10), QPointF(12, 10), QPointF(8, 5)})
                                          : QPolygonF({QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)});
            p.drawPolygon(triangle);
        });
    };
    dropMark(true);
    dropMark(false);
    sortGlyph(false, false); // 2 descending
    sortGlyph(true, false);  // 3 ascending
    sortGlyph(false, true);  // 4 descending, themed
    sortGlyph(true, true);   // 5 ascending, themed
    for (int part = 0; part < 3; ++part)
        tile([&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xF8, 0xB3, 0x30));
            // All three parts are 3 rows high at the bottom of the tile. Part 0 leaves the first
            // column clear, part 2 the last, and part 1 covers the full width. The colour is
            // fixed, not taken from the palette.
            p.drawRect(QRectF(part == 0 ? 1 : 0, 13, part == 2 ? 15 : 16, 3));
        });
}

struct TImageSets {
    // Slots 0 to 7 follow SlotOf and slot 8 holds the utility set. All stay null until
    // CreateCheckImageSets runs.
    std::array<std::unique_ptr<TCustomImageList>, 9> Lists;
    // The palette the sets were drawn with.
    qint64 PaletteKey = 0;
};

TImageSets& Sets()
{
    // Built on the first call and shared by every caller.
    static TImageSets sets;
    return sets;
}

// Slots of Sets().Lists by kind; 8 is the utility set.
int SlotOf(TCheckImageKind kind)
{
    switch (kind) {
    case TCheckImageKind::ckLightCheck:
        return 0;
    case TCheckImageKind::ckDarkCheck:
        return 1;
    case TCheckImageKind::ckLightTick:
        return 2;
    case TCheckImageKind::ckDarkTick:
        return 3;
    case TCheckImageKind::ckFlat:
        return 4;
    case TCheckImageKind::ckXP:
        return 5;
    case TCheckImageKind::ckSystem:
        return 6;
    case TCheckImageKind::ckSystemFlat:
        return 7;
    // Any other kind gives −1, which CheckImagesForKind turns into a null result.
    default:
        return -1;
    }
}

} // namespace

TCustomImageList* CheckImagesForKind(TCheckImageKind kind)
{
    const int slot = SlotOf(kind);
    // The holder keeps ownership, and the result is null before creation and after
    // FreeCheckImageSets.
    return slot < 0 ? nullptr : Sets().Lists[static_cast<size_t>(slot)].get();
}

TCustomImageList* UtilityGlyphSet()
{
    return Sets().Lists[8].get();
}

namespace {

void FillColouredSets()
{
    auto& lists = Sets().Lists;
    const QPalette pal = QApplication::palette();
    // The key is recorded before drawing; ReloadCheckImageSets compares against it to skip a
    // redraw when the palette is unchanged.
    Sets().PaletteKey = pal.cacheKey();
    const QColor window = pal.color(QPalette::Base);
    const QColor face = pal.color(QPalette::Button);
    const QColor shadow = pal.color(QPalette::Mid);
    const QColor text = pal.color(QPalette::ButtonText);
    // Hover fill for the light sets: the Base colour darkened by a factor of 108/100.
    const QColor hot = window.darker(108);
    // Sets 0 and 2 draw a Mid frame on Base, sets 1 and 3 a ButtonText frame on Button. Cross
    // versus tick is the only other difference; set 4 is the light tick set made flat.
    FillDrawnSet(*lists[0], {shadow, window, hot, face, text, TMark::Cross, false});
    FillDrawnSet(*lists[1], {text, face, face.lighter(110), shadow, text, TMark::Cross, false});
    FillDrawnSet(*lists[2], {shadow, window, hot, face, text, TMark::Tick, false});
    FillDrawnSet(*lists[3], {text, face, face.lighter(110), shadow, text, TMark::Tick, false});
    FillDrawnSet(*lists[4], {shadow, window, hot, face, text, TMark::Tick, true});
    // why: the XP look keeps its own colours, as its strip was not remapped.
    FillDrawnSet(*lists[5], {QColor(0x1C, 0x51, 0x80), QColor(0xF4, 0xF4, 0xF0), QColor(0xFF, 0xF0, 0xCF),
                             QColor(0xB0, 0xB0, 0xA7), QColor(0x21, 0xA1, 0x21), TMark::Tick, false});
    FillUtilitySet(*lists[8]);
    // Must come after lists 1 and 4 are filled, because the system sets copy their push button
    // images 21 to 24 from them.
    FillSystemSet(*lists[6], false, *lists[1]);
    FillSystemSet(*lists[7], true, *lists[4]);
}

} // namespace

void CreateCheckImageSets()
{
    // Replaces any lists made earlier, so pointers returned before this call no longer refer to
    // the held lists.
    for (auto& list : Sets().Lists)
        list = std::make_unique<TCustomImageList>(nullptr);
    FillColouredSets();
}

void ReloadCheckImageSets()
{
    auto& lists = Sets().Lists;
    // Nothing happens when the sets were never created or were freed, or when the palette key
    // still matches.
    if (!lists[0] || Sets().PaletteKey == QApplication::palette().cacheKey())
        return;
    for (auto& list : lists)
        list->Clear();
    // All nine lists are redrawn, the XP and utility sets included.
    FillColouredSets();
}

// After this, CheckImagesForKind and UtilityGlyphSet return null and ReloadCheckImageSets does
// nothing.
void FreeCheckImageSets()
{
    for (auto& list : Sets().Lists)
        list.reset();
}
