// The label: auto-size with margins, glyphs and rotation, the engraved disabled look, frames,
// transparency, the accelerator, hot tracking, right-to-left reading, the keyboard cues of its
// form and a linked data provider.

#include "ExLib/data/DataTestProvider.h"

#include "ExLib/run/controls/ExTextDraw.h"
#include "ExLib/run/controls/ExThemes.h"
#include "ExLib/run/data/ExDataConsumer.h"
#include "ExLib/run/panels/ExLabel.h"

#include "ExLib/run/controls/ExComponent.h"

#include "Platform/controls/Forms.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture members are built in declaration order, so the form exists before the label that takes
// its address twice; the tests never delete the label themselves.
struct LabelFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExLabel* label = new TExLabel(&form, &form);

    LabelFixture()
    {
        // Only the form is resized here; the label keeps its default 65 x 17 until a test changes
        // it, which the first test checks.
        form.resize(400, 300);
        // The left edge of 10 is what the right-justified test adds to the default width 65 to get
        // the expected right edge of 75.
        label->move(10, 10);
    }
    // The canvas extent of `s` in the label's font.
    TSize Extent(const std::string& s, unsigned flags = DT_EXPANDTABS)
    {
        // Measuring on a separate canvas with a copy of the label's font gives the reference size
        // that the label's auto-size must match.
        TCanvas canvas;
        canvas.Font().Assign(label->Font());
        TRect r{};
        // With DT_CALCRECT the call fills r with the rectangle the text needs and does not paint,
        // so r can start empty.
        DrawTextOnCanvas(canvas, s, -1, flags | DT_CALCRECT, r);
        return {r.Width(), r.Height()};
    }
    // The label drawn on a background of `background`.
    QImage Render(QColor background = Qt::white)
    {
        // The image takes the label's current size, so callers render after any resize; RGB32 has
        // no alpha, so wherever the label draws nothing the fill colour remains.
        QImage image(label->size(), QImage::Format_RGB32);
        image.fill(background);
        // Passing only DrawChildren leaves out the widget's own background, so the fill is the
        // background that the ink checks compare against.
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

// The bounding box of the pixels that differ from `background`.
QRect InkBox(const QImage& image, QColor background)
{
    // Starting from a null rect, the first differing pixel becomes the box; an image with no ink
    // returns an empty rect, which callers test with isEmpty or by comparing to QRect().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

int CountColor(const QImage& image, TColor color)
{
    // ColorToRGB turns a colour constant such as clGrayText into a plain RGB value, so matching is
    // exact pixel equality with no tolerance.
    const QColor wanted = ToQColor(ColorToRGB(color));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == wanted;
    return n;
}

QImage Square(QColor color)
{
    // A one-colour 16 x 16 picture, used as image-list content where only its size and colour
    // matter.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

// Before Loaded the label keeps its design size; Loaded runs the fit, and an empty caption is
// measured as one blank so the label keeps a line's height. The width is the blank's extent plus
// 2, the same 2-pixel allowance the other auto-size checks add to the text width.
TEST_F(LabelFixture, ANewLabelIs65By17AndAnEmptyCaptionFitsOneBlankLine)
{
    EXPECT_EQ(label->Width(), 65);
    EXPECT_EQ(label->Height(), 17);
    EXPECT_TRUE(label->AutoSize());
    label->Loaded();
    const TSize blank = Extent(" ");
    EXPECT_EQ(label->Height(), blank.cy);
    EXPECT_EQ(label->Width(), blank.cx + 2);
}

TEST_F(LabelFixture, AutoSizeFollowsCaptionMarginsAndGlyph)
{
    // Each setter re-fits at once while AutoSize is on, so no Loaded call is needed here.
    label->SetCaption("Caption");
    const TSize text = Extent("Caption");
    EXPECT_EQ(label->Width(), text.cx + 2);
    EXPECT_EQ(label->Height(), text.cy);
    label->SetMargin(-5); // clamped to 0: no change
    EXPECT_EQ(label->Margin(), 0);
    // A margin of 3 sets all four text margins, so width and height each grow by 3 + 3 = 6; for
    // example, text of 50 x 13 gives a label of 58 x 19.
    label->SetMargin(3);
    EXPECT_EQ(label->TextMargins(), (std::array<int, 4>{3, 3, 3, 3}));
    EXPECT_EQ(label->Width(), text.cx + 2 + 6);
    EXPECT_EQ(label->Height(), text.cy + 6);

    // With a 16 x 24 list the glyph adds its width of 16 plus Spacing beside the text, and the
    // height becomes the larger of text-with-margins and the glyph's 24.
    auto* images = new TImageList(&form, 16, 24);
    images->Add(Square(Qt::red));
    label->SetImages(images);
    label->SetImageIndex(0);
    EXPECT_EQ(label->Width(), text.cx + 2 + 6 + 16 + label->Spacing());
    EXPECT_EQ(label->Height(), std::max(text.cy + 6, 24));
    delete images; // the label lets go of a freed list
    EXPECT_EQ(label->Images(), nullptr);

    // With auto-size off, a longer caption leaves the width where the last fit put it: the text
    // plus 2 and the 6 of margins, since the glyph's share went with the deleted list.
    label->SetAutoSize(false);
    label->SetCaption("A much longer caption than before");
    EXPECT_EQ(label->Width(), text.cx + 2 + 6);
}

TEST_F(LabelFixture, ARightJustifiedLabelKeepsItsRightEdgeUnlessItShowsAGlyph)
{
    // Right-justified auto-size moves Left so that the right edge stays at 10 + 65 = 75 while the
    // width changes.
    label->SetAlignment(taRightJustify);
    label->SetCaption("Right");
    EXPECT_EQ(label->Left() + label->Width(), 10 + 65);
    const int right = label->Left() + label->Width();
    label->SetCaption("Right aligned text");
    EXPECT_EQ(label->Left() + label->Width(), right);

    auto* images = new TImageList(&form);
    images->Add(Square(Qt::blue));
    label->SetImages(images);
    // Once a glyph shows, the fit holds the left edge instead of the right one.
    const int left = label->Left();
    label->SetImageIndex(0);
    EXPECT_EQ(label->Left(), left);
}

TEST_F(LabelFixture, ANegativeAngleIsStoredPlus360AndRotationSizesTheLabel)
{
    label->SetCaption("Rotated");
    // Negative angles get 360 added, so -90 is stored as 270.
    label->SetAngle(-90);
    EXPECT_EQ(label->Angle(), 270);
    // The rotated size is checked against TextWidth and TextHeight rather than Extent. Rotation
    // adds 4 to each side, plus the usual 2 to the width; text of 45 x 13 at 90 degrees gives 13 +
    // 4 + 2 = 19 wide and 45 + 4 = 49 tall, and at 180 degrees 51 x 17.
    TCanvas canvas;
    canvas.Font().Assign(label->Font());
    const int tw = canvas.TextWidth("Rotated"), th = canvas.TextHeight("Rotated");
    label->SetAngle(90);
    EXPECT_EQ(label->Width(), th + 4 + 2);
    EXPECT_EQ(label->Height(), tw + 4);
    label->SetAngle(180);
    EXPECT_EQ(label->Width(), tw + 4 + 2);
    EXPECT_EQ(label->Height(), th + 4);
    // 360 takes the rotated path, 0 the plain one.
    label->SetAngle(360);
    // At 360 the height is th + 4, as on the rotated path, while 0 goes back to the plain Extent
    // height without the 4.
    EXPECT_EQ(label->Height(), th + 4);
    label->SetAngle(0);
    EXPECT_EQ(label->Height(), Extent("Rotated").cy);
}

TEST_F(LabelFixture, RotatedTextStaysInsideTheLabelAtEveryAngle)
{
    label->SetCaption("Rotated text");
    label->Font().SetColor(clBlack);
    // Eleven angles, from 30 to 330 in steps of 30, cover every quadrant and the axis-aligned
    // turns of 90, 180 and 270.
    for (int angle = 30; angle < 360; angle += 30) {
        label->SetAngle(angle);
        const QImage image = Render();
        const QRect ink = InkBox(image, Qt::white);
        // ASSERT ends the test at the first blank render, because the box checks below mean
        // nothing on an empty rect.
        ASSERT_FALSE(ink.isEmpty()) << angle;
        // The ink must start after column 0 and row 0, leaving at least one clear pixel of border.
        EXPECT_GT(ink.left(), 0) << angle;
        EXPECT_GT(ink.top(), 0) << angle;
        // Nothing is cut off, and the text fills at least half the fitted box each way.
        EXPECT_LT(ink.right(), label->Width() - 1) << angle;
        EXPECT_LT(ink.bottom(), label->Height() - 1) << angle;
        EXPECT_GE(ink.width() * 2, label->Width()) << angle;
        EXPECT_GE(ink.height() * 2, label->Height()) << angle;
    }
}

TEST_F(LabelFixture, ADisabledLabelIsEngravedWithAOnePixelHighlightBelowRight)
{
    label->SetCaption("Disabled");
    // The form is black and the render fills black, so the only coloured pixels are the two
    // engraving colours, gray text and a highlight copy.
    form.SetColor(clBlack);
    label->SetEnabled(false);
    const QImage image = Render(Qt::black);
    EXPECT_GT(CountColor(image, clGrayText), 0);
    EXPECT_GT(CountColor(image, clBtnHighlight), 0);
    // The highlight lies one pixel right of and below the text: it shows at the lowest row.
    QRect gray, light;
    // gray and light collect separate bounding boxes, one for each engraving colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == ToQColor(ColorToRGB(clGrayText)))
                gray |= QRect(x, y, 1, 1);
            if (image.pixelColor(x, y) == ToQColor(ColorToRGB(clBtnHighlight)))
                light |= QRect(x, y, 1, 1);
        }
    EXPECT_EQ(light.bottom(), gray.bottom() + 1);
    // The highlight starts later on both axes than the gray, which fits its one-pixel offset.
    EXPECT_GT(light.top(), gray.top());
    EXPECT_GT(light.left(), gray.left());
}

TEST_F(LabelFixture, FramesAreSquareOrChamferedAndOversizedCornersAreIgnored)
{
    label->SetAutoSize(false);
    // Auto-size is off so the 60 x 20 bounds stay fixed, which makes (59, 19) the bottom-right
    // corner pixel.
    label->SetBounds(10, 10, 60, 20);
    label->SetFrameColor(clRed);
    QImage image = Render();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(59, 19), QColor(Qt::red));
    label->SetRoundedFrame(10); // not below half the height
    // A corner of 10 on a 20-high label is refused and the value stays 0, while 4 is accepted.
    EXPECT_EQ(label->RoundedFrame(), 0);
    label->SetRoundedFrame(4);
    EXPECT_EQ(label->RoundedFrame(), 4);
    // With a 4-pixel chamfer the corner pixel stays clear, and the frame starts 4 pixels along
    // each edge, at (4, 0) and (0, 4).
    image = Render();
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::red)); // the corner is cut
    EXPECT_EQ(image.pixelColor(4, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 4), QColor(Qt::red));
}

