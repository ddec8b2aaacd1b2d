/*
 * Implements the speed buttons: graphic controls that track a mouse press, hold a down state
 * shared by a group, pop up a drop-down menu, repeat clicks on a timer and follow an action. Mouse
 * handlers move FState between up, down and exclusive, and FinishPress ends a press, toggles a
 * grouped button and clicks. Buttons of a group stay in step through CM_BUTTONGROUP, sent to the
 * siblings by NotifyGroupMates and handled in WndProc. Paint draws the themed or classic
 * background and border, picks the picture state, and hands the content rectangle to PaintContent,
 * which each subclass fills through a TExxButtonGlyph.
 */
#include "ExLib/run/buttons/ExSpeedButton.h"

#include "ExLib/run/buttons/ExSpeedButtonActionLink.h"

#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExDrawUtils.h"
#include "ExLib/run/controls/ExThemes.h"

#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/docking/DockCore.h"
#include "Platform/graphics/Frame3D.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Each channel is lowered by 64 and floored at 0 for the border's shadow. Example: a face of
// 192,192,192 gives 128,128,128.
TColor DarkerShade(TColor face)
{
    const TColor c = ColorToRGB(face);
    return RGBColor(std::max(0, GetRValue(c) - 64), std::max(0, GetGValue(c) - 64), std::max(0, GetBValue(c) - 64));
}

// Each channel is raised by 64 and capped at 255 for the border's highlight.
TColor LighterShade(TColor face)
{
    const TColor c = ColorToRGB(face);
    return RGBColor(std::min(255, GetRValue(c) + 64), std::min(255, GetGValue(c) + 64), std::min(255, GetBValue(c) + 64));
}

} // namespace

// ---- TExCustomSpeedButton

void TExSpeedButtonHotTrackOptions::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExSpeedButtonHotTrackOptions*>(&source);
    if (!other)
        AssignError(&source);
    // Only a real change of one of the three values fires OnChange.
    if (FEnabled == other->FEnabled && FColor == other->FColor && FFrameColor == other->FFrameColor)
        return;
    FEnabled = other->FEnabled;
    FColor = other->FColor;
    FFrameColor = other->FFrameColor;
    if (OnChange)
        OnChange(this);
}

TExCustomSpeedButton::TExCustomSpeedButton(TComponent* AOwner, QWidget* parent)
    : TExGraphicControl(AOwner, parent), FFont(*this)
{
    SetInitialColor(clBtnFace);
    resize(25, 25);
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csReplicatable});
    // The button shows its hint whatever its parent does.
    SetShowHint(true);
    // The hot-track font is derived from the button font here, and again on every font change or
    // options change.
    ApplyTrackFontOptions(FHotTrackFont, FFont.Font(), FHotTrackFontOptions);
    FHotTrackFont.OnChange = [this](TObject*) { Invalidate(); };
    FHotTrackOptions.OnChange = [this](TObject*) { Invalidate(); };
}

TExCustomSpeedButton::~TExCustomSpeedButton()
{
    // The action's destroyed connection is cut first, so its handler cannot run on a button being
    // destroyed; then the link goes and the menu stops notifying this button.
    QObject::disconnect(FActionGone);
    FActionLink.reset();
    if (FDropDownMenu)
        FDropDownMenu->RemoveFreeNotification(this);
}

void TExCustomSpeedButton::SetLook(bool& field, bool value)
{
    // Shared setter for boolean looks: only a change repaints.
    if (field == value)
        return;
    field = value;
    Invalidate();
}

void TExCustomSpeedButton::SetHotTrackFontOptions(TExTrackFontOptions options)
{
    if (options == FHotTrackFontOptions)
        return;
    FHotTrackFontOptions = options;
    ApplyTrackFontOptions(FHotTrackFont, FFont.Font(), options);
}

void TExCustomSpeedButton::SetStyle(TButtonStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    Invalidate();
}

void TExCustomSpeedButton::SetLayout(TButtonLayout layout)
{
    if (layout == FLayout)
        return;
    FLayout = layout;
    Invalidate();
}

