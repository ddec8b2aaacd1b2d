/*
 * A split color button whose main half shows the selected color and whose arrow half opens and
 * closes a popup window holding a color panel. The button keeps its own copy of the panel's
 * properties, and each change to that copy arrives by name in SettingChanged. That method applies
 * drag-bar and arrow settings to the window or the button itself and copies everything else into
 * the panel. The popup reports being shown or hidden, losing focus, closing and tearing off
 * through callbacks set in the constructor, and these keep the arrow's pressed look and FDropped
 * in step. Hover on either flat half is passed to the other through TellHalf, which guards against
 * re-entry.
 */
#include "ExLib/run/colors/ExOfficeColorButton.h"

#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExThemes.h"

#include "Platform/graphics/Frame3D.h"

#include <QPainter>
#include <QScreen>

// ---- properties

TExOfficeColorButtonProperties::TExOfficeColorButtonProperties() : FDragBarHint(ExRes::DragToFloating) {}

// Base panel settings are copied from any source. The button's own fields are copied only when the
// source is also button properties; otherwise they keep their values.
void TExOfficeColorButtonProperties::Assign(const TPersistent& source)
{
    TExOfficeColorPanelProperties::Assign(source);
    const auto* other = dynamic_cast<const TExOfficeColorButtonProperties*>(&source);
    if (!other)
        return;
    FShowDragBar = other->FShowDragBar;
    FDragCaption = other->FDragCaption;
    FEdgeWidth = other->FEdgeWidth;
    FArrowWidth = other->FArrowWidth;
    FDragBarHeight = other->FDragBarHeight;
    FDragBarSpace = other->FDragBarSpace;
    FDragBarHint = other->FDragBarHint;
}

// ---- the arrow half

void TExColorArrowButton::Paint()
{
    TExColorSpeedButton::Paint();
    TCanvas& canvas = Canvas();
    TRect r = ClientRect();
    if (CurrentThemeServices().ThemesEnabled())
        r.Left -= 1;
    // Pressed covers a held-down arrow as well as the bsDown and bsExclusive states.
    const bool pressed = Down() || State() == TExButtonState::bsDown || State() == TExButtonState::bsExclusive;
    if (!Flat()) {
        unsigned state = DFCS_BUTTONPUSH;
        if (pressed)
            state |= DFCS_PUSHED;
        if (MouseInside())
            state |= DFCS_HOT;
        PaintThemedFrameControl(this, *canvas.Handle(), r, DFC_BUTTON, state);
    } else if ((MouseInside() && Enabled()) || ComponentState().Contains(csDesigning)) {
        TRect edge = r;
        if (pressed)
            Frame3D(canvas, edge, clBtnShadow, clBtnHighlight); // sunken outer
        else
            Frame3D(canvas, edge, clBtnHighlight, clBtnShadow); // raised inner
    }
    // The arrow is a downward triangle 6 pixels wide and 3 high, centred in the half. For example,
    // at 13x22, x = 3 and y = 9, which gives the points (3,9), (9,9) and (6,12).
    const int x = (Width() - 6) / 2, y = Height() / 2 - 2;
    // A disabled arrow keeps its black fill inside a shadow outline.
    canvas.Pen().SetColor(Enabled() ? clBlack : clBtnShadow);
    canvas.Brush().SetColor(clBlack);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Polygon({{x, y}, {x + 6, y}, {x + 3, y + 3}});
}

// ---- placement

TPoint PlaceColorPopup(const TRect& screen, TPoint origin, TSize window, int buttonHeight)
{
    // The popup opens just below the origin. If it would pass the right screen edge, it shifts
    // left until it touches that edge. If it would pass the bottom, it flips to sit above the
    // origin. For example, with bottom 768, origin.Y 700, button height 22 and window height 200,
    // 722 + 200 > 768, so Y becomes 500. The left and top edges are never clamped.
    TPoint place{origin.X, origin.Y + buttonHeight};
    if (place.X + window.cx > screen.Right)
        place.X = screen.Right - window.cx;
    if (place.Y + window.cy > screen.Bottom)
        place.Y = origin.Y - window.cy;
    return place;
}

// ---- the button

