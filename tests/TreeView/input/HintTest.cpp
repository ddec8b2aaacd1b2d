// Hints and tooltips, the drag image, the platform tree-view queries and what losing the focus
// cancels.

#include "TreeView/input/InputTestSupport.h"

#include "TreeView/Source/core/LTCheckImages.h"
#include "TreeView/Source/core/LTTreeViewQueries.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTBlend.h"
#include "TreeView/Source/paint/LTDragImage.h"
#include "TreeView/Source/paint/LTHintWindow.h"

#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// A hint window that counts how often its rectangle was asked for.
class TCountingHintWindow : public TLazyTreeHintWindow {
public:
    // The counter is held by reference, so the int handed in must outlive the window; THintTree
    // hands in its own Calls member, which lives as long as the tree that owns the window.
    explicit TCountingHintWindow(int& calls) : FCalls(calls) {}
    // Every rectangle request raises the shared count before the base class computes the
    // rectangle, so a test can tell whether a mouse move caused a fresh hint calculation or kept
    // the hint that is up.
    TRect CalcHintRect(int maxWidth, const TLTHintData& data) override
    {
        ++FCalls;
        return TLazyTreeHintWindow::CalcHintRect(maxWidth, data);
    }

private:
    int& FCalls;
};

// Three roots in two 80-pixel columns, with tooltips on and hints enabled; only the middle caption
// is long enough to be cut off in column 0, while "short" and "x" fit.
class THintTree : public TInputTree {
public:
    THintTree() : TInputTree(3)
    {
        Header().Columns().AddColumn()->SetWidth(80);
        Header().Columns().AddColumn()->SetWidth(80);
        Header().SetMainColumn(0);
        SetNames({"short", "A caption that is far too long for its column", "x"});
        SetHintMode(TLTHintMode::hmTooltip);
        SetShowHint(true);
        Activate();
    }
    // Each hint window this tree creates counts into the tree's own Calls, so a test reads the
    // number straight from the tree.
    std::unique_ptr<TLazyTreeHintWindow> HintWindowClassToUse() override
    {
        return std::make_unique<TCountingHintWindow>(Calls);
    }
    int Calls = 0;
};

} // namespace

TEST(Hint, ATruncatedCellShowsItsWholeTextExactlyOverItAtOnce)
{
    THintTree tree;
    // The first move onto a label that fits sets a starting point, so the next move is a change of
    // cell rather than the mouse's first arrival.
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(0)));
    EXPECT_FALSE(tree.HintShown()) << "a text that fits has no tooltip";
    const QPoint over = tree.LabelPoint(tree.Root(1));
    QTest::mouseMove(tree.viewport(), over);
    // The check comes straight after the move, with no waiting, so it only passes if a tooltip for
    // cut-off text appears without the usual hint delay.
    ASSERT_TRUE(tree.HintShown()) << "without the hint pause";
    const TLazyTreeHintWindow* window = tree.HintWindow();
    EXPECT_EQ(window->ShownText(), tree.Names[1]);
    const TRect text = tree.NodeDisplayRect(tree.Root(1), 0, true, true);
    const TPoint corner = tree.ClientToScreen(text.TopLeft());
    // The window sits one pixel up and to the left of the text and is two pixels wider: a
    // one-pixel frame on each side. A text rectangle at screen (300, 200) that is 120 wide gives a
    // window at (299, 199) that is 122 wide.
    EXPECT_EQ(window->geometry().topLeft(), QPoint(corner.X - 1, corner.Y - 1)) << "framed around the text";
    EXPECT_EQ(window->width(), text.Width() + 2);
    EXPECT_TRUE(tree.TreeStates().Contains(tsHint));
    const int calls = tree.Calls;
    // Five pixels to the right is still inside the same cut-off text, so Calls must stay where it
    // was.
    QTest::mouseMove(tree.viewport(), over + QPoint(5, 0));
    EXPECT_EQ(tree.Calls, calls) << "moving within the same text asks for no new hint";
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(2)));
    EXPECT_FALSE(tree.HintShown()) << "leaving the text ends it";
    EXPECT_FALSE(tree.TreeStates().Contains(tsHint));
}