void TExCustomSpeedButton::SetMargin(int value)
{
    // -1 means an automatic margin in ComputeContentLayout; values below -1 are ignored.
    if (value < -1 || value == FMargin)
        return;
    FMargin = value;
    Invalidate();
}

void TExCustomSpeedButton::SetSpacing(int value)
{
    if (value == FSpacing)
        return;
    FSpacing = value;
    Invalidate();
}

void TExCustomSpeedButton::SetAlignment(TAlignment alignment)
{
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    Invalidate();
}

void TExCustomSpeedButton::SetWordWrap(bool value)
{
    if (value == FWordWrap)
        return;
    FWordWrap = value;
    Invalidate();
}

void TExCustomSpeedButton::SetGrayNewStyle(bool value)
{
    if (value == FGrayNewStyle)
        return;
    FGrayNewStyle = value;
    // The main glyph follows, which frees its built pictures.
    MainGlyph().SetGrayNewStyle(value);
    Invalidate();
}

// ---- down state and groups

void TExCustomSpeedButton::SetDown(bool value)
{
    // An ungrouped button never stays down. A down button whose group does not allow all up cannot
    // be raised here; it goes up only when a mate goes down, through CM_BUTTONGROUP.
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = value;
    FState = value ? TExButtonState::bsExclusive : TExButtonState::bsUp;
    Invalidate();
    // Only going down is announced, so that a down mate in the same group is released.
    if (value)
        NotifyGroupMates();
}

void TExCustomSpeedButton::SetGroupIndex(int value)
{
    if (value == FGroupIndex)
        return;
    FGroupIndex = value;
    // Mates in the new group take over this button's AllowAllUp, and a down mate is released if
    // this one is down.
    NotifyGroupMates();
}

void TExCustomSpeedButton::SetAllowAllUp(bool value)
{
    if (value == FAllowAllUp)
        return;
    FAllowAllUp = value;
    NotifyGroupMates();
}

// Sends CM_BUTTONGROUP to every child of the parent that has a control, this button included, with
// the group in WParam and the sender in LParam; WndProc ignores its own message.
void TExCustomSpeedButton::NotifyGroupMates()
{
    TWinControlCore* parent = Parent();
    if (FGroupIndex == 0 || !parent)
        return;
    const QObjectList children = parent->Widget()->children();
    for (QObject* child : children)
        if (TWinControlCore* control = TWinControlCore::ControlOf(qobject_cast<QWidget*>(child)))
            control->Perform(CM_BUTTONGROUP, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this));
}

void TExCustomSpeedButton::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_BUTTONGROUP: {
        auto* sender = reinterpret_cast<TExCustomSpeedButton*>(message.LParam);
        // Same group and another sender: this button is released if both are down, and it copies
        // the sender's AllowAllUp so the whole group agrees on it.
        if (static_cast<int>(message.WParam) == FGroupIndex && sender && sender != this) {
            if (sender->Down() && FDown) {
                FDown = false;
                FState = TExButtonState::bsUp;
                Invalidate();
            }
            FAllowAllUp = sender->AllowAllUp();
        }
        return;
    }
    case WM_LBUTTONUP:
        // why: the button clicks from FinishPress, not where the platform clicks.
        DefaultHandler(message);
        // The coordinates are decoded as signed words, so a release left of or above the button
        // stays negative and fails Inside.
        MouseUp(TMouseButton::mbLeft, ShiftStateFromMouseFlags(message.WParam), LowWordSigned(message.LParam),
                HighWordSigned(message.LParam));
        return;
    case WM_LBUTTONDBLCLK:
        // A double click while the menu is open is dropped. Otherwise it acts as a press with
        // ssDouble, and DblClick fires only if the button is down.
        if (FMenuTracking)
            return;
        DefaultHandler(message);
        MouseDown(TMouseButton::mbLeft, ShiftStateFromMouseFlags(message.WParam) + TShiftState{ssDouble},
                  LowWordSigned(message.LParam), HighWordSigned(message.LParam));
        if (FDown)
            DblClick();
        return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        TExGraphicControl::WndProc(message);
        // After either right-button message, the hover state is recomputed from the cursor's real
        // position.
        RefreshMouseOver();
        return;
    case CM_SYSCOLORCHANGE:
        // Built pictures depend on system colours such as the button face, so they are rebuilt on
        // the next paint.
        MainGlyph().ReleaseStatePictures();
        Invalidate();
        return;
    default: TExGraphicControl::WndProc(message);
    }
}

