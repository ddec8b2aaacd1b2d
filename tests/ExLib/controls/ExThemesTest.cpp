// Theme services: which frame-control requests draw as themed elements, backgrounds that show
// the parent's colour or fill their own, and erasing with the parent's background.

#include "ExLib/run/controls/ExComponent.h"
#include "ExLib/run/controls/ExThemes.h"

#include <QCursor>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using E = TThemedElement;
using S = TThemedState;
using C = TThemedCheck;

// Turns themes off for one test.
struct ThemesOff {
    // Turning themes back on in the destructor keeps the shared theme setting on for later tests,
    // even when a failing ASSERT leaves the test early.
    ThemesOff() { CurrentThemeServices().SetThemesEnabled(false); }
    ~ThemesOff() { CurrentThemeServices().SetThemesEnabled(true); }
};

// A parent that records the erases its children ask for.
class RecordingParent : public TExExCustomControl {
public:
    // The parent is 100 by 100 with a filled yellow background, so anything erased with it shows
    // as QColor(255, 255, 0) in the tests below.
    RecordingParent() : TExExCustomControl(nullptr)
    {
        resize(100, 100);
        setAutoFillBackground(true);
        SetColor(clYellow);
    }
    // Holds one world transform for each erase a child asks for. A child placed at (10, 15) shows
    // up here as a translation of dx -10, dy -15.
    std::vector<QTransform> Erases;

protected:
    // Records the transform first and then defers to the base class, so the parent's yellow
    // background is still painted.
    bool EraseBackground(TCanvas& canvas, LPARAM param) override
    {
        Erases.push_back(canvas.Handle()->worldTransform());
        return TExExCustomControl::EraseBackground(canvas, param);
    }
};

// Gives a 40 by 40 black image, so any pixel that is not black afterwards proves that something
// was drawn.
QImage Blank()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

} // namespace

// Each row gives a kind and a state, and either the themed element and state it maps to or nullopt
// for no themed form. The rows fix the priorities: INACTIVE beats PUSHED (Disabled), and PUSHED
// beats HOT (Pressed). TRANSPARENT drops a plain scroll arrow but not the combo drop-down, which
// still honours HOT. On a push button MONO means Default unless HOT overrides it, and FLAT drops
// it. On a check box MONO means the Mixed check.
TEST(FrameControls, RequestsMapToThemedElementsInTheStatesOrder)
{
    struct Case {
        unsigned Kind, State;
        std::optional<TThemedElementDetails> Details;
    };
    const std::vector<Case> cases = {
        {DFC_SCROLL, DFCS_SCROLLUP, TThemedElementDetails{E::ScrollArrowUp, S::Normal}},
        {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED | DFCS_INACTIVE, TThemedElementDetails{E::ScrollArrowDown, S::Disabled}},
        {DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED | DFCS_HOT, TThemedElementDetails{E::ScrollArrowUp, S::Pressed}},
        {DFC_SCROLL, DFCS_SCROLLUP | DFCS_TRANSPARENT, std::nullopt},
        {DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_TRANSPARENT | DFCS_HOT, TThemedElementDetails{E::ComboDropDown, S::Hot}},
        {DFC_SCROLL, 2 /* left arrow */, std::nullopt},
        {DFC_BUTTON, DFCS_BUTTONPUSH, TThemedElementDetails{E::PushButton, S::Normal}},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_MONO, TThemedElementDetails{E::PushButton, S::Default}},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_MONO | DFCS_HOT, TThemedElementDetails{E::PushButton, S::Hot}},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT, std::nullopt},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, TThemedElementDetails{E::CheckBox, S::Normal, C::Checked}},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_MONO, TThemedElementDetails{E::CheckBox, S::Normal, C::Mixed}},
        {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_INACTIVE,
         TThemedElementDetails{E::RadioButton, S::Disabled, C::Checked}},
        {1 /* caption */, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the trace labels a failure with its kind and state numbers.
        SCOPED_TRACE(std::to_string(c.Kind) + "/" + std::to_string(c.State));
        EXPECT_EQ(ThemedFrameControlDetails(c.Kind, c.State), c.Details);
    }
}