TEST_F(LabelFixture, WithThemesALabelCannotBeMadeOpaque)
{
    // The test expects themes to start enabled and turns them back on at the end, because the
    // theme setting outlives this test.
    ASSERT_TRUE(CurrentThemeServices().ThemesEnabled());
    EXPECT_TRUE(label->Transparent());
    // While themes are on, SetTransparent(false) is ignored.
    label->SetTransparent(false);
    EXPECT_TRUE(label->Transparent());
    CurrentThemeServices().SetThemesEnabled(false);
    label->SetTransparent(false);
    EXPECT_FALSE(label->Transparent());
    label->SetTransparent(true);
    EXPECT_TRUE(label->Transparent());
    CurrentThemeServices().SetThemesEnabled(true);
}

TEST_F(LabelFixture, AnAmpersandCaptionMeasuresWithABlankOnlyAsAnAccelerator)
{
    // With accelerators shown, a lone "&" is a prefix with nothing after it, so it measures like
    // an empty caption at one blank's height.
    label->SetCaption("&");
    EXPECT_EQ(label->Height(), Extent(" ").cy);
    // Loaded re-runs the fit after the change, and the "&" is then measured literally, as
    // DT_NOPREFIX does, with the extent plus 2 as its width.
    label->SetShowAccelChar(false);
    label->Loaded();
    EXPECT_EQ(label->Width(), Extent("&", DT_EXPANDTABS | DT_NOPREFIX).cx + 2);
}