TEST(Hint, AHeaderHintComesWithoutThePauseAfterAHintWindowWentAndUnderTooltips)
{
    struct Case {
        const char* What;
        bool WindowGone;
        TLTHintMode Mode;
        bool AtOnce;
    };
    const Case cases[] = {
        {"a hint window went", true, TLTHintMode::hmDefault, true},
        {"tooltips", false, TLTHintMode::hmTooltip, true},
        {"neither: after the pause", false, TLTHintMode::hmDefault, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // With WindowGone false, the optional keeps one hint window alive for the whole case; with
        // true, a temporary window is made, hidden and destroyed within one statement, and
        // HintWindowGone must then report that.
        std::optional<TLazyTreeHintWindow> living;
        if (c.WindowGone)
            TLazyTreeHintWindow().hide();
        else
            living.emplace();
        ASSERT_EQ(HintWindowGone(), c.WindowGone);
        THintTree tree;
        tree.SetHintMode(c.Mode);
        // A header hint needs the header to be visible and hoShowHint to be set.
        tree.Header().SetOptions(tree.Header().Options() + hoVisible + hoShowHint);
        tree.Header().Columns().ColumnAt(1)->SetHint("the second column");
        QApplication::processEvents();
        QWidget* header = tree.Header().Widget();
        // x = 100 lies in the second column, which spans 80 to 160 and has just been given its
        // hint.
        QTest::mouseMove(header, QPoint(100, header->height() / 2));
        ASSERT_EQ(tree.HintShown(), c.AtOnce);
        if (!c.AtOnce)
            continue;
        EXPECT_EQ(tree.HintWindow()->ShownText(), "the second column");
        // The hint is drawn: its text stands out from its fill.
        const QImage shown = tree.HintWindow()->grab().toImage();
        // The pixel at (2, 2), just inside the frame, is taken as the fill; every inner pixel that
        // differs counts as text, and more than ten such pixels means the text was really drawn.
        const QRgb fill = shown.pixel(2, 2);
        int text = 0;
        for (int y = 2; y < shown.height() - 2; ++y)
            for (int x = 2; x < shown.width() - 2; ++x)
                text += shown.pixel(x, y) != fill;
        EXPECT_GT(text, 10);
        // Moving within the column keeps the hint that is up.
        const TLazyTreeHintWindow* window = tree.HintWindow();
        // x = 110 is still in the second column, so the same window object must stay up rather
        // than being replaced.
        QTest::mouseMove(header, QPoint(110, header->height() / 2));
        EXPECT_TRUE(tree.HintShown());
        EXPECT_EQ(tree.HintWindow(), window);
    }
}

TEST(Hint, ARightClickEndsTheHint)
{
    THintTree tree;
    const QPoint over = tree.LabelPoint(tree.Root(1));
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(0)));
    QTest::mouseMove(tree.viewport(), over);
    ASSERT_TRUE(tree.HintShown());
    // The right click lands on the very text whose hint is showing, so only the button itself can
    // end the hint.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, over);
    EXPECT_FALSE(tree.HintShown());
    EXPECT_FALSE(tree.TreeStates().Contains(tsHint));
}

TEST(Hint, RemovingANodeTakesTheHintOffTheScreen)
{
    THintTree tree;
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(0)));
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(1)));
    ASSERT_TRUE(tree.HintShown());
    // The node removed is the third root, not the hinted second one, yet the hint and tsHint still
    // go.
    tree.RemoveNode(tree.Root(2), true);
    EXPECT_FALSE(tree.HintShown());
    EXPECT_FALSE(tree.TreeStates().Contains(tsHint));
}

TEST(Hint, OpeningAnEditorEndsTheHint)
{
    THintTree tree;
    // toEditable lets F2 open an editor on the focused third root while the hint belongs to the
    // second root.
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toEditable);
    tree.AssignFocusedNode(tree.Root(2));
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(0)));
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(1)));
    ASSERT_TRUE(tree.HintShown()) << "the hint of another node than the edited one";
    QTest::keyClick(&tree, Qt::Key_F2);
    ASSERT_TRUE(tree.EditorActive());
    // The editor opens in the focused column, and the hint of the other node is gone by then.
    EXPECT_EQ(tree.EditColumn(), tree.FocusedColumn());
    EXPECT_FALSE(tree.HintShown());
    // Closes the editor again before the tree goes out of scope.
    tree.CancelNodeEdit();
}

