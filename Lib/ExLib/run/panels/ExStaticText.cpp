/*
 * Static text control that paints itself. TextFlags turns the alignment, layout, accelerator and
 * wrap settings into text-drawing flags. CaptionRect measures the caption with those flags and
 * places it inside the margins, and PaintOwnerDrawn paints the background, an optional border and
 * then the text. TExTextMargins reports each X or Y change through its callback, which here
 * invalidates the control. AutoSize resizes the control to the measured caption, but this is
 * skipped while loading or reading and done again in Loaded. Hot tracking swaps in a prepared font
 * on mouse entry and restores the saved one on leave, and an accelerator key moves focus to
 * FocusControl, which is tracked by free notification.
 */
#include "ExLib/run/panels/ExStaticText.h"

#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExDrawUtils.h"
#include "ExLib/run/controls/ExTextDraw.h"
#include "ExLib/run/controls/ExThemes.h"

#include <QPainter>

void TExTextMargins::SetX(int value)
{
    // An unchanged value does not fire the change callback.
    if (value == FX)
        return;
    FX = value;
    if (FOnChange)
        FOnChange(this);
}

void TExTextMargins::SetY(int value)
{
    if (value == FY)
        return;
    FY = value;
    if (FOnChange)
        FOnChange(this);
}

void TExTextMargins::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExTextMargins*>(&source);
    // Sources of any other type are handed to the base Assign.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Going through the setters fires the callback once for each coordinate that actually changes.
    SetX(other->FX);
    SetY(other->FY);
}

TExCustomStaticText::TExCustomStaticText(TComponent* AOwner, QWidget* parent)
    : TExWinControl(AOwner, parent), FFont(*this), FTextMargins([this](TObject*) { Invalidate(); })
{
    SetCustomPaint(true);
    resize(65, 17);
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable,
                                  csDoubleClicks});
    AddThemeStyle(*this, TControlStyle{csParentBackground});
    setFocusPolicy(Qt::NoFocus);
    // The hot-track font is derived from the starting font right away.
    ApplyTrackFontOptions(FHotTrackFont, FFont.Font(), FHotTrackFontOptions);
}

TExCustomStaticText::~TExCustomStaticText()
{
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
}

void TExCustomStaticText::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    Invalidate();
}

void TExCustomStaticText::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    // Turning AutoSize off keeps the current size.
    if (value)
        AdjustToText();
}

void TExCustomStaticText::SetBorderStyle(TStaticBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    Invalidate();
}

void TExCustomStaticText::SetLayout(TTextLayout value)
{
    if (value == FLayout)
        return;
    FLayout = value;
    Invalidate();
}

void TExCustomStaticText::SetShowAccelChar(bool value)
{
    if (value == FShowAccelChar)
        return;
    FShowAccelChar = value;
    Invalidate();
}

void TExCustomStaticText::SetWordWrap(bool value)
{
    if (value == FWordWrap)
        return;
    FWordWrap = value;
    // Wrapping changes the measured size, so an auto-sized control is resized.
    AdjustToText();
    Invalidate();
}

void TExCustomStaticText::SetTextMargins(const TExTextMargins* margins)
{
    // A null margins object resets both margins to 0.
    FTextMargins.SetX(margins ? margins->X() : 0);
    FTextMargins.SetY(margins ? margins->Y() : 0);
}

void TExCustomStaticText::SetHotTrackFontOptions(TExTrackFontOptions options)
{
    if (options == FHotTrackFontOptions)
        return;
    FHotTrackFontOptions = options;
    ApplyTrackFontOptions(FHotTrackFont, FFont.Font(), options);
}

void TExCustomStaticText::SetFocusControl(TWinControlCore* control)
{
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    // The old control's free notification is removed first, so only the current control can clear
    // this pointer on its destruction.
    FFocusControl = control;
    if (control)
        control->FreeNotification(this);
}

void TExCustomStaticText::Notification(TComponent* component, TOperation operation)
{
    TExWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == static_cast<TComponent*>(FFocusControl))
        FFocusControl = nullptr;
}

unsigned TExCustomStaticText::TextFlags() const
{
    unsigned flags = DT_EXPANDTABS;
    // why: read right to left, "left" and "right" mean the text's start and end sides.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (FAlignment) {
    case TAlignment::taLeftJustify: flags |= rightToLeft ? DT_RIGHT : DT_LEFT; break;
    case TAlignment::taRightJustify: flags |= rightToLeft ? DT_LEFT : DT_RIGHT; break;
    case TAlignment::taCenter: flags |= DT_CENTER; break;
    }
    // tlTop adds no flag.
    flags |= FLayout == TTextLayout::tlCenter ? DT_VCENTER : FLayout == TTextLayout::tlBottom ? DT_BOTTOM : 0u;
    if (!FShowAccelChar)
        flags |= DT_NOPREFIX;
    else if (HidesAccelerators())
        flags |= DT_HIDEPREFIX; // the mark shows once the user works the form with the keyboard
    if (FWordWrap)
        flags |= DT_WORDBREAK;
    return flags;
}

