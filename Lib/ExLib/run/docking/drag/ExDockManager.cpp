/*
 * Runs a dock drag from start to drop. BeginControlDrag records the control's sizes, PrepareDrag
 * builds the drag object and its DockRect, and StartDrag installs an application-wide filter that
 * sends mouse moves to DragMoveTo, button releases to MouseReleased and Escape or Control to
 * KeyChanged. DragMoveTo picks a target among the registered sites (by influence rect, z-order and
 * covering windows), sends leave, enter and move notices, asks for the drop control and edge, and
 * moves the frame. Any notice may end the drag from inside a handler, so FDragObject is checked
 * again after each one. FinishDrag removes the capture, decides whether the drop is accepted,
 * floats or drops the control, and then clears all drag state.
 */
#include "ExLib/run/docking/drag/ExDockManager.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockPanel.h"
#include "ExLib/run/docking/sites/ExDockCustomControl.h"

#include "Platform/core/Application.h"
#include "Platform/docking/FloatingFrame.h"
#include "Platform/docking/WindowOrder.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace {

// The capture of one drag: the whole application's mouse and keys go to the manager.
class TDragCapture : public QObject {
public:
    // The filter stays installed until EndCapture removes it.
    explicit TDragCapture(TExDockManager& manager) : FManager(manager) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        (void)watched;
        try {
            switch (event->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                FManager.DragMoveTo(TPoint::FromQt(me->globalPosition().toPoint()));
                // Returning true keeps every mouse move away from widgets while the drag runs.
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(event);
                // Only a left or right release ends the drag; other releases are swallowed as
                // well.
                if (me->button() == Qt::LeftButton || me->button() == Qt::RightButton)
                    FManager.MouseReleased();
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* ke = static_cast<QKeyEvent*>(event);
                // Repeats of Escape or Control are swallowed without a second notice, so a held
                // key does not rerun the move.
                if (ke->isAutoRepeat())
                    return ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Control;
                if (ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Control) {
                    FManager.KeyChanged(ke->key(), event->type() == QEvent::KeyPress);
                    return true;
                }
                // Other keys still reach the application.
                return false;
            }
            case QEvent::ApplicationStateChange:
                // Losing activation cancels the drag without a drop; the event itself passes on.
                if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                    FManager.FinishDrag(false);
                return false;
            default:
                return false;
            }
        } catch (...) {
            // invariant: a drag that fails ends without a drop.
            try {
                FManager.FinishDrag(false);
            } catch (...) {
            }
            // The failure goes to HandleCurrentException instead of leaving the event filter, and
            // the event is swallowed.
            HandleCurrentException();
            return true;
        }
    }

private:
    TExDockManager& FManager;
};

// Notes the widget that takes a left press: Qt gives it every mouse event until the release.
class TLeftPressWatch : public QObject {
public:
    // It only observes: its filter returns false for every event.
    explicit TLeftPressWatch(QObject* owner) : QObject(owner) { qApp->installEventFilter(this); }

    QWidget* Holder() const { return FHolder; }
    void Forget() { FHolder = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        if (type == QEvent::MouseButtonRelease) {
            // Any left release ends the hold.
            FHolder = nullptr;
            return false;
        }
        // why: a press that the receiver ignores travels on to its parents with the same time;
        // the widget that took it first holds the button.
        if (FHolder && me->timestamp() == FTimestamp)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The timestamp lets later deliveries of the same press be told apart from a new press.
        FTimestamp = me->timestamp();
        // A press on a floating window's own caption or border is no click in the window.
        if (widget && widget->isWindow())
            if (TWinControlCore* control = TWinControlCore::ControlOf(widget))
                if (TFloatingFrame* frame = TFloatingFrame::Find(*control);
                    frame && frame->Active() && frame->HitTest(me->position().toPoint()) != HTCLIENT)
                    widget = nullptr;
        // FHolder is a QPointer, so it reads null once the widget is destroyed.
        FHolder = widget;
        return false;
    }

private:
    QPointer<QWidget> FHolder;
    quint64 FTimestamp = 0;
};

TExDockClient* FormClient(TWinControlCore* control)
{
    // Only a form has a dock client here; any other control, or null, gives none.
    return control && control->IsForm() ? FindDockClientOf(control) : nullptr;
}

} // namespace

// ---- site list

