/*
 * Draws a caption with an optional shadow, engraved disabled look, rotation, image-list glyph,
 * square or chamfered frame and focus rectangle. The caption may instead come from the selected
 * item of a data provider reached through FConsumer, and that item may paint itself. With AutoSize
 * on, setters raise FFitPending and call FitToContent, which measures by running the drawing path
 * with DT_CALCRECT on a fresh canvas and then resizes the control. While the mouse is inside, the
 * hot-track font replaces Font, and FontChanged refits for the new font. An Alt+accelerator moves
 * focus to FocusControl.
 */
#include "ExLib/run/panels/ExLabel.h"

#include "ExLib/run/common/ExFileNameUtils.h"
#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExDrawUtils.h"
#include "ExLib/run/controls/ExTextDraw.h"
#include "ExLib/run/controls/ExThemes.h"
#include "ExLib/run/data/ExDataItems.h"

#include "Platform/graphics/FocusRect.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <cmath>

namespace {

unsigned AlignmentFlag(TAlignment alignment)
{
    // Any alignment besides right and centre gives DT_LEFT.
    return alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
}

unsigned EllipsisFlag(TExTextEllipsis ellipsis)
{
    // teNone and any other value add no ellipsis flag.
    switch (ellipsis) {
    case TExTextEllipsis::teWordEllipsis: return DT_WORD_ELLIPSIS;
    case TExTextEllipsis::tePathEllipsis: return DT_PATH_ELLIPSIS;
    case TExTextEllipsis::teEndEllipsis: return DT_END_ELLIPSIS;
    default: return 0;
    }
}

// The offset of a shadow `size` pixels off in `position`.
TPoint ShadowOffset(TShadowPosition position, int size)
{
    switch (position) {
    case TShadowPosition::spLeftTop: return {-size, -size};
    case TShadowPosition::spLeftBottom: return {-size, size};
    case TShadowPosition::spRightTop: return {size, -size};
    // spRightBottom and any other value give the down-right offset.
    default: return {size, size};
    }
}

// Text drawn at (x, y) turned `angle` degrees counter-clockwise about that point.
void TextOutRotated(TCanvas& canvas, int x, int y, int angle, const std::string& text)
{
    // Saving and restoring keeps the rotation from reaching later drawing; the negative angle
    // turns the text counter-clockwise, because Qt's positive rotation turns clockwise on screen.
    QPainter* painter = canvas.Handle();
    painter->save();
    painter->translate(x, y);
    painter->rotate(-angle);
    canvas.TextOut(0, 0, text);
    painter->restore();
}

} // namespace

void PaintChamferedFrame(TCanvas& canvas, const TRect& r, TColor frameColor, int cut)
{
    canvas.Pen().SetColor(frameColor);
    // Right and bottom move in by one, so the outline lies inside r.
    const int left = r.Left, top = r.Top, right = r.Right - 1, bottom = r.Bottom - 1;
    // The polygon is filled with the caller's brush. For r (0,0,100,20) and cut 3, the corners are
    // (3,0), (96,0), (99,3), (99,16), (96,19), (3,19), (0,16) and (0,3), and the first point
    // repeats to close the outline.
    canvas.Polygon({{left + cut, top}, {right - cut, top}, {right, top + cut}, {right, bottom - cut},
                    {right - cut, bottom}, {left + cut, bottom}, {left, bottom - cut}, {left, top + cut},
                    {left + cut, top}});
}