TEST(Hint, NodeHintsGoBelowTheRowAndFollowOnGetHint)
{
    THintTree tree;
    tree.SetHintMode(TLTHintMode::hmHint);
    // The hint text records the node's sibling index and the column, so "hint 2/0" shows that the
    // third root was asked about in column 0.
    tree.OnGetHint = [](TCustomLazyStringTree*, PLazyNode node, TColumnIndex column, TLTTooltipLineBreakStyle&,
                        QString& text) { text = QString("hint %1/%2").arg(node->SiblingIndex).arg(column); };
    const QPoint at = tree.LabelPoint(tree.Root(2));
    // Sending a ToolTip help event asks for the hint at once, giving the label point both in
    // viewport and in global coordinates.
    QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree.viewport(), &help);
    ASSERT_TRUE(tree.HintShown());
    EXPECT_EQ(tree.HintWindow()->ShownText(), "hint 2/0");
    const TRect row = tree.NodeDisplayRect(tree.Root(2), 0, false);
    // In hmHint mode the window's top edge is two pixels below the bottom of the row, converted to
    // screen coordinates.
    EXPECT_EQ(tree.HintWindow()->geometry().top(), tree.ClientToScreen({0, row.Bottom + 2}).Y);
    tree.SetShowHint(false);
    // The same help event is sent again, so the only difference from the first request is that
    // ShowHint is off.
    QCoreApplication::sendEvent(tree.viewport(), &help);
    EXPECT_FALSE(tree.HintShown()) << "no hint without ShowHint";
}

TEST(Hint, AHintNearTheDesktopEdgeStaysOnTheDesktop)
{
    TLazyTreeHintWindow window;
    TInputTree tree(1);
    TLTHintData data;
    data.OwnerTree = &tree;
    data.DefaultText = "a hint";
    // 300 is the widest the hint may grow; the rectangle comes back at the origin and is moved
    // into place below.
    TRect r = window.CalcHintRect(300, data);
    ASSERT_FALSE(r.IsEmpty());
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // Moves the hint so that its left edge is ten pixels short of the desktop's right edge; a hint
    // wider than that would hang off the screen.
    OffsetRect(r, desktop.right() - 10, 100);
    window.ActivateHint(r);
    // ActivateHint pulls the window back left until its right edge meets the desktop's, and leaves
    // the top at 100.
    EXPECT_EQ(window.geometry().right(), desktop.right());
    EXPECT_EQ(window.geometry().top(), 100);
    // With the text cleared, CalcHintRect yields an empty rectangle, which means no hint at all.
    data.DefaultText.clear();
    EXPECT_TRUE(window.CalcHintRect(300, data).IsEmpty()) << "no text, no hint";
}

// A hint about no column reads in the tree's direction: in a right-to-left tree its short line
// stands at the right.
TEST(Hint, WithoutAColumnAHintReadsInTheTreesDirection)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        TInputTree tree(1);
        tree.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        TLazyTreeHintWindow window;
        TLTHintData data;
        data.OwnerTree = &tree;
        // The first line is short and the second is a long run of W, so the window's width comes
        // from the second line and the first line's position shows the alignment.
        data.DefaultText = "ii\nWWWWWWWWWWWWWWWW";
        TRect r = window.CalcHintRect(300, data);
        ASSERT_FALSE(r.IsEmpty());
        OffsetRect(r, 100, 100);
        window.ActivateHint(r);
        const QImage shown = window.grab().toImage();
        // The ink of the first line, inside the frame.
        const int lineHeight = QFontMetrics(window.font()).height();
        int left = shown.width();
        int right = -1;
        // Scans the first line's height below the top frame and every column inside the one-pixel
        // side frames, taking pixels darker than mid-grey as ink and keeping the leftmost and
        // rightmost ink columns.
        for (int y = 2; y < 2 + lineHeight; ++y)
            for (int x = 1; x < shown.width() - 1; ++x)
                if (qGray(shown.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "the first line shows";
        // In right-to-left all ink of the short line must lie in the right half; in left-to-right
        // all of it must lie in the left half.
        if (rightToLeft)
            EXPECT_GT(left, shown.width() / 2) << "the short line at the right";
        else
            EXPECT_LT(right, shown.width() / 2) << "the short line at the left";
    }
}

TEST(Hint, AMultiLineTooltipThatFitsIsNotNeeded)
{
    TInputTree tree(1);
    // Every node initialised from now on is marked multi-line, and the reinitialisation applies
    // this to the first root.
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates& s) { s.Include(ivsMultiline); };
    tree.ReinitializeNode(tree.Root(0), false);
    tree.SetHintMode(TLTHintMode::hmTooltip);
    TLazyTreeHintWindow window;
    TLTHintData data;
    data.OwnerTree = &tree;
    data.HintNode = tree.Root(0);
    // The node's caption fits, so even as a multi-line tooltip candidate the rectangle is empty
    // and no tooltip would show.
    EXPECT_TRUE(window.CalcHintRect(300, data).IsEmpty());
}