// ---- mouse

TPoint TExCustomSpeedButton::DropDownMenuOrigin() const
{
    // With dmpBottom the point is on the bottom edge: x -1 for paLeft, width+1 for paRight, the
    // middle otherwise. In any other position it is (width, -1) for paLeft, (-1, -1) for paRight
    // and the bottom middle otherwise. Example: a 25x25 button with paLeft at the bottom gives
    // (-1, 25) before conversion to screen coordinates.
    TPoint p;
    const TPopupAlignment alignment = FDropDownMenu ? FDropDownMenu->Alignment : TPopupAlignment::paLeft;
    if (MenuPosition == TExDropDownMenuPos::dmpBottom) {
        p = alignment == TPopupAlignment::paLeft    ? TPoint{-1, Height()}
            : alignment == TPopupAlignment::paRight ? TPoint{Width() + 1, Height()}
                                                    : TPoint{Width() / 2, Height()};
    } else {
        p = alignment == TPopupAlignment::paLeft    ? TPoint{Width(), -1}
            : alignment == TPopupAlignment::paRight ? TPoint{-1, -1}
                                                    : TPoint{Width() / 2, Height()};
    }
    return ClientToScreen(p);
}

void TExCustomSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // While a menu is popped up from this button, further presses do nothing.
    if (FMenuTracking)
        return;
    TExGraphicControl::MouseDown(button, shift, x, y);
    // A press shows the hover look even if no enter message came first.
    if (!FMouseOver && Enabled()) {
        FMouseOver = true;
        Invalidate();
    }
    if (button != TMouseButton::mbLeft || !Enabled())
        return;
    // A down button keeps its exclusive look during the press; only an up button switches to
    // pressed.
    if (!FDown) {
        FState = TExButtonState::bsDown;
        Repaint();
    }
    // why: no queued press or double-click is taken back after a press: Qt gives no look at, nor
    // removal of, window-system input still pending. The press that closes a drop-down menu on
    // the button is the one such input that matters, and the menu keeps it (below).
    FPressing = true;
    // FMenuTracking is cleared on every exit, including an exception. While it is set, the
    // FinishPress below does not Click and nested presses are ignored.
    FMenuTracking = true;
    try {
        if (FDropDownMenu && FDropDownMenu->AutoPopup) {
            FDropDownMenu->PopupComponent = this;
            const TPoint origin = DropDownMenuOrigin();
            const TPoint topLeft = ClientToScreen({0, 0});
            // The press that closes the menu on the button ends there: no second press.
            const TRect self = Bounds(topLeft.X, topLeft.Y, Width(), Height() + 1);
            FDropDownMenu->Popup(origin.X, origin.Y, &self);
            // After Popup returns, the press is ended at the press point, with no Click because
            // tracking is still set.
            FinishPress(TMouseButton::mbLeft, x, y);
        }
    } catch (...) {
        FMenuTracking = false;
        throw;
    }
    FMenuTracking = false;
    // The repeat timer is made once and reused. It first waits InitPause, and TimerExpired then
    // switches it to RepeatInterval.
    if (FAllowTimer) {
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<QTimer>();
            QObject::connect(FRepeatTimer.get(), &QTimer::timeout, FRepeatTimer.get(), [this] {
                // An exception from the timed click is reported through HandleCurrentException
                // instead of escaping the Qt slot.
                try {
                    TimerExpired();
                } catch (...) {
                    HandleCurrentException();
                }
            });
        }
        FRepeatTimer->setInterval(InitPause);
        FRepeatTimer->start();
    }
}