int PaintTextWithShadow(TCanvas& canvas, std::string_view text, TShadowPosition position, TColor shadowRGB, int size,
                        unsigned flags, TRect& rect)
{
    // The shadow is drawn first in shadowRGB, then the text in the font's own colour on top. With
    // DT_CALCRECT both rectangles are measured, and their union is returned in rect so that the
    // measured size includes the shadow.
    TRect shadow = rect;
    const TPoint offset = ShadowOffset(position, size);
    OffsetRect(shadow, offset.X, offset.Y);
    const TColor textColor = canvas.Font().Color();
    canvas.Font().SetColor(shadowRGB);
    const int height = DrawTextOnCanvas(canvas, text, -1, flags, shadow);
    canvas.Font().SetColor(textColor);
    DrawTextOnCanvas(canvas, text, -1, flags, rect);
    UnionRect(rect, rect, shadow);
    // A height of 15 with a shadow size of 2 returns 17; a zero or negative height comes back
    // unchanged.
    return height > 0 ? height + size : height;
}

// ---- label

TExCustomLabel::TExCustomLabel(TComponent* AOwner, QWidget* parent)
    : TExGraphicControl(AOwner, parent),
      FFont(*this),
      FConsumer(std::make_unique<TExDataConsumer>(this, std::vector<int>{ConsumerAttributeLabel}))
{
    // Every change from the data provider goes through ConsumerChanged.
    FConsumer->OnChanged = [this](TObject*, int reason) { ConsumerChanged(reason); };
    // The label is opaque unless themes are enabled, where the parent shows through.
    TControlStyle style = ControlStyle() + TControlStyle{csOpaque, csReplicatable};
    if (CurrentThemeServices().ThemesEnabled())
        style.Exclude(csOpaque);
    SetControlStyle(style);
    // The hot-track font is used only while the mouse is inside, so a change to it repaints only
    // then.
    FHotTrackFont.OnChange = [this](TObject*) {
        if (MouseInside())
            Invalidate();
    };
    ApplyTrackFontOptions(FHotTrackFont, Font(), FHotTrackFontOptions);
    // Default size 65 by 17.
    resize(65, 17);
}

TExCustomLabel::~TExCustomLabel()
{
    // Stops FocusControl from sending free notifications to this label.
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FHotTrackFont.OnChange = nullptr;
    // The consumer was built with a pointer to this label and is released here, while the label is
    // still whole.
    FConsumer.reset();
}

void TExCustomLabel::Refit()
{
    // Forces a fit; FitToContent still does nothing unless AutoSize is on and loading has
    // finished.
    FFitPending = true;
    FitToContent();
}

void TExCustomLabel::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    // Turning AutoSize off clears the pending fit, so FitToContent only resets the flag.
    FFitPending = value;
    FitToContent();
}

void TExCustomLabel::SetMargin(int value)
{
    value = std::max(0, value);
    if (value == FTextMargins[0])
        return;
    // All four margins take the same value; negative values become 0.
    FTextMargins.fill(value);
    Refit();
    Invalidate();
}

void TExCustomLabel::SetRoundedFrame(int value)
{
    // Values from 0 up to below half the height are accepted; with a height of 17, the largest is
    // 7. Anything else is ignored.
    if (value < 0 || value >= Height() / 2 || value == FRoundedFrame)
        return;
    FRoundedFrame = value;
    Invalidate();
}

void TExCustomLabel::SetShadowSize(std::uint8_t value)
{
    if (value == FShadowSize)
        return;
    FShadowSize = value;
    // The shadow offset adds to the measured size, so a change needs a refit.
    Refit();
    Invalidate();
}

void TExCustomLabel::SetTransparent(bool value)
{
    if (value == Transparent())
        return;
    TControlStyle style = ControlStyle();
    // With themes enabled the label is never opaque, whatever the value.
    if (CurrentThemeServices().ThemesEnabled() || value)
        style.Exclude(csOpaque);
    else
        style.Include(csOpaque);
    SetControlStyle(style);
    Invalidate();
}

void TExCustomLabel::SetWordWrap(bool value)
{
    if (value == FWordWrap)
        return;
    FWordWrap = value;
    Refit();
}