namespace {

// A hint window that keeps a copy of each animation step it paints.
class TRecordingHintWindow : public TLazyTreeHintWindow {
public:
    struct TFrame {
        int Step;
        QImage Image;
    };
    std::vector<TFrame> Frames;

protected:
    // Each step is painted twice: once onto the real painter so the window looks as usual, and
    // once more into an off-screen image of the window's size, which is kept.
    void PaintStep(QPainter& painter, int step, int stepSize) override
    {
        TLazyTreeHintWindow::PaintStep(painter, step, stepSize);
        // Only steps with a positive step size are recorded.
        if (stepSize > 0) {
            QImage image(size(), QImage::Format_ARGB32);
            QPainter copy(&image);
            TLazyTreeHintWindow::PaintStep(copy, step, stepSize);
            Frames.push_back({step, image});
        }
    }
};

} // namespace

// While a hint fades in, it shows the finished hint blended over what lay beneath it; while it
// slides in, what lay beneath shows below the lines already in.
TEST(Hint, AnAnimatedHintComesInOverWhatLayBeneathIt)
{
    for (const THintAnimationType animation : {THintAnimationType::hatFade, THintAnimationType::hatSlide}) {
        const bool fading = animation == THintAnimationType::hatFade;
        SCOPED_TRACE(fading ? "fade" : "slide");
        TInputTree tree(0);
        // The same colour as the tree's background, as a QColor for comparing pixels.
        const QColor beneath(64, 128, 32);
        tree.SetColor(RGBColor(64, 128, 32));
        tree.SetHintAnimation(animation);
        tree.SetAnimationDuration(200);
        // Lets the tree paint its new colour before the hint takes in what lies beneath it.
        QApplication::processEvents();
        TRecordingHintWindow window;
        TLTHintData data;
        data.OwnerTree = &tree;
        data.DefaultText = "a hint";
        TRect r = window.CalcHintRect(300, data);
        ASSERT_FALSE(r.IsEmpty());
        // Twenty pixels into the viewport, so what lies beneath the hint is the tree's green
        // background.
        const QPoint corner = tree.viewport()->mapToGlobal(QPoint(20, 20));
        OffsetRect(r, corner.x(), corner.y());
        window.ActivateHint(r);
        ASSERT_FALSE(window.Frames.empty());
        const QColor info = ToQColor(clInfoBk);
        const int w = window.width();
        const int h = window.height();
        int checked = 0;
        for (const TRecordingHintWindow::TFrame& frame : window.Frames) {
            SCOPED_TRACE(frame.Step);
            if (fading) {
                // Only the middle of the fade is checked; steps near 0 and 255 are skipped.
                if (frame.Step < 30 || frame.Step > 225)
                    continue;
                // a point of the hint's own background, near its lower left corner
                const QColor shown = frame.Image.pixelColor(3, h - 2);
                // Expected channel for a fade step out of 255. At step 128, with 64 beneath and a
                // hint channel of 255: 64 + (255 − 64) × 128 / 255 = 64 + 95 = 159, with one unit
                // of slack allowed for rounding.
                const auto part = [&](int hint, int under) { return under + (hint - under) * frame.Step / 255; };
                EXPECT_NEAR(shown.red(), part(info.red(), beneath.red()), 1);
                EXPECT_NEAR(shown.green(), part(info.green(), beneath.green()), 1);
                EXPECT_NEAR(shown.blue(), part(info.blue(), beneath.blue()), 1);
            } else {
                // In a slide the step is the number of rows already in; steps that leave no row
                // above or below are skipped.
                if (frame.Step < 1 || frame.Step > h - 2)
                    continue;
                // Row Step − 1 is the last row that has slid in and must be the black lower frame,
                // while row Step shows the tree's colour.
                EXPECT_EQ(frame.Image.pixelColor(w / 2, frame.Step - 1), QColor(Qt::black)) << "the hint's lower edge leads";
                EXPECT_EQ(frame.Image.pixelColor(w / 2, frame.Step), beneath) << "what lay beneath below it";
            }
            ++checked;
        }
        EXPECT_GT(checked, 0) << "a step between the first and the last";
    }
}

