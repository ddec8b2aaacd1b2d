/*
 * A frameless, stay-on-top popup that hosts a color panel below an optional drag bar. Pressing and
 * moving on the bar tears the window off, giving it a tool-window border and hiding the bar, and
 * then hands the move to the system. The bar writes the form's FMouseDown, FMoving and FDragged
 * flags directly. LayOutWindow sizes the window around the bar and the panel, and it is guarded
 * against re-entry and against running before construction ends. Hiding undoes tear-off and clears
 * the drag flags, and the owner hears of showing, focus loss, closing and tear-off through
 * callbacks.
 */
#include "ExLib/run/colors/ExOfficeColorForm.h"

#include "ExLib/run/common/ExResources.h"

#include "Platform/core/Application.h"
#include "Platform/graphics/Frame3D.h"

#include <QWindow>

// ---- drag bar

TExSubDragBar::TExSubDragBar(TExOfficeColorForm& form, QWidget* parent) : TExLabel(&form, parent), FForm(form)
{
    SetAutoSize(false);
    SetCaption("");
    SetColor(clActiveCaption);
    resize(Width(), 7);
    SetHint(form.DragBarHint());
}

void TExSubDragBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExLabel::MouseDown(button, shift, x, y);
    if (button == TMouseButton::mbLeft)
        FForm.FMouseDown = true;
}

void TExSubDragBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TExLabel::MouseUp(button, shift, x, y);
    if (button == TMouseButton::mbLeft) {
        FForm.FMouseDown = false;
        FForm.FMoving = false;
    }
}

void TExSubDragBar::MouseMove(TShiftState shift, int x, int y)
{
    TExLabel::MouseMove(shift, x, y);
    // Moves count only after a left press on the bar or during a move already under way.
    if (!FForm.FMouseDown && !FForm.FMoving)
        return;
    FForm.FDragged = true;
    // The first move after a press tears off a docked window and lays it out again without the
    // bar, before the system move begins.
    if (FForm.FMouseDown && !FForm.TornOff()) {
        FForm.SetTornOff(true);
        FForm.LayOutWindow();
    }
    // The system moves the window with the mouse from here on.
    releaseMouse();
    if (QWindow* window = FForm.windowHandle())
        window->startSystemMove();
    FForm.FMoving = true;
    FForm.FMouseDown = false;
}

void TExSubDragBar::MouseEnter(TWinControlCore* control)
{
    TExLabel::MouseEnter(control);
    SetColor(clActiveCaption);
    setCursor(CursorShape(crSizeAll));
}

void TExSubDragBar::MouseLeave(TWinControlCore* control)
{
    TExLabel::MouseLeave(control);
    SetColor(clInactiveCaption);
    unsetCursor();
}

// ---- window

TExOfficeColorForm::TExOfficeColorForm(TComponent* AOwner) : TExForm(AOwner), FDragBarHint(ExRes::DragToFloat)
{
    // A window without a caption bar, above the others, that can take the keyboard.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setFocusPolicy(Qt::StrongFocus);
    SetCustomPaint(true);
    SetCaption(ExRes::ColorWindow);
    if (const TApplication* app = Application())
        SetHintColor(app->HintColor);
    FDragBar = new TExSubDragBar(*this, this);
    FPanel = new TExOfficeColorPanel(this, this);
    FConstructed = true;
    LayOutWindow();
}

void TExOfficeColorForm::LayOutWindow()
{
    if (!FConstructed || FLayingOut)
        return;
    FLayingOut = true;
    // The bar takes room only when it is enabled and the window is docked. For example, height 7
    // and space 3 give barPart 13, and the window height is 13 + 1 + panel height + 2*Border.
    const bool barShown = FShowDragBar && !FTornOff;
    FDragBar->SetVisible(barShown);
    const int barPart = barShown ? 2 * FDragBarSpace + FDragBarHeight : 0;
    const int width = FPanel->Width();
    resize(width + 2 * Border, barPart + 1 + FPanel->Height() + 2 * Border);
    FDragBar->SetBounds(Border, Border + FDragBarSpace, width, FDragBarHeight);
    FPanel->move(Border, Border + barPart + 1);
    FLayingOut = false;
}

