// The properties every control publishes and Qt carries out: the tab chain (TabStop, TabOrder),
// the tool tip (ShowHint, ParentShowHint), the parent's font (ParentFont), the size limits
// (Constraints), the edges kept on a parent's resize (Anchors), the three-dimensional look, the
// reading order (BiDiMode, ParentBiDiMode), the pop-up menu, the input method, the bevels and
// the keyboard cues a window tree hides.

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/Control.h"
#include "Platform/controls/ControlFont.h"
#include "Platform/controls/Forms.h"
#include "Platform/controls/Menus.h"
#include "Platform/graphics/Colors.h"

#include "support/WaitFor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Takes focus by Tab and by click, and is shown at 40 x 20, so key and mouse tests can move focus
// onto it.
class FocusControl : public TWinControl {
public:
    explicit FocusControl(QWidget* parent) : TWinControl(nullptr, parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(40, 20);
        show();
    }
};

// A control with a Font property, kept in step with its widget as the library's controls do.
class FontControl : public TWinControl {
public:
    // Font is bound to this widget and holds the font as the library's Font property sees it.
    explicit FontControl(QWidget* parent) : TWinControl(nullptr, parent) {}
    TControlFont Font{*this};

protected:
    void WndProc(TMessage& m) override
    {
        // Every CM_FONTCHANGED, including one caused by the parent's font while ParentFont is on,
        // re-reads the widget's font into Font. Without this, Font().Height() would keep the old
        // size.
        if (m.Msg == CM_FONTCHANGED)
            Font.Sync();
        TWinControl::WndProc(m);
    }
};

// Records the messages it receives.
class LogControl : public TWinControl {
public:
    // Log records the Msg of every message before the default handling, so tests can count
    // notifications such as CM_PARENTSHOWHINTCHANGED.
    explicit LogControl(QWidget* parent = nullptr) : TWinControl(nullptr, parent) {}
    std::vector<UINT> Log;

protected:
    void WndProc(TMessage& m) override
    {
        Log.push_back(m.Msg);
        TWinControl::WndProc(m);
    }
};

// Fixture with a shown, exposed 400 x 300 window made active. Keyboard focus and Tab moves need an
// active window.
struct ShownWindow : ::testing::Test {
    QWidget window;
    ShownWindow()
    {
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
};

// The text of the tool tip a hover over `w` brings (empty: none shows).
QString ToolTipFor(QWidget* w)
{
    // Hides any tool tip first and waits until it is gone, so a tip left from an earlier call is
    // not read as this one's. It then sends a ToolTip help event at (2,2) inside w and returns the
    // text only if a tip became visible.
    QToolTip::hideText();
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

using TabChain = ShownWindow;

// Tab orders follow creation order: a 0, b 1, c 2. Moving c to 0 pushes a and b up by one, so Tab
// goes c, a, b. With TabStop off, a drops out of the chain but still takes focus on a click.
TEST_F(TabChain, TabFollowsTheTabOrderAndSkipsControlsWithoutTabStop)
{
    auto* a = new FocusControl(&window);
    auto* b = new FocusControl(&window);
    auto* c = new FocusControl(&window);
    EXPECT_EQ(a->TabOrder(), 0);
    EXPECT_EQ(c->TabOrder(), 2);
    EXPECT_TRUE(a->TabStop());

    c->SetTabOrder(0);
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);
    EXPECT_EQ(b->TabOrder(), 2);
    c->setFocus();
    // A fatal check, since the Tab presses below mean nothing unless c has focus.
    ASSERT_TRUE(WaitFor([&] { return c->hasFocus(); }));
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return a->hasFocus(); }));
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return b->hasFocus(); }));

    a->SetTabStop(false);
    EXPECT_FALSE(a->TabStop());
    c->setFocus();
    ASSERT_TRUE(WaitFor([&] { return c->hasFocus(); }));
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return b->hasFocus(); })); // a is skipped
    // A click still focuses a control that Tab skips.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(WaitFor([&] { return a->hasFocus(); }));
}

