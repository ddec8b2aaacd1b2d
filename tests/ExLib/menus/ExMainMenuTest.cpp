// The owner-drawn main menu and its item painters: requests that reach the painter through the
// form's hook, the layout of drop-down and menu-bar items, the choice of painter, and the XP
// look as the IDE's main window shows it.

#include "ExLib/run/menus/ExXPMenuItemPainter.h"

#include "ExLib/run/controls/ExTextDraw.h"

#include "Platform/controls/ControlFont.h"
#include "Platform/controls/Forms.h"
#include "Platform/core/Application.h"
#include "Platform/graphics/Colors.h"

#include <QAction>
#include <cstdlib>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Builds a solid square picture of one colour; the default 16 matches the 16 by 16 cells of the
// fixture's image list.
QImage Square(QColor color, int size = 16)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Logs the painting steps of the XP painter in the order they run.
class LoggingPainter : public TExXPMenuItemPainter {
public:
    using TExXPMenuItemPainter::TExXPMenuItemPainter;
    // Each overridden render step appends its name here, so a test can compare the exact sequence
    // of steps for one item.
    std::vector<std::string> Steps;
    // Keeps every caption with the rectangle it was drawn in; the shortcut tests compare the Left
    // of these rectangles.
    std::vector<std::pair<std::string, TRect>> Captions;

    // Each override logs and then calls the base step, so the picture is still painted and pixel
    // checks stay valid.
    void RenderCheckedImageBox(const TRect& r) override
    {
        Steps.push_back("checked box");
        TExXPMenuItemPainter::RenderCheckedImageBox(r);
    }
    void RenderImage(int x, int y) override
    {
        Steps.push_back("image");
        TExXPMenuItemPainter::RenderImage(x, y);
    }
    void RenderCheckGlyph(const TRect& r) override
    {
        Steps.push_back("check glyph");
        TExXPMenuItemPainter::RenderCheckGlyph(r);
    }
    void RenderSeparatorLine(const TRect& r) override
    {
        Steps.push_back("separator");
        TExXPMenuItemPainter::RenderSeparatorLine(r);
    }
    // Captions and shortcut texts both come through here, so one item with a shortcut logs two
    // captions: its text first, then the key text.
    void RenderCaption(const TRect& r, const std::string& text, unsigned format) override
    {
        Steps.push_back("caption " + text);
        Captions.emplace_back(text, r);
        TExXPMenuItemPainter::RenderCaption(r, text, format);
    }
};

// Members initialise in declaration order: `file` calls Item, which uses both `menu` and `form`,
// so those must stay declared above it.
struct MenuFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExMainMenu* menu = new TExMainMenu(&form);
    // Everything created with &form as owner lives as long as the form, so the fixture never
    // deletes it.
    TImageList* images = new TImageList(&form, 16, 16);
    TMenuItem* file = Item(menu->Items(), "&File");

    MenuFixture()
    {
        // Image indexes: 0 is solid red, 1 solid blue, 2 the framed red square built below.
        images->Add(Square(Qt::red));
        images->Add(Square(Qt::blue));
        // A shape with a transparent border: red from (2, 2) to (13, 13).
        QImage framed(16, 16, QImage::Format_ARGB32);
        framed.fill(Qt::transparent);
        // The temporary QPainter is destroyed at the end of this statement, which finishes the
        // painting before the image is added; fillRect(2, 2, 12, 12) covers pixels 2 to 13.
        QPainter(&framed).fillRect(2, 2, 12, 12, Qt::red);
        images->Add(framed);
        form.resize(400, 300);
    }

    // A shortcut of 0 means no shortcut and an image index of -1 means no image; the item is owned
    // by the form and added under `parent`.
    TMenuItem* Item(TMenuItem* parent, const std::string& caption, TShortCut shortcut = 0, int image = -1)
    {
        auto* item = new TMenuItem(&form);
        item->SetCaption(caption);
        item->SetShortCut(shortcut);
        item->SetImageIndex(image);
        parent->Add(item);
        return item;
    }

    // The IDE's main menu: XP painter with 16-pixel images, no margins, no check marks.
    LoggingPainter* UseXP()
    {
        // Setting an item painter also switches the menu's style to msItemPainter, as the style
        // test shows.
        auto* painter = new LoggingPainter(&form);
        menu->SetImages(images);
        menu->SetItemPainter(painter);
        return painter;
    }

    // Draws `item` with the active painter onto a picture, as the form's draw request would.
    QImage Draw(TMenuItem* item, TRect r, UINT state, QWidget* window = nullptr)
    {
        // The picture is 10 pixels larger than the item rectangle, so pixels past the rectangle
        // stay white and show where drawing stopped.
        QImage target(r.Right + 10, r.Bottom + 10, QImage::Format_ARGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        TDrawItemStruct record;
        record.itemID = item->Command();
        record.itemState = state;
        record.hwndItem = window;
        record.hDC = &painter;
        record.rcItem = r;
        // A result of 1 means the menu's hook answered the request; 0 would mean it was left to
        // the form.
        EXPECT_EQ(form.Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&record)), 1);
        return target;
    }

    // Only the command is filled in; the hook looks the item up by it and writes the width and
    // height back into the record.
    TSize Measure(TMenuItem* item)
    {
        TMeasureItemStruct record;
        record.itemID = item->Command();
        EXPECT_EQ(form.Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&record)), 1);
        return {static_cast<int>(record.itemWidth), static_cast<int>(record.itemHeight)};
    }
};