TExCustomOfficeColorButton::TExCustomOfficeColorButton(TComponent* AOwner, QWidget* parent)
    : TExCustomPanel(AOwner, parent)
{
    SetControlStyle(ControlStyle() - TControlStyle{csAcceptsControls, csSetCaption} + TControlStyle{csOpaque});
    SetBevelOuter(TPanelBevel::bvNone);
    resize(36, 22);

    FMainButton = new TExColorMainButton(this, this);
    // The tags tell the two halves apart.
    FMainButton->Tag = MainButtonTag;
    FMainButton->SetNumGlyphs(2);
    // A click on the main half is reported as the button's own OnClick, with the button as sender.
    FMainButton->OnClick = [this](TObject*) {
        if (OnClick)
            OnClick(this);
    };
    FArrowButton = new TExColorArrowButton(this, this);
    FArrowButton->Tag = ArrowButtonTag;
    FArrowButton->SetGroupIndex(2);
    FArrowButton->SetAllowAllUp(true);
    FArrowButton->OnClick = [this](TObject*) { ArrowButtonClick(); };

    // The popup is owned by the button and starts docked and on top.
    FWindow = new TExOfficeColorForm(this);
    FWindow->SetFormStyle(TFormStyle::fsStayOnTop);
    FWindow->SetTornOff(false);
    FWindow->OnWindowShownOrHidden = [this](TObject*) { PopupShowingChanged(); };
    FWindow->OnWindowFocusGone = [this](TObject*) { PopupFocusLost(); };
    FWindow->OnClose = [this](TObject*, TCloseAction& action) { PopupClose(action); };
    FWindow->OnTearOffChanged = [this](TObject*) { PopupStyleChanged(); };
    TExOfficeColorPanel& panel = FWindow->ColorPanel();
    panel.OnColorChange = [this](TObject*) { PanelColorChange(); };
    panel.OnColorButtonClick = [this](TObject* sender) { PanelColorButtonClick(sender); };

    FProperties = std::make_unique<TExOfficeColorButtonProperties>();
    // The button's settings start as a copy of the panel's defaults.
    FProperties->Assign(panel.Properties());
    FProperties->OnChange = [this](const std::string& name) { SettingChanged(name); };
    // why: every change reaches the panel through the button.
    panel.Properties().OnChange = nullptr;

    for (TExColorSpeedButton* half : {static_cast<TExColorSpeedButton*>(FMainButton),
                                      static_cast<TExColorSpeedButton*>(FArrowButton)}) {
        half->SetFlat(true);
        half->OnMouseEnter = [this](TObject*) { ButtonsMouseEnter(); };
        half->OnMouseLeave = [this](TObject* sender) { ButtonsMouseLeave(sender); };
    }
    // AdjustSize does nothing until this flag is set, so the resize made earlier in the
    // constructor does not lay out the halves too early.
    FConstructed = true;
    AdjustSize();
}

TExCustomOfficeColorButton::~TExCustomOfficeColorButton()
{
    // This flag makes PopupClose free the window instead of hiding it.
    FDestroying = true;
    // The callbacks are cleared before Hide so that hiding cannot call back into a button that is
    // being destroyed.
    if (FWindow->isVisible()) {
        FWindow->OnWindowShownOrHidden = nullptr;
        FWindow->OnWindowFocusGone = nullptr;
        FWindow->OnTearOffChanged = nullptr;
        FWindow->Hide();
    }
    FWindow->OnWindowShownOrHidden = nullptr;
    FWindow->OnWindowFocusGone = nullptr;
    FWindow->OnTearOffChanged = nullptr;
    FWindow->ColorPanel().OnColorChange = nullptr;
    FWindow->ColorPanel().OnColorButtonClick = nullptr;
    FProperties.reset();
}

void TExCustomOfficeColorButton::SetSelectedColor(TColor color)
{
    // Only the panel is told. The main half is repainted with the new color when the panel raises
    // OnColorChange and PanelColorChange runs.
    if (color != SelectedColor())
        FWindow->ColorPanel().SetSelectedColor(color);
}

void TExCustomOfficeColorButton::SetFaceColor(TColor color)
{
    // clDefault is ignored and leaves the current face.
    if (color == clDefault || color == FaceColor())
        return;
    FMainButton->SetColor(color);
    FArrowButton->SetColor(color);
}

void TExCustomOfficeColorButton::SetFlat(bool value)
{
    if (value == FFlat)
        return;
    FFlat = value;
    FMainButton->SetFlat(value);
    FArrowButton->SetFlat(value);
}

void TExCustomOfficeColorButton::SetProperties(const TExOfficeColorButtonProperties& properties)
{
    FProperties->Assign(properties);
    FWindow->ColorPanel().Properties().Assign(properties);
}