// SetTabOrder(99) clamps to the last index, 2, and shifts b from 1 to 0 and c from 2 to 1. Then -5
// clamps to 0, giving c 0, b 1, a 2. A control without a parent reports -1 and ignores
// SetTabOrder.
TEST_F(TabChain, AnOrderOutOfRangeGoesToTheNearestEndAndAControlWithoutParentHasNone)
{
    auto* a = new FocusControl(&window);
    auto* b = new FocusControl(&window);
    auto* c = new FocusControl(&window);
    a->SetTabOrder(99);
    EXPECT_EQ(a->TabOrder(), 2);
    EXPECT_EQ(b->TabOrder(), 0);
    c->SetTabOrder(-5);
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(b->TabOrder(), 1);

    FocusControl alone(nullptr);
    EXPECT_EQ(alone.TabOrder(), -1);
    alone.SetTabOrder(3);
    EXPECT_EQ(alone.TabOrder(), -1);
}

using HintShowing = ShownWindow;

TEST_F(HintShowing, AHintShowsOnlyWhereShowHintIsOnAndFollowsTheParentWithParentShowHint)
{
    auto* parent = new LogControl(&window);
    parent->setGeometry(0, 0, 200, 200);
    parent->SetHint("parent hint");
    auto* child = new LogControl(parent);
    child->setGeometry(10, 10, 50, 50);
    // Only the part before '|' shows as the tool tip, "child hint".
    child->SetHint("child hint|long");
    child->show();
    parent->show();

    EXPECT_TRUE(child->ShowHint());
    EXPECT_EQ(ToolTipFor(child), QStringLiteral("child hint"));

    // Setting ShowHint on its own clears ParentShowHint, so the child stops following the parent.
    child->SetShowHint(false);
    EXPECT_FALSE(child->ParentShowHint());
    // The request goes on to the parent, which shows its own hint.
    EXPECT_EQ(ToolTipFor(child), QStringLiteral("parent hint"));

    child->Log.clear();
    // Following again takes the parent's ShowHint, which is still true, so the child's own hint
    // shows again.
    child->SetParentShowHint(true);
    EXPECT_TRUE(child->ShowHint());
    EXPECT_EQ(ToolTipFor(child), QStringLiteral("child hint"));

    child->Log.clear();
    // The parent's change reaches the following child as exactly one CM_PARENTSHOWHINTCHANGED. The
    // parent gets one CM_SHOWHINTCHANGED, and neither control shows a tip after this.
    parent->SetShowHint(false);
    EXPECT_FALSE(child->ShowHint());
    EXPECT_EQ(std::count(child->Log.begin(), child->Log.end(), UINT(CM_PARENTSHOWHINTCHANGED)), 1);
    EXPECT_EQ(std::count(parent->Log.begin(), parent->Log.end(), UINT(CM_SHOWHINTCHANGED)), 1);
    EXPECT_EQ(ToolTipFor(child), QString());
    EXPECT_EQ(ToolTipFor(parent), QString());
}

// Font().Height() is the negated pixel size, so 21 pixels reads as -21. The control follows the
// parent only while ParentFont is on. Turning it on again takes the parent's current 25 at once.
// Setting Font's height itself turns ParentFont off, so the parent's 30 no longer reaches the
// child.
TEST(ParentFont, TheParentsFontIsFollowedWhileOnAndDroppedWhenAFontIsSet)
{
    QWidget parent;
    QFont big = parent.font();
    big.setPixelSize(21);
    parent.setFont(big);
    auto* child = new FontControl(&parent);
    EXPECT_TRUE(child->ParentFont());
    EXPECT_EQ(child->Font.Font().Height(), -21);

    child->SetParentFont(false);
    big.setPixelSize(25);
    parent.setFont(big);
    EXPECT_EQ(QFontInfo(child->font()).pixelSize(), 21); // kept the font it had
    EXPECT_EQ(child->Font.Font().Height(), -21);

    child->SetParentFont(true);
    EXPECT_EQ(QFontInfo(child->font()).pixelSize(), 25);
    EXPECT_EQ(child->Font.Font().Height(), -25);
    big.setPixelSize(27);
    parent.setFont(big);
    EXPECT_EQ(child->Font.Font().Height(), -27);

    child->Font.Font().SetHeight(-12);
    EXPECT_FALSE(child->ParentFont());
    big.setPixelSize(30);
    parent.setFont(big);
    EXPECT_EQ(QFontInfo(child->font()).pixelSize(), 12);
}

