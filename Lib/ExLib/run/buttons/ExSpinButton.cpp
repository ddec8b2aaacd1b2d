/*
 * Paints a two-half up/down spin button from pictures kept in a shared cache. TSpinButtonBitmaps
 * renders one picture per press, hover and disabled state for a given size, style and custom-glyph
 * choice; TSpinButtonBitmapsManager keeps these entries sorted and reference counted so buttons
 * with the same key share them. The manager is created on first use, each button registers as a
 * client in its constructor, and RemoveSpinButtonClient destroys it with all entries when the
 * count reaches zero. A button acquires its entry lazily in Paint and releases it when its key
 * changes. A left press picks a half, fires its click and starts a repeat timer.
 */
#include "ExLib/run/buttons/ExSpinButton.h"

#include "ExLib/run/controls/ExDrawUtils.h"
#include "ExLib/run/controls/ExThemes.h"

#include "Platform/core/Application.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// A function-local slot, so the manager can be created on demand and reset later, and
// SpinButtonBitmapsManagerExists can test it without creating it.
std::unique_ptr<TSpinButtonBitmapsManager>& ManagerSlot()
{
    static std::unique_ptr<TSpinButtonBitmapsManager> manager;
    return manager;
}

QColor Rgb(TColor color)
{
    return ToQColor(ColorToRGB(color));
}

void Line(QPainter& p, int x1, int y1, int x2, int y2, TColor color)
{
    p.setPen(Rgb(color));
    p.drawLine(x1, y1, x2, y2);
}

// A one-pixel soft edge along the upper and left sides (or the lower and right ones) of `r`.
void UpperLeftEdge(QPainter& p, const QRect& r, bool sunken)
{
    // Raised edges are light above and left; sunken swaps the two colours.
    const TColor c = sunken ? clBtnShadow : clBtnHighlight;
    Line(p, r.left(), r.top(), r.right(), r.top(), c);
    Line(p, r.left(), r.top(), r.left(), r.bottom(), c);
}

void LowerRightEdge(QPainter& p, const QRect& r, bool sunken)
{
    const TColor c = sunken ? clBtnHighlight : clBtnShadow;
    Line(p, r.left(), r.bottom(), r.right(), r.bottom(), c);
    Line(p, r.right(), r.top(), r.right(), r.bottom(), c);
}

// Draws the dark pixels of an arrow picture at (x, y) in `color`.
void StampArrow(QPainter& p, const QImage& arrow, int x, int y, TColor color)
{
    p.setPen(Rgb(color));
    for (int row = 0; row < arrow.height(); ++row)
        for (int col = 0; col < arrow.width(); ++col)
            if (qGray(arrow.pixel(col, row)) < 128)
                p.drawPoint(x + col, y + row);
}

// The element of one half in a state, as the theme draws it.
TThemedState ThemedStateOf(int state)
{
    // Maps the 0 to 3 codes used in StatePairs to theme states.
    switch (state) {
    case 1: return TThemedState::Pressed;
    case 2: return TThemedState::Hot;
    case 3: return TThemedState::Disabled;
    default: return TThemedState::Normal;
    }
}

// (upper, lower) states of each picture: 0 normal, 1 pressed, 2 hot, 3 disabled.
constexpr int StatePairs[TSpinButtonBitmaps::PictureCount][2] = {{1, 0}, {0, 1}, {0, 0}, {3, 3}, {2, 0}, {0, 2}};

} // namespace

// With pole the arrow is a 7-wide triangle of 4 rows; without it, a 6-wide head of rows 2, 4, 6 on
// a 2-wide stem of three rows.
QImage SpinArrowPicture(bool up, bool pole)
{
    // Row widths from the point down.
    const std::vector<int> rows = pole ? std::vector<int>{1, 3, 5, 7} : std::vector<int>{2, 4, 6, 2, 2, 2};
    const int width = pole ? 7 : 6;
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A down arrow is filled from the last row up, so its point ends at the bottom.
        const int row = up ? static_cast<int>(i) : static_cast<int>(rows.size() - 1 - i);
        // Centres each row; for example a row of 2 in width 6 covers columns 2 and 3.
        const int start = (width - rows[i]) / 2;
        for (int x = start; x < start + rows[i]; ++x)
            image.setPixel(x, row, qRgb(0, 0, 0));
    }
    return image;
}

