// What the editor takes from the platform control and publishes: its starting values, the
// parent's font while ParentFont is on, its place in the tab chain, the border's look with and
// without the three-dimensional look, and the text that follows a rename in the form designer.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/controls/AlignLayout.h"

#include "support/WaitFor.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An editor in the form designer, or being loaded from a form.
class DesignedEdit : public TSrcEdit {
public:
    // Turns csDesigning on or off in the component state, so a test can make SetName behave as it
    // does in the form designer.
    void SetDesigning(bool on) { SetComponentState(csDesigning, on); }
};

// A plain focusable control, 40 by 20 at the window's corner, that gives the focus tests a place
// to start Tab from and to move focus to.
class FocusControl : public TWinControl {
public:
    explicit FocusControl(QWidget* parent) : TWinControl(nullptr, parent)
    {
        // StrongFocus puts it in the Tab chain, so Tab can leave it for the next control.
        setFocusPolicy(Qt::StrongFocus);
        resize(40, 20);
    }
};

// The editor's frame: its outermost two rows and columns as drawn.
QImage Frame(TSrcEdit& edit)
{
    // grab draws the editor as it looks now, so each call after a property change shows the border
    // of that moment.
    const QImage all = edit.grab().toImage();
    // Frame rows 0 and 1 hold the top two rows. Rows 2 and 3 hold the bottom two, last row first:
    // with y = 0, row 2 gets height - 1, and with y = 1, row 3 gets height - 2.
    QImage frame(all.width(), 4, QImage::Format_RGB32);
    for (int x = 0; x < all.width(); ++x)
        for (int y = 0; y < 2; ++y) {
            frame.setPixel(x, y, all.pixel(x, y));
            frame.setPixel(x, y + 2, all.pixel(x, all.height() - 1 - y));
        }
    return frame;
}

} // namespace

// No property is set after construction, so each expected value is the one the editor starts with;
// the parent is a plain QWidget that passes nothing down.
TEST(EditorPublished, TheInheritedPropertiesStartAsTheEditorSetsThem)
{
    QWidget parent;
    auto* edit = new TSrcEdit(nullptr, &parent);
    // The two Parent flags for font and colour start off, while ParentShowHint and ParentCtl3D
    // start on.
    EXPECT_FALSE(edit->ParentFont());
    EXPECT_FALSE(edit->ParentColor());
    EXPECT_EQ(edit->Color(), clWindow);
    EXPECT_TRUE(edit->TabStop());
    // 0 because the editor is the only child control of its parent.
    EXPECT_EQ(edit->TabOrder(), 0);
    EXPECT_TRUE(edit->ShowHint());
    EXPECT_TRUE(edit->ParentShowHint());
    EXPECT_TRUE(edit->Ctl3D());
    EXPECT_TRUE(edit->ParentCtl3D());
    EXPECT_EQ(edit->Cursor(), crIBeam);
    EXPECT_EQ(AlignOf(*edit), TAlign::alNone);
    EXPECT_EQ(AnchorsOf(*edit), DefaultAnchors);
    EXPECT_EQ(edit->Constraints(), TSizeConstraints{});
}

TEST(EditorPublished, ParentFontTakesTheParentsFontThroughTheWriterUntilAFontIsSet)
{
    QWidget parent;
    // A pixel size of 20 is reported back by Font().Height() as -20.
    QFont parentFont(QStringLiteral("DejaVu Sans Mono"));
    parentFont.setPixelSize(20);
    parent.setFont(parentFont);
    auto* edit = new TSrcEdit(nullptr, &parent);
    // While ParentFont is off, the editor keeps its own font whatever the parent uses.
    EXPECT_EQ(edit->Font().Name(), "Courier New"); // off from the start

    // Taken with the editor's own font, so the larger 20-pixel parent font can be seen to grow the
    // line height.
    const int lineHeight = edit->LineHeight();
    edit->SetParentFont(true);
    EXPECT_TRUE(edit->ParentFont());
    EXPECT_EQ(edit->Font().Name(), "DejaVu Sans Mono");
    EXPECT_EQ(edit->Font().Height(), -20);
    EXPECT_GT(edit->LineHeight(), lineHeight);

    // A proportional parent font goes through the writer: the editor asks for fixed pitch.
    QFont proportional(QStringLiteral("DejaVu Sans"));
    proportional.setPixelSize(26);
    // Changed on the parent while ParentFont is on; the editor picks it up without any call on the
    // editor itself.
    parent.setFont(proportional);
    EXPECT_EQ(edit->Font().Name(), "DejaVu Sans");
    EXPECT_EQ(edit->Font().Height(), -26);
    // The family stays proportional, but the pitch the editor asks for is fixed, and ParentFont
    // stays on.
    EXPECT_EQ(edit->Font().Pitch(), TFontPitch::fpFixed);
    EXPECT_TRUE(edit->ParentFont());

    TFont own;
    own.SetName("DejaVu Sans Mono");
    own.SetSize(9);
    // A font of its own turns ParentFont off, so the parent font change that follows leaves the
    // size at 9.
    edit->SetFont(own);
    EXPECT_FALSE(edit->ParentFont());
    parent.setFont(parentFont);
    EXPECT_EQ(edit->Font().Size(), 9);
}