void TExCustomLabel::SetAngle(int value)
{
    // Values are clamped to [-360, 360] and negatives turned positive: -90 is stored as 270, -360
    // as 0, while 360 stays 360.
    value = std::clamp(value, -360, 360);
    if (value == FAngle)
        return;
    FAngle = value < 0 ? value + 360 : value;
    // The refit is forced only with AutoSize on.
    FFitPending = FAutoSize;
    FitToContent();
    Invalidate();
}

void TExCustomLabel::SetSpacing(int value)
{
    if (value == FSpacing)
        return;
    FSpacing = value;
    // The spacing lies between the glyph and the text, so it changes the size only when the label
    // sizes itself.
    if (FAutoSize)
        Refit();
    else
        Invalidate();
}

void TExCustomLabel::SetFocusControl(TWinControlCore* control)
{
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FFocusControl = control;
    // Registering lets Notification clear FocusControl when that control is destroyed.
    if (control)
        control->FreeNotification(this);
    if (FShowFocus)
        Invalidate();
}

void TExCustomLabel::SetHotTrackFontOptions(TExTrackFontOptions options)
{
    if (options == FHotTrackFontOptions)
        return;
    FHotTrackFontOptions = options;
    ApplyTrackFontOptions(FHotTrackFont, Font(), options);
}

void TExCustomLabel::SetImages(TCustomImageList* images)
{
    // The callback repaints when the list itself changes; ImagesChanged runs only when Set reports
    // a new list.
    if (FImages.Set(images, [this](TObject*) { Invalidate(); }))
        ImagesChanged();
}

void TExCustomLabel::ImagesChanged()
{
    // A new image list ends the provider link, so the label's own caption and glyph show.
    DetachProvider();
    if (FAutoSize)
        Refit();
    else
        Invalidate();
}

void TExCustomLabel::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    // Changing the index while a glyph is shown ends the provider link.
    if (HasGlyph())
        DetachProvider();
    FFitPending = true;
    FImageIndex = index;
    FitToContent();
    Invalidate();
}

void TExCustomLabel::SetBounds(int left, int top, int width, int height)
{
    // FitToContent's own SetBounds call raises the flag too; FitToContent clears it afterwards.
    FFitPending = left != Left() || top != Top() || width != Width() || height != Height();
    TExGraphicControl::SetBounds(left, top, width, height);
}

void TExCustomLabel::DetachProvider()
{
    if (HasProviderLink())
        FConsumer->SetProvider(nullptr);
}

void TExCustomLabel::ConsumerChanged(int reason)
{
    // A provider being set or cleared always refits; other changes refit only while a provider is
    // linked.
    if (HasProviderLink() || reason == ccrProviderSet)
        Refit();
}

int TExCustomLabel::GlyphWidth()
{
    // While a provider is linked the glyph takes no room, because the provider's item is shown
    // instead.
    return HasGlyph() && !HasProviderLink() ? Images()->Width() : 0;
}

int TExCustomLabel::GlyphHeight()
{
    return HasGlyph() && !HasProviderLink() ? Images()->Height() : 0;
}

// ---- notifications

void TExCustomLabel::Loaded()
{
    TExGraphicControl::Loaded();
    FConsumer->AfterOwnerLoaded();
    // FitToContent skips every fit while loading, so the size is fitted once loading ends.
    Refit();
}

void TExCustomLabel::Notification(TComponent* component, TOperation operation)
{
    TExGraphicControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    // Clearing through SetFocusControl also repaints a shown focus rectangle.
    if (component == static_cast<TComponent*>(FFocusControl))
        SetFocusControl(nullptr);
    if (FImages.Forget(component))
        ImagesChanged();
}

void TExCustomLabel::TextChanged()
{
    TExGraphicControl::TextChanged();
    // Setting a caption ends the provider link, so the new caption is what appears.
    DetachProvider();
    Invalidate();
    Refit();
}

void TExCustomLabel::FontChanged()
{
    FFont.Sync();
    TExGraphicControl::FontChanged();
    // The refit measures with the font in use now, which is the hot-track font while hovered.
    Refit();
    ApplyTrackFontOptions(FHotTrackFont, Font(), FHotTrackFontOptions);
}

