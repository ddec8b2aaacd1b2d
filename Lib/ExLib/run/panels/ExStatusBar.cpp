/*
 * Draws a status bar made of panels, each with a width, text, alignment, margins and an optional
 * hosted control, and keeps those controls positioned along the bar. A panel setter that changes a
 * value calls Changed, which reaches the bar's PanelsChanged; that repaints and moves the
 * controls, unless a hint is showing, in which case it only records that a change is pending.
 * ShowActionHint hides the visible child widgets, locks panel updates and paints the hint across
 * the whole bar. LeaveHintMode shows those widgets again and applies any change it held back.
 * Hosted controls are tracked through free notifications, so Notification clears a panel's control
 * when that control is removed.
 */
#include "ExLib/run/panels/ExStatusBar.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExTextDraw.h"

#include "Platform/controls/ControlFont.h"
#include "Platform/core/QtBridge.h"

#include <QStatusBar>
#include <utility>

// ---- panels

TExStatusPanel::~TExStatusPanel()
{
    // Destroying a panel first lets its control go.
    if (FControl) {
        // The bar was registered for this control's free notification in SetControl, so the
        // registration is undone together with the pointer.
        FControl->RemoveFreeNotification(&FBar);
        FControl = nullptr;
    }
}

void TExStatusPanel::Changed()
{
    FBar.PanelsChanged();
}

void TExStatusPanel::SetWidth(int width)
{
    // Each setter returns early on an unchanged value, so setting the same value causes no repaint
    // or control move.
    if (width == FWidth)
        return;
    FWidth = width;
    Changed();
}

void TExStatusPanel::SetText(const std::string& text)
{
    if (text == FText)
        return;
    FText = text;
    Changed();
}

void TExStatusPanel::SetAlignment(TAlignment alignment)
{
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    Changed();
}

void TExStatusPanel::SetControl(TWinControlCore* control)
{
    if (FControl)
        FControl->RemoveFreeNotification(&FBar);
    FControl = nullptr;
    // The old control is already released here, so choosing the bar itself leaves the panel with
    // no control, and Changed refreshes the bar before the exception leaves.
    if (control == &FBar) {
        Changed();
        throw EExLibException(ExRes::InvalidControlSelection);
    }
    FControl = control;
    if (control) {
        control->SetParent(FBar.Widget());
        // The control keeps its width and gets the bar's client height minus 4, e.g. a 22-pixel
        // client gives an 18-pixel-high control.
        control->Widget()->resize(control->Width(), FBar.ClientHeight() - 4);
        // This registration lets the bar's Notification clear this panel's pointer when the
        // control is removed.
        control->FreeNotification(&FBar);
    }
    Changed();
}

void TExStatusPanel::SetMarginLeft(int value)
{
    if (value == FMarginLeft)
        return;
    FMarginLeft = value;
    Changed();
}

void TExStatusPanel::SetMarginTop(int value)
{
    if (value == FMarginTop)
        return;
    FMarginTop = value;
    Changed();
}

// ---- the bar

TExStatusBar::TExStatusBar(TComponent* AOwner, QWidget* parent) : TExExStatusBar(AOwner, parent)
{
    SetCustomPaint(true);
    setSizeGripEnabled(false);
}

TExStatusBar::~TExStatusBar()
{
    // Marking the bar as destroying first makes Notification ignore removals while the panels and
    // their controls are released.
    Destroying();
    // Disconnecting stops messageChanged from calling ShowActionHint on a bar being torn down.
    QObject::disconnect(FMessageConnection);
    FPanels.clear();
}

TExStatusPanel& TExStatusBar::AddPanel()
{
    // Panels are held by unique_ptr, so the returned reference stays valid when the vector grows;
    // a new panel has no control, so only a repaint is needed.
    FPanels.push_back(std::make_unique<TExStatusPanel>(*this));
    Invalidate();
    return *FPanels.back();
}

void TExStatusBar::DeletePanel(int index)
{
    FPanels.erase(FPanels.begin() + index);
    // Panels after the removed one shift left by its width, so their controls are moved again.
    PanelsChanged();
}

void TExStatusBar::PlaceControls()
{
    // Each control sits at the summed width of the panels before it plus its own margins: widths
    // 50 and 80 with margins 3 and 3 put the second panel's control at (53, 3).
    int sum = 0;
    for (const auto& panel : FPanels) {
        if (panel->FControl)
            panel->FControl->Widget()->move(sum + panel->FMarginLeft, panel->FMarginTop);
        sum += panel->FWidth;
    }
}

void TExStatusBar::PanelsChanged()
{
    // While a hint is shown, the change is only recorded; LeaveHintMode applies it.
    if (FPanelsLocked) {
        FPanelsChangePending = true;
        return;
    }
    Invalidate();
    PlaceControls();
}