// A tree closed by an event that arrives while its hint slides in: the animation stops and
// nothing touches the tree afterwards (the sanitizer reports any access).
TEST(Hint, ATreeDestroyedWhileItsHintSlidesInEndsTheAnimation)
{
    // A local subclass that makes ShowHintAt callable from the test.
    class TClosingTree : public THintTree {
    public:
        using THintTree::ShowHintAt;
    };
    auto* tree = new TClosingTree;
    tree->SetHintMode(TLTHintMode::hmHint);
    tree->SetHintAnimation(THintAnimationType::hatSlide);
    tree->SetAnimationDuration(400);
    tree->OnGetHint = [](TCustomLazyStringTree*, PLazyNode, TColumnIndex, TLTTooltipLineBreakStyle&,
                         QString& text) { text = "a hint\nof two lines"; };
    const QPoint at = tree->LabelPoint(tree->Root(2));
    QPointer<QWidget> alive(tree);
    int steps = 0;
    // Counts how often the tree enters tsInAnimation; exactly one entry shows that the slide
    // started.
    tree->OnStateChange = [&steps](TBaseLazyTree*, TLazyTreeStates enter, TLazyTreeStates) {
        if (enter.Contains(tsInAnimation))
            ++steps;
    };
    // The zero-delay timer can fire only once events are processed, and the animation processes
    // them while it runs, so the tree is deleted in the middle of its own slide.
    QTimer::singleShot(0, tree, [tree] { delete tree; });
    // ShowHintAt returns after the tree is gone, so from here on only steps and alive are touched,
    // never the tree.
    tree->ShowHintAt(TPoint::FromQt(at));
    EXPECT_EQ(steps, 1) << "the hint did slide in";
    EXPECT_TRUE(alive.isNull());
}

TEST(DragImage, MovesFollowTheLimitAndTheAlphaFadesTowardsTheEdges)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    picture.setPixelColor(0, 0, Qt::red);
    TLTDragImage image;
    image.FadeEdges = true;
    // The KeyColor matches the red pixel at (0, 0) of the picture.
    image.AlphaLevel = 256;
    image.KeyColor = clRed;
    image.MoveLimit = TLTMoveLimit::mlHorizontal;
    // The picture's top-left corner goes to (100, 100), and the hot spot is (120, 110), the point
    // that later moves are measured from.
    image.LoadDragPicture(picture, {100, 100}, nullptr, {120, 110});
    EXPECT_FALSE(image.ImageShown()) << "prepared hidden";
    image.RevealDragImage();
    EXPECT_TRUE(image.ImageShown());
    // Moving to the hot spot itself changes nothing, so nothing is drawn.
    EXPECT_FALSE(image.MoveDragImage({120, 110}, false)) << "the same point draws nothing";
    // Only the y coordinate differs, and under mlHorizontal vertical moves are dropped.
    EXPECT_FALSE(image.WouldMoveImage({120, 150})) << "vertical moves are ignored";
    EXPECT_TRUE(image.MoveDragImage({130, 150}, false));
    // The hot spot moved from x 120 to 130 while y is ignored, so the picture moves from (100,
    // 100) to (110, 100) and keeps its 40 × 20 size.
    EXPECT_EQ(image.DragImageBounds(), Bounds(110, 100, 40, 20));
    const QImage& prepared = image.DragPicture();
    EXPECT_EQ(qAlpha(prepared.pixel(20, 10)), 255) << "opaque at the centre";
    EXPECT_LT(qAlpha(prepared.pixel(39, 10)), 40) << "faded at the edge";
    EXPECT_EQ(qAlpha(prepared.pixel(0, 0)), 0) << "the key colour is transparent";
    image.FinishDragImage();
    EXPECT_TRUE(image.DragImageBounds().IsEmpty());
}