QColor Pixel(const QImage& image, int x, int y)
{
    // QColor built from a QRgb ignores alpha, so the checks compare opaque colours only.
    return QColor(image.pixel(x, y));
}

} // namespace

TEST_F(MenuFixture, TheFormsRequestsReachThePainterThroughTheHook)
{
    TMenuItem* open = Item(file, "&Open", scCtrl | 'O');
    LoggingPainter* painter = UseXP();
    Draw(open, Rect(0, 0, 150, 26), 0);
    // With no image, no check and no separator, the caption and its shortcut text are the only
    // steps logged.
    EXPECT_EQ(painter->Steps, (std::vector<std::string>{"caption &Open", "caption Ctrl+O"}));

    // A command the menu does not know is left to the form.
    TDrawItemStruct unknown;
    // No item has this command, so the menu does not answer.
    unknown.itemID = 0xFFFF;
    EXPECT_EQ(form.Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&unknown)), 0);
    TMeasureItemStruct other;
    // Measure leaves CtlType at its default; setting it to 0 is what makes the form leave this
    // otherwise known item unanswered.
    other.CtlType = 0;
    other.itemID = open->Command();
    EXPECT_EQ(form.Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&other)), 0);
}

TEST_F(MenuFixture, XPItemsOfTheIdesMenuAre26PixelsHighWithTheCaptionAt28)
{
    TMenuItem* open = Item(file, "&Open", scCtrl | 'O', 0);
    TMenuItem* line = Item(file, "-");
    LoggingPainter* painter = UseXP();
    const TSize size = Measure(open);
    EXPECT_EQ(size.cy, std::max(26, QFontMetrics(MenuFont()).height() + 2));
    // A separator measures 3 pixels high whatever the font.
    EXPECT_EQ(Measure(line).cy, 3);

    const QImage picture = Draw(open, Rect(0, 0, 200, 26), 0);
    // The image column is as wide as the item is high, 26 pixels, and the caption begins 2 pixels
    // after it at 28.
    EXPECT_EQ(painter->ItemLayout().Image, Rect(0, 0, 26, 26));
    EXPECT_EQ(painter->ItemLayout().CaptionRect.Left, 28);
    // The image column in its colour, the red image 3 from the left and 4 from the top.
    EXPECT_EQ(Pixel(picture, 1, 1), QColor(216, 216, 209));
    EXPECT_EQ(Pixel(picture, 2, 10), QColor(216, 216, 209));
    // The 16-pixel red image covers x 3 to 18 and y 4 to 19, so (3, 4) is its first pixel and (18,
    // 19) its last.
    EXPECT_EQ(Pixel(picture, 3, 4), QColor(Qt::red));
    EXPECT_EQ(Pixel(picture, 18, 19), QColor(Qt::red));
    EXPECT_EQ(Pixel(picture, 19, 10), QColor(216, 216, 209));
    // x 27 lies between the column, which ends before 26, and the caption at 28, so it keeps the
    // white background.
    EXPECT_EQ(Pixel(picture, 27, 2), QColor(Qt::white));
}