void TExCustomStaticText::AdjustToText()
{
    // The size is put off while loading or reading; Loaded calls this again afterwards.
    if (!FAutoSize || ComponentState().Contains(csLoading) || ComponentState().Contains(csReading))
        return;
    TCanvas canvas;
    canvas.Font().Assign(FFont.Font());
    if (FWordWrap) {
        // The caption is measured inside the current client rectangle, so lines break at the
        // present width. The control then takes the measured right and bottom edges.
        TRect r = ClientRect();
        DrawTextOnCanvas(canvas, Caption(), -1, TextFlags() | DT_CALCRECT, r);
        resize(r.Right, r.Bottom);
        return;
    }
    // A single line is measured from an empty rectangle to get the caption's natural extent. For
    // example, 50x13 text gives a 54x17 control.
    TRect r = Rect(0, 0, 0, 0);
    DrawTextOnCanvas(canvas, Caption(), -1, (TextFlags() & ~unsigned(DT_WORDBREAK)) | DT_CALCRECT, r);
    // 4 x the system's border width and height.
    resize(r.Width() + 4, r.Height() + 4);
}

void TExCustomStaticText::Loaded()
{
    TExWinControl::Loaded();
    AdjustToText();
}

TRect TExCustomStaticText::CaptionRect(TCanvas& canvas, TRect r) const
{
    DrawTextOnCanvas(canvas, Caption(), -1, TextFlags() | DT_CALCRECT, r);
    int dy = 0;
    switch (FLayout) {
    case TTextLayout::tlTop: dy = FTextMargins.Y(); break;
    // Centring ignores the Y margin. With a client height of 17 and a text bottom of 13, dy is 2.
    case TTextLayout::tlCenter: dy = (ClientHeight() - r.Bottom) / 2; break;
    case TTextLayout::tlBottom: dy = ClientHeight() - r.Bottom - FTextMargins.Y(); break;
    }
    int dx = 0;
    switch (FAlignment) {
    case TAlignment::taLeftJustify: dx = FTextMargins.X(); break;
    // For example, a width of 65, a text right edge of 40 and an X margin of 2 give dx = 65 - 40 -
    // 2 = 23.
    case TAlignment::taRightJustify: dx = Width() - r.Right - FTextMargins.X(); break;
    case TAlignment::taCenter: dx = (Width() - r.Right) / 2; break;
    }
    OffsetRect(r, dx, dy);
    return r;
}

void TExCustomStaticText::PaintOwnerDrawn(TCanvas& canvas, TRect r)
{
    TBrush brush;
    brush.SetColor(Color());
    PaintThemedBackground(*this, *canvas.Handle(), r, brush, true);
    if (FBorderStyle != TStaticBorderStyle::sbsNone) {
        // A one-pixel sunken edge: mono in the frame colour, flat in the shadow colour.
        canvas.Pen().SetColor(FBorderStyle == TStaticBorderStyle::sbsSingle ? clWindowFrame : clBtnShadow);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.Rectangle(r);
        // The text area then starts inside the one-pixel border.
        InflateRect(r, -1, -1);
    }
    canvas.Font().Assign(FFont.Font());
    TRect text = CaptionRect(canvas, r);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    DrawTextOnCanvas(canvas, Caption(), -1, TextFlags(), text);
}

void TExCustomStaticText::Paint()
{
    PaintOwnerDrawn(Canvas(), ClientRect());
}

void TExCustomStaticText::TextChanged()
{
    AdjustToText();
    Invalidate();
    TExWinControl::TextChanged();
}

void TExCustomStaticText::FontChanged()
{
    FFont.Sync();
    // While hot, FFont holds the hot font, so the hot font is rebuilt only when the normal font is
    // in place.
    if (!FHot)
        ApplyTrackFontOptions(FHotTrackFont, FFont.Font(), FHotTrackFontOptions);
    AdjustToText();
    TExWinControl::FontChanged();
}

bool TExCustomStaticText::DialogChar(char32_t key, TShiftState shift, const std::u32string&)
{
    if (FFocusControl && Enabled() && FShowAccelChar && shift.Contains(ssAlt) && IsAccelerator(key, Caption())) {
        if (FFocusControl->CanFocus())
            FFocusControl->SetFocus();
        // The key is consumed even when FocusControl cannot take focus.
        return true;
    }
    return false;
}

void TExCustomStaticText::MouseEnter(TWinControlCore* control)
{
    // Re-entry while the mouse is already inside is ignored, as is entry while designing.
    if (ComponentState().Contains(csDesigning) || MouseInside())
        return;
    if (HotTrack) {
        // The normal font is saved so MouseLeave can restore it.
        FSavedFont.Assign(FFont.Font());
        FHot = true;
        FFont.SetFont(FHotTrackFont);
    }
    TExWinControl::MouseEnter(control);
}

void TExCustomStaticText::MouseLeave(TWinControlCore* control)
{
    if (!MouseInside())
        return;
    // The saved font is restored only if entry actually swapped it.
    if (HotTrack && FHot) {
        FFont.SetFont(FSavedFont);
        FHot = false;
    }
    TExWinControl::MouseLeave(control);
}

void TExCustomStaticText::Resize()
{
    TExWinControl::Resize();
    // Caption placement depends on the control's size, so the control is repainted.
    Invalidate();
}