// ---- the cache entry

TSpinButtonBitmaps::TSpinButtonBitmaps(int width, int height, TExSpinButtonStyle style, bool customGlyphs)
    : FWidth(width), FHeight(height), FStyle(style), FCustomGlyphs(customGlyphs)
{
}

bool TSpinButtonBitmaps::Less(int width, int height, TExSpinButtonStyle style, bool customGlyphs) const
{
    // Lexicographic order by width, height, style and custom glyphs; Acquire's search and insert
    // rely on this same order.
    return std::tuple(FWidth, FHeight, static_cast<int>(FStyle), FCustomGlyphs) <
           std::tuple(width, height, static_cast<int>(style), customGlyphs);
}

bool TSpinButtonBitmaps::Matches(int width, int height, TExSpinButtonStyle style, bool customGlyphs) const
{
    return FWidth == width && FHeight == height && FStyle == style && FCustomGlyphs == customGlyphs;
}

void TSpinButtonBitmaps::Render()
{
    // Whether themes are on is noted at each render, because Draw chooses hot pictures and
    // DrawGlyphs its placement by it.
    NeedsRender = false;
    ++RenderCount;
    FThemed = CurrentThemeServices().ThemesEnabled();
    // Clearing every image leaves pictures that are not rendered null, so Draw skips them; a zero
    // or negative size leaves all of them null.
    for (QImage& image : FImages)
        image = QImage();
    if (FWidth <= 0 || FHeight <= 0)
        return;
    if (FStyle == TExSpinButtonStyle::sbsClassic)
        RenderClassic(FThemed);
    else
        RenderDiagonal(FThemed);
}

void TSpinButtonBitmaps::DrawArrows(QImage& image, Picture p)
{
    // Custom glyphs replace the drawn arrows; DrawGlyphs paints them over the picture later.
    if (FCustomGlyphs)
        return;
    QPainter painter(&image);
    const TColor ink = p == DisabledPicture ? clBtnShadow : clBtnText;
    const auto place = [](double v) { return static_cast<int>(std::lround(v)); };
    if (FStyle == TExSpinButtonStyle::sbsDefault) {
        const QImage up = SpinArrowPicture(true, false);
        const QImage down = SpinArrowPicture(false, false);
        // The up arrow sinks one more pixel while the upper half is pressed.
        const int k = p == PressedUp ? 2 : 1;
        // Arrows sit at the quarter points, up at upper left and down at lower right. For 20 by 20
        // with 6-pixel arrows: up at (3, 3), down at (11, 11).
        const int ux = place(FWidth / 4.0 - up.width() / 2.0) + k;
        const int uy = place(FHeight / 4.0 - up.height() / 2.0) + k;
        const int dx = place(3.0 * FWidth / 4 - down.width() / 2.0) - 1;
        const int dy = place(3.0 * FHeight / 4 - down.height() / 2.0) - 1;
        if (p == DisabledPicture) {
            // A highlight copy one pixel down and right, with shadow ink on top, gives the
            // disabled arrows an etched look.
            StampArrow(painter, up, ux + 1, uy + 1, clBtnHighlight);
            StampArrow(painter, down, dx + 1, dy + 1, clBtnHighlight);
        }
        StampArrow(painter, up, ux, uy, ink);
        StampArrow(painter, down, dx, dy, ink);
        return;
    }
    // Styles other than sbsDefault centre each arrow in its half.
    const int half = FHeight / 2;
    for (bool up : {true, false}) {
        const QImage arrow = SpinArrowPicture(up, true);
        const QRect area = up ? QRect(0, 0, FWidth, half) : QRect(0, half, FWidth, FHeight - half);
        const int x = area.left() + (area.width() - arrow.width()) / 2;
        int y = area.top() + (area.height() - arrow.height()) / 2;
        // A half lower than the arrow aligns the up arrow to the bottom of its half and the down
        // arrow to the top, and the clip cuts the rest; at height 6 the up arrow starts at y -1
        // and loses its first row.
        if (area.height() < arrow.height())
            y = up ? area.bottom() - arrow.height() + 1 : area.top();
        painter.save();
        painter.setClipRect(area);
        if (p == DisabledPicture)
            StampArrow(painter, arrow, x + 1, y + 1, clBtnHighlight);
        StampArrow(painter, arrow, x, y, ink);
        painter.restore();
    }
}

