// How the explorer windows set up their views, seen in what the views do: which items they
// list, their columns with captions, widths and alignment, the order of a sort by the type
// column, grid lines and indent in the rendered picture, and the selection they allow.

#include "src/explorers/ExplorerTestSupport.h"

#include "explorers/zuFileExplorerForm.h"
#include "explorers/zuProjectExplorerForm.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"
#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"
#include "Platform/controls/FilterComboBox.h"

#include "support/TempDir.h"

#include <QImage>
#include <QWheelEvent>

#include <map>
#include <ostream>

#include <gtest/gtest.h>

namespace {

// The names of the top-level rows in the order shown.
std::vector<std::string> RowOrder(TCustomShellExplorerTree& view)
{
    // Waits for the enumeration so that the listing is complete. Unlike ListedNames it does not
    // sort, because the sort tests check the order as shown.
    WaitUntil([&] { return !view.Enumerating(); });
    std::vector<std::string> names;
    for (PLazyNode node = view.HiddenRoot()->ChildHead; node; node = node->NextLink)
        if (TNamespace* ns = view.NodeNamespace(node))
            names.push_back(ns->ParsingNameInFolder().toStdString());
    return names;
}

// A column as the tests compare it: its caption, its width in pixels and whether coVisible is set.
// PrintTo lets gtest print a mismatch readably and marks hidden columns.
struct TColumnSeen {
    std::string Caption;
    int Width;
    bool Visible;
    bool operator==(const TColumnSeen&) const = default;
    friend void PrintTo(const TColumnSeen& c, std::ostream* os)
    {
        *os << '"' << c.Caption << "\" " << c.Width << (c.Visible ? "" : " hidden");
    }
};

// Reads every header column in index order, so a comparison also checks the column order.
std::vector<TColumnSeen> ColumnsSeen(TCustomShellExplorerTree& view)
{
    std::vector<TColumnSeen> seen;
    TLazyTreeColumns& columns = view.Header().Columns();
    for (int i = 0; i < columns.Count(); ++i)
        seen.push_back({columns.ColumnAt(i)->Text().toStdString(), columns.ColumnAt(i)->Width(),
                        columns.ColumnAt(i)->Options().Contains(coVisible)});
    return seen;
}

// Both explorers are expected to show these nine columns, each 200 pixels wide, with the last four
// hidden.
const std::vector<TColumnSeen> NineColumns{
    {"Name", 200, true},     {"Size", 200, true},    {"Type", 200, true},     {"Modified", 200, true},
    {"Attributes", 200, true}, {"Accessed", 200, false}, {"Created", 200, false}, {"DOS Name", 200, false},
    {"Path", 200, false},
};

// Invalidate marks the whole view for repainting before the viewport is grabbed into an image.
QImage Picture(TCustomShellExplorerTree& view)
{
    view.Invalidate();
    return view.viewport()->grab().toImage();
}

// Rows of the picture in which the pixel column `x` differs from the same view painted without
// `option`: the marks that option paints there.
int RowsChangedWithout(TCustomShellExplorerTree& view, TLTPaintOption option, int x, bool vertical)
{
    // The option is removed only for the second picture and put back afterwards, which leaves the
    // view as it was. With vertical true, x is a pixel column and the loop walks down it; with
    // vertical false, x is a pixel row and the loop walks across it, so x = 16 compares every
    // pixel of row 16.
    const QImage with = Picture(view);
    TCustomLazyTreeOptions& options = view.TreeOptions();
    options.SetPaintOptions(options.PaintOptions() - option);
    const QImage without = Picture(view);
    options.SetPaintOptions(options.PaintOptions() + option);
    int changed = 0;
    const int count = vertical ? with.height() : with.width();
    for (int i = 0; i < count; ++i) {
        const QPoint at = vertical ? QPoint(x, i) : QPoint(i, x);
        if (with.pixel(at) != without.pixel(at))
            ++changed;
    }
    return changed;
}

// The fixture writes a small site into a temporary folder and creates the docking style, which is
// owned by Owner and passed to both forms.
class ExplorerViewSetup : public ::testing::Test {
protected:
    ExplorerViewSetup()
    {
        // The type names order these files otherwise than their extensions do.
        Files.Write("site/a.zz", "z");
        Files.Write("site/b.txt", "text");
        Files.Write("site/c.php", "<?php");
        // The leading dot makes this file hidden: the project view must leave it out, while the
        // file explorer's list shows it.
        Files.Write("site/.hidden.php", "<?php");
        // Gives the folder sub a child, so that the indent test has a row to expand.
        Files.Write("site/sub/inner.php", "<?php");
        Style = new TExDockVSNetStyle(&Owner);
    }