TEST(FrameControls, DrawingAnswersNonZeroForWhatItCanDraw)
{
    // Both theme modes are checked. In each mode the push button and the transparent scroll arrow
    // must both report that they drew, although the table test gives the arrow no themed form,
    // while the caption request must answer 0.
    for (const bool themes : {true, false}) {
        SCOPED_TRACE(themes ? "themed" : "classic");
        CurrentThemeServices().SetThemesEnabled(themes);
        QImage image = Blank();
        QPainter p(&image);
        EXPECT_NE(PaintThemedFrameControl(nullptr, p, Rect(0, 0, 16, 16), DFC_BUTTON, DFCS_BUTTONPUSH), 0);
        EXPECT_NE(PaintThemedFrameControl(nullptr, p, Rect(16, 0, 32, 16), DFC_SCROLL, DFCS_SCROLLUP | DFCS_TRANSPARENT),
                  0);
        EXPECT_EQ(PaintThemedFrameControl(nullptr, p, Rect(0, 0, 16, 16), DFC_CAPTION, 0x0007), 0);
        p.end();
        // (8, 8) lies inside the first 16 by 16 rectangle, so the push button must have coloured
        // it.
        EXPECT_NE(image.pixelColor(8, 8), QColor(Qt::black));
    }
    // The loop ends with themes off, so they are switched back on for later tests.
    CurrentThemeServices().SetThemesEnabled(true);
}

// Each glyph here has no themed element, yet it must still be drawn in both theme modes, and only
// inside its rectangle.
TEST(FrameControls, GlyphsWithoutAThemedFormAreDrawnInTheClassicLook)
{
    struct Case {
        const char* Name;
        unsigned Kind;
        unsigned State;
    };
    const Case cases[] = {
        {"scroll left", DFC_SCROLL, DFCS_SCROLLLEFT},
        {"scroll right", DFC_SCROLL, DFCS_SCROLLRIGHT},
        {"size grip", DFC_SCROLL, DFCS_SCROLLSIZEGRIP},
        {"caption close", DFC_CAPTION, DFCS_CAPTIONCLOSE},
        {"caption minimize", DFC_CAPTION, DFCS_CAPTIONMIN},
        {"caption maximize", DFC_CAPTION, DFCS_CAPTIONMAX},
        {"caption restore", DFC_CAPTION, DFCS_CAPTIONRESTORE},
        {"caption help", DFC_CAPTION, DFCS_CAPTIONHELP},
        {"menu arrow", DFC_MENU, DFCS_MENUARROW},
        {"menu check", DFC_MENU, DFCS_MENUCHECK},
        {"menu bullet", DFC_MENU, DFCS_MENUBULLET},
        {"menu arrow right", DFC_MENU, DFCS_MENUARROWRIGHT},
        {"inactive scroll left", DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_INACTIVE},
    };
    for (const bool themes : {true, false}) {
        CurrentThemeServices().SetThemesEnabled(themes);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (themes ? " themed" : " classic"));
            // The magenta background tells drawn pixels apart from untouched ones. Rect(2, 2, 18,
            // 18) covers x and y from 2 to 17, which the bounds check below relies on.
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(Qt::magenta);
            QPainter p(&image);
            EXPECT_NE(PaintThemedFrameControl(nullptr, p, Rect(2, 2, 18, 18), c.Kind, c.State), 0);
            p.end();
            int drawn = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    if (image.pixelColor(x, y) != QColor(Qt::magenta)) {
                        // Any changed pixel outside 2..17 means the glyph spilled past its
                        // rectangle.
                        EXPECT_TRUE(x >= 2 && x < 18 && y >= 2 && y < 18) << x << "," << y;
                        ++drawn;
                    }
            // At least one changed pixel shows that a request with no themed form still falls back
            // to drawing something.
            EXPECT_GT(drawn, 0);
        }
    }
    // Themes end the loop switched off, so they are turned back on.
    CurrentThemeServices().SetThemesEnabled(true);
}

// The child asks for its parent's background, but red differs from the parent's yellow, so it is
// filled with red in both modes and the parent is never asked to erase.
TEST(ThemedBackground, AColourOtherThanTheParentsIsAlwaysFilled)
{
    RecordingParent parent;
    TExExCustomControl child(nullptr);
    child.SetParent(&parent);
    child.setGeometry(10, 10, 20, 20);
    AddThemeStyle(child, {csParentBackground});
    for (const bool themes : {true, false}) {
        SCOPED_TRACE(themes);
        CurrentThemeServices().SetThemesEnabled(themes);
        QImage image = Blank();
        QPainter p(&image);
        TCanvas canvas(&p);
        PaintThemedBackground(child, canvas, Rect(0, 0, 20, 20), clRed);
        canvas.SetHandle(nullptr);
        p.end();
        EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
        EXPECT_TRUE(parent.Erases.empty());
    }
    CurrentThemeServices().SetThemesEnabled(true);
}