// Themed, each picture joins the upper-left triangle of one push-button state with the lower-right
// triangle of another; unthemed, it draws raised or sunken edges. Both then draw a three-line
// groove along the diagonal.
void TSpinButtonBitmaps::RenderDiagonal(bool themed)
{
    const QRect full(0, 0, FWidth, FHeight);
    QImage states[4];
    if (themed)
        for (int s = 0; s < 4; ++s) {
            states[s] = QImage(FWidth, FHeight, QImage::Format_ARGB32);
            // The face fill shows through wherever the theme paints transparently.
            states[s].fill(Rgb(clBtnFace));
            QPainter p(&states[s]);
            CurrentThemeServices().DrawElement(
                p, TExThemeServices::GetElementDetails(TThemedElement::PushButton, ThemedStateOf(s)), TRect::FromQt(full));
        }
    // Unthemed, the hot pictures are not rendered and stay null.
    const int count = themed ? PictureCount : HotUp;
    for (int i = 0; i < count; ++i) {
        const auto picture = static_cast<Picture>(i);
        QImage& image = FImages[i];
        image = QImage(FWidth, FHeight, QImage::Format_ARGB32);
        image.fill(Rgb(clBtnFace));
        QPainter p(&image);
        if (themed) {
            QPainterPath upper;
            // Both triangles share the diagonal from (0, FHeight) to (FWidth, 0), matching
            // InBottomHalf.
            upper.addPolygon(QPolygon({QPoint(0, FHeight), QPoint(0, 0), QPoint(FWidth, 0)}));
            QPainterPath lower;
            lower.addPolygon(QPolygon({QPoint(FWidth, 0), QPoint(FWidth, FHeight), QPoint(0, FHeight)}));
            p.setClipPath(upper);
            p.drawImage(0, 0, states[StatePairs[i][0]]);
            p.setClipPath(lower);
            p.drawImage(0, 0, states[StatePairs[i][1]]);
            p.setClipping(false);
        } else {
            UpperLeftEdge(p, full, picture == PressedUp);
            LowerRightEdge(p, full, picture == PressedDown);
        }
        const QRect in = full.adjusted(1, 1, -1, -1);
        // R and B are one past the inner rectangle's right and bottom edges. At 20 by 20: L 1, T
        // 1, R 19, B 19, so the middle line runs from (18, 1) to (1, 18) with one line either side
        // of it.
        const int L = in.left(), T = in.top(), R = in.left() + in.width(), B = in.top() + in.height();
        TColor colors[3] = {clBtnShadow, cl3DDkShadow, clBtnHighlight};
        if (themed) {
            const QPalette palette = QApplication::palette();
            colors[0] = FromQColor(palette.color(QPalette::Light));
            colors[1] = FromQColor(palette.color(QPalette::Mid));
            colors[2] = FromQColor(palette.color(QPalette::Dark));
        } else if (picture == PressedUp) {
            colors[0] = clBtnFace, colors[1] = clBtnHighlight, colors[2] = clBtnHighlight;
        } else if (picture == PressedDown) {
            colors[0] = clBtnShadow, colors[1] = clBtnShadow, colors[2] = clWindowFrame;
        }
        Line(p, L, B - 2, R - 1, T - 1, colors[0]);
        Line(p, R - 1, T, L, B - 1, colors[1]);
        Line(p, L + 1, B - 1, R, T, colors[2]);
        // The painter is ended first because DrawArrows opens its own painter on the same image,
        // and Qt allows only one active painter per device.
        p.end();
        DrawArrows(image, picture);
    }
}