void TExCustomOfficeColorButton::AdjustSize()
{
    if (!FConstructed || FAdjusting)
        return;
    // The arrow half is never narrower than 13. A smaller value is raised to 13, and the layout
    // happens in the nested call.
    if (FProperties->ArrowWidth() < 13) {
        FProperties->SetArrowWidth(13); // reported as "ArrowWidth", which adjusts again
        return;
    }
    // FAdjusting stops resize from calling back into this method through Resize.
    FAdjusting = true;
    const int arrow = FProperties->ArrowWidth();
    // The main half keeps at least 23 pixels and the whole button at least 22 in height. For
    // example, a width of 30 with arrow 13 leaves 17, so the width grows to 36.
    const int width = Width() - arrow < 23 ? arrow + 23 : Width();
    const int height = std::max(Height(), 22);
    if (width != Width() || height != Height())
        resize(width, height);
    FMainButton->SetBounds(0, 0, width - arrow, height);
    FArrowButton->SetBounds(width - arrow, 0, arrow, height);
    FAdjusting = false;
}

void TExCustomOfficeColorButton::Resize()
{
    TExCustomPanel::Resize();
    AdjustSize();
}

void TExCustomOfficeColorButton::FontChanged()
{
    TExCustomPanel::FontChanged();
    // FWindow is null until the constructor creates it, so early notifications must skip it.
    if (FWindow)
        FWindow->setFont(font());
}

void TExCustomOfficeColorButton::EnabledChanged()
{
    TExCustomPanel::EnabledChanged();
    if (FWindow)
        FWindow->ColorPanel().SetEnabled(Enabled());
}

void TExCustomOfficeColorButton::PlacePopup(int x, int y)
{
    // The point (0,0) means "below the main half", taken in screen coordinates; any other point is
    // used as given.
    const TPoint origin = x != 0 || y != 0 ? TPoint{x, y} : FMainButton->ClientToScreen({0, 0});
    // why: the window opens on the screen that shows the button, not on the primary screen.
    const QScreen* shown = screen();
    // Without a screen the area is so large that the popup is neither shifted nor flipped.
    const TRect area = shown ? TRect::FromQt(shown->geometry()) : Rect(0, 0, 0x3FFFFFFF, 0x3FFFFFFF);
    // The whole button's height is the drop offset.
    const TPoint place = PlaceColorPopup(area, origin, {FWindow->Width(), FWindow->Height()}, Height());
    FWindow->move(place.X, place.Y);
}

void TExCustomOfficeColorButton::DropDownAt(int x, int y)
{
    PlacePopup(x, y);
    FWindow->Show();
    FWindow->raise();
    FWindow->activateWindow();
    FWindow->setFocus();
    FDropped = true;
}

void TExCustomOfficeColorButton::ArrowButtonClick()
{
    // An open or dropped popup is closed; otherwise OnDropDown fires before the window is placed.
    // OnArrowClick fires in both cases, after the toggle.
    if (FWindow->isVisible() || FDropped) {
        FWindow->Hide();
        FDropped = false;
        FArrowButton->SetDown(false);
    } else {
        if (OnDropDown)
            OnDropDown(this);
        DropDownAt(0, 0);
    }
    if (OnArrowClick)
        OnArrowClick(this);
}

void TExCustomOfficeColorButton::CloseUp()
{
    FWindow->Hide();
    // Closing up also docks a torn-off window.
    FWindow->SetTornOff(false);
    FArrowButton->SetDown(false);
    FDropped = false;
}

void TExCustomOfficeColorButton::PanelColorButtonClick(TObject* sender)
{
    // A docked popup closes after any panel button click. A torn-off one stays open, but the
    // panel's other button drops its stay-on-top style, and PanelColorChange restores that style.
    if (!FWindow->TornOff())
        CloseUp();
    else if (sender == FWindow->ColorPanel().OtherButton())
        FWindow->SetFormStyle(TFormStyle::fsNormal);
    if (OnColorButtonClick)
        OnColorButtonClick(sender);
}

void TExCustomOfficeColorButton::PanelColorChange()
{
    FMainButton->SetButtonColor(SelectedColor());
    if (FWindow->TornOff())
        FWindow->SetFormStyle(TFormStyle::fsStayOnTop);
    if (OnColorChange)
        OnColorChange(this);
}

void TExCustomOfficeColorButton::PopupFocusLost()
{
    // The popup is not closed when the mouse is on the arrow half. The arrow's own click then
    // closes it instead of reopening it at once.
    if (!FWindow->TornOff() && !MouseInClientRect(*FArrowButton))
        CloseUp();
}