TEST_F(MenuFixture, XPSelectionBandAndTheRaisedImageWithItsShadow)
{
    TMenuItem* open = Item(file, "&Open", 0, 2);
    UseXP();
    const QImage picture = Draw(open, Rect(0, 0, 200, 26), ODS_SELECTED);
    const QColor pen(10, 36, 106), band(182, 189, 210);
    // Rows 0 and 24 are the outline of the selection band; row 10 is inside it.
    EXPECT_EQ(Pixel(picture, 100, 0), pen);
    EXPECT_EQ(Pixel(picture, 100, 24), pen);
    EXPECT_EQ(Pixel(picture, 100, 10), band);
    // The image one pixel up and left (at 2, 3), its shadow one pixel down and right (at 4, 5).
    EXPECT_EQ(Pixel(picture, 4, 5), QColor(Qt::red));
    // The framed image's red spans 2 to 13; drawn at (2, 3) it covers x 4 to 15 and y 5 to 16.
    EXPECT_EQ(Pixel(picture, 15, 16), QColor(Qt::red));
    // The shadow, drawn at (4, 5), covers 6 to 17 and 7 to 18, so (17, 18) shows only shadow; (17,
    // 6) is above the shadow's first row and shows the band.
    EXPECT_EQ(Pixel(picture, 17, 18), QColor(136, 141, 157));
    EXPECT_EQ(Pixel(picture, 17, 6), band);
}

TEST_F(MenuFixture, CheckedItemsShowTheirImageOnACheckedBoxOrTheCheckMarkInTheImageColumn)
{
    TMenuItem* withImage = Item(file, "Word wrap", 0, 1);
    withImage->SetChecked(true);
    TMenuItem* plain = Item(file, "Status bar");
    plain->SetChecked(true);
    LoggingPainter* painter = UseXP();

    QImage picture = Draw(withImage, Rect(0, 0, 200, 26), 0);
    // A checked item with an image gets the box first and the image painted on top of it.
    EXPECT_EQ(painter->Steps[0], "checked box");
    EXPECT_EQ(painter->Steps[1], "image");
    // The box is outlined in the selection pen and filled with the checked colour.
    EXPECT_EQ(Pixel(picture, 0, 1), QColor(10, 36, 106));
    EXPECT_EQ(Pixel(picture, 1, 2), QColor(212, 213, 216));

    painter->Steps.clear();
    picture = Draw(plain, Rect(0, 0, 200, 26), ODS_SELECTED);
    EXPECT_EQ(painter->Steps[0], "checked box");
    // Without an image the check glyph takes the image's place on the box.
    EXPECT_EQ(painter->Steps[1], "check glyph");
    EXPECT_EQ(Pixel(picture, 1, 2), QColor(133, 146, 181));

    // The IDE's values: clBtnFace, or light blue while selected.
    painter->CheckedImageBackColor = clBtnFace;
    // The selected fill comes from CheckedImageBackColorSelected; the unselected one from
    // CheckedImageBackColor.
    painter->CheckedImageBackColorSelected = RGBColor(200, 210, 240);
    picture = Draw(withImage, Rect(0, 0, 200, 26), ODS_SELECTED);
    EXPECT_EQ(Pixel(picture, 1, 2), QColor(200, 210, 240));
}

TEST_F(MenuFixture, ASeparatorIsOneThinLineThatStartsAtTheCaptionWhateverItsImageIndex)
{
    Item(file, "&Open");
    TMenuItem* line = Item(file, "-", 0, 0);
    LoggingPainter* painter = UseXP();
    const QImage picture = Draw(line, Rect(0, 0, 200, 3), 0);
    // Image index 0 is set on the separator, yet no image step is logged.
    EXPECT_EQ(painter->Steps, (std::vector<std::string>{"separator"}));
    // The line is a single pixel high, on the middle row of the 3-pixel rectangle; rows 0 and 2
    // stay white.
    EXPECT_EQ(Pixel(picture, 100, 1), QColor(166, 166, 166));
    EXPECT_EQ(Pixel(picture, 100, 0), QColor(Qt::white));
    EXPECT_EQ(Pixel(picture, 100, 2), QColor(Qt::white));
    EXPECT_EQ(Pixel(picture, 27, 1), QColor(Qt::white)); // caption indent: starts at 28
    EXPECT_EQ(Pixel(picture, 28, 1), QColor(166, 166, 166));
    EXPECT_EQ(Pixel(picture, 10, 1), QColor(216, 216, 209)); // the image column stays

    // OnGetItemParams never gives a separator a picture.
    menu->OnGetItemParams = [](TExMainMenu*, TMenuItem*, TOwnerDrawState, TFont&, TColor&, QImage& graphic, int&) {
        // The handler hands back a picture for every item, yet the separator still logs only its
        // line.
        graphic = QImage(16, 16, QImage::Format_RGB32);
    };
    painter->Steps.clear();
    Draw(line, Rect(0, 0, 200, 3), 0);
    EXPECT_EQ(painter->Steps, (std::vector<std::string>{"separator"}));
}

