#include "TreeView/Source/transfer/LTDragManager.h"

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/transfer/LTDataObject.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

namespace {

// Hears the buttons and Escape for a drag of the tree: Qt's drag loop holds the mouse, and its
// own filter, installed after this one, sees the events first and passes on the presses.
class TSourceDragWatch : public QObject {
public:
    TSourceDragWatch(const TLTDragManager& manager, std::function<void()> cancelLoop)
        : FManager(manager), FCancelLoop(std::move(cancelLoop))
    {
        qApp->installEventFilter(this);
    }
    ~TSourceDragWatch() override { qApp->removeEventFilter(this); }

    bool Cancelled() const { return FCancelled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // why: input reaches a window and then its widget; the widget's is the one to take.
        if (!watched->isWidgetType())
            return false;
        bool escape = false;
        TShiftState keys;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            keys = ShiftStateFromQt(mouse->modifiers(), mouse->buttons());
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            escape = key->key() == Qt::Key_Escape;
            keys = ShiftStateFromQt(key->modifiers(), QGuiApplication::mouseButtons());
            break;
        }
        case QEvent::ContextMenu:
            // why: the press that cancelled the drag asks for no menu as well.
            return FCancelled;
        default:
            return false;
        }
        if (FCancelled)
            return true;
        if (FManager.QueryContinueDrag(escape, keys) != DRAGDROP_S_CANCEL)
            return false;
        FCancelled = true;
        FCancelLoop();
        // why: the press belongs to the drag that it ends, not to the control under the mouse.
        return true;
    }

private:
    const TLTDragManager& FManager;
    std::function<void()> FCancelLoop;
    bool FCancelled = false;
};

Qt::DropAction ActionOf(int effect)
{
    if (effect & Qt::MoveAction)
        return Qt::MoveAction;
    if (effect & Qt::CopyAction)
        return Qt::CopyAction;
    if (effect & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Tells Qt the effect the tree settled on.
void Answer(QDropEvent* event, int effect, bool ok)
{
    const Qt::DropAction action = ActionOf(effect);
    if (ok && action != Qt::IgnoreAction) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

} // namespace

TShiftState ShiftOfDrag(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return ShiftStateFromQt(modifiers, buttons);
}

TLTDragManager::TLTDragManager(TBaseLazyTree& tree) : FTree(tree) {}
TLTDragManager::~TLTDragManager() = default;

TBaseLazyTree* TLTDragManager::DragSourceTree() const
{
    return FSourceTree;
}

void TLTDragManager::DragEnter(QDragEnterEvent* event)
{
    FDragData = event->mimeData();
    FIsDropTarget = true;
    // why: no full-window-drag setting and no unlocking of window updates: the desktop offers no
    // such setting to programs and Qt locks no window's updates during a drag, which always
    // shows its picture itself.
    FSourceTree = FTree.SourceTreeOfDataObject(FDragData);
    FLastShift = ShiftOfDrag(event->modifiers(), event->buttons());
    FLastPoint = event->position().toPoint();
    FAllowedEffects = static_cast<int>(event->possibleActions());
    int effect = FAllowedEffects;
    const bool ok = FTree.OleDragEntered(FLastShift, TPoint::FromQt(FLastPoint), effect) == S_OK;
    // why: a drag must be accepted on entering to be told about its moves.
    event->acceptProposedAction();
    Answer(event, effect, ok);
    if (!ok || effect == 0)
        event->accept();
}

void TLTDragManager::DragMove(QDragMoveEvent* event)
{
    FLastShift = ShiftOfDrag(event->modifiers(), event->buttons());
    FLastPoint = event->position().toPoint();
    FAllowedEffects = static_cast<int>(event->possibleActions());
    int effect = FAllowedEffects;
    const bool ok =
        FTree.OleDragMoved(FSourceTree, FLastShift, TDragState::dsDragMove, TPoint::FromQt(FLastPoint), effect) == S_OK;
    Answer(event, effect, ok);
    // why: Qt reports a drag only when the mouse moves; a drag held still near a border keeps
    // scrolling through the tree's timer, which asks again through RepeatDragOver.
    if (FIsDropTarget)
        FTree.StartAutoScrollTimer(FLastPoint.x(), FLastPoint.y());
}

void TLTDragManager::RepeatDragOver()
{
    if (!FIsDropTarget)
        return;
    int effect = FAllowedEffects;
    FTree.OleDragMoved(FSourceTree, FLastShift, TDragState::dsDragMove, TPoint::FromQt(FLastPoint), effect);
}

void TLTDragManager::DragLeave(QDragLeaveEvent* event)
{
    FTree.OleDragLeft();
    FIsDropTarget = false;
    FSourceTree = nullptr;
    FDragData = nullptr;
    event->accept();
}

void TLTDragManager::AbandonDropTarget()
{
    // why: besides the image service (which this platform has not), a drag still marked as over
    // the tree is ended as a leave: a drop whose handler raised left it marked, and the tree's
    // drop mark, timers and this manager would otherwise take the next drag for this one.
    if (!FIsDropTarget)
        return;
    FTree.OleDragLeft();
    FIsDropTarget = false;
    FSourceTree = nullptr;
    FDragData = nullptr;
}

void TLTDragManager::Drop(QDropEvent* event)
{
    int effect = static_cast<int>(event->possibleActions());
    const bool ok = FTree.OleDropped(event->mimeData(), ShiftOfDrag(event->modifiers(), event->buttons()),
                                     TPoint::FromQt(event->position().toPoint()), effect) == S_OK;
    Answer(event, effect, ok);
    FIsDropTarget = false;
    // why: the source tree goes with the drag: after the drop no drag has a source, and a tree
    // named later would be the source of a drag long over.
    FSourceTree = nullptr;
    FDragData = nullptr;
}

std::unique_ptr<QMimeData> TLTDragManager::DataObjectToDrag()
{
    // why: never the data of the drag over the tree: Qt runs one drag at a time and each QDrag
    // owns and deletes its data, so that data cannot serve a second drag; it is read through
    // DragData while it is over the tree.
    std::unique_ptr<QMimeData> data;
    FTree.FireCreateDataObject(data);
    if (!data)
        data = std::make_unique<TLTDataObject>(&FTree, false);
    return data;
}

int TLTDragManager::QueryContinueDrag(bool escapePressed, TShiftState keyState) const
{
    if (escapePressed || (keyState.Contains(ssLeft) && keyState.Contains(ssRight)))
        return DRAGDROP_S_CANCEL;
    if (!keyState.Contains(ssLeft) && !keyState.Contains(ssRight))
        return DRAGDROP_S_DROP;
    return S_OK;
}

void TLTDragManager::BeginSourceDrag()
{
    FSourceWatch = std::make_unique<TSourceDragWatch>(*this, [this] { FTree.CancelDragLoop(); });
}

bool TLTDragManager::EndSourceDrag()
{
    const auto* watch = static_cast<TSourceDragWatch*>(FSourceWatch.get());
    const bool cancelled = watch && watch->Cancelled();
    FSourceWatch.reset();
    return cancelled;
}