void TExCustomLabel::FocusChanged(TWinControlCore* control)
{
    const bool active = FFocusControl && control == FFocusControl;
    // Repaints only when FocusControl's focus changes and the label shows focus.
    if (active != FFocusControlActive && FShowFocus)
        Invalidate();
    FFocusControlActive = active;
    TExGraphicControl::FocusChanged(control);
}

void TExCustomLabel::EnabledChanged()
{
    TExGraphicControl::EnabledChanged();
    // Disabling ends hover; enabling may start it again if the cursor is over the label.
    UpdateHoverState();
}

void TExCustomLabel::VisibleChanged()
{
    TExGraphicControl::VisibleChanged();
    if (Visible())
        UpdateHoverState();
}

void TExCustomLabel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExGraphicControl::MouseDown(button, shift, x, y);
    if (button == TMouseButton::mbRight)
        UpdateHoverState();
}

void TExCustomLabel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TExGraphicControl::MouseUp(button, shift, x, y);
    UpdateHoverState();
}

void TExCustomLabel::MouseEnter(TWinControlCore* control)
{
    TExGraphicControl::MouseEnter(control);
    // With hot tracking on, FontChanged refits and repaints with the hot-track font.
    if (MouseInside() && Enabled() && ThreadOwnsActiveWindow() && FHotTrack)
        FontChanged();
}

void TExCustomLabel::MouseLeave(TWinControlCore* control)
{
    const bool refit = MouseInside() && FHotTrack;
    // why: the refit must measure with the normal font again, so the mouse leaves first.
    TExGraphicControl::MouseLeave(control);
    if (refit)
        FontChanged();
}

void TExCustomLabel::UpdateHoverState()
{
    // Hover counts only when the label is enabled, is the widget under the cursor and its thread
    // owns the active window; a change calls MouseEnter or MouseLeave with this label as the
    // control.
    const bool was = MouseInside();
    const bool now =
        Enabled() && QApplication::widgetAt(QCursor::pos()) == static_cast<QWidget*>(this) && ThreadOwnsActiveWindow();
    if (now == was)
        return;
    if (now)
        MouseEnter(this);
    else
        MouseLeave(this);
}

bool TExCustomLabel::DialogChar(char32_t key, TShiftState shift, const std::u32string&)
{
    // The key is handled only with Alt held, accelerators shown, a focus control set and a
    // matching accelerator in the shown caption.
    if (!FFocusControl || !Enabled() || !FShowAccelChar || !shift.Contains(ssAlt) ||
        !IsAccelerator(key, DisplayedCaption()))
        return false;
    if (FFocusControl->CanFocus())
        FFocusControl->SetFocus();
    // The key counts as handled even when the focus control cannot take focus.
    return true;
}

void TExCustomLabel::Click()
{
    bool handled = false;
    // A provider item that handles the click stops both the base Click and the URL from opening.
    if (HasProviderLink())
        FConsumer->WithAccess([&] {
            auto* selection = Supports<IExDataItemSelection>(FConsumer.get());
            if (auto* click = Supports<IExDataItemClick>(selection ? selection->SelectedItem() : nullptr))
                handled = click->Click(this);
        });
    if (handled)
        return;
    TExGraphicControl::Click();
    if (FAutoOpenURL && !FURL.empty())
        OpenWithShell(FURL);
}

// ---- content

std::string TExCustomLabel::DisplayedCaption()
{
    std::string caption = Caption();
    // The provider's selected item supplies the caption; without one, Caption is kept.
    if (HasProviderLink())
        FConsumer->WithAccess([&] {
            auto* selection = Supports<IExDataItemSelection>(FConsumer.get());
            if (auto* text = Supports<IExDataItemText>(selection ? selection->SelectedItem() : nullptr))
                caption = text->Caption();
        });
    return caption;
}