    // The rows of "site" in the order of their extensions, folders first.
    static std::vector<std::string> ByExtension() { return {"sub", "c.php", "b.txt", "a.zz"}; }
    // `names` in the order of their type names.
    std::vector<std::string> ByTypeName(TCustomShellExplorerTree& view, std::vector<std::string> names)
    {
        // Maps each top-level name to its type text. A name the view does not list gets an empty
        // type through operator[]. stable_sort keeps names with equal type text in the order they
        // were passed in.
        std::map<std::string, QString> types;
        for (PLazyNode node = view.HiddenRoot()->ChildHead; node; node = node->NextLink)
            if (TNamespace* ns = view.NodeNamespace(node))
                types[ns->ParsingNameInFolder().toStdString()] = ns->FileTypeText();
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return QString::compare(types[a], types[b]) < 0;
        });
        return names;
    }

    TempDir Files;
    TExForm Owner{nullptr};
    TExDockVSNetStyle* Style;
};

class ProjectLocalView : public ExplorerViewSetup {
protected:
    // Current is initialised from Projects and Settings, which works because those are declared
    // above it and so are constructed first.
    ProjectLocalView()
        : Projects(Files.File("projects.dat")), Settings(Files.File("Zentupad.dat")),
          Current(Projects, Settings, Files.File("site") + "/")
    {
        TProjectExplorerServices services;
        services.Project = &Current;
        services.Projects = &Projects;
        services.Settings = &Settings;
        Form = std::make_unique<TProjectExplorerForm>(Style, services);
        Form->resize(500, 600);
        Current.SetLocalPath(Files.File("site"));
        Form->show();
    }
    // The form is destroyed in the destructor body, which runs before any member or base of the
    // fixture is destroyed.
    ~ProjectLocalView() override { Form.reset(); }

    TShellExplorerTreeview& View() { return *Form->LocalView; }

    TIniFileEx Projects;
    TIniFileEx Settings;
    TCurrentProject Current;
    std::unique_ptr<TProjectExplorerForm> Form;
};

TEST_F(ProjectLocalView, ListsFoldersAndFilesButNoHiddenOnes)
{
    // ListedNames sorts, so this checks the set: the three visible files and sub, without
    // .hidden.php.
    EXPECT_EQ(ListedNames(View()), (std::vector<std::string>{"a.zz", "b.txt", "c.php", "sub"}));
}

TEST_F(ProjectLocalView, ShowsTheNineColumnsWithSizeLeftAligned)
{
    EXPECT_TRUE(View().Header().Options().Contains(hoVisible));
    EXPECT_TRUE(View().Header().Widget()->isVisible());
    ASSERT_EQ(ColumnsSeen(View()), NineColumns);
    EXPECT_EQ(View().Header().Columns().ColumnAt(1)->Alignment(), TAlignment::taLeftJustify);
    EXPECT_EQ(View().Header().Style(), TLTHeaderStyle::hsXPStyle);
}

TEST_F(ProjectLocalView, SortsTheTypeColumnByExtension)
{
    // The first call only waits for the listing, and its result is dropped. The assertion makes
    // sure that the fixture's files really order differently by type name than by extension.
    RowOrder(View());
        ASSERT_NE(ByTypeName(View(), ByExtension()), ByExtension()) << "the files must tell the two orders apart";
    // Column 2 is Type. The expected order puts folders first, then the files by extension: sub,
    // c.php, b.txt, a.zz.
    View().SortByColumn(2);
    EXPECT_EQ(RowOrder(View()), ByExtension());
}