void TSpinButtonBitmaps::RenderClassic(bool themed)
{
    const int half = FHeight / 2;
    const int count = themed ? PictureCount : HotUp;
    for (int i = 0; i < count; ++i) {
        const auto picture = static_cast<Picture>(i);
        QImage& image = FImages[i];
        image = QImage(FWidth, FHeight, QImage::Format_ARGB32);
        image.fill(Rgb(clBtnFace));
        QPainter p(&image);
        if (themed) {
            const int upper = StatePairs[i][0];
            // A non-normal upper half shows one more row and the lower half starts one row lower;
            // at height 20 with the upper half pressed, the upper part covers rows 0 to 10 and the
            // lower part 11 to 19.
            const int extra = upper != 0 ? 1 : 0;
            const QRect upperArea(0, 0, FWidth, half + extra);
            const QRect lowerArea(0, half + extra, FWidth, FHeight - half - extra);
            p.setClipRect(upperArea);
            CurrentThemeServices().DrawElement(
                p, TExThemeServices::GetElementDetails(TThemedElement::SpinUp, ThemedStateOf(upper)),
                TRect::FromQt(QRect(0, 0, FWidth, half + 1)));
            p.setClipRect(lowerArea);
            CurrentThemeServices().DrawElement(
                p, TExThemeServices::GetElementDetails(TThemedElement::SpinDown, ThemedStateOf(StatePairs[i][1])),
                TRect::FromQt(QRect(0, half, FWidth, FHeight - half)));
            continue; // the themed parts carry their own arrows
        }
        const bool upPressed = picture == PressedUp;
        // Unpressed, the upper half's bottom edge falls on row half, which the lower half's top
        // edge then redraws; pressed, it ends one row higher.
        const QRect upper(0, 0, FWidth, half + (upPressed ? 0 : 1));
        const QRect lower(0, half, FWidth, FHeight - half);
        UpperLeftEdge(p, upper, upPressed);
        LowerRightEdge(p, upper, upPressed);
        UpperLeftEdge(p, lower, picture == PressedDown);
        LowerRightEdge(p, lower, picture == PressedDown);
        p.end();
        DrawArrows(image, picture);
    }
}

void TSpinButtonBitmaps::Draw(TCanvas& canvas, TSpinButtonState state, bool hoverUp, bool hoverDown, bool enabled)
{
    // NeedsRender is set on a system colour change, so the entry is rebuilt at the next paint.
    if (NeedsRender)
        Render();
    // Disabled wins over pressed, and pressed over hover; hover counts only when the last render
    // was themed.
    Picture p = Normal;
    if (!enabled)
        p = DisabledPicture;
    else if (state == TSpinButtonState::dsTop)
        p = PressedUp;
    else if (state == TSpinButtonState::dsBottom)
        p = PressedDown;
    else if (FThemed && hoverUp)
        p = HotUp;
    else if (FThemed && hoverDown)
        p = HotDown;
    // A null picture, from a zero size or a state that was not rendered, draws nothing.
    if (!FImages[p].isNull())
        canvas.Draw(0, 0, FImages[p]);
}