TEST(Constraints, ResizesStayWithinTheLimitsAndZeroSetsNone)
{
    TWinControl c(nullptr);
    c.SetBounds(0, 0, 200, 100);
    // The limits apply at once: 200 x 100 becomes 120 x 60.
    c.SetConstraints({.MinWidth = 50, .MinHeight = 20, .MaxWidth = 120, .MaxHeight = 60});
    EXPECT_EQ(c.Width(), 120); // shrunk into the limits at once
    EXPECT_EQ(c.Height(), 60);

    struct Case {
        int width, height, wantWidth, wantHeight;
    };
    // For example, 300 x 5 is cut to the 120 maximum width and raised to the 20 minimum height. 10
    // x 100 becomes 50 x 60, and 80 x 30 already lies inside and stays.
    for (const Case& k : {Case{300, 5, 120, 20}, Case{10, 100, 50, 60}, Case{80, 30, 80, 30}}) {
        c.SetBounds(0, 0, k.width, k.height);
        EXPECT_EQ(c.Width(), k.wantWidth) << k.width;
        EXPECT_EQ(c.Height(), k.wantHeight) << k.height;
    }

    // All-zero constraints mean no limits, so any size is kept.
    c.SetConstraints({});
    c.SetBounds(0, 0, 300, 5);
    EXPECT_EQ(c.Width(), 300);
    EXPECT_EQ(c.Height(), 5);

    // A maximum below the minimum lowers the minimum.
    c.SetConstraints({.MinWidth = 100, .MaxWidth = 40});
    EXPECT_EQ(c.Constraints().MinWidth, 40);
    c.SetBounds(0, 0, 10, 10);
    EXPECT_EQ(c.Width(), 40);
}

using Anchors = ShownWindow;

// The parent grows by 100 x 50. Top-right keeps its right gap of 20 (200-180), so left goes from
// 150 to 250. Left-bottom keeps its bottom gap of 10, so top goes from 70 to 120. Four anchors
// stretch the control by the growth. Resizing back must give the starting rectangles exactly.
TEST_F(Anchors, ResizingTheParentKeepsTheAnchoredEdgesAtTheirDistances)
{
    struct Case {
        TAnchors anchors;
        QRect start;
        QRect after; // once the parent went from 200 x 100 to 300 x 150
    };
    const std::vector<Case> cases{
        {DefaultAnchors, {10, 10, 30, 20}, {10, 10, 30, 20}},
        {TAnchors{akTop, akRight}, {150, 10, 30, 20}, {250, 10, 30, 20}},
        {TAnchors{akLeft, akBottom}, {10, 70, 30, 20}, {10, 120, 30, 20}},
        {TAnchors{akLeft, akTop, akRight, akBottom}, {10, 10, 100, 50}, {10, 10, 200, 100}},
        // Neither edge: the centre keeps its proportion (x centre 50 of 200 becomes 75 of 300).
        {TAnchors{}, {40, 40, 20, 20}, {65, 65, 20, 20}},
    };
    // The parent is a plain QWidget, not a control; anchoring still follows its resizes.
    auto* parent = new QWidget(&window);
    parent->setGeometry(0, 0, 200, 100);
    parent->show();
    std::vector<TWinControl*> children;
    for (const Case& k : cases) {
        auto* c = new TWinControl(nullptr, parent);
        c->setGeometry(k.start);
        SetAnchors(*c, k.anchors);
        EXPECT_EQ(AnchorsOf(*c), k.anchors);
        children.push_back(c);
    }
    parent->resize(300, 150);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(children[i]->geometry(), cases[i].after) << i;

    // Back to the first size: the same distances again.
    parent->resize(200, 100);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(children[i]->geometry(), cases[i].start) << i;
}