TEST_F(MenuFixture, ShortcutsStartOnOneColumnEightBlanksAfterTheWidestCaption)
{
    TMenuItem* a = Item(file, "&New", scCtrl | 'N');
    TMenuItem* b = Item(file, "Save &All As Something Long", scCtrl | scShift | 'S');
    LoggingPainter* painter = UseXP();
    Draw(a, Rect(0, 0, 400, 26), 0);
    Draw(b, Rect(0, 0, 400, 26), 0);
    // Two items, each logging a caption and a shortcut, give four entries: 0 and 1 for a, 2 and 3
    // for b.
    ASSERT_EQ(painter->Captions.size(), 4u);
    // Both shortcuts share one left edge, although the captions before them differ in width.
    EXPECT_EQ(painter->Captions[1].second.Left, painter->Captions[3].second.Left);

    TCanvas canvas;
    AssignQFont(canvas.Font(), MenuFont());
    TRect r{};
    // The expected offset is b's caption plus eight blanks measured with the menu font; b is the
    // widest caption, so its width sets the column for every item.
    DrawTextOnCanvas(canvas, b->Caption() + "        ", -1, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT, r);
    EXPECT_EQ(painter->Captions[1].second.Left, painter->Captions[0].second.Left + r.Width());
}

TEST_F(MenuFixture, TheTextColumnMakesRoomForShortcutsOrForSubMenuArrows)
{
    TMenuItem* edit = Item(menu->Items(), "&Edit");
    TMenuItem* plain = Item(edit, "The widest caption of all");
    UseXP();
    // Measured while no item in the drop-down has a shortcut or a sub-menu.
    const int alone = Measure(plain).cx;
    TMenuItem* sub = Item(edit, "Sub");
    Item(sub, "Inner");
    TCanvas canvas;
    AssignQFont(canvas.Font(), MenuFont());
    TRect r{};
    DrawTextOnCanvas(canvas, "  ", -1, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT, r);
    // Once one item has a sub-menu, every item grows by the width of two blanks to make room for
    // the arrow.
    EXPECT_EQ(Measure(plain).cx, alone + r.Width());
    TMenuItem* keyed = Item(edit, "Keyed", scCtrl | 'K');
    TRect k{}, blanks{};
    DrawTextOnCanvas(canvas, ShortCutToText(keyed->ShortCut()), -1, DT_SINGLELINE | DT_CALCRECT, k);
    DrawTextOnCanvas(canvas, "        ", -1, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT, blanks);
    // With a shortcut present the growth is the shortcut text plus eight blanks, and the two arrow
    // blanks are no longer added on top.
    EXPECT_EQ(Measure(plain).cx, alone + k.Width() + blanks.Width());
}

TEST_F(MenuFixture, MenuBarItemsAreCentredAndShowNoPictureOrCheckMark)
{
    file->SetImageIndex(0);
    file->SetChecked(true);
    LoggingPainter* painter = UseXP();
    const TSize size = Measure(file);
    // The menu-bar height is the larger of the bar height and the font height, plus 2.
    EXPECT_EQ(size.cy, std::max(MenuBarHeight(), QFontMetrics(MenuFont()).height()) + 2);
    Draw(file, Rect(10, 0, 110, 20), 0);
    // The image index and check mark set on `file` are ignored on the bar: only the caption is
    // drawn.
    ASSERT_EQ(painter->Steps, (std::vector<std::string>{"caption &File"}));
    // The caption gets the whole item rectangle, which is where its centring is done.
    EXPECT_EQ(painter->ItemLayout().CaptionRect, Rect(10, 0, 110, 20));

    // Hot: framed in the selection colours; open: silver with a grey outline.
    QImage hot = Draw(file, Rect(0, 0, 60, 20), ODS_HOTLIGHT);
    EXPECT_EQ(Pixel(hot, 0, 0), QColor(10, 36, 106));
    EXPECT_EQ(Pixel(hot, 2, 2), QColor(182, 189, 210));
    QImage open = Draw(file, Rect(0, 0, 60, 20), ODS_SELECTED);
    EXPECT_EQ(Pixel(open, 0, 0), QColor(128, 128, 128));
    EXPECT_EQ(Pixel(open, 2, 2), QColor(192, 192, 192));
}