TEST_F(LabelFixture, AnEllipsisShortensTheDrawnText)
{
    label->SetAutoSize(false);
    // Fixed 60 x 20 bounds make the long caption overflow, so without an ellipsis it is simply
    // clipped, and any ellipsis mode changes the pixels.
    label->SetBounds(10, 10, 60, 20);
    label->Font().SetColor(clBlack);
    label->SetCaption("A caption far too long to fit");
    const QImage clipped = Render();
    label->SetTextEllipsis(TExTextEllipsis::teWordEllipsis);
    const QImage shortened = Render();
    EXPECT_NE(clipped, shortened);
    label->SetTextEllipsis(TExTextEllipsis::teEndEllipsis);
    // For this caption the end mode draws exactly the same image as the word mode.
    EXPECT_EQ(Render(), shortened);
}

TEST_F(LabelFixture, TheAcceleratorFocusesTheFocusControl)
{
    // The edit is a focusable sibling on the same form and becomes the label's target.
    auto* edit = new TWinControl(&form, &form);
    edit->setFocusPolicy(Qt::StrongFocus);
    label->SetCaption("&Name");
    // The form is shown and activated so that focus can actually land on the edit.
    form.show();
    QApplication::setActiveWindow(&form);
    // accel sends CM_DIALOGCHAR with the key and either KF_ALTDOWN_BIT or 0; the result is 1 only
    // when the label handled it.
    const auto accel = [&](char32_t key, LPARAM alt) { return label->Perform(CM_DIALOGCHAR, key, alt); };
    EXPECT_EQ(accel('n', KF_ALTDOWN_BIT), 0); // no focus control
    label->SetFocusControl(edit);
    // A key other than 'n' returns 0, and so does the right key without Alt; case does not matter,
    // so 'N' with Alt is handled and moves focus.
    EXPECT_EQ(accel('x', KF_ALTDOWN_BIT), 0);
    EXPECT_EQ(accel('n', 0), 0);
    EXPECT_EQ(accel('N', KF_ALTDOWN_BIT), 1);
    EXPECT_TRUE(edit->Focused());
    delete edit;
    // Deleting the target clears the label's FocusControl.
    EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(LabelFixture, RightToLeftReadingMirrorsTheAlignmentOfTheTextAndOfTheFit)
{
    label->SetAutoSize(false);
    // A 200-wide label holding "Text" leaves plenty of room, so the side the ink sits on shows the
    // alignment: left-to-right starts within 10 pixels of the left edge.
    label->resize(200, 20);
    label->SetCaption("Text");
    const QRect leftToRight = InkBox(Render(), Qt::white);
    EXPECT_LT(leftToRight.left(), 10);
    // bdRightToLeft mirrors the default left alignment, so the ink ends within 10 pixels of the
    // right edge.
    label->SetBiDiMode(TBiDiMode::bdRightToLeft);
    const QRect rightToLeft = InkBox(Render(), Qt::white);
    EXPECT_GT(rightToLeft.right(), 190);
    // Centred text stays centred; reading only leaves the alignment alone.
    label->SetBiDiMode(TBiDiMode::bdRightToLeftReadingOnly);
    EXPECT_LT(InkBox(Render(), Qt::white).left(), 10);

    // The fit keeps the edge the mirrored alignment stands on.
    label->SetBiDiMode(TBiDiMode::bdRightToLeft);
    // Bounds 10 to 210 are set before auto-size is turned on, so the first fit holds the right
    // edge at 210, where the mirrored left alignment stands.
    label->SetBounds(10, 10, 200, 20);
    label->SetAutoSize(true);
    const int right = label->Left() + label->Width();
    EXPECT_EQ(right, 210);
    label->SetCaption("A longer text");
    EXPECT_EQ(label->Left() + label->Width(), right);
    // Right-justified text, once mirrored, stands on the left, so the fit now keeps Left while the
    // caption shrinks.
    label->SetAlignment(taRightJustify);
    const int left = label->Left();
    label->SetCaption("Short");
    EXPECT_EQ(label->Left(), left);
}

TEST(KeyboardCues, FocusRectanglesAndAcceleratorsShowOnceTheUserWorksTheFormWithTheKeyboard)
{
    // This test builds its own TExForm with two edits and a label; the label targets the second
    // edit, and SetShowFocus(true) lets it draw a focus rectangle while that edit has focus.
    TExForm form(nullptr);
    form.resize(300, 120);
    auto* first = new TWinControl(&form, &form);
    auto* second = new TWinControl(&form, &form);
    for (TWinControl* edit : {first, second})
        edit->setFocusPolicy(Qt::StrongFocus);
    first->SetBounds(100, 10, 50, 20);
    second->SetBounds(100, 40, 50, 20);
    auto* label = new TExLabel(&form, &form);
    label->SetBounds(10, 40, 80, 20);
    label->SetCaption("&Name");
    label->SetFocusControl(second);
    label->SetShowFocus(true);
    form.show();
    QApplication::setActiveWindow(&form);
    // shown renders the label on white, the same way as the fixture's Render.
    const auto shown = [&] {
        QImage image(label->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The focus reaches the label's control without the keyboard: neither cue shows.
    second->SetFocus();
    // qWaitFor keeps processing events until focus arrives, because focus changes are delivered
    // through events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }));
    const QImage quiet = shown();
    const QRect text = InkBox(quiet, Qt::white);
    ASSERT_TRUE(text.isValid());
    // No focus rectangle: nothing is drawn along the label's upper edge.
    EXPECT_EQ(InkBox(quiet.copy(0, 0, quiet.width(), 1), Qt::white), QRect());

    // Focus first goes to the first edit by code; a Tab key then carries it to the second, and
    // that keyboard use is what turns on the focus-rectangle cue.
    first->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }));
    const QImage focused = shown();
    EXPECT_NE(InkBox(focused.copy(0, 0, focused.width(), 1), Qt::white), QRect());
    // The accelerator's mark still hides: inside the frame the text drew the same.
    const auto inner = [](const QImage& image) { return image.copy(2, 1, image.width() - 4, image.height() - 2); };
    EXPECT_EQ(InkBox(inner(focused), Qt::white), InkBox(inner(quiet), Qt::white));

    // Pressing Alt on its own is the keyboard action that turns on the accelerator cue.
    QTest::keyClick(second, Qt::Key_Alt);
    const QImage marked = shown();
    // The mark underlines the "N": ink below the text's lowest row so far.
    const QRect before = InkBox(inner(focused), Qt::white);
    const QRect after = InkBox(inner(marked), Qt::white);
    EXPECT_GT(after.bottom(), before.bottom());
}