void TExOfficeColorForm::SetTornOff(bool on)
{
    // Without a drag bar the window can never be torn off.
    if (!FShowDragBar) {
        FTornOff = false;
        SetBorderStyle(TFormBorderStyle::bsDialog);
        FDragBar->Hide();
    } else {
        FTornOff = on;
        SetBorderStyle(on ? TFormBorderStyle::bsToolWindow : TFormBorderStyle::bsDialog);
        FDragBar->SetVisible(!on);
    }
    // Layout is skipped while the system is moving the window.
    if (!FMoving)
        LayOutWindow();
    if (OnTearOffChanged)
        OnTearOffChanged(this);
}

void TExOfficeColorForm::SwitchDragBar(bool on)
{
    FShowDragBar = on;
    if (on) {
        // The bar comes back only on a window that has not been dragged. Turning the bar off on a
        // dragged window docks it.
        if (!FDragged)
            FDragBar->Show();
    } else if (FDragged) {
        SetTornOff(false);
    }
    LayOutWindow();
}

void TExOfficeColorForm::SetDragBarMetric(bool height, int value)
{
    if (height)
        FDragBarHeight = std::max(7, value);
    else
        FDragBarSpace = std::max(3, value);
    FStandardMetrics = false;
    LayOutWindow();
}

void TExOfficeColorForm::SetStandardMetrics(bool on)
{
    FStandardMetrics = on;
    if (on) {
        FDragBarHeight = 7;
        FDragBarSpace = 3;
    }
    LayOutWindow();
}

void TExOfficeColorForm::ChangeDragBarHint(const std::string& hint)
{
    FDragBarHint = hint;
    FDragBar->SetHint(hint);
}

void TExOfficeColorForm::KeyUp(WORD& key, TShiftState shift)
{
    TExForm::KeyUp(key, shift);
    if (key == VK_ESCAPE) {
        Hide();
        // Escape hides the window and records a cancel. The owner learns of it through
        // ShowingChanged.
        FModalResult = ModalCancel;
    }
}

void TExOfficeColorForm::WindowFocusGone()
{
    // Focus lost during a system move is not reported, so the owner does not close the window
    // mid-drag.
    if (!FMoving && OnWindowFocusGone)
        OnWindowFocusGone(this);
}

void TExOfficeColorForm::FocusLost(QWidget* nextWindow)
{
    TExForm::FocusLost(nextWindow);
    WindowFocusGone();
}

void TExOfficeColorForm::changeEvent(QEvent* event)
{
    TExForm::changeEvent(event);
    // When the window loses activation, any press or drag state is dropped and the owner is told.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        FMouseDown = false;
        FDragged = false;
        WindowFocusGone();
    }
}

void TExOfficeColorForm::Hidden()
{
    // This does nothing while the window is visible. It runs from both VisibleChanged and
    // ShowingChanged.
    if (isVisible())
        return;
    if (FTornOff)
        SetTornOff(false);
    FMoving = false;
    FMouseDown = false;
    FDragged = false;
}

void TExOfficeColorForm::VisibleChanged()
{
    TExForm::VisibleChanged();
    Hidden();
}

void TExOfficeColorForm::ShowingChanged()
{
    TExForm::ShowingChanged();
    // why: a window hears of its own hiding reliably only as a change of showing.
    Hidden();
    if (OnWindowShownOrHidden)
        OnWindowShownOrHidden(this);
}

void TExOfficeColorForm::Paint()
{
    TCanvas& canvas = Canvas();
    TRect r = ClientRect();
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(r);
    Frame3D(canvas, r, cl3DLight, cl3DDkShadow);
    Frame3D(canvas, r, clBtnHighlight, clBtnShadow);
}

void TExOfficeColorForm::Resize()
{
    TExForm::Resize();
    LayOutWindow();
}