TEST_F(ProjectLocalView, IndentsChildrenBy19PixelsAndDrawsBothGridLines)
{
    PLazyNode sub = NodeNamed(View(), "sub");
    ASSERT_NE(sub, nullptr);
    View().SetNodeExpanded(sub, true);
    PLazyNode inner = NodeNamed(View(), "inner.php", sub);
    ASSERT_NE(inner, nullptr);
    // Children are indented by the difference between the left edges of the two name rectangles,
    // both taken in column 0.
    EXPECT_EQ(View().NodeDisplayRect(inner, 0, true).Left - View().NodeDisplayRect(sub, 0, true).Left, 19);

    // Dotted vertical lines at the Name column's right edge (every other pixel of the four rows),
    // horizontal ones between the rows.
    EXPECT_GT(RowsChangedWithout(View(), toShowVertGridLines, 199, true), 17 * 4 / 2 - 1);
    // Rows are 17 pixels high here. Pixel column 199 is the last pixel of the 200-pixel Name
    // column, and the vertical check needs more than 17*4/2-1 = 33 changed pixels there. Pixel row
    // 16 is the bottom of the first row, where the horizontal lines must change more than 100
    // pixels.
    EXPECT_GT(RowsChangedWithout(View(), toShowHorzGridLines, 17 - 1, false), 100);
}

TEST_F(ProjectLocalView, KeepsOneRowSelectedAndAnimatesExpansion)
{
    // The view keeps one selection: selecting b.txt after a.zz drops a.zz.
    PLazyNode first = NodeNamed(View(), "a.zz");
    PLazyNode second = NodeNamed(View(), "b.txt");
    View().SetNodeSelected(first, true);
    View().SetNodeSelected(second, true);
    EXPECT_FALSE(View().GetNodeSelected(first));
    EXPECT_TRUE(View().GetNodeSelected(second));
    EXPECT_TRUE(View().TreeOptions().AnimationOptions().Contains(toAnimatedToggle));
    EXPECT_TRUE(View().TreeOptions().AutoOptions().Contains(toAutoScrollOnExpand));
    EXPECT_TRUE(View().Has(toForceHideRecycleBin));
}

class FileExplorerViews : public ExplorerViewSetup {
protected:
    FileExplorerViews() : Settings(Files.File("Zentupad.dat"))
    {
        // LastPath is written before the form is built, so the views start in the site folder.
        Settings::Application::LastPath.Write(Settings, Files.File("site"));
        // The callback takes a path and does nothing, since these tests open nothing.
        Form = std::make_unique<TFileExplorerForm>(Style, &Settings, [](const std::string&) {});
        Form->resize(500, 700);
        Form->show();
    }
    ~FileExplorerViews() override { Form.reset(); }

    TShellExplorerListview& List() { return *Form->LocalListView; }
    TShellExplorerTreeview& Tree() { return *Form->LocalTreeView; }

    TIniFileEx Settings;
    std::unique_ptr<TFileExplorerForm> Form;
};

TEST_F(FileExplorerViews, TheListShowsFilesHiddenOnesIncludedInNineColumnsWithSizeRightAligned)
{
    // Unlike the project view, the list shows .hidden.php and leaves out the folder sub.
    EXPECT_EQ(ListedNames(List()), (std::vector<std::string>{".hidden.php", "a.zz", "b.txt", "c.php"}));
    ASSERT_EQ(ColumnsSeen(List()), NineColumns);
    EXPECT_EQ(List().Header().Columns().ColumnAt(1)->Alignment(), TAlignment::taRightJustify);
    EXPECT_EQ(List().Header().Style(), TLTHeaderStyle::hsXPStyle);
    EXPECT_EQ(List().ColumnMenuItemCount(), 8);
    EXPECT_EQ(List().LineMode(), TLTLineMode::lmBands);
    EXPECT_EQ(List().CheckImageKind(), TCheckImageKind::ckXP);
}

TEST_F(FileExplorerViews, TheListSortsTheTypeColumnByTypeNameAndDrawsVerticalGridLinesOnly)
{
    // As in the project view test, this call only waits for the listing.
    RowOrder(List());
    std::vector<std::string> files{"a.zz", "b.txt", "c.php"};
    const std::vector<std::string> byType = ByTypeName(List(), files);
    ASSERT_NE(byType, files) << "the files must tell the two orders apart";
    List().SortByColumn(2);
    std::vector<std::string> shown = RowOrder(List());
    // The hidden file is dropped because ByTypeName was given only the other three files, so its
    // place in the sort is not checked.
    std::erase(shown, ".hidden.php");
    EXPECT_EQ(shown, byType);

    // The same probe as for the project view, at the list's Name column edge. The list has no
    // horizontal lines, so only the option is checked.
    EXPECT_GT(RowsChangedWithout(List(), toShowVertGridLines, 199, true), 17 * 4 / 2 - 1);
    EXPECT_FALSE(List().TreeOptions().PaintOptions().Contains(toShowHorzGridLines));
    EXPECT_TRUE(List().TreeOptions().PaintOptions().Contains(toThemeAware));
}