TEST_F(MenuFixture, StyleAndItemPainterChooseTheActivePainter)
{
    EXPECT_EQ(menu->Style(), TExMenuStyle::msStandard);
    EXPECT_NE(dynamic_cast<TExStandardMenuItemPainter*>(menu->ActivePainter()), nullptr);
    auto* painter = new TExXPMenuItemPainter(&form);
    menu->SetItemPainter(painter);
    EXPECT_EQ(menu->Style(), TExMenuStyle::msItemPainter);
    // Setting an item painter both selects the msItemPainter style and makes that painter the
    // active one.
    EXPECT_EQ(menu->ActivePainter(), painter);

    menu->SetStyle(TExMenuStyle::msOffice);
    EXPECT_EQ(menu->Style(), TExMenuStyle::msOffice);
    // Choosing a built-in style drops the item painter.
    EXPECT_EQ(menu->ItemPainter(), nullptr);
    EXPECT_NE(dynamic_cast<TExOfficeMenuItemPainter*>(menu->ActivePainter()), nullptr);

    menu->SetItemPainter(painter);
    menu->SetItemPainter(nullptr);
    // Clearing the item painter returns to the standard style.
    EXPECT_EQ(menu->Style(), TExMenuStyle::msStandard);

    // A painter freed while in use falls back to the standard style.
    menu->SetItemPainter(painter);
    delete painter;
    // The menu hears of the painter's deletion and clears its pointer.
    EXPECT_EQ(menu->ItemPainter(), nullptr);
    EXPECT_EQ(menu->Style(), TExMenuStyle::msStandard);

    menu->SetStyle(TExMenuStyle::msBtnRaised);
    auto* btn = dynamic_cast<TExBtnMenuItemPainter*>(menu->ActivePainter());
    ASSERT_NE(btn, nullptr);
    EXPECT_FALSE(btn->Lowered);
    menu->SetStyle(TExMenuStyle::msItemPainter);
    // msItemPainter with no item painter set falls back to the standard painter.
    EXPECT_NE(dynamic_cast<TExStandardMenuItemPainter*>(menu->ActivePainter()), nullptr);
}

TEST_F(MenuFixture, AMissingItemIsReportedAndNotDrawn)
{
    UseXP();
    std::vector<TMessageBoxRequest> boxes;
    auto saved = Application()->MessageBoxHook;
    // The hook captures each box instead of showing it and answers IDOK.
    Application()->MessageBoxHook = [&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    };
    QImage target(50, 50, QImage::Format_ARGB32);
    QPainter p(&target);
    TCanvas canvas(&p);
    // The painter must be attached to a menu and a canvas before RenderItem can draw.
    menu->ActivePainter()->Attach(menu, &canvas);
    menu->ActivePainter()->RenderItem(nullptr, Rect(0, 0, 50, 20), {});
    // The old hook is restored before the ASSERT below, which would return early and leave the
    // test's hook in place if it failed.
    Application()->MessageBoxHook = saved;
    ASSERT_EQ(boxes.size(), 1u);
    // A null item is reported as an error box with this caption and the error icon.
    EXPECT_EQ(boxes[0].Caption, "error in menu painter");
    EXPECT_TRUE(boxes[0].Flags & MB_ICONERROR);
}