namespace {

// Blending switched off for one test.
struct TWithoutBlending {
    // Switches blending off for the object's lifetime and back on when it goes; it cannot be
    // copied, so the switch is restored exactly once.
    TWithoutBlending() { SetMMXAvailableForTesting(false); }
    ~TWithoutBlending() { SetMMXAvailableForTesting(true); }
    TWithoutBlending(const TWithoutBlending&) = delete;
    TWithoutBlending& operator=(const TWithoutBlending&) = delete;
};

// A colour of a picture that went through premultiplied alpha, where each channel may be one off.
::testing::AssertionResult NearColor(const QColor& actual, const QColor& expected)
{
    // Alpha must match exactly; each colour channel may differ by one.
    const bool near = actual.alpha() == expected.alpha() && std::abs(actual.red() - expected.red()) <= 1 &&
                      std::abs(actual.green() - expected.green()) <= 1 && std::abs(actual.blue() - expected.blue()) <= 1;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// The visible window of the given size that shows a drag image, or null.
QWidget* ShownImageWindow(QSize size)
{
    // Picks out the image's window among the top-level widgets by visibility, the tooltip window
    // type and the exact size, returning the first match.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::ToolTip && w->size() == size)
            return w;
    return nullptr;
}

} // namespace

// The image blends itself over the screen only where blending is available; the platform's
// drag shows the same picture either way.
TEST(DragImage, ItsOwnImageNeedsBlendingThePlatformsDragShowsTheSamePictureEitherWay)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 200));
    picture.setPixelColor(0, 0, Qt::red);
    // Both images get the same settings, so the two platform pictures can be compared with each
    // other.
    const auto prepare = [](TLTDragImage& image) {
        image.FadeEdges = true;
        image.AlphaLevel = 200;
        image.BiasAfter = 20;
        image.KeyColor = clRed;
    };
    std::vector<QImage> platformPictures;
    for (const bool blending : {true, false}) {
        SCOPED_TRACE(blending);
        // Blending is off only during the second pass; the optional's destructor switches it back
        // on at the end of that iteration.
        std::optional<TWithoutBlending> without;
        if (!blending)
            without.emplace();
        TLTDragImage own;
        prepare(own);
        own.LoadDragPicture(picture, {100, 100}, nullptr, {120, 110});
        own.RevealDragImage();
        EXPECT_EQ(own.ImageShown(), blending);
        EXPECT_EQ(own.DragImageBounds().IsEmpty(), !blending);
        QWidget* window = ShownImageWindow(QSize(40, 20));
        ASSERT_EQ(window != nullptr, blending) << "no image without blending";
        if (window) {
            // the window shows the picture blended over what lies beneath, opaque
            const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // The window shows exactly the picture that ShownPicture reports, here compared at the
            // centre.
            EXPECT_EQ(shown.pixel(20, 10), own.ShownPicture().pixel(20, 10));
            // Even the key-coloured corner is opaque in the window, because the window shows the
            // result composed over the screen.
            EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 255);
        }
        own.FinishDragImage();

        QWidget source;
        QDrag drag(&source);
        TLTDragImage platform;
        prepare(platform);
        // Passing the QDrag makes the platform show the picture, so TLTDragImage shows no window
        // of its own.
        platform.LoadDragPicture(picture, {100, 100}, &drag, {120, 110});
        EXPECT_TRUE(platform.ShownByPlatform());
        EXPECT_FALSE(platform.ImageShown()) << "the platform shows it";
        platformPictures.push_back(drag.pixmap().toImage().convertToFormat(QImage::Format_ARGB32));
    }
    ASSERT_EQ(platformPictures.size(), 2u);
    EXPECT_EQ(platformPictures[0], platformPictures[1]);
    // The expected colour is the picture's blue 200 plus the BiasAfter of 20 in every channel (0 +
    // 20, 0 + 20, 200 + 20), with AlphaLevel 200 allowed to come back as 199.
    EXPECT_TRUE(NearColor(platformPictures[0].pixelColor(20, 10), QColor(20, 20, 220, 199)));
    EXPECT_EQ(qAlpha(platformPictures[0].pixel(0, 0)), 0);
}

TEST(DragImage, ADraggedHeaderColumnCarriesItsPicture)
{
    TInputTree tree(2);
    // Three columns of 80 pixels on a tree with two roots.
    for (int i = 0; i < 3; ++i)
        tree.Header().Columns().AddColumn()->SetWidth(80);
    tree.Header().SetOptions(tree.Header().Options() + hoVisible + hoRestrictDrag);
    QWidget* header = tree.Header().Widget();
    // The press at x 20 grabs the first column; the move to 60 starts the drag, and the move to
    // (140, 30) also leaves the header's height.
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    QTest::mouseMove(header, QPoint(60, 5));
    QTest::mouseMove(header, QPoint(140, 30));
    const TLTDragImage& image = tree.Header().DragImage();
    EXPECT_TRUE(image.ImageShown());
    const TRect bounds = image.DragImageBounds();
    EXPECT_EQ(bounds.Width(), 80);
    EXPECT_EQ(bounds.Top, header->mapToGlobal(QPoint(0, 0)).y()) << "hoRestrictDrag: moves sideways only";
    // The mouse moved 120 pixels from its press point, so the column image that started at 0 now
    // starts at 120 in header coordinates.
    EXPECT_EQ(bounds.Left, header->mapToGlobal(QPoint(120, 0)).x()) << "moved with the mouse";
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(140, 5));
    EXPECT_FALSE(image.ImageShown());
    // The release at x 140 falls in the second column's span (80 to 160), so the first column
    // moves to position 1.
    EXPECT_EQ(tree.Header().Columns().ColumnAt(0)->Position(), 1) << "dropped after the second column";
}