void TExCustomSpeedButton::TimerExpired()
{
    // The interval switches even when no click follows. Clicks repeat only while the press lasts
    // and the button still shows pressed, which MouseMove allows only with the cursor inside.
    FRepeatTimer->setInterval(RepeatInterval);
    if (FState != TExButtonState::bsDown || !FPressing)
        return;
    try {
        Click();
    } catch (...) {
        // A failing click stops the repeating before the exception moves on.
        FRepeatTimer->stop();
        throw;
    }
}

void TExCustomSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TExGraphicControl::MouseMove(shift, x, y);
    if (!FPressing)
        return;
    // During a press, a down button stays exclusive; any other button shows pressed inside and up
    // when dragged out, and repaints only on change.
    const TExButtonState state = FDown ? TExButtonState::bsExclusive
                                 : Inside(x, y) ? TExButtonState::bsDown
                                                : TExButtonState::bsUp;
    if (state != FState) {
        FState = state;
        Invalidate();
    }
}

void TExCustomSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TExGraphicControl::MouseUp(button, shift, x, y);
    FinishPress(button, x, y);
    // The timer stops on the release of any button, not only the left one.
    if (FRepeatTimer)
        FRepeatTimer->stop();
}

void TExCustomSpeedButton::FinishPress(TMouseButton button, int x, int y)
{
    // Only a left press still running is ended, so a second call, such as MouseUp after the menu's
    // FinishPress, does nothing.
    if (button != TMouseButton::mbLeft || !FPressing)
        return;
    FPressing = false;
    const bool inside = Inside(x, y);
    // An ungrouped button always goes back up, with a leave message that clears the hover look;
    // RefreshMouseOver below restores the look if the cursor is still over the button.
    if (FGroupIndex == 0) {
        FState = TExButtonState::bsUp;
        Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
        Invalidate();
    } else if (inside) {
        SetDown(!FDown);
        if (FDown)
            Invalidate();
    } else if (FDown) {
        FState = TExButtonState::bsExclusive;
        Invalidate();
    }
    // Click fires only on a release inside the button and never while the menu runs.
    if (inside && !FMenuTracking)
        Click();
    RefreshMouseOver();
}

void TExCustomSpeedButton::RefreshMouseOver()
{
    // The button counts as under the mouse when it is enabled, it is the widget under the cursor,
    // and this thread owns the active window. Enter or leave is sent only on a change, and their
    // handlers update FMouseOver.
    const bool over =
        Enabled() && QApplication::widgetAt(QCursor::pos()) == static_cast<QWidget*>(this) && ThreadOwnsActiveWindow();
    if (over == FMouseOver)
        return;
    Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
}

void TExCustomSpeedButton::MouseEnter(TWinControlCore* control)
{
    // Hover is not tracked at design time. A flat button repaints on enter unless it is
    // auto-dragged or another widget holds the mouse.
    if (!ComponentState().Contains(csDesigning) && !FMouseOver && Enabled()) {
        FMouseOver = true;
        const bool flatRepaint =
            FFlat && DragMode(*this) != TDragMode::dmAutomatic && QWidget::mouseGrabber() == nullptr;
        if (CurrentThemeServices().ThemesEnabled() || FHotTrack || flatRepaint)
            Invalidate();
    }
    TExGraphicControl::MouseEnter(control);
}

void TExCustomSpeedButton::MouseLeave(TWinControlCore* control)
{
    if (FMouseOver && Enabled()) {
        FMouseOver = false;
        // When the cursor leaves during a press, a flat button keeps its look.
        if (CurrentThemeServices().ThemesEnabled() || FHotTrack || (FFlat && !FPressing))
            Invalidate();
    }
    TExGraphicControl::MouseLeave(control);
}

void TExCustomSpeedButton::Click()
{
    // A nonzero ModalResult closes an enclosing QDialog with that result before the click runs.
    if (ModalResult != 0)
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(ModalResult);
    // With an action set, the action executes instead of the base class's Click.
    if (FAction)
        FAction->Execute();
    else
        TExGraphicControl::Click();
}

// ---- notifications

void TExCustomSpeedButton::EnabledChanged()
{
    TExGraphicControl::EnabledChanged();
    // Builds the picture for the new state right away, so the cache holds it before painting.
    MainGlyph().StatePicture(Enabled() ? FState : TExButtonState::bsDisabled);
    RefreshMouseOver();
    Invalidate();
}