TEST_F(FileExplorerViews, TheTreeHasNoHeaderAndSelectsSeveralSiblings)
{
    EXPECT_EQ(Tree().ColumnDetails(), TColumnDetailType::cdUser);
    // The header is hidden, yet it carries exactly the resize and drag options.
    EXPECT_FALSE(Tree().Header().Widget()->isVisible());
    EXPECT_EQ(Tree().Header().Options(), (TLTHeaderOptions{hoColumnResize, hoDrag}));
    PLazyNode root = Tree().RootNode();
    ASSERT_NE(root, nullptr);
    Tree().SetNodeExpanded(root, true);
    ASSERT_NE(root->ChildHead, nullptr);
    // why: the list would follow the selection and the tree the list again.
    Tree().SuppressChangeLinks();
    Tree().DeselectAll();
    ASSERT_NE(root->ChildHead->NextLink, nullptr);
    // Two sibling children of the root stay selected together, unlike rows in the project view.
    Tree().SetNodeSelected(root->ChildHead, true);
    Tree().SetNodeSelected(root->ChildHead->NextLink, true);
    EXPECT_TRUE(Tree().GetNodeSelected(root->ChildHead));
    EXPECT_TRUE(Tree().GetNodeSelected(root->ChildHead->NextLink));
    // Opening a zip file runs it, never browses into it.
    EXPECT_FALSE(Tree().Has(toBrowseExecuteZipFolder));
    EXPECT_TRUE(Tree().TreeOptions().PaintOptions().Contains(toShowBackground));
}

} // namespace

namespace {

TEST_F(ProjectLocalView, ShowsTheBackgroundPicture)
{
    // Waits for the listing so that the view is painted complete before it is grabbed.
    ListedNames(View());
    EXPECT_TRUE(ShowsBackgroundPicture(View()));
}

TEST_F(FileExplorerViews, BothViewsShowTheBackgroundPicture)
{
    ListedNames(List());
    EXPECT_TRUE(ShowsBackgroundPicture(List()));
    // A huge negative offset scrolls the tree down as far as it goes, so its lower right corner
    // shows only background. The offset is reset afterwards.
    Tree().SetOffsetY(-100000);
    EXPECT_TRUE(ShowsBackgroundPicture(Tree()));
    Tree().SetOffsetY(0);
}

TEST_F(FileExplorerViews, TheWheelScrollsTheTreeOnlyWhileAViewOfTheWindowHasTheFocus)
{
    ListedNames(List());
    // The tree is scrolled down first so that an upward turn has room to raise OffsetY; the
    // assertion checks that it did move.
    Tree().SetOffsetY(-100);
    const int top = Tree().OffsetY();
    ASSERT_LT(top, 0);
    const auto turn = [this] {
        const QPointF at(20, 20);
        // angleDelta (0, 360) is three upward notches of 120. sendEvent delivers the event
        // straight to the tree's viewport, so only the focus decides whether the tree scrolls.
        QWheelEvent wheel(at, Tree().viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Tree().viewport(), &wheel);
    };
    Form->activateWindow();
    Form->FilterEdit->setFocus();
    turn();
    EXPECT_EQ(Tree().OffsetY(), top);
    // The focus arrives through events, hence the wait before the next turn.
    List().setFocus();
    ASSERT_TRUE(WaitUntil([this] { return List().hasFocus(); }, 3000));
    turn();
    EXPECT_EQ(Tree().OffsetY(), top) << "the focused list takes the wheel";
    Tree().setFocus();
    ASSERT_TRUE(WaitUntil([this] { return Tree().hasFocus(); }, 3000));
    turn();
    // Only when the tree itself has the focus does the turn raise the offset toward zero.
    EXPECT_GT(Tree().OffsetY(), top);
}

} // namespace
