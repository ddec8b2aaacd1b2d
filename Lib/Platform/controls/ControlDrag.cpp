/*
 * Runs drag and drop between this program's controls. BeginDrag makes the single tracker, records
 * it as Current, asks the source for a drag or dock object, and installs an application-wide event
 * filter. Each mouse move goes through MoveTo. MoveTo waits for the threshold, then calls Start
 * and tells the control under the pointer of enter, move and leave through DragOver, updating the
 * cursor and the drag object. A left release, a right press or Escape calls End. End runs Finish
 * (drop, dock or float, then DoEndDrag or DoEndDock) and deletes the tracker later. EndDrag,
 * AbandonDrag and Dragging find the drag only through Current.
 */
#include "Platform/controls/ControlDrag.h"

#include "Platform/core/Application.h"
#include "Platform/docking/DockCore.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// Shows the drag image beside the pointer; the pointer never lies on it, so it is never the
// control under the pointer.
class TDragImageWindow : public QWidget {
public:
    // A parentless tool-tip window that takes no input and no focus, so it neither takes the focus
    // from the source nor catches the mouse events the tracker filters.
    explicit TDragImageWindow(QImage image)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus),
          FImage(std::move(image))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Lets the image's transparent pixels show what lies below the window.
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("DragImage"));
        resize(FImage.size());
    }
    // Sets the window's corner just past the hot spot: for a pointer at (100, 50) the window sits
    // at (102, 52).
    void Follow(QPoint pointer) { move(pointer + QPoint(2, 2)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, FImage);
    }

private:
    QImage FImage;
};

// Empty until NoteMousePosition first runs; a function-local static, so it exists from the first
// call.
std::optional<QPoint>& LastSeen()
{
    static std::optional<QPoint> position;
    return position;
}

} // namespace

QPoint LastMousePosition()
{
    // Before any mouse event has been noted, falls back to the cursor's place as Qt reports it
    // now.
    return LastSeen().value_or(QCursor::pos());
}

void NoteMousePosition(QPoint global)
{
    LastSeen() = global;
}

// The drag in progress: it holds the mouse through an application-wide event filter.
class TControlDragTracker : public QObject {
public:
    // A negative threshold takes Qt's platform drag distance. The drag begins at the last noted
    // mouse position, not at the live cursor.
    TControlDragTracker(TWinControlCore& source, bool dock, int threshold)
        : FSource(source), FSourceWidget(source.Widget()), FDock(dock),
          FThreshold(threshold < 0 ? QApplication::startDragDistance() : threshold), FStart(LastMousePosition()),
          FLastPos(FStart)
    {
    }
    // Removes the filter and any override cursor again, so a tracker destroyed without Finish, as
    // when Begin throws in BeginDrag, leaves no hook behind.
    ~TControlDragTracker() override
    {
        qApp->removeEventFilter(this);
        RestoreCursor();
    }
    TControlDragTracker(const TControlDragTracker&) = delete;
    TControlDragTracker& operator=(const TControlDragTracker&) = delete;

    // The single running drag, or null when none runs; BeginDrag sets it before Begin so that
    // start handlers already see it.
    static TControlDragTracker*& Current()
    {
        static TControlDragTracker* current = nullptr;
        return current;
    }

    TWinControlCore& Source() const { return FSource; }
    QWidget* ImageWindow() const { return FImage.get(); }

    // Asks the source for its drag object and starts following the mouse; false when the source
    // cancelled the drag while it started.
    bool Begin(bool immediate)
    {
        // DoStartDock may supply a dock object; without one the tracker makes and owns its own.
        // DockRect starts as the source's screen bounds.
        if (FDock) {
            TDragDockObject* given = nullptr;
            FSource.DoStartDock(given);
            if (!given) {
                FOwnDockObject = std::make_unique<TDragDockObject>(&FSource);
                given = FOwnDockObject.get();
            }
            FDockObject = given;
            FDockObject->DockRect = ScreenBounds(FSource);
        } else {
            TDragObject* given = nullptr;
            FSource.DoStartDrag(given);
            // SourceObject hands the handler's object to targets only when the handler supplied
            // one.
            FUserObject = given != nullptr;
            if (!given) {
                FOwnObject = std::make_unique<TDragObject>(&FSource);
                given = FOwnObject.get();
            }
            FObject = given;
        }
        // A start handler may have called EndDrag; with FRunning still false, that only set
        // FCancelled.
        if (FCancelled)
            return false;
        FRunning = true;
        qApp->installEventFilter(this);
        // A drag that is not immediate starts only when the mouse has moved the threshold (see
        // MoveTo).
        if (immediate)
            Start();
        return true;
    }