void TExCustomSpeedButton::Loaded()
{
    TExGraphicControl::Loaded();
    // Builds the current state's picture once loading has finished.
    MainGlyph().StatePicture(Enabled() ? FState : TExButtonState::bsDisabled);
}

void TExCustomSpeedButton::VisibleChanged()
{
    TExGraphicControl::VisibleChanged();
    RefreshMouseOver();
}

void TExCustomSpeedButton::FontChanged()
{
    // The button font is synced first, so the hot-track font is derived from the new one.
    FFont.Sync();
    ApplyTrackFontOptions(FHotTrackFont, FFont.Font(), FHotTrackFontOptions);
    Invalidate();
    TExGraphicControl::FontChanged();
}

void TExCustomSpeedButton::TextChanged()
{
    Invalidate();
    TExGraphicControl::TextChanged();
}

bool TExCustomSpeedButton::DialogChar(char32_t key, TShiftState shift, const std::u32string& keyText)
{
    // Alt plus the caption's accelerator clicks an enabled button and consumes the key.
    if (IsAccelerator(key, Caption()) && shift.Contains(ssAlt) && Enabled()) {
        Click();
        return true;
    }
    return TExGraphicControl::DialogChar(key, shift, keyText);
}

void TExCustomSpeedButton::SetDropDownMenu(TPopupMenu* menu)
{
    if (menu == FDropDownMenu)
        return;
    // Free-notification moves from the old menu to the new one, so Notification clears the pointer
    // if the menu is destroyed.
    if (FDropDownMenu)
        FDropDownMenu->RemoveFreeNotification(this);
    FDropDownMenu = menu;
    if (menu)
        menu->FreeNotification(this);
    Invalidate();
}

void TExCustomSpeedButton::SetAllowTimer(bool value)
{
    // Turning the timer off destroys it; the next MouseDown with the timer allowed creates it
    // again.
    FAllowTimer = value;
    if (!value)
        FRepeatTimer.reset();
}

void TExCustomSpeedButton::Notification(TComponent* component, TOperation operation)
{
    TExGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FDropDownMenu)
        FDropDownMenu = nullptr;
}

void TExCustomSpeedButton::SetAction(TAction* action)
{
    // The old link and its destroyed connection go first; if the new action is destroyed, the
    // button drops both link and pointer itself.
    QObject::disconnect(FActionGone);
    FActionLink.reset();
    FAction = action;
    if (action) {
        FActionLink = CreateActionLink(*action);
        FActionGone = QObject::connect(action, &QObject::destroyed, this, [this] {
            FActionLink.reset();
            FAction = nullptr;
        });
        // During loading, checkDefaults keeps values that the button already has.
        ActionChange(ComponentState().Contains(csLoading));
    }
}

std::unique_ptr<TExSpeedButtonActionLink> TExCustomSpeedButton::CreateActionLink(TAction& action)
{
    return std::make_unique<TExSpeedButtonActionLink>(*this, action);
}

std::unique_ptr<TExSpeedButtonActionLink> TExImageSpeedButton::CreateActionLink(TAction& action)
{
    return std::make_unique<TExImageSpeedButtonActionLink>(*this, action);
}

void TExCustomSpeedButton::ActionChange(bool checkDefaults)
{
    if (!FAction)
        return;
    SetCaption(FAction->Caption());
    SetEnabled(FAction->Enabled());
    SetHint(StdStr(FAction->toolTip()));
    // The group index comes from the action unless defaults are checked and the button already has
    // a group. The down state follows Checked only for a grouped button that allows all up.
    if (!checkDefaults || FGroupIndex == 0)
        SetGroupIndex(FAction->GroupIndex());
    if (FGroupIndex != 0 && FAllowAllUp && FAction->Checked() != FDown)
        SetDown(FAction->Checked());
}

namespace {

// The images of the list the action belongs to (null for none).
TCustomImageList* ActionImages(const TAction& action)
{
    const TActionList* list = action.ActionList();
    return list ? list->Images : nullptr;
}

} // namespace