void TExCustomLabel::SelectFont(TCanvas& canvas, bool withNormalColor)
{
    if (MouseInside()) {
        // The hot-track font replaces the whole font, colour included, so withNormalColor has no
        // effect while hovered.
        canvas.Font().Assign(FHotTrackFont);
        return;
    }
    canvas.Font().Assign(Font());
    if (withNormalColor)
        canvas.Font().SetColor(NormalFontColor());
}

void TExCustomLabel::RenderContent(TCanvas& canvas, TRect& rect, unsigned flags)
{
    if (HasProviderLink())
        PaintProviderItem(canvas, rect, flags);
    else
        PaintCaptionText(canvas, rect, flags);
}

void TExCustomLabel::PaintCaptionText(TCanvas& canvas, TRect& rect, unsigned flags)
{
    std::string text = DisplayedCaption();
    // Measuring an empty caption, or a lone "&" that would vanish as a prefix, uses a space so
    // that one line of height is still measured.
    if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&")))
        text += ' ';
    if (!FShowAccelChar)
        flags |= DT_NOPREFIX;
    flags |= EllipsisFlag(FTextEllipsis);
    flags = DrawTextBiDiModeFlags(*this, flags);
    // The accelerator's mark shows once the user works the form with the keyboard.
    if (HidesAccelerators())
        flags |= DT_HIDEPREFIX;
    SelectFont(canvas, true);
    TShadowPosition position = FShadowPos;
    int size = FShadowSize;
    TColor shadowColor = FShadowColor;
    // A disabled label draws grey text over a highlight-coloured shadow, one pixel down-right
    // unless a shadow size is already set.
    if (!Enabled()) {
        // The engraved look.
        if (size == 0) {
            position = TShadowPosition::spRightBottom;
            size = 1;
        }
        canvas.Font().SetColor(clGrayText);
        shadowColor = clBtnHighlight;
    }
    if (HasGlyph())
        rect.Left += GlyphWidth() + FSpacing;
    if (FAngle != 0)
        PaintRotatedText(canvas, rect, flags, position, ColorToRGB(shadowColor), size, HasGlyph());
    else
        PaintTextWithShadow(canvas, text, position, ColorToRGB(shadowColor), size, flags, rect);
    if (HasGlyph() && !(flags & DT_CALCRECT)) {
        int y = FTextMargins[1];
        if (FLayout == TTextLayout::tlBottom)
            y = Height() - Images()->Height() - FTextMargins[3];
        else if (FLayout == TTextLayout::tlCenter)
            y = (Height() - Images()->Height()) / 2;
        // The glyph is placed by Layout but never above the top margin; with a height of 17 and
        // 16-pixel images, centring gives y 0, raised to the top margin.
        Images()->Draw(canvas, FTextMargins[0], std::max(y, FTextMargins[1]), FImageIndex, Enabled());
    }
}