TEST(Queries, TreeViewQueriesAnswerLikeAPlatformTreeView)
{
    // Three roots with two children each; the second root is opened so that its children are
    // visible.
    TInputTree tree(3, 2);
    tree.SetNames({"first", "second", "third"});
    tree.FlipExpanded(tree.Root(1));
    struct TCase {
        WPARAM Relation;
        PLazyNode From;
        PLazyNode Expected;
    };
    // There is no focused node, so TVGN_CARET gives null; a TVGN_NEXT query from null also gives
    // null.
    const TCase cases[] = {
        {TVGN_ROOT, nullptr, tree.Root(0)},
        {TVGN_NEXT, tree.Root(0), tree.Root(1)},
        {TVGN_PREVIOUS, tree.Root(0), nullptr},
        {TVGN_PARENT, tree.Root(1), nullptr},
        {TVGN_PARENT, tree.Child(tree.Root(1), 0), tree.Root(1)},
        {TVGN_CHILD, tree.Root(1), tree.Child(tree.Root(1), 0)},
        {TVGN_NEXTVISIBLE, tree.Root(1), tree.Child(tree.Root(1), 0)},
        {TVGN_LASTVISIBLE, nullptr, tree.Root(2)},
        {TVGN_CARET, nullptr, nullptr},
        {TVGN_NEXT, nullptr, nullptr},
    };
    // Perform returns the node pointer as an integer, which is cast back to a node for comparison.
    for (const TCase& c : cases)
        EXPECT_EQ(reinterpret_cast<PLazyNode>(tree.Perform(TVM_GETNEXTITEM, c.Relation, reinterpret_cast<LPARAM>(c.From))),
                  c.Expected)
            << c.Relation;
    // The buffer is filled with '?' so that a missing terminator would show up.
    char buffer[4] = {'?', '?', '?', '?'};
    TTVItem item;
    item.Mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN;
    item.Item = tree.Root(1);
    item.Text = buffer;
    // Room for three characters and the terminator, so "second" becomes "sec".
    item.TextMax = 4;
    tree.SetNodeSelected(tree.Root(1), true);
    EXPECT_EQ(tree.Perform(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_STREQ(buffer, "sec") << "cut to the buffer and terminated";
    // Only the low byte of the state is compared: selected and expanded.
    EXPECT_EQ(item.State & 0xFF, unsigned{TVIS_SELECTED | TVIS_EXPANDED});
    EXPECT_EQ(item.Children, 2);
    TTVItem noHandle;
    EXPECT_EQ(tree.Perform(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&noHandle)), 0);
    TTVItemRect block;
    block.Item = tree.Root(2);
    EXPECT_EQ(tree.Perform(TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&block)), 1);
    // The third root follows four rows: the first root, the open second root and its two children.
    EXPECT_EQ(block.Rect.Top, 18 * 4) << "below the open second root and its two children";
    tree.SetNodeShown(tree.Root(2), false);
    // A node that is not shown has no rectangle, and the query returns 0.
    EXPECT_EQ(tree.Perform(TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&block)), 0);
}

TEST(Focus, LosingTheFocusCancelsARubberBandAndAPendingDrag)
{
    TInputTree tree(5);
    tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toMultiSelect);
    tree.SetIncrementalSearch(TLTIncrementalSearch::isAll);
    tree.Activate();
    // Typing 'n' starts an incremental search.
    QTest::keyClick(&tree, 'n');
    ASSERT_TRUE(tree.TreeStates().Contains(tsIncrementalSearching));
    // A press at the right end of a row, away from the text, starts a rubber band in a
    // multi-select tree.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.RowRightPoint(tree.Root(0)));
    ASSERT_TRUE(tree.MouseSelecting());
    // CM_CANCELMODE ends the rubber band; the search state is only checked after WM_KILLFOCUS
    // below.
    tree.Perform(CM_CANCELMODE);
    EXPECT_FALSE(tree.MouseSelecting());
    tree.Perform(WM_KILLFOCUS);
    EXPECT_FALSE(tree.TreeStates().Contains(tsIncrementalSearching));
    EXPECT_TRUE(tree.SearchBuffer().isEmpty());
    EXPECT_FALSE(tree.TreeStates().Contains(tsLeftButtonDown));
    // Releases the button so that the press has its matching release.
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.RowRightPoint(tree.Root(0)));
}