void TSpinButtonBitmaps::DrawGlyphs(TCanvas& canvas, TSpinButtonState state, const QImage& upGlyph,
                                    const QImage& downGlyph, bool enabled)
{
    // The themed classic picture carries the theme's own arrows, so custom glyphs are not drawn on
    // it.
    if (FThemed && FStyle == TExSpinButtonStyle::sbsClassic)
        return;
    const auto place = [](double v) { return static_cast<int>(std::lround(v)); };
    const auto draw = [&](const QImage& glyph, int x, int y) {
        if (glyph.isNull())
            return;
        const QImage picture = enabled ? glyph : MakeDisabledBitmap(glyph.convertToFormat(QImage::Format_RGB32), clBlack);
        DrawBitmapMasked(canvas, x, y, picture.convertToFormat(QImage::Format_RGB32), clDefault);
    };
    if (FStyle == TExSpinButtonStyle::sbsDefault) {
        // Like the drawn arrows, the up glyph sinks a pixel further while its half is held,
        // but not on the themed picture.
        const int k = !FThemed && enabled && state == TSpinButtonState::dsTop ? 2 : 1;
        draw(upGlyph, place(FWidth / 4.0 - upGlyph.width() / 2.0) + k, place(FHeight / 4.0 - upGlyph.height() / 2.0) + k);
        draw(downGlyph, place(3.0 * FWidth / 4 - downGlyph.width() / 2.0) - 1,
             place(3.0 * FHeight / 4 - downGlyph.height() / 2.0) - 1);
        return;
    }
    const int half = FHeight / 2;
    // For 20 high with 8-pixel glyphs: half 10, up glyph at y 1, down glyph at y 11.
    draw(upGlyph, (FWidth - upGlyph.width()) / 2, (half - upGlyph.height()) / 2);
    draw(downGlyph, (FWidth - downGlyph.width()) / 2, half + (FHeight - half - downGlyph.height()) / 2);
}

// ---- the cache

TSpinButtonBitmaps* TSpinButtonBitmapsManager::Acquire(int width, int height, TExSpinButtonStyle style,
                                                       bool customGlyphs)
{
    // The searched value is a dummy; the comparator uses Less with the key, finding the first
    // entry not ordered before it, so inserting there keeps the vector sorted.
    const auto it = std::lower_bound(FEntries.begin(), FEntries.end(), 0, [&](const auto& entry, int) {
        return entry->Less(width, height, style, customGlyphs);
    });
    TSpinButtonBitmaps* entry = nullptr;
    if (it != FEntries.end() && (*it)->Matches(width, height, style, customGlyphs)) {
        entry = it->get();
    } else {
        auto created = std::make_unique<TSpinButtonBitmaps>(width, height, style, customGlyphs);
        created->Render();
        entry = FEntries.insert(it, std::move(created))->get();
    }
    // Each Acquire must be paired with one Release.
    ++entry->RefCount;
    return entry;
}

void TSpinButtonBitmapsManager::Release(TSpinButtonBitmaps* entry)
{
    // At zero the entry is erased and destroyed, so any pointer to it is dead.
    if (!entry || --entry->RefCount > 0)
        return;
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), [&](const auto& e) { return e.get() == entry; }),
                   FEntries.end());
}

TSpinButtonBitmapsManager& SpinButtonBitmapsManager()
{
    auto& slot = ManagerSlot();
    if (!slot)
        slot = std::make_unique<TSpinButtonBitmapsManager>();
    return *slot;
}

bool SpinButtonBitmapsManagerExists()
{
    return ManagerSlot() != nullptr;
}

void RemoveSpinButtonClient()
{
    auto& slot = ManagerSlot();
    // Destroying the manager destroys every cached entry with it.
    if (slot && --slot->FClientCount <= 0)
        slot.reset();
}

// ---- the button

TExSpinButton::TExSpinButton(TComponent* AOwner, QWidget* parent) : TExGraphicControl(AOwner, parent)
{
    // Default size 20 by 20.
    resize(20, 20);
    SpinButtonBitmapsManager().AddClient();
}

TExSpinButton::~TExSpinButton()
{
    ReleaseBitmaps();
    // The entry goes back before the client is dropped, since the last client's removal destroys
    // the manager.
    RemoveSpinButtonClient();
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
}

void TExSpinButton::ReleaseBitmaps()
{
    // The existence test keeps a release from creating a new manager after it has been destroyed.
    if (FBitmaps && SpinButtonBitmapsManagerExists())
        SpinButtonBitmapsManager().Release(FBitmaps);
    FBitmaps = nullptr;
}

void TExSpinButton::SetButtonStyle(TExSpinButtonStyle style)
{
    if (style == FButtonStyle)
        return;
    FButtonStyle = style;
    GlyphChanged();
}