void TExCustomLabel::PaintRotatedText(TCanvas& canvas, TRect& rect, unsigned flags, TShadowPosition position,
                                      TColor shadowRGB, int size, bool withGlyph)
{
    // At most 4096 characters are drawn.
    std::string text = DisplayedCaption().substr(0, 4096);
    if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&")))
        text += ' ';
    SelectFont(canvas, true);
    // Rotation always uses Font's face, size and style.
    const TColor textColor = canvas.Font().Color();
    canvas.Font().Assign(Font());
    canvas.Font().SetColor(textColor);

    // FAngle degrees converted to radians.
    const long double a = FAngle * 10 * 3.14159265358979323846L / 1800;
    const long double tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
    const long double cosA = std::cos(a), sinA = std::sin(a);
    int width = 0, height = 0, x = 0, y = 0;
    if (FAutoSize) {
        // The box bounds the rotated text rectangle plus 4 pixels. At 90 degrees with text 50 wide
        // and 12 high, the box is 16 by 54 and the origin is (2, 52), so the text runs upward from
        // the bottom-left.
        width = static_cast<int>(std::fabs(cosA) * tw + std::fabs(sinA) * th) + 4;
        height = static_cast<int>(std::fabs(cosA) * th + std::fabs(sinA) * tw) + 4;
        x = 2;
        if (FAngle > 90 && FAngle < 270)
            x += static_cast<int>(std::fabs(cosA) * tw);
        if (FAngle > 180)
            x += static_cast<int>(std::fabs(sinA) * th);
        y = 2;
        if (FAngle < 180)
            y += static_cast<int>(std::fabs(sinA) * tw);
        if (FAngle > 90 && FAngle < 270)
            y += static_cast<int>(std::fabs(cosA) * th);
    } else {
        width = rect.Width();
        height = rect.Height();
        // Without AutoSize, these offsets put the centre of the rotated text at the centre of
        // rect.
        x = static_cast<int>(width / 2.0L - cosA * tw / 2 - sinA * th / 2);
        y = static_cast<int>(height / 2.0L - cosA * th / 2 + sinA * tw / 2);
    }
    const int glyphWidth = withGlyph ? Images()->Width() : 0;
    if (flags & DT_CALCRECT) {
        // Measuring returns the box plus the glyph and margins without drawing anything.
        rect.Right = rect.Left + width + glyphWidth + FTextMargins[0] + FTextMargins[2];
        rect.Bottom = rect.Top + height + FTextMargins[1] + FTextMargins[3];
        return;
    }
    x += glyphWidth + FTextMargins[0];
    y += FTextMargins[1];
    // A clear brush keeps each pass from painting a background over the rotated area.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    if (size != 0) {
        const TPoint offset = ShadowOffset(position, size);
        canvas.Font().SetColor(shadowRGB);
        TextOutRotated(canvas, x + offset.X, y + offset.Y, FAngle, text);
    }
    canvas.Font().SetColor(Font().Color());
    if (!Enabled()) {
        canvas.Font().SetColor(clBtnHighlight);
        TextOutRotated(canvas, x + 1, y + 1, FAngle, text);
        canvas.Font().SetColor(clBtnShadow);
    }
    TextOutRotated(canvas, x, y, FAngle, text);
}

void TExCustomLabel::PaintProviderItem(TCanvas& canvas, TRect& rect, unsigned flags)
{
    FConsumer->WithAccess([&] {
        const TProviderDrawState state = Enabled() ? 0 : pdsDisabled;
        auto* selection = Supports<IExDataItemSelection>(FConsumer.get());
        IExDataItem* item = selection ? selection->SelectedItem() : nullptr;
        IExDataItemsPainter* listPainter = item ? Supports<IExDataItemsPainter>(item->OwnerItems()) : nullptr;
        // A painter on the item's owning list wins over a painter on the item; with neither, the
        // caption is drawn as text.
        IExDataItemPainter* itemPainter = item && !listPainter ? Supports<IExDataItemPainter>(item) : nullptr;
        if (!listPainter && !itemPainter) {
            PaintCaptionText(canvas, rect, flags);
            return;
        }
        canvas.Brush().SetColor(Color());
        SelectFont(canvas, false);
        if (flags & DT_CALCRECT) {
            const TSize size = listPainter ? listPainter->SizeOfItem(canvas, item) : itemPainter->SizeOfSelf(canvas);
            // The measured size is written as Right and Bottom, which FitToContent uses directly
            // as the width and height.
            rect.Right = size.cx;
            rect.Bottom = size.cy;
        } else if (listPainter) {
            listPainter->PaintItem(canvas, rect, item, state);
        } else {
            itemPainter->PaintSelf(canvas, rect, state);
        }
    });
}