// Another control taking the focus ends what the press on the tree began.
TEST(Focus, ARealFocusLossEndsARubberBand)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tree = new TInputTree(5);
    auto* other = new QLineEdit;
    layout->addWidget(tree);
    layout->addWidget(other);
    tree->TreeOptions().SetSelectionOptions(tree->TreeOptions().SelectionOptions() + toMultiSelect);
    window.show();
    // The window must be active for the later setFocus calls to move focus for real.
    QApplication::setActiveWindow(&window);
    tree->setFocus();
    QApplication::processEvents();
    const QPoint at = tree->RowRightPoint(tree->Root(0));
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(tree->MouseSelecting());
    // Focus goes to the line edit through the normal focus change, not a message sent straight to
    // the tree.
    other->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    EXPECT_FALSE(tree->MouseSelecting());
    // Releases the button so that the press has its matching release.
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST(Focus, ASystemColourChangeRedrawsTheCheckImages)
{
    TInputTree tree(1);
    const TCustomImageList* light = CheckImagesForKind(TCheckImageKind::ckLightCheck);
    // The same image entry is read before and after the change, through the same list pointer.
    const QImage before = light->Image(9);
    const QPalette original = QApplication::palette();
    QPalette changed = original;
    changed.setColor(QPalette::Base, QColor(0x20, 0x80, 0x20));
    changed.setColor(QPalette::Mid, QColor(0x80, 0x20, 0x20));
    QApplication::setPalette(changed);
    QApplication::processEvents();
    const QImage after = light->Image(9);
    // The original palette is restored before the checks, so the second lookup below sees the old
    // colours again.
    QApplication::setPalette(original);
    QApplication::processEvents();
    EXPECT_NE(before, after) << "the unchecked box follows the new window colour";
    EXPECT_EQ(CheckImagesForKind(TCheckImageKind::ckLightCheck)->Image(9), before) << "and back";
}

namespace {

// The screen's pixels in `r` (screen coordinates), every window of the process composed.
QImage ScreenPixels(const QRect& r)
{
    // grabWindow with window id 0 takes the given screen area, with the windows of every process
    // composed; converting to RGB32 drops alpha.
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The image blends its picture over what lies beneath and then adds the bias after: a pixel of
// half alpha shows half the picture, half the tree, plus the whole bias. The copy of what lies
// beneath follows the image and the repaints of the tree and its header, never the image itself.
TEST(DragImage, ItsOwnImageShowsThePictureBlendedOverWhatLiesBeneathThenBiased)
{
    struct TCase {
        const char* What;
        bool OverHeader;
    };
    for (const TCase c : {TCase{"over the rows", false}, TCase{"over the header", true}}) {
        SCOPED_TRACE(c.What);
        TInputTree tree(0);
        // The classic header, which fills its empty part with its background colour.
        tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() - toThemeAware);
        tree.Header().Columns().AddColumn()->SetWidth(60);
        tree.Header().SetOptions(tree.Header().Options() + hoVisible);
        // What lies beneath in one colour, then in another.
        const auto paintBeneath = [&](TColor color) {
            if (c.OverHeader)
                tree.Header().SetBackground(color);
            else
                tree.SetColor(color);
        };
        paintBeneath(RGBColor(64, 128, 32));
        QApplication::processEvents();
        TLTDragImage& image = c.OverHeader ? tree.Header().DragImage() : tree.DragImage();
        // No edge fading, no key colour, half alpha and only a bias after blending, so every pixel
        // follows one simple formula.
        image.FadeEdges = false;
        image.KeyColor = clNone;
        image.AlphaLevel = 128;
        image.BiasBefore = 0;
        image.BiasAfter = 40;
        QImage picture(40, 10, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 200));
        const QPoint corner = c.OverHeader ? tree.Header().Widget()->mapToGlobal(QPoint(100, 2))
                                           : tree.viewport()->mapToGlobal(QPoint(100, 40));
        const TPoint at = TPoint::FromQt(corner);
        // The hot spot is the picture's centre, which is pixel (20, 5) sampled by shownAt.
        image.LoadDragPicture(picture, at, nullptr, {at.X + 20, at.Y + 5});
        // The image's window repaints after what changed beneath it has painted.
        const auto settle = [] {
            QApplication::processEvents();
            QApplication::processEvents();
        };
        image.RevealDragImage();
        settle();
        const auto shownAt = [&] {
            // Reads the pixel at (20, 5) within the image's current bounds from the real screen.
            const TRect b = image.DragImageBounds();
            return ScreenPixels(QRect(b.Left, b.Top, b.Width(), b.Height())).pixelColor(20, 5);
        };
        // half of (0, 0, 200) and half of (64, 128, 32), then 40 more in each channel
        EXPECT_EQ(shownAt(), QColor(72, 104, 156)) << "blended, then biased";

        // A move of five pixels; the copy of what lies beneath must follow, so the same colour
        // shows.
        image.MoveDragImage({at.X + 25, at.Y + 5}, false);
        settle();
        EXPECT_EQ(shownAt(), QColor(72, 104, 156)) << "after a short move, still over what lay beneath";

        // Over black: half of (0, 0, 200) is (0, 0, 100), and adding 40 gives (40, 40, 140).
        paintBeneath(RGBColor(0, 0, 0));
        settle();
        // half of (0, 0, 200) over black, then the bias
        EXPECT_EQ(shownAt(), QColor(40, 40, 140)) << "repainted beneath the image";
        image.FinishDragImage();
    }
}