    // Ends the drag: a drop on an accepting target, or a cancel; the source hears of the end.
    void Finish(bool drop)
    {
        // Removing the filter first keeps further input from re-entering MoveTo while the end
        // runs.
        qApp->removeEventFilter(this);
        TWinControlCore* target = LiveTarget();
        const TPoint at = FTargetPos;
        // A drop needs a started drag, a target whose widget still lives, and acceptance at the
        // last move; for a dock drag, acceptance means a dock site was found.
        const bool dropped = drop && FStarted && target && FAccepted;
        // A non-dock target that gets no drop hears that the drag left it.
        if (target && !dropped && !FDock) {
            bool accept = false;
            target->DragOver(SourceObject(), at.X, at.Y, TDragState::dsDragLeave, accept);
        }
        FImage.reset();
        RestoreCursor();
        // A dock drag docks or floats whenever it started and was not cancelled; without a site,
        // FinishDock floats the source.
        if (FDock)
            FinishDock(drop && FStarted, dropped ? target : nullptr, at);
        else if (dropped)
            target->DragDrop(SourceObject(), at.X, at.Y);
        // FSourceWidget is a QPointer, so it turns null if a drop or dock handler destroyed the
        // source's widget.
        if (!FSourceWidget)
            return; // the source went while its drag ran
        // The end handler gets the target and the client point of the drop, or null and (0, 0).
        if (FDock)
            FSource.DoEndDock(dropped ? target : nullptr, dropped ? at.X : 0, dropped ? at.Y : 0);
        else
            FSource.DoEndDrag(dropped ? target : nullptr, dropped ? at.X : 0, dropped ? at.Y : 0);
    }

    void Cancel() { FCancelled = true; }
    bool Running() const { return FRunning; }
    // Ends the drag: the tracker goes once the event being handled is done.
    void End(bool drop);
    // The source goes while its drag runs: the drag stops without a word to anyone.
    void Abandon()
    {
        qApp->removeEventFilter(this);
        FImage.reset();
        RestoreCursor();
        Current() = nullptr;
        deleteLater();
    }

protected:
    // Returning true keeps the event from the widget. Before the drag starts, moves and left
    // presses pass through, so a plain click still works.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // why: input reaches a window and then its widget; the widget's is the one to take.
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            // Sampled before the move, so that the move crossing the threshold is swallowed too.
            const bool started = FStarted;
            Guarded([&] { MoveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()); });
            return started || FStarted;
        }
        case QEvent::MouseButtonRelease: {
            // Releases of other buttons are swallowed only once the drag has started.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return FStarted;
            const bool started = FStarted;
            // A release at a new point first runs a final move, so that the target and its
            // acceptance match the release point.
            if (const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint(); at != FLastPos)
                Guarded([&] { MoveTo(at); });
            // End deletes the tracker only later, so the filter can still return here.
            End(true);
            // why: a release that never became a drag was a click; the control finishes it.
            return started;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A right press or double-click cancels the drag and is swallowed.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                End(false);
                return true;
            }
            return FStarted;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                End(false);
                return true;
            }
            return false;
        default: return false;
        }
    }