TEST_F(MenuFixture, AnOpenDropDownIsDrawnByThePainterInsideItsFrame)
{
    TMenuItem* open = Item(file, "&Open", scCtrl | 'O', 0);
    Item(file, "-");
    Item(file, "E&xit");
    UseXP();
    form.show();
    auto* dropDown = qobject_cast<QMenu*>(file->SubMenuWidget());
    ASSERT_NE(dropDown, nullptr);
    dropDown->popup(QPoint(0, 0));
    // Processing events lets the popup be shown and laid out before its geometry is read.
    QApplication::processEvents();
    dropDown->setActiveAction(nullptr); // whatever the mouse pointer happened to be over
    const QRect geometry = dropDown->actionGeometry(open->Action());
    // The first item sits inside the drop-down's frame, offset by the frame width on both axes.
    EXPECT_EQ(geometry.topLeft(), QPoint(OwnerDrawMenuFrame, OwnerDrawMenuFrame));
    EXPECT_EQ(geometry.height(), std::max(26, QFontMetrics(MenuFont()).height() + 2));
    const QImage shown = dropDown->grab().toImage();
    // The outline, the white inner lines and the image column down the left side.
    EXPECT_EQ(Pixel(shown, 0, 10), QColor(102, 102, 102));
    EXPECT_EQ(Pixel(shown, 10, 1), QColor(Qt::white));
    EXPECT_EQ(Pixel(shown, 1, 10), QColor(216, 216, 209));
    // These points are item coordinates from the single-item test moved by 3 on each axis; (6, 7)
    // is the red image's first pixel seen through the frame.
    EXPECT_EQ(Pixel(shown, 3 + 20, 3 + 2), QColor(216, 216, 209));
    EXPECT_EQ(Pixel(shown, 3 + 3, 3 + 4), QColor(Qt::red));
    EXPECT_EQ(Pixel(shown, 3 + 27, 3 + 1), QColor(Qt::white));
    dropDown->close();
}

// Whether a disabled item's caption gets the light copy one pixel right and down, by painter,
// place and selection (the selection and the dimmed text differ in colour here).
TEST_F(MenuFixture, DisabledCaptionsAreEmbossedExceptOnADropDownSelection)
{
    ASSERT_NE(ColorToRGB(clGrayText), ColorToRGB(clHighlight));
    TMenuItem* print = Item(file, "&Print");
    struct Case {
        TExMenuStyle Style;
        bool Bar, Selected, Embossed;
    } cases[] = {
        {TExMenuStyle::msStandard, false, false, true}, {TExMenuStyle::msStandard, false, true, false},
        {TExMenuStyle::msStandard, true, true, false},  {TExMenuStyle::msOffice, false, false, true},
        {TExMenuStyle::msOffice, false, true, false},   {TExMenuStyle::msOffice, true, true, true},
        {TExMenuStyle::msXP, false, false, true},       {TExMenuStyle::msXP, false, true, false},
        {TExMenuStyle::msXP, true, true, true},         {TExMenuStyle::msBtnRaised, false, true, true},
    };
    for (const Case& c : cases) {
        // The trace number packs style, bar and selection; a failing selected bar row ends in 11,
        // for example.
        SCOPED_TRACE(static_cast<int>(c.Style) * 100 + c.Bar * 10 + c.Selected);
        menu->SetStyle(c.Style);
        QImage target(10, 10, QImage::Format_ARGB32);
        QPainter p(&target);
        TCanvas canvas(&p);
        TExCustomMenuItemPainter* painter = menu->ActivePainter();
        painter->Attach(menu, &canvas);
        TOwnerDrawState state;
        state.Include(odDisabled);
        state.Include(odGrayed);
        if (c.Selected)
            state.Include(odSelected);
        painter->BeginItem(c.Bar ? file : print, Rect(0, 0, 10, 10), true, state);
        EXPECT_EQ(painter->EmbossDisabled(), c.Embossed);
        // The canvas is destroyed at the end of each pass, so the painter is detached from it
        // first.
        painter->Attach(menu, nullptr);
    }
}

TEST_F(MenuFixture, ADisabledDropDownItemShowsTheLightCopyUnderItsCaption)
{
    TMenuItem* print = Item(file, "MMMM");
    const int background = qGray(ToQColor(ColorToRGB(clMenu)).rgb());
    // The light copy can only be told apart from the background if clBtnHighlight is the lighter
    // of the two.
    ASSERT_GT(qGray(ToQColor(ColorToRGB(clBtnHighlight)).rgb()), background);
    // Pixels lighter than the menu: only the light copy one pixel right and down makes them.
    const QImage picture = Draw(print, Rect(0, 0, 150, 22), ODS_DISABLED | ODS_GRAYED);
    int lighter = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 150; ++x)
            lighter += qGray(picture.pixel(x, y)) > background + 8;
    EXPECT_GT(lighter, 10);
}