TEST_F(Anchors, AControlPlacedAnewKeepsItsNewDistances)
{
    auto* parent = new QWidget(&window);
    parent->setGeometry(0, 0, 200, 100);
    parent->show();
    auto* c = new TWinControl(nullptr, parent);
    c->setGeometry(150, 10, 30, 20);
    SetAnchors(*c, TAnchors{akTop, akRight});
    parent->resize(300, 100);
    EXPECT_EQ(c->Left(), 250);
    // SetBounds records fresh distances. In the 300-wide parent the right gap is now 300-130 =
    // 170, so at width 250 left becomes 250-170-30 = 50.
    c->SetBounds(100, 10, 30, 20); // 170 from the right edge now
    parent->resize(250, 100);
    EXPECT_EQ(c->Left(), 50);
}

// Ctl3D starts on and follows the parent. The parent's SetCtl3D clears its own ParentCtl3D and
// sends one CM_PARENTCTL3DCHANGED to the following child. Once the child sets Ctl3D itself, the
// parent's changes send it none at all. SetParentCtl3D(true) takes the parent's current false.
TEST(Ctl3D, TheLookFollowsTheParentUntilSetAndChildrenHearOfIt)
{
    LogControl parent;
    auto* child = new LogControl(&parent);
    EXPECT_TRUE(child->Ctl3D());
    EXPECT_TRUE(child->ParentCtl3D());

    parent.SetCtl3D(false);
    EXPECT_FALSE(parent.ParentCtl3D());
    EXPECT_FALSE(child->Ctl3D());
    EXPECT_EQ(std::count(parent.Log.begin(), parent.Log.end(), UINT(CM_CTL3DCHANGED)), 1);
    EXPECT_EQ(std::count(child->Log.begin(), child->Log.end(), UINT(CM_PARENTCTL3DCHANGED)), 1);

    child->SetCtl3D(true);
    EXPECT_FALSE(child->ParentCtl3D());
    child->Log.clear();
    parent.SetCtl3D(true);
    parent.SetCtl3D(false);
    EXPECT_TRUE(child->Ctl3D());
    EXPECT_EQ(std::count(child->Log.begin(), child->Log.end(), UINT(CM_PARENTCTL3DCHANGED)), 0);

    child->SetParentCtl3D(true);
    EXPECT_FALSE(child->Ctl3D());
}