void TExSpeedButton::ActionChange(bool checkDefaults)
{
    TExCustomSpeedButton::ActionChange(checkDefaults);
    const TAction* action = Action();
    const TCustomImageList* images = action ? ActionImages(*action) : nullptr;
    // Only a button without a glyph of its own, whose action sits in a list with images and has a
    // valid index, takes the image.
    if (!images || !Glyph().isNull() || !images->ValidIndex(action->ImageIndex()))
        return;
    // A list-sized picture on fuchsia, fuchsia being the glyph's transparent colour.
    QImage glyph(images->Width(), images->Height(), QImage::Format_RGB32);
    glyph.fill(ToQColor(clFuchsia));
    {
        // The painter is scoped so that it ends before SetGlyph takes the image.
        QPainter painter(&glyph);
        painter.drawImage(0, 0, images->Image(action->ImageIndex()));
    }
    SetGlyph(glyph);
}

void TExImageSpeedButton::ActionChange(bool checkDefaults)
{
    TExCustomSpeedButton::ActionChange(checkDefaults);
    const TAction* action = Action();
    if (!action)
        return;
    // Images and index come from the action when defaults are not checked, or when the button has
    // none of its own.
    if (!checkDefaults || !FImages)
        SetImages(ActionImages(*action));
    if (!checkDefaults || FImageIndex == -1)
        SetImageIndex(action->ImageIndex());
}

// ---- painting

void TExCustomSpeedButton::PaintButtonBorder(TCanvas& canvas, TRect& r, bool pressed)
{
    // Four looks by style and flatness: a two-frame 3D bevel, a one-frame flat bevel, a Win31
    // window-frame outline with shadow lines or a bevel inside, and a Win31 flat frame. Pressed
    // buttons swap the light and dark sides. The closing InflateRect leaves r one more pixel
    // inside whatever the frames left.
    const TColor face = Color();
    const TColor s = DarkerShade(face), h = LighterShade(face), w = clWindowFrame;
    const bool win31 = FStyle == TButtonStyle::bsWin31;
    if (!win31 && !FFlat) {
        if (pressed) {
            Frame3D(canvas, r, w, h);
            Frame3D(canvas, r, s, face);
        } else {
            Frame3D(canvas, r, h, w);
            Frame3D(canvas, r, face, s);
        }
    } else if (!win31) {
        Frame3D(canvas, r, pressed ? s : h, pressed ? h : s);
    } else if (!FFlat) {
        Frame3D(canvas, r, w, w);
        if (pressed) {
            canvas.Pen().SetColor(clBtnShadow);
            canvas.MoveTo(r.Left, r.Bottom - 1);
            canvas.LineTo(r.Left, r.Top);
            canvas.LineTo(r.Right, r.Top);
        } else {
            Frame3D(canvas, r, h, s);
        }
    } else {
        Frame3D(canvas, r, pressed ? w : h, pressed ? h : w);
    }
    InflateRect(r, -1, -1);
}

