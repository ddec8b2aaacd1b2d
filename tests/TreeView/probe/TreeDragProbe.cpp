// A tree's drag run by Qt's own drag loop, on the X server that DISPLAY names: the left button
// drags the second row of one tree; with "right" the right button is pressed while the loop
// holds the mouse, otherwise the mouse moves to the other tree and the left button is released
// there. Writes what came of it, one fact a line.

#include "TreeView/Source/strings/LazyStringTree.h"

#include "Platform/core/Application.h"
#include "Platform/docking/DockCore.h"

#include <QDrag>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

class TProbeTree : public TCustomLazyStringTree {
public:
    TProbeTree()
    {
        OnGetText = [](TCustomLazyStringTree*, PLazyNode node, TColumnIndex, TVSTTextType, QString& text) {
            text = QString("item %1").arg(node->SiblingIndex);
        };
        SetRootNodeCount(3);
        SetDragMode(*this, TDragMode::dmAutomatic);
        resize(300, 200);
    }
    PLazyNode Root(std::uint32_t index) const
    {
        PLazyNode node = HiddenRoot()->ChildHead;
        while (node && index-- > 0)
            node = node->NextLink;
        return node;
    }
    QPoint RowPoint(PLazyNode node)
    {
        const TRect r = NodeDisplayRect(node, NoColumn, true);
        return {r.Left + 3, (r.Top + r.Bottom) / 2};
    }
};

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    const bool right = argc > 1 && std::strcmp(argv[1], "right") == 0;
    TProbeTree source;
    TProbeTree target;
    source.move(0, 0);
    target.move(400, 0);
    source.show();
    target.show();
    if (!QTest::qWaitForWindowExposed(&source) || !QTest::qWaitForWindowExposed(&target)) {
        std::puts("no windows");
        return 1;
    }
    int drops = 0;
    target.OnDragOver = [](TBaseLazyTree*, QObject*, TShiftState, TDragState, TPoint, TDropMode, int&, bool& accept) {
        accept = true;
    };
    target.OnDragDrop = [&](TBaseLazyTree*, QObject*, const QMimeData*, const std::vector<std::uint16_t>&, TShiftState,
                            TPoint, int&, TDropMode) { ++drops; };
    QObject* ended = &app;
    source.OnEndDrag = [&](TBaseLazyTree*, QObject* to, int, int) { ended = to; };
    bool loopRan = false;
    bool timedOut = false;
    const QPoint from = source.RowPoint(source.Root(1));
    const QPoint over = target.RowPoint(target.Root(2));
    source.SetNodeSelected(source.Root(1), true);
    // The steps run from timers, inside the drag loop.
    QTimer::singleShot(300, [&] {
        loopRan = source.TreeStates().Contains(tsOLEDragging);
        if (right)
            QTest::mousePress(source.viewport(), Qt::RightButton, Qt::NoModifier, from + QPoint(30, 0));
        else
            QTest::mouseMove(target.viewport(), over);
    });
    if (!right)
        QTimer::singleShot(900, [&] { QTest::mouseRelease(target.viewport(), Qt::LeftButton, Qt::NoModifier, over); });
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        QDrag::cancel();
    });
    QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(source.viewport(), from + QPoint(30, 0));
    QTest::qWait(100);
    std::printf("loop ran %d\n", loopRan);
    std::printf("timed out %d\n", timedOut);
    std::printf("drops %d\n", drops);
    const char* where = ended == &target            ? "the target"
                        : ended == target.viewport() ? "the target's viewport"
                        : ended == &app              ? "nothing: no end"
                        : ended                      ? "another"
                                                     : "no target";
    std::printf("ended on %s\n", where);
    std::printf("dragging %d\n", source.TreeStates().Contains(tsOLEDragging));
    // A leak check that fails at exit ends the process before the buffered lines are written.
    std::fflush(stdout);
    return 0;
}