void TExSpinButton::SetUpGlyph(const QImage& glyph)
{
    FUpGlyph = glyph;
    GlyphChanged();
}

void TExSpinButton::SetDownGlyph(const QImage& glyph)
{
    FDownGlyph = glyph;
    GlyphChanged();
}

void TExSpinButton::GlyphChanged()
{
    // The next Paint acquires an entry for the new key.
    ReleaseBitmaps();
    Invalidate();
}

void TExSpinButton::SetFocusControl(TWinControlCore* control)
{
    if (control == FFocusControl)
        return;
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FFocusControl = control;
    if (control)
        control->FreeNotification(this);
}

void TExSpinButton::Notification(TComponent* component, TOperation operation)
{
    TExGraphicControl::Notification(component, operation);
    // Clears the pointer when the focus control is removed, so later calls never reach it.
    if (operation == TOperation::opRemove && component == static_cast<TComponent*>(FFocusControl))
        FFocusControl = nullptr;
}

bool TExSpinButton::InBottomHalf(int x, int y) const
{
    // Classic splits at mid-height; other styles split along the diagonal from lower left to upper
    // right. At 20 by 20, (15, 10) is bottom since 10 > 20 - 15.
    if (FButtonStyle == TExSpinButtonStyle::sbsClassic)
        return y > Height() / 2;
    // A zero width counts as top and avoids dividing by zero.
    if (Width() <= 0)
        return false;
    return y > Height() - (static_cast<double>(Height()) / Width()) * x;
}

void TExSpinButton::SetDownState(TSpinButtonState state)
{
    if (state == FDownState)
        return;
    FDownState = state;
    Invalidate();
}

void TExSpinButton::TopClick()
{
    if (!OnTopClick)
        return;
    OnTopClick(this);
    // If the left button is no longer held when the handler returns, the pressed state is cleared.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        FDownState = TSpinButtonState::dsNone;
}

void TExSpinButton::BottomClick()
{
    if (!OnBottomClick)
        return;
    OnBottomClick(this);
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        FDownState = TSpinButtonState::dsNone;
}

void TExSpinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExGraphicControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !Enabled())
        return;
    // The focus control takes focus only if it accepts Tab focus, can focus and lacks it.
    if (FFocusControl && FFocusControl->Widget()->focusPolicy() & Qt::TabFocus && FFocusControl->CanFocus() &&
        !FFocusControl->Focused())
        FFocusControl->SetFocus();
    // A press while a half is already down starts nothing new.
    if (FDownState == TSpinButtonState::dsNone) {
        const TSpinButtonState previous = FPressState;
        if (InBottomHalf(x, y)) {
            FDownState = TSpinButtonState::dsBottom;
            FPressState = FDownState;
            BottomClick();
        } else {
            FDownState = TSpinButtonState::dsTop;
            FPressState = FDownState;
            TopClick();
        }
        // Repaints only when the pressed half differs from the one last noted in FPressState.
        if (previous != FPressState)
            Invalidate();
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<QTimer>();
            // The timer is created once; exceptions from its callback go to HandleCurrentException
            // instead of into Qt's event loop.
            QObject::connect(FRepeatTimer.get(), &QTimer::timeout, FRepeatTimer.get(), [this] {
                try {
                    TimerExpired();
                } catch (...) {
                    HandleCurrentException();
                }
            });
        }
        // The first repeat comes after 400 ms and TimerExpired switches to 100 ms, so holding one
        // second gives the press click plus repeats at 400, 500 and so on to 1000 ms.
        FRepeatTimer->setInterval(400);
        FRepeatTimer->start();
        FDragging = true;
    }
}