void TExStatusBar::Resized()
{
    TExExStatusBar::Resized();
    PlaceControls();
}

void TExStatusBar::Notification(TComponent* component, TOperation operation)
{
    TExExStatusBar::Notification(component, operation);
    // Only removals matter, and none while the bar itself is being destroyed.
    if (operation != TOperation::opRemove || ComponentState().Contains(csDestroying))
        return;
    // The control is going: its panel lets go of it without asking it anything, and reports.
    for (const auto& panel : FPanels)
        if (static_cast<TComponent*>(panel->FControl) == component) {
            panel->FControl = nullptr;
            panel->Changed();
        }
}

void TExStatusBar::SetAutoHint(bool value)
{
    if (value == FAutoHint)
        return;
    FAutoHint = value;
    // The previous connection is dropped on every change; only enabling creates a new one, which
    // routes each status-tip message, including an empty one, to ShowActionHint.
    QObject::disconnect(FMessageConnection);
    if (value)
        FMessageConnection = QObject::connect(this, &QStatusBar::messageChanged, this,
                                              [this](const QString& text) { ShowActionHint(StdStr(text)); });
}

bool TExStatusBar::ShowActionHint(const std::string& hint)
{
    // A hint of only spaces counts as empty and leaves hint mode.
    if (TrimSpaces(hint).empty()) {
        LeaveHintMode();
        return true;
    }
    // Widgets are hidden on the first hint only; later hints just replace the text. Only widgets
    // visible relative to the bar are recorded, so widgets that were already hidden stay hidden
    // when the hint goes.
    if (!FHintMode) {
        FHintMode = true;
        FPanelsLocked = true;
        FHidden.clear();
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisibleTo(this)) {
                FHidden.emplace_back(widget);
                widget->hide();
            }
    }
    FHintText = hint;
    Invalidate();
    return true;
}

void TExStatusBar::LeaveHintMode()
{
    if (!FHintMode)
        return;
    FHintMode = false;
    FHintText.clear();
    // QPointer entries become null if a widget was destroyed meanwhile, so those are skipped.
    for (const QPointer<QWidget>& widget : FHidden)
        if (widget)
            widget->show();
    FHidden.clear();
    // Unlocking before the pending check lets PanelsChanged run fully instead of recording the
    // change again.
    FPanelsLocked = false;
    if (std::exchange(FPanelsChangePending, false))
        PanelsChanged();
    Invalidate();
}

void TExStatusBar::Paint()
{
    TCanvas& canvas = Canvas();
    AssignQFont(canvas.Font(), font());
    canvas.Font().SetColor(clBtnText);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(ClientRect());
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    const int h = ClientHeight();
    if (FHintMode) {
        // The hint spans the whole client width, inset 2 pixels on each side, ignoring panel
        // boundaries.
        TRect r = Rect(2, 0, ClientWidth() - 2, h);
        const unsigned reading = UseRightToLeftReading() ? unsigned(DT_RTLREADING) : 0u;
        DrawTextOnCanvas(canvas, FHintText, -1, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | reading, r);
        return;
    }
    int x = 0;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        const TExStatusPanel& panel = *FPanels[i];
        // The last panel stretches to the client width when that is wider: with a client width of
        // 300, x 130 and width 50, its right edge is 300.
        const int right = i + 1 == FPanels.size() ? std::max(x + panel.Width(), ClientWidth()) : x + panel.Width();
        const TRect cell = Rect(x, 2, right - 2, h);
        // Shadow on the left and top edges and highlight on the right and bottom give each cell a
        // sunken frame.
        canvas.Pen().SetColor(clBtnShadow);
        canvas.MoveTo(cell.Left, cell.Bottom - 1);
        canvas.LineTo(cell.Left, cell.Top);
        canvas.LineTo(cell.Right, cell.Top);
        canvas.Pen().SetColor(clBtnHighlight);
        canvas.MoveTo(cell.Right - 1, cell.Top + 1);
        canvas.LineTo(cell.Right - 1, cell.Bottom - 1);
        canvas.LineTo(cell.Left, cell.Bottom - 1);
        const unsigned align = panel.Alignment() == TAlignment::taCenter        ? DT_CENTER
                               : panel.Alignment() == TAlignment::taRightJustify ? DT_RIGHT
                                                                                 : DT_LEFT;
        // The text is inset 2 pixels horizontally and 1 pixel vertically inside the frame.
        TRect text = Rect(cell.Left + 2, cell.Top + 1, cell.Right - 2, cell.Bottom - 1);
        DrawTextOnCanvas(canvas, panel.Text(), -1, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, text);
        x += panel.Width();
    }
}