void TExCustomSpeedButton::Paint()
{
    TCanvas& canvas = Canvas();
    const bool designing = ComponentState().Contains(csDesigning);
    // Being disabled overrides the state and ends any press. Once re-enabled, a disabled state
    // returns to exclusive for a down grouped button and to up otherwise.
    if (!Enabled()) {
        FState = TExButtonState::bsDisabled;
        FPressing = false;
    } else if (FState == TExButtonState::bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? TExButtonState::bsExclusive : TExButtonState::bsUp;
    }
    // A flat button shows its greyed inactive picture while the mouse is away, except at design
    // time. With FGrayedInactive off it shows the real state, and a disabled button always shows
    // its disabled picture. Example: flat, enabled, mouse away and greying on gives bsInactive.
    TExButtonState pictureState = FFlat && !FMouseOver && !designing ? TExButtonState::bsInactive : FState;
    if (!FGrayedInactive)
        pictureState = FState;
    if (!Enabled())
        pictureState = TExButtonState::bsDisabled;
    const bool pressed = FState == TExButtonState::bsDown || FState == TExButtonState::bsExclusive;

    TExxButtonGlyph& glyph = MainGlyph();
    // The glyph takes the button's alignment and wrapping on every paint, so setters only need to
    // invalidate.
    glyph.Alignment = FAlignment;
    glyph.WordWrap = FWordWrap;
    canvas.Font().Assign(FFont.Font());
    TRect content = ClientRect();
    TPoint offset;
    const bool themed = CurrentThemeServices().ThemesEnabled();
    if (themed) {
        if (FTransparent)
            PaintParentImage(*this, canvas);
        else
            PaintThemedBackground(*this, canvas, ClientRect(), Color());
        if (FHotTrack && Hot())
            canvas.Font().Assign(FHotTrackFont);
        // The themed state is chosen by priority: disabled, then pressed (down or exclusive), then
        // hot, then normal.
        const TThemedState state = FState == TExButtonState::bsDisabled ? TThemedState::Disabled
                                   : pressed                            ? TThemedState::Pressed
                                   : Hot()                              ? TThemedState::Hot
                                                                        : TThemedState::Normal;
        if (FFlat) {
            QStyleOptionToolButton option;
            option.initFrom(this);
            option.rect = ClientRect().ToQt();
            option.state |= QStyle::State_AutoRaise;
            if (state == TThemedState::Pressed)
                option.state |= QStyle::State_Sunken | QStyle::State_On;
            else if (state == TThemedState::Hot)
                option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
            // A flat themed button draws a tool-button panel only when hot or pressed; normal and
            // disabled buttons keep just the background.
            if (state != TThemedState::Normal && state != TThemedState::Disabled)
                style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, canvas.Handle(), this);
        } else {
            const TThemedElementDetails details =
                TExThemeServices::GetElementDetails(TThemedElement::PushButton, state);
            CurrentThemeServices().DrawElement(*canvas.Handle(), details, ClientRect(), this);
            // A non-flat themed button takes the theme's content rectangle, so the picture and
            // caption stay inside the push-button frame.
            content = CurrentThemeServices().ContentRect(details, ClientRect(), this);
        }
        // Pressed content shifts one pixel right when themed and (1,1) when classic.
        if (pressed)
            offset = {1, 0};
    } else {
        if (FTransparent) {
            PaintParentImage(*this, canvas);
        } else {
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            canvas.Brush().SetColor(Color());
            canvas.FillRect(ClientRect());
        }
        TRect r = ClientRect();
        // The classic border is drawn unless the inactive picture shows on a button that is not
        // down; a flat inactive button just keeps 2 pixels of room instead.
        if (pictureState != TExButtonState::bsInactive || FState == TExButtonState::bsExclusive)
            PaintButtonBorder(canvas, r, pressed);
        else if (FFlat)
            InflateRect(r, -2, -2);
        // A down button gets the checker fill when it is opaque and either not flat or showing its
        // inactive picture; the inner rectangle grows back one pixel over the border's edge.
        if (FState == TExButtonState::bsExclusive && !FTransparent &&
            (!FFlat || pictureState == TExButtonState::bsInactive)) {
            TRect inner = r;
            InflateRect(inner, 1, 1);
            canvas.Handle()->fillRect(inner.ToQt(), QBrush(MakeCheckerPattern(clBtnFace, clBtnHighlight)));
        }
        if (pressed)
            offset = {1, 1};
        // The hot font applies while hot, or while down with hot-track options on. With the
        // options on, a frame in FrameColor is drawn over the whole client, checkered when down
        // and filled otherwise.
        if (FHotTrack && (Hot() || (FDown && FHotTrackOptions.Enabled()))) {
            canvas.Font().Assign(FHotTrackFont);
            if (FHotTrackOptions.Enabled()) {
                canvas.Pen().SetColor(FHotTrackOptions.FrameColor());
                if (FDown) {
                    canvas.Handle()->fillRect(ClientRect().ToQt(),
                                              QBrush(MakeCheckerPattern(FHotTrackOptions.Color(), clWindow)));
                    canvas.Brush().SetStyle(TBrushStyle::bsClear);
                } else {
                    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
                    canvas.Brush().SetColor(FHotTrackOptions.Color());
                }
                canvas.Rectangle(0, 0, Width(), Height());
                // The brush goes back to solid so later drawing does not inherit bsClear.
                canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            }
        }
        content = r;
    }
    // The drop-down mark is drawn only when marking is on and a menu is set.
    PaintContent(canvas, content, offset, FMarkDropDown && FDropDownMenu, pictureState);
}