void TExSpinButton::TimerExpired()
{
    // Repeats skip while the pointer is off the pressed half, where MouseMove sets dsNone, and
    // resume when it returns.
    FRepeatTimer->setInterval(100);
    // The button holds the mouse from its press until the release.
    if (FDownState == TSpinButtonState::dsNone || !FDragging)
        return;
    try {
        if (FDownState == TSpinButtonState::dsTop)
            TopClick();
        else
            BottomClick();
    } catch (...) {
        // A throwing click stops the timer so the failing handler is not called again every 100
        // ms; the exception goes on to the handler set up in MouseDown.
        FRepeatTimer->stop();
        throw;
    }
}

void TExSpinButton::MouseMove(TShiftState shift, int x, int y)
{
    TExGraphicControl::MouseMove(shift, x, y);
    if (FDragging) {
        // While held, only the half first pressed shows pressed, and only while the pointer is
        // over it.
        const bool inside = x >= 0 && x <= Width() && y >= 0 && y <= Height();
        TSpinButtonState state = TSpinButtonState::dsNone;
        if (inside) {
            const TSpinButtonState half = InBottomHalf(x, y) ? TSpinButtonState::dsBottom : TSpinButtonState::dsTop;
            if (half == FPressState)
                state = FPressState;
        }
        SetDownState(state);
        return;
    }
    // Hover switches halves only when themes are on and MouseEnter has set a hover flag.
    if (CurrentThemeServices().ThemesEnabled() && (FHoverUp || FHoverDown)) {
        const bool bottom = InBottomHalf(x, y);
        if (bottom != FHoverDown) {
            FHoverDown = bottom;
            FHoverUp = !bottom;
            Invalidate();
        }
    }
}

void TExSpinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TExGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging)
        return;
    FDragging = false;
    if (FRepeatTimer)
        FRepeatTimer->stop();
    // Releasing outside leaves the states as MouseMove last set them.
    if (x >= 0 && x <= Width() && y >= 0 && y <= Height()) {
        FDownState = TSpinButtonState::dsNone;
        FPressState = TSpinButtonState::dsNone;
        Invalidate();
    }
}

void TExSpinButton::MouseEnter(TWinControlCore* control)
{
    if (!ComponentState().Contains(csDesigning) && !FHoverUp && !FHoverDown) {
        // The enter notification carries no point, so the half comes from the cursor's current
        // position.
        const TPoint p = ScreenToClient(TPoint::FromQt(QCursor::pos()));
        FHoverDown = InBottomHalf(p.X, p.Y);
        FHoverUp = !FHoverDown;
        if (CurrentThemeServices().ThemesEnabled())
            Invalidate();
    }
    TExGraphicControl::MouseEnter(control);
}

void TExSpinButton::MouseLeave(TWinControlCore* control)
{
    FHoverUp = FHoverDown = false;
    if (CurrentThemeServices().ThemesEnabled())
        Invalidate();
    TExGraphicControl::MouseLeave(control);
}

void TExSpinButton::WndProc(TMessage& message)
{
    if (message.Msg == CM_SYSCOLORCHANGE) {
        if (FBitmaps)
            FBitmaps->NeedsRender = true;
        Invalidate();
        return;
    }
    TExGraphicControl::WndProc(message);
}

void TExSpinButton::Paint()
{
    // Any custom glyph selects an entry whose pictures have no drawn arrows.
    const bool custom = !FUpGlyph.isNull() || !FDownGlyph.isNull();
    // A change of size or style since the last paint gives up the entry for one with the current
    // key.
    if (FBitmaps && !FBitmaps->Matches(Width(), Height(), FButtonStyle, custom))
        ReleaseBitmaps();
    if (!FBitmaps)
        FBitmaps = SpinButtonBitmapsManager().Acquire(Width(), Height(), FButtonStyle, custom);
    const bool enabled = Enabled() || ComponentState().Contains(csDesigning);
    // A button disabled at run time ends its drag, so TimerExpired stops repeating.
    if (!Enabled() && !ComponentState().Contains(csDesigning))
        FDragging = false;
    FBitmaps->Draw(Canvas(), FDownState, FHoverUp, FHoverDown, enabled);
    if (custom)
        FBitmaps->DrawGlyphs(Canvas(), FDownState, FUpGlyph, FDownGlyph, enabled);
}