void TSiteList::Add(TWinControlCore* site)
{
    // Sites are grouped by top window. A new site goes before the first entry of its window,
    // otherwise at the end. For example, [A(w1), B(w2)] plus C(w1) gives [C, A, B].
    QWidget* top = site->Widget()->window();
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].TopWindow == top) {
            FEntries.insert(FEntries.begin() + static_cast<std::ptrdiff_t>(i), Entry{site, top});
            return;
        }
    FEntries.push_back(Entry{site, top});
}

TWinControlCore* TSiteList::BestCandidate() const
{
    if (FEntries.empty())
        return nullptr;
    if (FEntries.size() == 1)
        return FEntries.front().Site;
    // The first window in WindowsInZOrder that holds a candidate wins, and within it the front
    // entry, which is the latest added site of that window.
    for (QWidget* window : WindowsInZOrder())
        for (const Entry& e : FEntries)
            if (e.TopWindow == window)
                return e.Site;
    // No candidate's window is in the z-order list, so the front entry is used.
    return FEntries.front().Site;
}

// ---- manager

TExDockManager::TExDockManager() = default;

TExDockManager::~TExDockManager()
{
    // EndCapture uses qApp, so it is skipped once the application object is gone.
    if (qApp)
        EndCapture();
}

bool TExDockManager::IsRegisteredDockSite(const TWinControlCore* site) const
{
    return std::find(FDockSiteList.begin(), FDockSiteList.end(), site) != FDockSiteList.end();
}

void TExDockManager::RegisterDockSite(TWinControlCore* site, bool doRegister)
{
    // Registering is idempotent, and unregistering an unknown site does nothing.
    const auto it = std::find(FDockSiteList.begin(), FDockSiteList.end(), site);
    if (doRegister && it == FDockSiteList.end())
        FDockSiteList.push_back(site);
    else if (!doRegister && it != FDockSiteList.end())
        FDockSiteList.erase(it);
}

void TExDockManager::BeginControlDrag(TWinControlCore* control, bool immediate, int threshold)
{
    // Only controls whose drag kind is dock start a dock drag.
    if (!control || DragKind(*control) != TDragKind::dkDock)
        return;
    if (Floating(*control)) {
        SetUndockWidth(*control, control->Width());
        SetUndockHeight(*control, control->Height());
    } else if (auto* panel = dynamic_cast<TExDockCustomPanel*>(HostDockSite(*control))) {
        // A docked control's current zone size is saved along its panel's axis: height for top or
        // bottom panels, width for left or right ones.
        if (IExDockManager* manager = panel->ExDockManager()) {
            TRect r;
            manager->ControlZoneRect(control, r);
            const TAlign align = AlignOf(*panel);
            if (align == TAlign::alTop || align == TAlign::alBottom)
                SetTBDockHeight(*control, r.Height());
            else if (align == TAlign::alLeft || align == TAlign::alRight)
                SetLRDockWidth(*control, r.Width());
        }
    }
    // The sizes above are recorded even when a drag is already running, but no second drag starts.
    if (FDragControl)
        return;
    ReleaseHeldLeftButton();
    // A negative threshold means the platform's drag distance.
    if (threshold < 0)
        threshold = QApplication::startDragDistance();
    PrepareDrag(control, immediate, threshold);
}

void TExDockManager::WatchLeftPresses()
{
    if (!FPressWatch && qApp)
        FPressWatch = new TLeftPressWatch(qApp); // owned by the application object
}

QWidget* TExDockManager::LeftButtonHolder() const
{
    auto* watch = static_cast<TLeftPressWatch*>(FPressWatch.data());
    return watch ? watch->Holder() : nullptr;
}