TEST_F(LabelFixture, HotTrackingSizesTheLabelForTheHotFontOnlyWhileTheMouseIsOver)
{
    label->SetCaption("Hover");
    label->SetHotTrack(true);
    label->HotTrackFont().SetHeight(-24);
    label->HotTrackFont().SetStyle(TFontStyles{fsBold});
    // The normal width is read before the mouse enters; entering with the label as LPARAM sets
    // MouseInside and re-fits for the larger bold hot font, and leaving fits the plain font again.
    const int normal = label->Width();
    form.show();
    QApplication::setActiveWindow(&form);
    label->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(label));
    EXPECT_TRUE(label->MouseInside());
    EXPECT_GT(label->Width(), normal);
    label->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(label->Width(), normal);
}

TEST_F(LabelFixture, ALinkedProviderShowsTheSelectedItemUntilTheCaptionChanges)
{
    TTestProvider provider;
    provider.Add("first", "From the provider");
    // The extension list is set before linking, so the label's provider link carries an
    // item-select extension that FindExtension can return.
    provider.Extensions = {ConsumerExtensionClassOf<TExDataConsumerItemSelect>()};
    // The label's own caption is set before linking; the link then shows the provider's item text,
    // and auto-size measures that text instead.
    label->SetCaption("Own");
    // A list is set before linking, so the later SetImages calls test whether changing the list
    // drops the link.
    auto* images = new TImageList(&form);
    label->SetImages(images);
    label->Provider().SetProvider(&provider);
    label->Provider().FindExtension<TExDataConsumerItemSelect>()->SetItem("first");
    EXPECT_EQ(label->DisplayedCaption(), "From the provider");
    EXPECT_EQ(label->Width(), Extent("From the provider").cx + 2);

    label->SetImages(images); // the same list: the link stays
    EXPECT_TRUE(label->HasProviderLink());
    // Clearing the list drops the link.
    label->SetImages(nullptr);
    EXPECT_FALSE(label->HasProviderLink());

    // After relinking, a typed caption drops the link again and is shown as it stands.
    label->Provider().SetProvider(&provider);
    label->SetCaption("Typed");
    EXPECT_FALSE(label->HasProviderLink());
    EXPECT_EQ(label->DisplayedCaption(), "Typed");
}