// Covers three cases in order. Without the style, yellow is filled. With the style and themes on,
// the parent erases. With themes off, yellow is filled again.
TEST(ThemedBackground, TheParentsColourShowsItsBackgroundWhenThemed)
{
    RecordingParent parent;
    TExExCustomControl child(nullptr);
    child.SetParent(&parent);
    child.setGeometry(10, 15, 20, 20);
    QImage image = Blank();
    QPainter p(&image);
    TCanvas canvas(&p);
    // The green brush is checked after the parent erase, to show that painting through the parent
    // leaves the canvas brush as it was.
    canvas.Brush().SetColor(clGreen);
    // Without the parent-background style the control fills.
    PaintThemedBackground(child, canvas, Rect(0, 0, 20, 20), clYellow);
    EXPECT_TRUE(parent.Erases.empty());
    AddThemeStyle(child, {csParentBackground, csOpaque});
    // csOpaque is dropped when stored, so only csParentBackground remains.
    EXPECT_EQ(ThemeStyleOf(child), (TControlStyle{csParentBackground}));
    image.fill(Qt::black);
    PaintThemedBackground(child, canvas, Rect(0, 0, 20, 20), clYellow);
    ASSERT_EQ(parent.Erases.size(), 1u);
    // The child sits at (10, 15) in the parent, so the erase sees the origin moved by (-10, -15).
    EXPECT_EQ(parent.Erases[0].dx(), -10);
    EXPECT_EQ(parent.Erases[0].dy(), -15);
    EXPECT_EQ(canvas.Brush().Color(), clGreen);
    canvas.SetHandle(nullptr);
    p.end();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 0)); // the parent's own background
    {
        ThemesOff off;
        QPainter q(&image);
        TCanvas c2(&q);
        PaintThemedBackground(child, c2, Rect(0, 0, 20, 20), clYellow);
        c2.SetHandle(nullptr);
        // The count stays at 1: with themes off the control fills itself and does not ask the
        // parent again.
        EXPECT_EQ(parent.Erases.size(), 1u); // themes off: filled
    }
}

TEST(ThemedBackground, ErasingWithTheParentMovesTheOriginByTheOffset)
{
    RecordingParent parent;
    TExExCustomControl child(nullptr);
    QImage image = Blank();
    QPainter p(&image);
    EraseWithParentBackground(child, p, nullptr); // no parent: nothing
    child.SetParent(&parent);
    // The offset (0, 5) is recorded as dy -5. Afterwards the painter must be back on the identity
    // transform.
    EraseWithParentBackground(child, p, TPoint{0, 5}, nullptr);
    ASSERT_EQ(parent.Erases.size(), 1u);
    EXPECT_EQ(parent.Erases[0].dx(), 0);
    EXPECT_EQ(parent.Erases[0].dy(), -5);
    EXPECT_EQ(p.worldTransform(), QTransform()); // put back
    const TRect clip = Rect(2, 2, 4, 4);
    // The clip limits this erase to Rect(2, 2, 4, 4) and must be removed again afterwards, so the
    // painter reports no clipping.
    EraseWithParentBackground(child, p, TPoint{0, 0}, &clip);
    EXPECT_FALSE(p.hasClipping());
    p.end();
    EXPECT_EQ(image.pixelColor(3, 3), QColor(255, 255, 0));
    // (3, 3) lies inside the clip. (5, 5) lies outside it, but is yellow from the first erase,
    // which had no clip.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 0)); // the first erase had no clip
}

// Moves the real cursor to (10, 10), inside the 50 by 50 client area, and then to (60, 10),
// outside it, and checks the answer for each.
TEST(ThemedBackground, TheMouseInTheClientRectangle)
{
    TExExCustomControl c(nullptr);
    c.resize(50, 50);
    c.show();
    QCursor::setPos(c.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(MouseInClientRect(c));
    QCursor::setPos(c.mapToGlobal(QPoint(60, 10)));
    EXPECT_FALSE(MouseInClientRect(c));
}
