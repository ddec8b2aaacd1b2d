// The class library's drag and drop between controls, driven by the mouse: the threshold, the
// controls asked under the pointer, the drop, the end the source hears of, cancelling, a drag
// object of the application's, and a dock drag that docks or floats the dragged control.

#include "Platform/controls/ControlDrag.h"
#include "Platform/controls/Forms.h"
#include "Platform/docking/DockCore.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture with a shown form and three controls that do not overlap. Pressing on source starts a
// drag with a threshold of 5 pixels. Target and other each log every drag-over as "<name> <state>
// <source> x,y". Target logs each drop, and source logs its start and its end. Only target
// accepts, so the tests can tell a taking control from a refusing one by the cursor.
struct DragFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TCustomControl* source = new TCustomControl(&form, &form);
    TCustomControl* target = new TCustomControl(&form, &form);
    TCustomControl* other = new TCustomControl(&form, &form);
    std::vector<std::string> log;

    DragFixture()
    {
        // Source covers form x 10..110, target x 150..250 in the top row, and other x 150..250 at
        // y 100..150. A move between them therefore always leaves one control before it enters
        // another.
        form.setGeometry(100, 100, 400, 200);
        source->setGeometry(10, 10, 100, 50);
        target->setGeometry(150, 10, 100, 50);
        other->setGeometry(150, 100, 100, 50);
        form.show();
        // Waits for the form to be exposed so the mouse events that QTest synthesizes reach mapped
        // widgets.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        source->SetName("source");
        target->SetName("target");
        other->SetName("other");
        for (TCustomControl* control : {target, other})
            control->OnDragOver = [this, control](TObject*, TObject* from, int x, int y, TDragState state, bool& accept) {
                static const char* states[] = {"enter", "leave", "move"};
                log.push_back(control->Name() + " " + states[static_cast<int>(state)] + " " + NameOf(from) + " " +
                              std::to_string(x) + "," + std::to_string(y));
                accept = control == target;
            };
        target->OnDragDrop = [this](TObject*, TObject* from, int x, int y) {
            log.push_back("drop " + NameOf(from) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        source->OnStartDrag = [this](TObject*, TDragObject*&) { log.push_back("start"); };
        source->OnEndDrag = [this](TObject*, TObject* to, int x, int y) {
            log.push_back("end " + NameOf(to) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        // BeginDrag(false, 5) waits until the pointer has moved 5 pixels before any control is
        // asked. The move from (20,20) to (22,22) stays below this, and a plain click never
        // crosses it.
        source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { source->BeginDrag(false, 5); };
    }
    // Pops every override cursor still pushed, so a drag that a failed test leaves open cannot
    // change the cursor the next test sees.
    ~DragFixture() override
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    // An application's own TDragObject is not a TWinControlCore and so logs as "object"; null logs
    // as "none".
    static std::string NameOf(TObject* object)
    {
        if (!object)
            return "none";
        if (auto* control = dynamic_cast<TWinControlCore*>(object))
            return control->Name();
        return "object";
    }
    // The shape of the drag's cursor, Qt::ArrowCursor when none is set.
    static Qt::CursorShape DragCursorShape()
    {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    }
};

} // namespace

// Each control entered is asked with enter, then move, in its own client coordinates. The leave it
// hears when the pointer goes on carries the last point it saw (30,25), not the new one. On
// release over a control that accepts, the drop comes before the source's end, and both carry the
// release point.
TEST_F(DragFixture, TheControlsUnderThePointerAreAskedAndOneThatTakesTheDropGetsIt)
{
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    EXPECT_TRUE(source->Dragging());
    QTest::mouseMove(source, QPoint(22, 22));
    // The (22,22) move is 2 pixels on each axis, below the 5-pixel threshold.
    EXPECT_EQ(log.size(), 1U) << "below the threshold nothing is asked";
    QTest::mouseMove(target, QPoint(30, 25));
    EXPECT_EQ(DragCursorShape(), Qt::DragMoveCursor) << "the target takes it";
    QTest::mouseMove(other, QPoint(10, 10));
    EXPECT_EQ(DragCursorShape(), Qt::ForbiddenCursor) << "this one does not";
    QTest::mouseMove(target, QPoint(40, 30));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(40, 30));
    const std::vector<std::string> expected = {
        "start",
        "target enter source 30,25", "target move source 30,25",
        "target leave source 30,25", "other enter source 10,10", "other move source 10,10",
        "other leave source 10,10", "target enter source 40,30", "target move source 40,30",
        "drop source 40,30", "end target 40,30",
    };
    // The leave of the old control is always logged before the enter of the new one.
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back";
}

// Both cases must end alike: other hears its leave, and the source ends with no target at 0,0.
TEST_F(DragFixture, ADragThatNobodyTakesOrThatEscapeEndsHasNoTarget)
{
    struct Case {
        const char* Name;
        bool Escape; // else released over the control that refuses
    };
    for (const Case c : {Case{"released where it is refused", false}, Case{"Escape", true}}) {
        SCOPED_TRACE(c.Name);
        log.clear();
        QTest::mousePress(source, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(other, QPoint(10, 10));
        if (c.Escape) {
            // Escape ends the drag at once. The release that follows therefore adds nothing, and
            // the log holds a single end.
            QTest::keyClick(&form, Qt::Key_Escape);
            EXPECT_FALSE(source->Dragging());
            QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(10, 10));
        } else {
            QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(10, 10));
        }
        const std::vector<std::string> expected = {"start", "other enter source 10,10", "other move source 10,10",
                                                   "other leave source 10,10", "end none 0,0"};
        EXPECT_EQ(log, expected);
        EXPECT_FALSE(source->Dragging());
    }
    // A press and release without moving is a click: the drag ends at once, the click goes on.
    log.clear();
    int clicks = 0;
    source->OnClick = [&](TObject*) { ++clicks; };
    // The press still starts the drag and logs "start". The release, below the threshold, ends it
    // with no target and still raises OnClick once.
    QTest::mouseClick(source, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end none 0,0"}));
    EXPECT_EQ(clicks, 1);
}

// This OnStartDrag replaces the logging one, so no "start" appears. Handing back mine makes the
// drag's source show as "object". The object tracks the control under the pointer and the point in
// that control's coordinates.
TEST_F(DragFixture, TheDragObjectOfTheApplicationIsTheSourceAndAStartMayBeCalledOff)
{
    TDragObject mine(source);
    source->OnStartDrag = [&](TObject*, TDragObject*& object) { object = &mine; };
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(target, QPoint(30, 25));
    EXPECT_EQ(mine.DragTarget, target);
    EXPECT_EQ(mine.DragTargetPos, (TPoint{30, 25}));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(log, (std::vector<std::string>{"target enter object 30,25", "target move object 30,25",
                                             "drop object 30,25", "end target 30,25"}));

    // A source that calls its drag off while it starts ends it without asking anyone.
    log.clear();
    // Calling CancelDrag inside OnStartDrag leaves Dragging false right after the press. The later
    // move and release then ask no control, and only the end with no target is logged.
    source->OnStartDrag = [&](TObject*, TDragObject*&) { source->CancelDrag(); };
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(source->Dragging());
    QTest::mouseMove(target, QPoint(30, 25));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(log, std::vector<std::string>{"end none 0,0"});
}

TEST_F(DragFixture, AControlThatGoesDuringItsDragEndsItQuietly)
{
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(target, QPoint(30, 25));
    // Deleting the source mid-drag clears DraggingControl at once and restores the cursor. The
    // release then raises no drop and no end.
    delete source;
    EXPECT_EQ(DraggingControl(), nullptr);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(30, 25));
    // The last entry is the drag-over logged before the delete.
    EXPECT_EQ(log.back(), "target move source 30,25") << "no drop, no end: the source is gone";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

namespace {

// A control that is its own dock site. Its WndProc lets DefaultDockHandler take dock messages
// first and passes all others to TWinControl.
class Site : public TWinControl, public TDockSite {
public:
    // The static_cast hands TDockSite the TWinControl base of this object. That base is listed
    // first, so it is already built when TDockSite receives the reference.
    explicit Site(QWidget* parent) : TWinControl(nullptr, parent), TDockSite(static_cast<TWinControl&>(*this))
    {
        SetControlDockSite(*this, true);
    }
    // Releases docked clients while the TWinControl part still exists.
    ~Site() override { ReleaseDockClients(); }

protected:
    void WndProc(TMessage& m) override
    {
        if (!DefaultDockHandler(m))
            TWinControl::WndProc(m);
    }
};

} // namespace

// With TDragKind::dkDock the drag raises OnStartDock and OnEndDock instead of the drag events.
// Released over the site, the tool docks and HostDockSite is the site. Released elsewhere, it
// floats with no host.
TEST(ControlDockDrag, ADockDragDocksIntoTheSiteUnderThePointerOrFloatsTheControl)
{
    TCustomForm main(nullptr);
    main.setGeometry(100, 100, 400, 300);
    auto* site = new Site(&main);
    site->setGeometry(0, 0, 150, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* tool = new TCustomControl(nullptr, &main);
    tool->SetName("tool");
    tool->setGeometry(250, 20, 100, 60);
    SetDragKind(*tool, TDragKind::dkDock);
    std::vector<std::string> log;
    tool->OnStartDock = [&](TObject*, TDragDockObject*& object) {
        log.push_back("start dock");
        (void)object;
    };
    tool->OnEndDock = [&](TObject*, TObject* target, int, int) {
        // Maps the end target to "site", to "?" for any other non-null object, and to "none" for
        // null.
        log.push_back(std::string("end dock ") + (target == site ? "site" : target ? "?" : "none"));
    };
    // BeginDrag(false) passes no threshold argument.
    tool->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { tool->BeginDrag(false); };

    QTest::mousePress(tool, Qt::LeftButton, {}, QPoint(10, 10));
    // (20,150) lies inside the site's 150 x 300 rectangle, so the cursor shows that the site takes
    // the dock.
    QTest::mouseMove(site, QPoint(20, 150));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    QTest::mouseRelease(site, Qt::LeftButton, {}, QPoint(20, 150));
    EXPECT_EQ(log, (std::vector<std::string>{"start dock", "end dock site"}));
    EXPECT_EQ(HostDockSite(*tool), site);

    // Released over no site, the control floats where the pointer is.
    log.clear();
    QTest::mousePress(tool, Qt::LeftButton, {}, QPoint(10, 10));
    // (300,250) in main's coordinates is right of the site's 150-pixel width, so no dock site is
    // under the pointer.
    QTest::mouseMove(&main, QPoint(300, 250));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    QTest::mouseRelease(&main, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(log, (std::vector<std::string>{"start dock", "end dock none"}));
    EXPECT_TRUE(Floating(*tool));
    EXPECT_EQ(HostDockSite(*tool), nullptr);
    delete tool;
}