TEST_F(LabelFixture, AClickGoesToTheLinkedItemFirst)
{
    // A local item that claims clicks while Handles is true, returning that flag from Click.
    class TClickItem : public TExBaseDataItem, public virtual IExDataItemClick {
    public:
        using TExBaseDataItem::TExBaseDataItem;
        bool Click(TComponent*) override { return Handles; }
        bool Handles = true;
    };
    TTestProvider provider;
    // The item is built under the provider's root items and added to its root list, so it can be
    // selected by its ID.
    auto* item = Construct<TClickItem>(provider.RootItems());
    item->SetID("item");
    provider.RootList()->AddItemObject(item);
    provider.Extensions = {ConsumerExtensionClassOf<TExDataConsumerItemSelect>()};
    int clicks = 0;
    label->OnClick = [&](TObject*) { ++clicks; };
    // Without a provider the click goes straight to OnClick.
    label->Click();
    EXPECT_EQ(clicks, 1);
    label->Provider().SetProvider(&provider);
    label->Provider().FindExtension<TExDataConsumerItemSelect>()->SetItem("item");
    // The linked item returns true, so OnClick does not run and clicks stays at 1.
    label->Click();
    EXPECT_EQ(clicks, 1);
    item->Handles = false;
    // Once the item declines, the click falls through to OnClick.
    label->Click();
    EXPECT_EQ(clicks, 2);
    // The provider is a local that dies before the fixture's label, so it is unlinked first.
    label->Provider().SetProvider(nullptr);
}