void TExCustomOfficeColorButton::PopupShowingChanged()
{
    // Only hiding matters here; showing is handled in DropDownAt.
    if (FWindow->isVisible())
        return;
    FArrowButton->SetDown(false);
    // why: a window hidden by Escape is no longer dropped, so the next arrow click opens it again.
    FDropped = false;
    // Both halves are told the mouse has left, so flat halves lose their hover look after the
    // popup goes away.
    TellHalf(FMainButton, CM_MOUSELEAVE);
    TellHalf(FArrowButton, CM_MOUSELEAVE);
}

void TExCustomOfficeColorButton::PopupClose(TCloseAction& action)
{
    // A torn-off window that closes is no longer counted as dropped. The window is freed only
    // while the button is being destroyed; otherwise it is hidden.
    if (FWindow->TornOff())
        FDropped = false;
    action = FDestroying ? TCloseAction::caFree : TCloseAction::caHide;
}

void TExCustomOfficeColorButton::PopupStyleChanged()
{
    // Tearing off releases the arrow and clears hover, because the window no longer belongs to the
    // arrow.
    if (!FWindow->TornOff())
        return;
    FArrowButton->SetDown(false);
    TellHalf(FMainButton, CM_MOUSELEAVE);
    TellHalf(FArrowButton, CM_MOUSELEAVE);
}

void TExCustomOfficeColorButton::TellHalf(TExColorSpeedButton* half, UINT message)
{
    // Perform can raise the half's mouse events, and those call ButtonsMouseEnter or
    // ButtonsMouseLeave. FTelling makes those nested calls return. The catch resets the flag if
    // Perform throws.
    if (FTelling)
        return;
    FTelling = true;
    try {
        half->Perform(message, 0, reinterpret_cast<LPARAM>(half));
    } catch (...) {
        FTelling = false;
        throw;
    }
    FTelling = false;
}

void TExCustomOfficeColorButton::ButtonsMouseEnter()
{
    if (!FFlat || !Enabled() || FTelling)
        return;
    TellHalf(FMainButton, CM_MOUSEENTER);
    TellHalf(FArrowButton, CM_MOUSEENTER);
}

void TExCustomOfficeColorButton::ButtonsMouseLeave(TObject* sender)
{
    if (!FFlat || !Enabled() || FTelling)
        return;
    // While the popup is shown, leaving a half keeps that half hot. Otherwise the other half is
    // told to leave too, so both halves hover as one.
    const bool shown = FWindow->isVisible();
    if (sender == FMainButton)
        TellHalf(shown ? static_cast<TExColorSpeedButton*>(FMainButton) : FArrowButton,
                 shown ? CM_MOUSEENTER : CM_MOUSELEAVE);
    else
        TellHalf(shown ? static_cast<TExColorSpeedButton*>(FArrowButton) : FMainButton,
                 shown ? CM_MOUSEENTER : CM_MOUSELEAVE);
}

void TExCustomOfficeColorButton::SettingChanged(const std::string& name)
{
    // Setting names are matched without regard to case.
    auto is = [&](const char* n) { return SameTextIgnoringCase(name, n); };
    if (is("ShowDragBar")) {
        if (FProperties->ShowDragBar() != FWindow->ShowDragBar()) {
            FWindow->SwitchDragBar(FProperties->ShowDragBar());
            // Hiding the bar of a window that was dragged away moves it back under the button.
            if (!FProperties->ShowDragBar() && FWindow->Dragged())
                PlacePopup(0, 0);
        }
    } else if (is("DragCaption")) {
        FWindow->SetCaption(FProperties->DragCaption());
    } else if (is("DragBarHeight") || is("DragBarSpace")) {
        // The first argument chooses height or space, and the window applies its own minimum to
        // the value.
        FWindow->SetDragBarMetric(is("DragBarHeight"),
                                  is("DragBarHeight") ? FProperties->DragBarHeight() : FProperties->DragBarSpace());
        PlacePopup(0, 0);
    } else if (is("DragBarHint")) {
        FWindow->ChangeDragBarHint(FProperties->DragBarHint());
    } else if (is("ArrowWidth")) {
        AdjustSize();
    } else if (is("EdgeWidth")) {
        FMainButton->SetEdgeWidth(FProperties->EdgeWidth());
    } else {
        // Any other setting goes to the panel as a full copy, and the window is laid out again
        // around the panel.
        TExOfficeColorPanel& panel = FWindow->ColorPanel();
        panel.Properties().Assign(*FProperties);
        panel.SettingChanged(name);
        FWindow->LayOutWindow();
    }
}