private:
    // Exceptions from handlers called while moving or finishing go to HandleCurrentException
    // instead of leaving Qt's event dispatch.
    template <class F>
    static void Guarded(F&& f)
    {
        try {
            f();
        } catch (...) {
            HandleCurrentException();
        }
    }

    TObject* SourceObject() const
    {
        if (FUserObject)
            return FObject;
        return &FSource;
    }

    // The stored target pointer is used only while the QPointer shows that its widget still lives.
    TWinControlCore* LiveTarget() const { return FTargetWidget ? FTarget : nullptr; }

    void Start()
    {
        // Set before MoveTo runs below, so that MoveTo does target work instead of checking the
        // threshold again.
        FStarted = true;
        if (!FDock) {
            const QImage image = FSource.GetDragImage();
            if (!image.isNull()) {
                FImage = std::make_unique<TDragImageWindow>(image);
                FImage->Follow(FLastPos);
                FImage->show();
            }
        }
        MoveTo(FLastPos);
    }

    void MoveTo(QPoint global)
    {
        FLastPos = global;
        if (!FStarted) {
            // Waits only while both axes stay under the threshold. With threshold 5 and start
            // (100, 100), the point (104, 103) waits and (105, 100) starts.
            if (std::abs(global.x() - FStart.x()) < FThreshold && std::abs(global.y() - FStart.y()) < FThreshold)
                return;
            // Start calls MoveTo again with FLastPos, so the crossing move also finds its target.
            Start();
            return;
        }
        if (FImage)
            FImage->Follow(global);
        TWinControlCore* target = TargetAt(global);
        TWinControlCore* old = LiveTarget();
        const TPoint p = TPoint::FromQt(global);
        // On a change of target, the old one hears dsDragLeave at its last client point, then the
        // new one hears dsDragEnter.
        if (target != old) {
            if (old && !FDock) {
                bool accept = false;
                old->DragOver(SourceObject(), FTargetPos.X, FTargetPos.Y, TDragState::dsDragLeave, accept);
            }
            FTarget = target;
            // Watches the new target's widget so that LiveTarget notices a target destroyed by its
            // own handler.
            FTargetWidget = target ? target->Widget() : nullptr;
            FAccepted = false;
            if (target && !FDock) {
                FTargetPos = target->ScreenToClient(p);
                bool accept = false;
                target->DragOver(SourceObject(), FTargetPos.X, FTargetPos.Y, TDragState::dsDragEnter, accept);
            }
        }
        // With no target, the client point is reset to (0, 0).
        FTargetPos = target ? target->ScreenToClient(p) : TPoint{};
        if (FObject) {
            FObject->DragPos = p;
            FObject->DragTarget = target;
            FObject->DragTargetPos = FTargetPos;
        }
        // A dock drag accepts any site that TargetAt found, without calling DragOver.
        if (FDock) {
            FAccepted = target != nullptr;
        } else if (target) {
            bool accept = false;
            target->DragOver(SourceObject(), FTargetPos.X, FTargetPos.Y, TDragState::dsDragMove, accept);
            // Acceptance also needs the target to be alive and still the stored one after its own
            // DragOver ran.
            FAccepted = accept && LiveTarget() == target;
        } else {
            FAccepted = false;
        }
        SetCursor(FAccepted ? FSource.DragCursor : crNoDrop);
    }

    // The control under the pointer; for a dock drag the dock site under it that is not the
    // dragged control or inside it.
    TWinControlCore* TargetAt(QPoint global) const
    {
        // Walks from the innermost widget at the point up through its parents to the first widget
        // that belongs to a control.
        for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
            // Over the drag image window there is no target.
            if (w == FImage.get())
                return nullptr;
            TWinControlCore* control = TWinControlCore::ControlOf(w);
            if (!control)
                continue;
            if (!FDock)
                return control;
            // The dragged control and the widgets inside it are never dock targets; hitting them
            // ends the walk.
            if (w == FSource.Widget() || FSource.Widget()->isAncestorOf(w))
                return nullptr;
            if (IsDockSite(*control) && dynamic_cast<TDockSite*>(control))
                return control;
        }
        return nullptr;
    }

    void FinishDock(bool drop, TWinControlCore* site, TPoint at)
    {
        // Nothing happens for a cancelled dock drag or a source that is gone.
        if (!drop || !FSourceWidget)
            return;
        if (auto* dockSite = site ? dynamic_cast<TDockSite*>(site) : nullptr) {
            // `at` is in the site's client coordinates; the nearest edge gives the alignment.
            FDockObject->DropAlign = DockEdgeOf(*site, at);
            ManualDock(FSource, dockSite, nullptr, FDockObject->DropAlign);
            return;
        }
        // Floats the source at the last pointer position at its undock size. Pointer (300, 200)
        // with undock size 150 by 100 gives the rect (300, 200, 450, 300).
        const QPoint pointer = FLastPos;
        ManualFloat(FSource, TRect{pointer.x(), pointer.y(), pointer.x() + UndockWidth(FSource),
                                   pointer.y() + UndockHeight(FSource)});
    }

    // The first call pushes one override cursor and later calls replace it, so RestoreCursor pops
    // exactly one.
    void SetCursor(TCursor cursor)
    {
        const QCursor shape(CursorShape(cursor));
        if (FCursorSet) {
            QApplication::changeOverrideCursor(shape);
        } else {
            QApplication::setOverrideCursor(shape);
            FCursorSet = true;
        }
    }

    void RestoreCursor()
    {
        if (FCursorSet)
            QApplication::restoreOverrideCursor();
        FCursorSet = false;
    }

    // A reference to the source; FSourceWidget tells whether the source's widget was destroyed
    // meanwhile.
    TWinControlCore& FSource;
    QPointer<QWidget> FSourceWidget;
    bool FDock;
    int FThreshold;
    QPoint FStart;
    QPoint FLastPos;
    bool FStarted = false;
    bool FCancelled = false;
    bool FRunning = false;
    bool FUserObject = false;
    // FObject and FDockObject point to the handler's object or to the owned one here.
    std::unique_ptr<TDragObject> FOwnObject;
    TDragObject* FObject = nullptr;
    std::unique_ptr<TDragDockObject> FOwnDockObject;
    TDragDockObject* FDockObject = nullptr;
    TWinControlCore* FTarget = nullptr;
    QPointer<QWidget> FTargetWidget;
    TPoint FTargetPos;
    bool FAccepted = false;
    std::unique_ptr<TDragImageWindow> FImage;
    bool FCursorSet = false;
};