TEST_F(MenuFixture, ChangeLinksHearOfEveryChangeButNotWhileTheMenuLoads)
{
    struct Heard {
        TMenuItem* Source;
        bool Rebuild;
    };
    std::vector<Heard> heard;
    // RegisterChanges returns a link number, which UnRegisterChanges takes to stop the calls.
    const int link = menu->RegisterChanges([&](TExMainMenu* sender, TMenuItem* source, bool rebuild) {
        EXPECT_EQ(sender, menu);
        heard.push_back({source, rebuild});
    });
    TMenuItem* open = Item(file, "&Open");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().Source, file);
    // Adding an item reports its parent and asks for a rebuild.
    EXPECT_TRUE(heard.back().Rebuild);

    heard.clear();
    open->SetEnabled(false);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Source, open);
    // A property change reports the item itself and asks for no rebuild.
    EXPECT_FALSE(heard[0].Rebuild);

    heard.clear();
    menu->BeginLoading();
    open->SetCaption("&Open...");
    Item(file, "E&xit");
    EXPECT_TRUE(heard.empty());
    // `heard` is not cleared after Loaded, so the final empty check also shows Loaded sent nothing
    // to this link.
    menu->Loaded();

    menu->UnRegisterChanges(link);
    open->SetCaption("Open");
    EXPECT_TRUE(heard.empty());
}

TEST_F(MenuFixture, AChangeOfAnImageListInUseSwitchesOwnerDrawingBackOn)
{
    TImageList hot(nullptr, 16, 16);
    menu->SetImages(images);
    menu->SetHotImages(&hot);
    // Owner drawing is turned off before each list changes, so turning it back on can only come
    // from that change.
    for (TCustomImageList* list : {static_cast<TCustomImageList*>(images), static_cast<TCustomImageList*>(&hot)}) {
        menu->SetOwnerDraw(false);
        list->Add(Square(Qt::green));
        EXPECT_TRUE(menu->OwnerDraw());
    }
    // A list no longer in use is not listened to.
    TImageList other(nullptr, 16, 16);
    menu->SetImages(&other);
    menu->SetOwnerDraw(false);
    images->Add(Square(Qt::green));
    // The old list changed, but the menu now uses `other`, so owner drawing stays off.
    EXPECT_FALSE(menu->OwnerDraw());
    menu->SetHotImages(nullptr);
    // `hot` and `other` are destroyed at the end of this test while the menu lives on in the
    // fixture, so the menu lets go of them here.
    menu->SetImages(nullptr);
}

TEST_F(MenuFixture, ActionsAddedWithQtsOwnCallsAreDrawnByThePainter)
{
    UseXP();
    QMenu* tools = InsertSubMenu(*menu->MenuBar(), nullptr, QStringLiteral("&Tools"));
    QAction run(QStringLiteral("&Run\tCtrl+R"));
    tools->addAction(&run);
    tools->addSeparator();
    QAction* compare = tools->addAction(QStringLiteral("&Compare"));
    compare->setCheckable(true);
    compare->setChecked(true);
    // The sub-menu added through the menu bar becomes a second top-level item after `file`.
    ASSERT_EQ(menu->Items()->Count(), 2);
    TMenuItem* toolsItem = menu->Items()->Items(1);
    EXPECT_EQ(toolsItem->Caption(), "&Tools");
    EXPECT_EQ(toolsItem->SubMenuWidget(), tools);
    ASSERT_EQ(toolsItem->Count(), 3);
    EXPECT_EQ(toolsItem->Items(0)->ShortCut(), scCtrl | 'R');
    // The text after the tab becomes the item's shortcut and is stripped from its caption.
    EXPECT_EQ(toolsItem->Items(0)->Caption(), "&Run");
    EXPECT_TRUE(run.shortcut().isEmpty()) << "the action keeps its own state";
    EXPECT_TRUE(toolsItem->Items(1)->IsLine());
    EXPECT_TRUE(toolsItem->Items(2)->Checked());

    form.show();
    tools->popup(QPoint(0, 0));
    QApplication::processEvents();
    tools->setActiveAction(nullptr);
    const QImage shown = tools->grab().toImage();
    // When the environment variable names a folder, the grabbed drop-down is saved there as a
    // picture.
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        shown.save(QString::fromUtf8(folder) + QStringLiteral("/xp-drop-down.png"));
    // The XP outline, image column and white body, and a checked box in the image column.
    EXPECT_EQ(Pixel(shown, 0, 10), QColor(102, 102, 102));
    EXPECT_EQ(Pixel(shown, 1, 10), QColor(216, 216, 209));
    const QRect checked = tools->actionGeometry(compare);
    // A checked item without an image gets the checked box in the image column: the box's outline
    // at the item's left, white body near its right.
    EXPECT_EQ(Pixel(shown, checked.left(), checked.center().y()), QColor(10, 36, 106));
    EXPECT_EQ(Pixel(shown, checked.right() - 2, checked.center().y()), QColor(Qt::white));
    tools->close();

    run.setEnabled(false);
    // A change to the action's state reaches the menu item.
    EXPECT_FALSE(toolsItem->Items(0)->Enabled());
    tools->removeAction(&run);
    EXPECT_EQ(toolsItem->Count(), 2);
    delete compare;
    // Removing an action, or deleting it, removes its menu item.
    EXPECT_EQ(toolsItem->Count(), 1);
}