// ---- TExSpeedButton

TExSpeedButton::TExSpeedButton(TComponent* AOwner, QWidget* parent) : TExCustomSpeedButton(AOwner, parent)
{
    // A change of either glyph repaints, and both take their caption reading order from this
    // button.
    FGlyph.OnChange = [this](TObject*) { Invalidate(); };
    FHotGlyph.OnChange = [this](TObject*) { Invalidate(); };
    FGlyph.ReadingControl = this;
    FHotGlyph.ReadingControl = this;
}

void TExSpeedButton::PaintContent(TCanvas& canvas, const TRect& content, TPoint offset, bool dropDownMark,
                                  TExButtonState pictureState)
{
    // Themed buttons do not shift the caption when pressed; classic ones do.
    const bool offsetText = !CurrentThemeServices().ThemesEnabled();
    TExxButtonGlyph* glyph = &FGlyph;
    // The hot glyph is used while hot only if it has a strip. It copies the main glyph's settings
    // each time so that both look alike, and its setters free pictures only when a value changes.
    if (HotTrack() && Hot() && !FHotGlyph.Glyph().isNull()) {
        FHotGlyph.Alignment = FGlyph.Alignment;
        FHotGlyph.SetGrayNewStyle(FGlyph.GrayNewStyle());
        FHotGlyph.SetNumGlyphs(FGlyph.NumGlyphs());
        FHotGlyph.WordWrap = FGlyph.WordWrap;
        glyph = &FHotGlyph;
    }
    glyph->Draw(canvas, content, offset, offsetText, Caption(), Layout(), Margin(), Spacing(), pictureState,
                dropDownMark);
}

// ---- TExImageSpeedButton

TExImageSpeedButton::TExImageSpeedButton(TComponent* AOwner, QWidget* parent) : TExCustomSpeedButton(AOwner, parent)
{
    FGlyph.ReadingControl = this;
}

TExImageSpeedButton::~TExImageSpeedButton()
{
    // Image-list change callbacks stop here so that none reaches a destroyed button.
    if (FImages)
        FImages->UnRegisterChanges(FImagesLink);
}

void TExImageSpeedButton::SetImages(TCustomImageList* images)
{
    if (images == FImages)
        return;
    // The old list loses the change callback and free-notification, and the new list gets both,
    // the callback repainting.
    if (FImages) {
        FImages->UnRegisterChanges(FImagesLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = images;
    if (images) {
        FImagesLink = images->RegisterChanges([this](TObject*) { Invalidate(); });
        images->FreeNotification(this);
    }
    Invalidate();
}

void TExImageSpeedButton::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    Invalidate();
}

void TExImageSpeedButton::SetHotTrackImageIndex(int index)
{
    if (index == FHotTrackImageIndex)
        return;
    FHotTrackImageIndex = index;
    Invalidate();
}

void TExImageSpeedButton::Notification(TComponent* component, TOperation operation)
{
    TExCustomSpeedButton::Notification(component, operation);
    // A destroyed image list is forgotten, so painting falls back to the strip.
    if (operation == TOperation::opRemove && component == FImages)
        FImages = nullptr;
}

void TExImageSpeedButton::PaintContent(TCanvas& canvas, const TRect& content, TPoint offset, bool dropDownMark,
                                       TExButtonState pictureState)
{
    // While hot, a hot-track index other than -1 replaces the normal index.
    const int index = HotTrack() && Hot() && FHotTrackImageIndex != -1 ? FHotTrackImageIndex : FImageIndex;
    FGlyph.Draw(canvas, content, offset, !CurrentThemeServices().ThemesEnabled(), Caption(), Layout(), Margin(),
                Spacing(), pictureState, dropDownMark, FImages, index);
}