void TExCustomLabel::FitToContent()
{
    // Nothing is measured while the component is loading or being read.
    const bool reading = ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
    if (!reading && FAutoSize && FFitPending) {
        TRect r = ClientRect();
        // Measuring 1 pixel in on each side matches the horizontal inset Paint uses, and the pixel
        // is given back afterwards.
        r.Left += 1;
        r.Right -= 1;
        TCanvas canvas;
        const auto [ml, mt, mr, mb] = FTextMargins;
        if (FAngle == 0) {
            // Unrotated content is measured inside the margins, and the margins are added back
            // afterwards; rotated measurement already includes them.
            r = {r.Left + ml, r.Top + mt, r.Right - mr, r.Bottom - mb};
            RenderContent(canvas, r, (FWordWrap ? DT_WORDBREAK : 0u) | DT_CALCRECT | DT_EXPANDTABS);
            r = {r.Left - ml, r.Top - mt, r.Right + mr, r.Bottom + mb};
        } else {
            PaintRotatedText(canvas, r, AlignmentFlag(FAlignment) | DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK,
                             TShadowPosition::spLeftTop, 0, 0, HasGlyph());
        }
        r.Left -= 1;
        r.Right += 1;
        int x = Left();
        if (HasGlyph())
            r.Bottom = std::max(r.Bottom, r.Top + GlyphHeight());
        // The right edge stays where the text ends, the left one in right-to-left alignment.
        if (ShownAlignment(FAlignment) == taRightJustify && !HasGlyph())
            x += Width() - r.Right;
        SetBounds(x, Top(), r.Right, r.Bottom);
    }
    // The flag is cleared even when no fit took place.
    FFitPending = false;
}

// ---- painting

void TExCustomLabel::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    const TRect client = ClientRect();
    // The background is filled only for an opaque label without a chamfered frame; a chamfered
    // frame's polygon is filled with Color instead.
    if (!Transparent() && (FRoundedFrame == 0 || FFrameColor == clNone))
        PaintThemedBackground(*this, canvas, client);
    else if (Transparent())
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
    if (FFrameColor != clNone) {
        if (FRoundedFrame == 0) {
            // A square frame is drawn with the brush, a chamfered one with the pen.
            canvas.Brush().SetColor(FFrameColor);
            canvas.FrameRect(client);
        } else {
            canvas.Brush().SetColor(Color());
            PaintChamferedFrame(canvas, client, FFrameColor, FRoundedFrame);
        }
    }
    const auto [ml, mt, mr, mb] = FTextMargins;
    // The text area lies inside the margins and one more pixel on each side.
    TRect r{client.Left + ml + 1, client.Top + mt, client.Right - mr - 1, client.Bottom - mb};
    const unsigned flags = (FWordWrap ? DT_WORDBREAK : 0u) | DT_EXPANDTABS | AlignmentFlag(FAlignment);
    if (FLayout != TTextLayout::tlTop) {
        TRect measured = r;
        RenderContent(canvas, measured, flags | DT_CALCRECT);
        // Centre and bottom layouts measure first, then shift; with a height of 40 and a measured
        // bottom of 20, centring moves the text down 10.
        const int dy = FLayout == TTextLayout::tlBottom ? Height() - measured.Bottom : (Height() - measured.Bottom) / 2;
        OffsetRect(r, 0, dy);
    }
    // The horizontal extent is reset to the margins, without the one-pixel inset.
    r.Left = ml;
    r.Right = ClientWidth() - 1 - mr;
    // why: the background is filled already, and an opaque text background would paint over
    // the shadow drawn just before the text.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    RenderContent(canvas, r, flags);
    if (FShowFocus && FFocusControl && FFocusControlActive && !HidesFocusCues() &&
        !ComponentState().Contains(csDesigning)) {
        // The focus rectangle surrounds the drawn text area, one pixel wider on each side.
        InflateRect(r, 1, 0);
        canvas.Brush().SetColor(Color());
        DrawFocusRect(canvas, r);
    }
}