void TExDockManager::ReleaseHeldLeftButton()
{
    QWidget* holder = LeftButtonHolder();
    // Nothing to release unless a widget took a left press and the button is still down.
    if (!holder || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    static_cast<TLeftPressWatch*>(FPressWatch.data())->Forget();
    const QPointF global = QCursor::pos();
    // The synthetic release keeps the other held buttons and the modifiers, so the holding widget
    // ends its own press handling.
    QMouseEvent release(QEvent::MouseButtonRelease, holder->mapFromGlobal(global), holder->window()->mapFromGlobal(global),
                        global, Qt::LeftButton, QGuiApplication::mouseButtons() & ~Qt::LeftButton,
                        QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(holder, &release);
}

void TExDockManager::PrepareDrag(TWinControlCore* control, bool immediate, int threshold)
{
    // Set before anything can throw; the catch clears it again so a failed start leaves no drag
    // control behind.
    FDragControl = control;
    try {
        TExDockClient* client = CurrentDockClient();
        std::unique_ptr<TExDockDragDockObject> dragObject;
        if (client && client->DockStyle())
            dragObject = client->DockStyle()->CreateDragObject(client, control);
        if (!dragObject)
            dragObject = std::make_unique<TExDockDragDockObject>(control);
        if (client)
            client->BeginDragHook(*dragObject);
        auto* panel = dynamic_cast<TExDockCustomPanel*>(HostDockSite(*control));
        // A control in a custom panel starts from its zone's screen rect, any other control from
        // its own screen bounds.
        if (panel && panel->ExDockManager())
            panel->ExDockManager()->ControlZoneScreenRect(control, dragObject->DockRect);
        else
            dragObject->DockRect = ScreenBounds(*control);
        // The frame counts as shown at DockRect from the start.
        dragObject->ShownRect = dragObject->DockRect;
        StartDrag(std::move(dragObject), immediate, threshold);
    } catch (...) {
        FDragControl = nullptr;
        throw;
    }
}

void TExDockManager::StartDrag(std::unique_ptr<TExDockDragDockObject> dragObject, bool immediate, int threshold)
{
    FDragObject = std::move(dragObject);
    TExDockDragDockObject& obj = *FDragObject;
    obj.DropTarget = nullptr;
    FStartPos = TPoint::FromQt(QCursor::pos());
    obj.DragPos = FStartPos;
    FControlKeyDown = false;
    // At most one capture filter exists at a time.
    EndCapture();
    FCapture = new TDragCapture(*this); // owned by the manager until EndCapture
    FThreshold = threshold;
    const TRect& r = obj.DockRect;
    // The ratios record where in the rect the mouse grabbed it. For example, Left 100, width 200
    // and mouse X 150 give 0.25. A rect narrower than 1 gives 0 instead of dividing by zero.
    obj.MouseRatioX = r.Width() < 1 ? 0 : static_cast<double>(obj.DragPos.X - r.Left) / r.Width();
    obj.MouseRatioY = r.Height() < 1 ? 0 : static_cast<double>(obj.DragPos.Y - r.Top) / r.Height();
    // State 0 waits for the threshold; 2 means the drag is visibly running.
    FDragState = immediate ? 2 : 0;
    FMoved = false;
    if (immediate)
        obj.ShowFrame();
    FCandidateSites.Clear();
    if (FDragState == 2)
        DragMoveTo(FStartPos);
}

void TExDockManager::EndCapture()
{
    // why: the capture may be the very filter handling the event that ends the drag.
    if (FCapture) {
        qApp->removeEventFilter(FCapture);
        FCapture->deleteLater();
    }
    FCapture = nullptr;
    if (FCursorOverridden) {
        // The override cursor pushed by DragMoveTo is popped once here.
        QApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
}

void TExDockManager::DragMoveTo(TPoint p)
{
    if (!FDragObject)
        return;
    // Moves closer than the threshold to the start on both axes are ignored. With threshold 10 and
    // start (100,100), (105,108) is ignored and (112,100) passes. The check is always against the
    // start, so it applies again later if the mouse comes back.
    if (std::abs(p.X - FStartPos.X) < FThreshold && std::abs(p.Y - FStartPos.Y) < FThreshold)
        return;
    FMoved = true;
    TExDockDragDockObject& obj = *FDragObject;
    QWidget* window = nullptr;
    TWinControlCore* target = TargetAtPoint(p, window, obj.Control);
    const bool wasDragging = FDragState != 0;
    FDragState = 2;
    if (target != obj.DropTarget) {
        // Each notice can end the drag through a handler, and obj then refers to a freed object,
        // so FDragObject is checked after each one.
        NotifyDragOver(TDragState::dsDragLeave);
        if (!FDragObject)
            return;
        obj.DropTarget = target;
        obj.TargetWindow = window;
        obj.DragPos = p;
        obj.TargetChanged(target);
        NotifyDragOver(TDragState::dsDragEnter);
        if (!FDragObject)
            return;
    }
    obj.DragPos = p;
    if (target)
        obj.TargetPos = target->ScreenToClient(p);
    const bool accept = NotifyDragOver(TDragState::dsDragMove);
    if (!FDragObject)
        return;
    const Qt::CursorShape shape = obj.DragCursorFor(accept, p.X, p.Y);
    // The cursor is pushed once per drag and changed afterwards, so EndCapture needs only one
    // restore.
    if (FCursorOverridden)
        QApplication::changeOverrideCursor(QCursor(shape));
    else
        QApplication::setOverrideCursor(QCursor(shape));
    FCursorOverridden = true;
    UpdateDragCursor();
    if (target) {
        obj.DropControl = obj.FindDropControl();
        // The edge query starts from the previous DropAlign. It asks the client under the mouse in
        // its own coordinates, or else the target at TargetPos.
        TAlign align = obj.DropAlign;
        if (obj.DropControl)
            AskDockEdge(obj.DropControl, obj.DropControl->ScreenToClient(p), align);
        else
            AskDockEdge(target, obj.TargetPos, align);
        obj.DropAlign = align;
    } else if (TExDockClient* client = CurrentDockClient()) {
        // With no target, the client's hook may adjust the drag object (such as its floating
        // rect).
        client->DockRectHook(obj);
    }
    obj.UpdateFrame(wasDragging);
}

void TExDockManager::UpdateDragCursor()
{
    TExDockClient* client = CurrentDockClient();
    if (client && client->DockStyle() && FDragObject)
        client->DockStyle()->SetDragCursor(*FDragObject);
}

TWinControlCore* TExDockManager::TargetAtPoint(TPoint p, QWidget*& window, TWinControlCore* control)
{
    TWinControlCore* target = FindDockTarget(p, control);
    window = target ? target->Widget()->window() : nullptr;
    return target;
}

TWinControlCore* TExDockManager::FindDockTarget(TPoint p, TWinControlCore* control)
{
    // A held Control, tracked from key events or read from the keyboard, turns docking off, so the
    // drag floats.
    const bool ctrl = FControlKeyDown || (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    if (ctrl || FDockSiteList.empty())
        return nullptr;
    FCandidateSites.Clear();
    for (TWinControlCore* site : FDockSiteList) {
        QWidget* w = site->Widget();
        // The dragged control itself, hidden or disabled sites and sites inside the dragged
        // control are never candidates.
        if (site == control || !w->isVisible() || !w->isEnabled() || !w->window()->isVisible())
            continue;
        if (control && control->Widget()->isAncestorOf(w))
            continue;
        bool canDock = true;
        TRect influence = ScreenBounds(*site);
        // The influence rect starts as the site's screen bounds; the site may change it or refuse
        // the drop.
        AskSiteInfo(site, control, canDock, p, influence);
        if (canDock && influence.Contains(p))
            FCandidateSites.Add(site);
    }
    TWinControlCore* best = FCandidateSites.BestCandidate();
    return best && CoveringTestPasses(best, p, control) ? best : nullptr;
}

bool TExDockManager::CoveringTestPasses(TWinControlCore* site, TPoint p, TWinControlCore* control)
{
    // The site passes when no window or its own window is under the mouse.
    QWidget* under = WindowAtPoint(p);
    if (!under)
        return true;
    QWidget* siteTop = site->Widget()->window();
    if (under == siteTop)
        return true;
    QWidget* dragTop = control ? control->Widget()->window() : nullptr;
    QWidget* target = under;
    bool covered = false;
    // Walking the z-order, reaching the site's window first means nothing covers it. When the
    // dragged form is the window under the mouse, the next window below that contains the point
    // and takes input becomes the covering candidate.
    for (QWidget* w : WindowsInZOrder()) {
        if (w == siteTop)
            return true;
        if (w == dragTop && target == dragTop) {
            target = nullptr; // the dragged form lies under the mouse; look below it
            continue;
        }
        if (!target) {
            if (!w->frameGeometry().contains(p.ToQt()) || w->windowFlags().testFlag(Qt::WindowTransparentForInput))
                continue;
            target = w;
        }
        if (w == target) {
            covered = true;
            break;
        }
    }
    // Nothing was found covering the site before the walk ended.
    if (!covered)
        return true;
    bool canDock = true;
    TRect influence = ScreenBounds(*site);
    AskSiteInfo(site, control, canDock, p, influence);
    // A covering window that belongs to the control's host site does not block it. Any other
    // covering window blocks the site only where its frame meets the site's influence rect.
    if (TWinControlCore* host = control ? HostSiteControl(control) : nullptr; host && host->Widget()->window() == target)
        return true;
    TRect covering = TRect::FromQt(target->frameGeometry());
    TRect common;
    return !IntersectRect(common, covering, influence);
}

QWidget* TExDockManager::WindowAtPoint(TPoint p)
{
    return ::WindowAtPoint(p);
}

void TExDockManager::AskSiteInfo(TWinControlCore* site, TWinControlCore* control, bool& canDock, TPoint p,
                                 TRect& influenceRect)
{
    if (!FDragObject) {
        canDock = false;
        return;
    }
    if (auto* custom = dynamic_cast<TExDockCustomControl*>(site)) {
        // A custom site answers twice: first its own query, then its site-info event, which sees
        // and may change the first answer.
        custom->QuerySiteInfo(*FDragObject, control, influenceRect, p, canDock);
        custom->DoGetSiteInfo(control, influenceRect, p, canDock);
    } else if (TExDockClient* client = FormClient(site))
        client->SiteInfoHook(*FDragObject, control, influenceRect, p, canDock);
    else
        canDock = false;
}

bool TExDockManager::NotifyDragOver(TDragState state)
{
    if (!FDragObject)
        return true;
    TExDockDragDockObject& obj = *FDragObject;
    TWinControlCore* target = obj.DropTarget;
    // Acceptance defaults to true, including when there is no target.
    if (!target)
        return true;
    bool accept = true;
    if (auto* custom = dynamic_cast<TExDockCustomControl*>(target)) {
        custom->DragOverSite(obj, obj.TargetPos.X, obj.TargetPos.Y, state, accept);
        custom->DoDockOver(obj, obj.TargetPos.X, obj.TargetPos.Y, state, accept);
    } else if (TExDockClient* client = FormClient(target))
        client->DockOverHook(obj, obj.TargetPos.X, obj.TargetPos.Y, state, accept);
    return accept;
}

void TExDockManager::NotifyDrop(TExDockDragDockObject& dragObject, TPoint p)
{
    TWinControlCore* target = dragObject.DropTarget;
    if (!target)
        return;
    // Drop handlers get the point in the target's client coordinates.
    const TPoint local = target->ScreenToClient(p);
    if (auto* custom = dynamic_cast<TExDockCustomControl*>(target))
        custom->DropOnSite(dragObject, local.X, local.Y);
    else if (TExDockClient* client = FormClient(target))
        client->DockDropHook(dragObject, local.X, local.Y);
}

bool TExDockManager::AskUndock(TExDockDragDockObject& dragObject, TWinControlCore* newTarget, TWinControlCore* control)
{
    (void)dragObject;
    auto* host = dynamic_cast<TExDockCustomControl*>(HostDockSite(*control));
    // Both the host's undock event and its UndockFromSite must agree; UndockFromSite is not called
    // when the event refuses. A control with no custom host cannot undock.
    return host && host->DoUnDockEvent(control, newTarget) && host->UndockFromSite(newTarget, control);
}

void TExDockManager::NotifyDragEnd(TWinControlCore* target, int x, int y)
{
    // Reached from the drag object's CompleteDrag through the global manager while FDragObject
    // still exists.
    TWinControlCore* dragged = FDragObject ? FDragObject->Control : nullptr;
    if (!dragged)
        return;
    if (auto* custom = dynamic_cast<TExDockCustomControl*>(dragged))
        custom->EndDockDrag(target, x, y);
    else if (TExDockClient* client = FormClient(dragged))
        client->UndockHook(target, x, y);
}

void TExDockManager::AskDockEdge(TWinControlCore* control, TPoint p, TAlign& align)
{
    if (!FDragObject)
        return;
    if (auto* custom = dynamic_cast<TExDockCustomControl*>(control))
        custom->QueryDockEdge(*FDragObject, p, align);
    else if (TExDockClient* client = FormClient(control))
        client->DockEdgeHook(*FDragObject, p, align);
}

void TExDockManager::MouseReleased()
{
    if (!FDragObject)
        return;
    TWinControlCore* target = FDragObject->DropTarget;
    TExDockClient* current = CurrentDockClient();
    bool drop;
    // A floatable client always drops. Without a target, a client whose parent form has no host
    // site also drops and floats. In any other case a drop needs a target.
    if (current && current->CanFloat)
        drop = true;
    else if (!target && current && !HostDockSite(*current->ParentForm()))
        drop = true;
    else
        drop = target != nullptr;
    // A form target that is not a dock panel can veto through its client's OnCheckIsDockable.
    if (drop && target && target->IsForm() && !dynamic_cast<TExDockPanel*>(target))
        if (TExDockClient* client = FindDockClientOf(target); client && client->OnCheckIsDockable)
            client->OnCheckIsDockable(client, dynamic_cast<TCustomForm*>(FDragObject->Control), nullptr, nullptr, drop);
    FinishDrag(drop);
}

void TExDockManager::KeyChanged(int qtKey, bool pressed)
{
    if (!FDragObject)
        return;
    if (qtKey == Qt::Key_Escape) {
        // Escape cancels on press only.
        if (pressed)
            FinishDrag(false);
        return;
    }
    // Pressing or releasing Control reruns the move at the last position, so the target is chosen
    // again with docking turned on or off.
    FControlKeyDown = pressed;
    const TPoint p = FDragObject->DragPos;
    DragMoveTo(p);
}

void TExDockManager::AbortDrag()
{
    if (FDragObject)
        FinishDrag(false);
    // Also clears a control recorded by BeginControlDrag.
    FDragControl = nullptr;
}

void TExDockManager::FinishDrag(bool drop)
{
    // Finishing blocks reentry from handlers that run during the finish.
    if (!FDragObject || FDragObject->Finishing)
        return;
    TExDockDragDockObject& obj = *FDragObject;
    obj.Finishing = true;
    TWinControlCore* control = obj.Control;
    TPoint dropPoint;
    bool accepted = false;
    // Runs on both the normal and the exception path: it reports the result through CompleteDrag,
    // frees the drag object and clears the drag control.
    auto complete = [&] {
        FCandidateSites.Clear();
        if (FDragObject) {
            FDragObject->Finishing = false;
            FDragObject->CompleteDrag(FDragObject->DropTarget, dropPoint.X, accepted, dropPoint.Y);
        }
        FDragObject.reset();
        FDragControl = nullptr;
    };
    try {
        EndCapture();
        const bool dragging = FDragState != 0;
        if (dragging) {
            obj.HideFrame();
            // A drag that ends over no target counts as floating.
            obj.Floating = !obj.DropTarget;
        }
        dropPoint = obj.DropTarget ? obj.TargetPos : obj.DragPos;
        bool possible;
        // why: a drag that never passed its threshold is a click, not a drop: an immediate drag
        // from a grabber would otherwise float a docked form that was only clicked.
        if (!drop || !dragging || !FMoved)
            possible = obj.DropTarget != nullptr;
        else if (Floating(*control) || !HostDockSite(*control))
            possible = true;
        else
            possible = AskUndock(obj, obj.DropTarget, control);
        accepted = drop && possible;
        // An accepted float clears the form's active control and docks the control to no site at
        // DockRect. It is moved there if docking left it elsewhere, and raised if it was visible.
        if (dragging && accepted && obj.Floating) {
            if (TCustomForm* form = FormOf(control))
                if (form != control)
                    form->SetActiveControl(nullptr);
            const bool visible = ControlVisible(*control);
            Dock(*control, nullptr, obj.DockRect);
            if (control->Widget()->pos() != QPoint(obj.DockRect.Left, obj.DockRect.Top))
                control->Widget()->move(obj.DockRect.Left, obj.DockRect.Top);
            if (visible)
                BringWindowToTop(control->Widget());
        }
        FDragControl = nullptr;
        if (obj.DropTarget) {
            if (accepted) {
                // The drop uses the screen point, which NotifyDrop turns into target coordinates.
                NotifyDrop(obj, obj.DragPos);
            } else {
                // A refused drop over a target reports zero coordinates to CompleteDrag.
                obj.DragPos = {};
                dropPoint = {};
            }
        }
    } catch (...) {
        complete();
        throw;
    }
    complete();
}