void TControlDragTracker::End(bool drop)
{
    // invariant: the tracker is the current drag until its end has run, so that the source
    // reads Dragging() true in its end handlers and no second drag starts meanwhile.
    std::unique_ptr<TControlDragTracker> self(this);
    // An exception from Finish is handled here, so Current is still cleared and the tracker still
    // deleted.
    Guarded([&] { Finish(drop); });
    Current() = nullptr;
    // why: the event filter that calls this is still running on the tracker.
    self.release()->deleteLater();
}

// ---- the control's side

void TWinControlCore::BeginDrag(bool immediate, int threshold)
{
    // Only one drag runs at a time; a BeginDrag while any drag runs, from any control, does
    // nothing.
    if (TControlDragTracker::Current())
        return;
    auto tracker = std::make_unique<TControlDragTracker>(*this, ::DragKind(*this) == TDragKind::dkDock, threshold);
    // Set before Begin, so that Dragging() reads true in the start handlers and EndDrag can cancel
    // the start.
    TControlDragTracker::Current() = tracker.get();
    bool begun = false;
    try {
        begun = tracker->Begin(immediate);
    } catch (...) {
        // The unique_ptr destroys the tracker as the exception leaves.
        TControlDragTracker::Current() = nullptr;
        throw;
    }
    if (!begun) {
        // A drag cancelled while it started ends as any cancelled drag.
        TControlDragTracker::Current() = nullptr;
        // No target exists yet, so the source's end handler gets null and (0, 0); the tracker is
        // then destroyed on return.
        tracker->Finish(false);
        return;
    }
    // From here, End owns and deletes the tracker.
    tracker.release(); // ends itself (TControlDragTracker::End)
}

void TWinControlCore::EndDrag(bool drop)
{
    TControlDragTracker* tracker = TControlDragTracker::Current();
    // Only the drag's own source can end it.
    if (!tracker || &tracker->Source() != this)
        return;
    // Running is false only while Begin is still running the start handlers.
    if (tracker->Running())
        tracker->End(drop);
    else
        tracker->Cancel(); // still starting: the start is called off
}

void TWinControlCore::AbandonDrag()
{
    TControlDragTracker* tracker = TControlDragTracker::Current();
    if (tracker && &tracker->Source() == this) {
        if (tracker->Running())
            tracker->Abandon();
        else
            tracker->Cancel();
    }
}

bool TWinControlCore::Dragging() const
{
    const TControlDragTracker* tracker = TControlDragTracker::Current();
    return tracker && &tracker->Source() == this;
}

TWinControlCore* DraggingControl()
{
    const TControlDragTracker* tracker = TControlDragTracker::Current();
    return tracker ? &tracker->Source() : nullptr;
}

QWidget* DragImageWindow()
{
    const TControlDragTracker* tracker = TControlDragTracker::Current();
    return tracker ? tracker->ImageWindow() : nullptr;
}