TEST_F(MenuFixture, ARightToLeftMenuMirrorsTheItemFromItsRightEdge)
{
    TMenuItem* open = Item(file, "&Open", scCtrl | 'O', 0);
    LoggingPainter* painter = UseXP();
    menu->MenuBar()->setLayoutDirection(Qt::RightToLeft);
    const QImage picture = Draw(open, Rect(0, 0, 200, 26), 0);
    // Mirrored, the 26-pixel image column ends at the item's right edge: 200 - 26 = 174.
    EXPECT_EQ(painter->ItemLayout().Image, Rect(174, 0, 200, 26));
    // The caption ends 2 pixels before the column, 172 = 200 - 28, as 28 is its start left to
    // right.
    EXPECT_EQ(painter->ItemLayout().CaptionRect.Right, 172);
    // The image column on the right, the red image 3 from the item's right edge.
    EXPECT_EQ(Pixel(picture, 198, 10), QColor(216, 216, 209));
    // The red image now runs 3 pixels in from the right edge, over x 181 to 196.
    EXPECT_EQ(Pixel(picture, 185, 10), QColor(Qt::red));
    EXPECT_EQ(Pixel(picture, 5, 10), QColor(Qt::white));
    // The caption's ink lies at the right of the text column.
    int rightmostInk = -1;
    for (int x = 0; x < 172; ++x)
        for (int y = 4; y < 22; ++y)
            if (qGray(picture.pixel(x, y)) < 128)
                rightmostInk = std::max(rightmostInk, x);
    EXPECT_GT(rightmostInk, 150);
    menu->MenuBar()->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(MenuFixture, ARightToLeftMenuReadsItsCaptionsRightToLeft)
{
    TMenuItem* print = Item(file, "Print...");
    UseXP();
    // Rows of ink in the leftmost inked column of the caption area.
    const auto firstColumnInk = [](const QImage& picture, int left, int right) {
        // Scans columns left to right and returns how many rows of the first inked column are
        // dark; 0 when no column has ink.
        for (int x = left; x < right; ++x) {
            int ink = 0;
            for (int y = 3; y < 23; ++y)
                ink += qGray(picture.pixel(x, y)) < 110 ? 1 : 0;
            if (ink > 0)
                return ink;
        }
        return 0;
    };
    const QImage leftToRight = Draw(print, Rect(0, 0, 200, 26), 0);
    menu->MenuBar()->setLayoutDirection(Qt::RightToLeft);
    const QImage rightToLeft = Draw(print, Rect(0, 0, 200, 26), 0);
    menu->MenuBar()->setLayoutDirection(Qt::LeftToRight);
    // Left to right the caption starts with the stem of the P; read right to left the dots come
    // first.
    EXPECT_GE(firstColumnInk(leftToRight, 28, 200), 5);
    const int dots = firstColumnInk(rightToLeft, 0, 172);
    EXPECT_GT(dots, 0);
    // Read right to left the three dots of "..." come first, and a dot's column has ink in only 1
    // or 2 rows.
    EXPECT_LE(dots, 2);
}