TEST(EditorPublished, TabReachesTheEditorInItsTabOrderUnlessTabStopIsOff)
{
    QWidget window;
    window.resize(500, 400);
    // Created first, start takes order 0; the editors follow in creation order until second is
    // moved.
    auto* start = new FocusControl(&window);
    auto* first = new TSrcEdit(nullptr, &window);
    auto* second = new TSrcEdit(nullptr, &window);
    second->move(0, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Makes the window active, so focus and the simulated keys go to its controls.
    QApplication::setActiveWindow(&window);

    // Order 1 puts second straight after start and pushes first to 2.
    second->SetTabOrder(1); // start, second, first
    start->setFocus();
    // Focus changes arrive through the event loop, so the test polls with WaitFor instead of
    // checking at once.
    ASSERT_TRUE(WaitFor([&] { return start->hasFocus(); }));
    QTest::keyClick(start, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return second->hasFocus(); }));
    // Without WantTabs the editor passes Tab on.
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return first->hasFocus(); }));

    // With TabStop off, Tab skips second although it keeps order 1, and goes from start to first.
    second->SetTabStop(false);
    start->setFocus();
    ASSERT_TRUE(WaitFor([&] { return start->hasFocus(); }));
    QTest::keyClick(start, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return first->hasFocus(); }));
}

TEST(EditorPublished, WithoutTheThreeDimensionalLookTheBorderIsDrawnFlat)
{
    // The parent is a TWinControl, so its Ctl3D reaches the editor, whose ParentCtl3D starts on.
    TWinControl parent(nullptr);
    parent.resize(300, 200);
    auto* edit = new TSrcEdit(nullptr, &parent);
    edit->resize(200, 150);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The border as drawn with the three-dimensional look on.
    const QImage sunken = Frame(*edit);

    parent.SetCtl3D(false); // the editor follows its parent
    EXPECT_FALSE(edit->Ctl3D());
    const QImage flat = Frame(*edit);
    EXPECT_NE(flat, sunken);
    // A flat border is one line of one colour all round.
    EXPECT_EQ(QColor(flat.pixel(0, 0)), QColor(flat.pixel(flat.width() / 2, 0)));
    EXPECT_EQ(QColor(flat.pixel(0, 0)), QColor(flat.pixel(flat.width() / 2, 2)));

    // Turning Ctl3D back on in the editor itself must give exactly the first border again.
    edit->SetCtl3D(true);
    EXPECT_EQ(Frame(*edit), sunken);
}

TEST(EditorPublished, ARenameInTheDesignerCarriesTheTextWhenItWasTheOldName)
{
    struct Case {
        bool designing;
        bool loading;
        std::string text;
        std::string want;
    };
    // When designing and not loading, text equal to the old name follows the rename, and trailing
    // blanks with a CRLF still count as equal. Other text, a rename outside the designer, and a
    // rename while loading all leave the text alone.
    for (const Case& k : {Case{true, false, "SrcEdit1", "Code"}, Case{true, false, "SrcEdit1  \r\n", "Code"},
                          Case{true, false, "SrcEdit1x", "SrcEdit1x"}, Case{false, false, "SrcEdit1", "SrcEdit1"},
                          Case{true, true, "SrcEdit1", "SrcEdit1"}}) {
        DesignedEdit edit;
        // Designing is still off here, so this first naming leaves the text alone; the text is
        // then set for the case.
        edit.SetName("SrcEdit1");
        edit.SetAllText(k.text);
        edit.SetDesigning(k.designing);
        // The rename that follows happens while the editor counts as loading.
        if (k.loading)
            edit.BeginLoading();
        edit.SetName("Code");
        EXPECT_EQ(edit.Name(), "Code");
        // The streamed fields name the failing case.
        EXPECT_EQ(edit.GetAllText(), k.want) << k.text << " designing " << k.designing << " loading " << k.loading;
    }
}

TEST(EditorPublished, TheInheritedEventsFireOnRealInput)
{
    QWidget window;
    window.resize(500, 400);
    auto* other = new FocusControl(&window);
    auto* edit = new TSrcEdit(nullptr, &window);
    // Placed below the 40 by 20 control, so clicks at these points land on the editor only.
    edit->setGeometry(0, 40, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // Focus starts outside the editor, so the first click into it must raise OnEnter.
    other->setFocus();
    ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));

    std::vector<std::string> log;
    // Each handler only appends its name; the check at the end looks only for presence, not for
    // order or count.
    edit->OnEnter = [&](TObject*) { log.push_back("enter"); };
    edit->OnExit = [&](TObject*) { log.push_back("exit"); };
    edit->OnClick = [&](TObject*) { log.push_back("click"); };
    edit->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
    edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
    edit->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
    edit->OnMouseMove = [&](TObject*, TShiftState, int, int) { log.push_back("move"); };
    edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { log.push_back("keydown"); };
    edit->OnKeyPress = [&](TObject*, char32_t&) { log.push_back("keypress"); };
    edit->OnKeyUp = [&](TObject*, WORD&, TShiftState) { log.push_back("keyup"); };

    // Mouse input goes to the viewport widget, the editor's client area.
    QWidget* client = edit->viewport();
    QTest::mouseClick(client, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    QTest::mouseDClick(client, Qt::LeftButton, {}, QPoint(60, 10));
    QTest::mouseMove(client, QPoint(80, 20));
    QTest::keyClick(edit, Qt::Key_A);
    // Taking focus away again must raise OnExit.
    other->setFocus();
    ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));
    // Each expected name must appear at least once in the log.
    for (const char* event : {"enter", "down", "up", "click", "dblclick", "move", "keydown", "keypress", "keyup", "exit"})
        EXPECT_NE(std::find(log.begin(), log.end(), event), log.end()) << event;
}
