// The main window's menu and tool bar: one owner-drawn main menu whose every item, on the bar
// and in the drop-downs, the XP painter draws in the window's colours with the commands' images,
// and the tool bar's commands in their order.

#include "src/run/ShellTestSupport.h"

#include "ExLib/run/menus/ExMainMenu.h"
#include "ExLib/run/menus/ExXPMenuItemPainter.h"

#include "Platform/graphics/Colors.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <cstdlib>
#include <map>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

struct MainMenuTest : ShellTest {
    // Finds a top-level entry by its full text, ampersand included, and gives its drop-down; it
    // gives nullptr when no entry has that text.
    QMenu* DropDown(const QString& title) const
    {
        for (QAction* top : Form->menuBar()->actions())
            if (top->text() == title)
                return top->menu();
        return nullptr;
    }
};

QColor Pixel(const QImage& image, int x, int y)
{
    // A QColor made from a QRgb drops the alpha, so grabbed pixels compare with opaque colours.
    return QColor(image.pixel(x, y));
}

} // namespace

TEST_F(MainMenuTest, EveryEntryOfEveryMenuIsAnItemOfTheXPDrawnMainMenu)
{
    Start();
    ASSERT_NE(Form->MainMenu, nullptr);
    EXPECT_EQ(Form->menuBar(), Form->MainMenu->MenuBar());
    EXPECT_EQ(Form->MainMenu->Style(), TExMenuStyle::msItemPainter);
    ASSERT_EQ(Form->MainMenu->ItemPainter(), Form->MenuPainter);
    // The painter takes the window's system colours, except the selected checked-image background,
    // which is a fixed RGB value.
    const TExXPMenuItemPainter& painter = *Form->MenuPainter;
    EXPECT_EQ(painter.ImageBackgroundColor(), clBtnFace);
    EXPECT_EQ(painter.SeparatorColor, clBtnFace);
    EXPECT_EQ(painter.ShadowColor, cl3DDkShadow);
    EXPECT_EQ(painter.CheckedImageBackColor, clBtnFace);
    EXPECT_EQ(painter.CheckedImageBackColorSelected, RGBColor(200, 210, 240));
    ASSERT_NE(Form->MainMenu->Images(), nullptr);
    EXPECT_EQ(Form->MainMenu->Images()->Width(), 16);
    EXPECT_EQ(Form->MainMenu->Images()->Height(), 16);

    const QList<QAction*> tops = Form->menuBar()->actions();
    // The bar and the main menu agree item by item. They have the same count, the item at each
    // index wraps the bar's action and drop-down at that index, and each drop-down entry matches
    // the item's child at the same index.
    ASSERT_EQ(Form->MainMenu->Items()->Count(), tops.size());
    for (qsizetype i = 0; i < tops.size(); ++i) {
        SCOPED_TRACE(tops[i]->text().toStdString());
        TMenuItem* top = Form->MainMenu->Items()->Items(static_cast<int>(i));
        EXPECT_EQ(top->Action(), tops[i]);
        ASSERT_NE(tops[i]->menu(), nullptr);
        EXPECT_EQ(top->SubMenuWidget(), tops[i]->menu());
        const QList<QAction*> entries = tops[i]->menu()->actions();
        ASSERT_EQ(top->Count(), entries.size());
        for (qsizetype j = 0; j < entries.size(); ++j)
            EXPECT_EQ(top->Items(static_cast<int>(j))->Action(), entries[j]);
    }
    // The commands keep their keys, the entries show them.
    EXPECT_EQ(Form->acSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    // The File menu is the first item; ShortCut keeps the key as scCtrl or-ed with the letter.
    TMenuItem* file = Form->MainMenu->Items()->Items(0);
    for (int j = 0; j < file->Count(); ++j) {
        if (file->Items(j)->Action() == Form->acSave) {
            EXPECT_EQ(file->Items(j)->ShortCut(), scCtrl | 'S');
        }
    }
}

TEST_F(MainMenuTest, AltFOpensTheFileMenuDrawnByTheXPPainterWithTheCommandsImages)
{
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->activateWindow();
    QMenu* file = DropDown(QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    QTest::keyClick(Form->menuBar(), Qt::Key_F, Qt::AltModifier);
    QApplication::processEvents();
    if (!file->isVisible()) // why: the offscreen platform may give the bar no key focus
        Form->menuBar()->setActiveAction(file->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    // No entry is highlighted before the grab, so every pixel shows the resting drawing.
    file->setActiveAction(nullptr);
    const QImage shown = file->grab().toImage();
    const QColor face = ToQColor(ColorToRGB(clBtnFace));
    EXPECT_EQ(Pixel(shown, 0, 10), QColor(102, 102, 102)) << "the flat outline";
    EXPECT_EQ(Pixel(shown, 1, 10), face) << "the image column in the button face";
    // New shows its image in the image column, and its caption on the white body.
    const QRect entry = file->actionGeometry(file->actions().value(0));
    // New's image lies in the 16-by-16 square from left+3 and top+4; more than 20 pixels unlike
    // the face colour show that an image was drawn.
    int imagePixels = 0;
    for (int y = entry.top() + 4; y < entry.top() + 20; ++y)
        for (int x = entry.left() + 3; x < entry.left() + 19; ++x)
            imagePixels += Pixel(shown, x, y) != face;
    EXPECT_GT(imagePixels, 20);
    EXPECT_EQ(Pixel(shown, entry.right() - 4, entry.top() + 2), QColor(Qt::white));
    // With ZENTU_SHOTS set, the grab is saved as a picture in that folder.
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        shown.save(QString::fromUtf8(folder) + QStringLiteral("/main-menu-file.png"));
    file->close();
}

// Close Other Files is not one of the document commands: without a document its entry is drawn in
// black like Open's while Close is greyed, and choosing it closes nothing and asks nothing.
TEST_F(MainMenuTest, CloseOtherFilesStaysEnabledWithoutADocumentAndClosesNothing)
{
    Start();
    QMenu* file = DropDown(QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    // The number of black pixels in each entry's caption, as the open menu draws it.
    const auto blackPixels = [&] {
        file->popup(Form->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
        file->setActiveAction(nullptr);
        const QImage shown = file->grab().toImage();
        file->close();
        std::map<std::string, int> black;
        for (QAction* entry : file->actions()) {
            const QRect r = file->actionGeometry(entry);
            int count = 0;
            // Columns from left+28 skip the image column. A pixel darker than grey 64 counts as
            // black, so a greyed caption counts none.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left() + 28; x <= r.right(); ++x)
                    count += qGray(shown.pixel(x, y)) < 64;
            // The key is the caption before the tab, without the shortcut text.
            black[entry->text().section(QLatin1Char('\t'), 0, 0).toStdString()] = count;
        }
        return black;
    };
    std::map<std::string, int> black = blackPixels();
    EXPECT_TRUE(Form->acCloseOther->isEnabled());
    EXPECT_GT(black["&Open..."], 0);
    EXPECT_EQ(black["&Close"], 0);
    EXPECT_GT(black["Close &Other Files"], 0);
    // Run with no document, the command leaves no editor.
    Form->acCloseOther->Execute();
    EXPECT_EQ(Form->ActiveEditorForm(), nullptr);

    // With a document open, Close turns black too, and Close Other Files stays enabled.
    ASSERT_NE(Form->OpenFile(WriteWork("a.php", ""), false, 0), nullptr);
    QApplication::processEvents();
    black = blackPixels();
    EXPECT_TRUE(Form->acCloseOther->isEnabled());
    EXPECT_GT(black["&Close"], 0);
    EXPECT_GT(black["Close &Other Files"], 0);
}

TEST_F(MainMenuTest, TheToolBarHoldsTheCommandsInTheirGroups)
{
    Start();
    std::vector<QAction*> commands;
    // Only TAction commands count, so separators and other tool bar actions do not enter the
    // compared order.
    for (QAction* action : Form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->actions())
        if (dynamic_cast<TAction*>(action))
            commands.push_back(action);
    // The explorer and library commands are looked up by name in the window's action list.
    const std::vector<QAction*> expected = {
        Form->acNewFile, Form->acClose, Form->acSave, Form->acSaveAll, Form->acUndo, Form->acRedo, Form->acCut,
        Form->acCopy, Form->acPaste, Form->acFind, Form->acReplace, Form->acExFind, Form->acInternalPreview,
        Form->acExternalPreview, Form->acRunConsole, Form->acSyntaxCheck, Form->acProjectOptions,
        Form->acEnvironmentOptions, Form->acApplicationOptions, Form->acFTPAccounts,
        Form->ActionList.Find("acProjectExplorer"), Form->ActionList.Find("acFileExplorer"),
        Form->ActionList.Find("acFTPExplorer"), Form->ActionList.Find("acCodeExplorer"),
        Form->ActionList.Find("acCodeLibrary"), Form->acFullScreen, Form->acPHPHelp,
    };
    EXPECT_EQ(commands, expected);
}