TEST(BiDiMode, TheReadingOrderFollowsTheParentUntilSetAndMirrorsTheWidget)
{
    LogControl parent;
    auto* child = new LogControl(&parent);
    auto* grandchild = new LogControl(child);
    EXPECT_TRUE(child->ParentBiDiMode());
    EXPECT_EQ(child->BiDiMode(), TBiDiMode::bdLeftToRight);

    // The mode reaches the grandchild through the child, because both still follow their parent.
    parent.SetBiDiMode(TBiDiMode::bdRightToLeft);
    EXPECT_FALSE(parent.ParentBiDiMode());
    EXPECT_EQ(grandchild->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(std::count(parent.Log.begin(), parent.Log.end(), UINT(CM_BIDIMODECHANGED)), 1);
    // The change travels down: each follower hears of its parent's change and of its own.
    for (LogControl* c : {child, grandchild}) {
        EXPECT_EQ(std::count(c->Log.begin(), c->Log.end(), UINT(CM_PARENTBIDIMODECHANGED)), 1);
        EXPECT_EQ(std::count(c->Log.begin(), c->Log.end(), UINT(CM_BIDIMODECHANGED)), 1);
        EXPECT_EQ(c->layoutDirection(), Qt::RightToLeft);
        EXPECT_TRUE(c->UseRightToLeftAlignment());
        // Only the left and right alignments swap under right-to-left alignment; centre stays.
        EXPECT_EQ(c->ShownAlignment(taLeftJustify), taRightJustify);
        EXPECT_EQ(c->ShownAlignment(taCenter), taCenter);
    }

    // Each mode says what it mirrors.
    struct Case {
        TBiDiMode Mode;
        bool Alignment, Reading, ScrollBar;
    };
    for (const Case& c : std::vector<Case>{{TBiDiMode::bdLeftToRight, false, false, false},
                                           {TBiDiMode::bdRightToLeft, true, true, true},
                                           {TBiDiMode::bdRightToLeftNoAlign, false, true, true},
                                           {TBiDiMode::bdRightToLeftReadingOnly, false, true, false}}) {
        child->SetBiDiMode(c.Mode);
        EXPECT_EQ(child->UseRightToLeftAlignment(), c.Alignment);
        EXPECT_EQ(child->UseRightToLeftReading(), c.Reading);
        EXPECT_EQ(child->UseRightToLeftScrollBar(), c.ScrollBar);
        // The widget's layout direction is right to left exactly when the scroll bar is mirrored,
        // so bdRightToLeftReadingOnly leaves it left to right.
        EXPECT_EQ(child->layoutDirection(), c.ScrollBar ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // Set on its own, a child no longer follows; taking the parent's again follows once more.
    child->SetBiDiMode(TBiDiMode::bdLeftToRight);
    EXPECT_FALSE(child->ParentBiDiMode());
    parent.SetBiDiMode(TBiDiMode::bdRightToLeftNoAlign);
    EXPECT_EQ(child->BiDiMode(), TBiDiMode::bdLeftToRight);
    child->SetParentBiDiMode(true);
    // Following again takes the parent's current mode at once, including its layout direction.
    EXPECT_EQ(child->BiDiMode(), TBiDiMode::bdRightToLeftNoAlign);
    EXPECT_EQ(child->layoutDirection(), Qt::RightToLeft);
}

namespace {

// Remembers where it was asked to pop up instead of showing.
class RecordingPopupMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // Records the point it is asked to pop up at instead of showing a menu, so the test needs no
    // real pop-up.
    void Popup(int x, int y, const TRect* = nullptr) override { At.push_back({x, y}); }
    std::vector<TPoint> At;
};

} // namespace

// A context request pops the menu up at the request point turned into screen coordinates, with
// PopupComponent set to the control. A handler that sets handled, or AutoPopup off, stops it.
// Freeing the menu clears the control's PopupMenu.
TEST(PopupMenu, AContextRequestPopsTheMenuUpUnlessTheEventHandlesItAndAFreedMenuIsForgotten)
{
    QWidget window;
    window.resize(200, 100);
    auto* control = new LogControl(&window);
    control->setGeometry(10, 20, 100, 50);
    window.show();
    auto menu = std::make_unique<RecordingPopupMenu>(nullptr);
    control->SetPopupMenu(menu.get());

    // A right click.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 6), control->mapToGlobal(QPoint(5, 6)));
    QApplication::sendEvent(control, &click);
    ASSERT_EQ(menu->At.size(), 1u);
    EXPECT_EQ(menu->At[0], control->ClientToScreen({5, 6}));
    EXPECT_EQ(menu->PopupComponent, control);
    // The menu key: at the control's corner.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), control->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(control, &key);
    ASSERT_EQ(menu->At.size(), 2u);
    EXPECT_EQ(menu->At[1], control->ClientToScreen({0, 0}));

    control->OnContextPopup = [](TObject*, TPoint, bool& handled) { handled = true; };
    QApplication::sendEvent(control, &click);
    EXPECT_EQ(menu->At.size(), 2u);
    control->OnContextPopup = nullptr;
    menu->AutoPopup = false;
    QApplication::sendEvent(control, &click);
    EXPECT_EQ(menu->At.size(), 2u);

    menu.reset();
    EXPECT_EQ(control->PopupMenu(), nullptr);
    // With the menu freed and PopupMenu null, this request has no menu to reach.
    QApplication::sendEvent(control, &click); // nothing left to pop up
}

// imDisable turns the input method attribute off. The three Latin modes turn it back on and add
// Qt::ImhLatinOnly. imHira changes neither. Returning to imDontCare restores the attribute only on
// a widget that had it before.
TEST(ImeMode, TheInputMethodIsTurnedOffOrAskedForLatinInputAndComesBack)
{
    TWinControl control(nullptr);
    control.setAttribute(Qt::WA_InputMethodEnabled, true);
    EXPECT_EQ(control.ImeMode(), TImeMode::imDontCare);
    control.SetImeMode(TImeMode::imDisable);
    EXPECT_FALSE(control.testAttribute(Qt::WA_InputMethodEnabled));
    for (TImeMode latin : {TImeMode::imClose, TImeMode::imSAlpha, TImeMode::imAlpha}) {
        control.SetImeMode(latin);
        EXPECT_TRUE(control.testAttribute(Qt::WA_InputMethodEnabled));
        EXPECT_TRUE(control.inputMethodHints() & Qt::ImhLatinOnly);
    }
    // A named mode has no counterpart: the input method stays as it is.
    control.SetImeMode(TImeMode::imHira);
    EXPECT_TRUE(control.testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(control.inputMethodHints() & Qt::ImhLatinOnly);

    // A widget without an input method of its own gets none back.
    TWinControl plain(nullptr);
    plain.SetImeMode(TImeMode::imDisable);
    plain.SetImeMode(TImeMode::imDontCare);
    EXPECT_FALSE(plain.testAttribute(Qt::WA_InputMethodEnabled));
}

// The ring is the bevel width once for each cut that is not bvNone, on each chosen edge. So tile
// with two cuts at width 1 gives 2 per side, and soft with one cut at width 2 on the top and
// bottom gives {0,2,0,2}. bkNone, or no cut, gives no ring. The same margins become the widget's
// contents margins.
TEST(Bevels, ABevelTakesRoomOnlyWhenShownAndCutAndItsEdgesArePainted)
{
    struct Case {
        TBevelKind Kind;
        TBevelCut Inner, Outer;
        TBevelEdges Edges;
        int Width;
        QMargins Ring;
    };
    const std::vector<Case> cases = {
        {TBevelKind::bkNone, TBevelCut::bvRaised, TBevelCut::bvLowered, AllBevelEdges, 1, {}},
        {TBevelKind::bkTile, TBevelCut::bvRaised, TBevelCut::bvLowered, AllBevelEdges, 1, {2, 2, 2, 2}},
        {TBevelKind::bkFlat, TBevelCut::bvNone, TBevelCut::bvLowered, AllBevelEdges, 3, {3, 3, 3, 3}},
        {TBevelKind::bkSoft, TBevelCut::bvRaised, TBevelCut::bvNone, {beTop, beBottom}, 2, {0, 2, 0, 2}},
        {TBevelKind::bkTile, TBevelCut::bvNone, TBevelCut::bvNone, AllBevelEdges, 1, {}},
    };
    for (const Case& c : cases) {
        TWinControl control(nullptr);
        control.SetBevelKind(c.Kind);
        control.SetBevelInner(c.Inner);
        control.SetBevelOuter(c.Outer);
        control.SetBevelEdges(c.Edges);
        control.SetBevelWidth(c.Width);
        EXPECT_EQ(control.Bevels().Ring(), c.Ring);
        EXPECT_EQ(control.contentsMargins(), c.Ring);
    }
    // A lowered outer bevel: dark above and left, light below and right; a flat one all dark.
    const auto paint = [](TBevels bevels) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        QRect r = image.rect();
        bevels.Paint(painter, r);
        painter.end();
        return std::pair{image, r};
    };
    const auto [lowered, inside] = paint({TBevelKind::bkTile, TBevelCut::bvNone, TBevelCut::bvLowered, AllBevelEdges, 1});
    EXPECT_EQ(inside, QRect(1, 1, 8, 8));
    EXPECT_EQ(QColor(lowered.pixel(0, 5)), ToQColor(clBtnShadow));
    EXPECT_EQ(QColor(lowered.pixel(5, 0)), ToQColor(clBtnShadow));
    EXPECT_EQ(QColor(lowered.pixel(9, 5)), ToQColor(clBtnHighlight));
    EXPECT_EQ(QColor(lowered.pixel(5, 9)), ToQColor(clBtnHighlight));
    EXPECT_EQ(QColor(lowered.pixel(5, 5)), QColor(Qt::red));
    // A flat bevel with one cut, width 2 and the left edge only leaves (2,0,8,10) inside and
    // paints that edge dark.
    const auto [flat, flatInside] = paint({TBevelKind::bkFlat, TBevelCut::bvRaised, TBevelCut::bvNone, {beLeft}, 2});
    EXPECT_EQ(flatInside, QRect(2, 0, 8, 10));
    EXPECT_EQ(QColor(flat.pixel(1, 5)), ToQColor(clBtnShadow));
    EXPECT_EQ(QColor(flat.pixel(9, 5)), QColor(Qt::red));
}

// A change sent to inner passes up through panel and the plain QWidget to the form. From there one
// WM_UPDATEUISTATE goes down to each control. UIS_INITIALIZE here hides both focus cues and
// accelerators everywhere, and Qt's keyboard focus frames stay off on the form.
TEST(UIState, AChangeGoesUpToTheOutermostControlAndFromThereToEveryControlBelow)
{
    TCustomForm form(nullptr);
    form.resize(200, 100);
    auto* panel = new LogControl(&form);
    auto* plain = new QWidget(panel); // not a control: the change passes through it
    auto* inner = new LogControl(plain);
    for (TWinControlCore* c : std::vector<TWinControlCore*>{&form, panel, inner})
        EXPECT_EQ(c->UIState(), 0u);
    inner->Perform(WM_CHANGEUISTATE, UIS_INITIALIZE, 0);
    for (TWinControlCore* c : std::vector<TWinControlCore*>{&form, panel, inner}) {
        EXPECT_TRUE(c->HidesFocusCues());
        EXPECT_TRUE(c->HidesAccelerators());
        EXPECT_EQ(c->Perform(WM_QUERYUISTATE), LRESULT(UISF_HIDEFOCUS | UISF_HIDEACCEL));
    }
    // Up through each control, then down once to each.
    EXPECT_EQ(std::count(panel->Log.begin(), panel->Log.end(), UINT(WM_CHANGEUISTATE)), 1);
    EXPECT_EQ(std::count(inner->Log.begin(), inner->Log.end(), UINT(WM_UPDATEUISTATE)), 1);
    EXPECT_FALSE(form.testAttribute(Qt::WA_KeyboardFocusChange));

    // Clearing the focus cue shows Qt's focus frames in the window too.
    panel->Perform(WM_CHANGEUISTATE, UIS_CLEAR | (UISF_HIDEFOCUS << 16), 0);
    EXPECT_FALSE(inner->HidesFocusCues());
    EXPECT_TRUE(inner->HidesAccelerators());
    EXPECT_TRUE(form.testAttribute(Qt::WA_KeyboardFocusChange));
    // Setting both flags from the form hides focus cues again in inner and clears the form's
    // attribute.
    form.Perform(WM_CHANGEUISTATE, UIS_SET | ((UISF_HIDEFOCUS | UISF_HIDEACCEL) << 16), 0);
    EXPECT_TRUE(inner->HidesFocusCues());
    EXPECT_FALSE(form.testAttribute(Qt::WA_KeyboardFocusChange));
}

TEST(UIState, TheAltKeyReachesTheFormAsADialogKey)
{
    // Records the WParam of each CM_DIALOGKEY before the form handles it.
    struct Form : TCustomForm {
        using TCustomForm::TCustomForm;
        std::vector<WPARAM> DialogKeys;
        void WndProc(TMessage& m) override
        {
            if (m.Msg == CM_DIALOGKEY)
                DialogKeys.push_back(m.WParam);
            TCustomForm::WndProc(m);
        }
    } form(nullptr);
    form.resize(200, 100);
    auto* control = new FocusControl(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    control->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }));
    // A single Alt press on the focused child must reach the form once as CM_DIALOGKEY with
    // VK_MENU.
    QTest::keyClick(control, Qt::Key_Alt);
    EXPECT_EQ(form.DialogKeys, std::vector<WPARAM>{VK_MENU});
}
