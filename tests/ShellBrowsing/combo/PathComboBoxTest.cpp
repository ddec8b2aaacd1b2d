/*
 * Tests the path combo box. A typed path moves to the folder it names, opens the file it names, or
 * is reported as invalid with the wrong part selected. A new path is published to a linked list
 * view. The icon is hidden while the text is edited. Derived fixtures then test the folder
 * drop-down (a popup tree opened by the button): its placement, keys, clicks, scrollbar,
 * autoscroll while dragging, resizing grip and animation. They also test the completion list,
 * which offers the entries that start with the typed text. The tests use helpers built on
 * TComboTest (Dir, PathOf, MakeFile, Show, Type, Shown, Edit, Outside), and Invalid collects the
 * paths the box reports as invalid.
 */
#include "ShellBrowsing/Source/explorer/ChangeDispatch.h"
#include "ShellBrowsing/Source/explorer/ExplorerViews.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "ShellBrowsing/combo/ComboTestSupport.h"
#include "support/WaitFor.h"

#include "Platform/core/Application.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>

#include <functional>
#include <utility>

namespace {

class TPathComboBox : public TComboTest {
protected:
    void SetUp() override
    {
        TComboTest::SetUp();
        // Creates two subfolders, each holding one file, and a file at the top level, then shows
        // the top directory in the combo box.
        MakeFile("Sub/inner.txt");
        MakeFile("Other/readme.txt");
        MakeFile("notes.txt");
        Show(Dir());
    }
};

TEST_F(TPathComboBox, EnterGoesToTheTypedFolder)
{
    struct TCase {
        const char* what;
        std::string typed;
        std::string expected; // the shown folder's path
    };
    // An empty expected path means the result must be the computer folder rather than a file
    // system path. The parent case cuts Dir at its last slash.
    const TCase cases[] = {
        {"an absolute folder", PathOf("Sub"), PathOf("Sub")},
        {"an absolute folder with a trailing slash", PathOf("Other") + "/", PathOf("Other")},
        {"a folder below the shown one", "Sub", PathOf("Sub")},
        {"the parent of the shown one", "..", Dir().substr(0, Dir().rfind('/'))},
        {"the root", "/", "/"},
        {"a special folder by its name, in any case", "cOmPuTeR", ""},
        {"a virtual folder's address", "computer:///", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from Dir, so that relative text such as "Sub" or ".." resolves against
        // the same folder.
        Show(Dir());
        Type(c.typed, true);
        EXPECT_TRUE(Invalid.empty());
        ASSERT_NE(Combo().Namespace(), nullptr);
        if (c.expected.empty())
            EXPECT_TRUE(Combo().Namespace()->IsMyComputer());
        else
            EXPECT_EQ(Shown(), c.expected);
        // After a successful move the edit shows the folder's display name, fully selected and
        // marked unmodified, ready to be overwritten by the next typing.
        EXPECT_EQ(Edit().text(), Combo().Namespace()->DisplayNameNormal()) << "the edit shows the folder's name";
        EXPECT_EQ(Edit().selectedText(), Edit().text()) << "and selects it for the next typing";
        EXPECT_FALSE(Edit().Modified());
    }
    Show(Dir());
    // The desktop is found by its name, whatever the case of the letters.
    Type("DESKTOP", true);
    ASSERT_NE(Combo().Namespace(), nullptr);
    EXPECT_TRUE(Combo().Namespace()->IsDesktop());
}

TEST_F(TPathComboBox, APathThatDoesNotExistIsReportedAndItsWrongPartSelected)
{
    struct TCase {
        const char* what;
        std::string typed;
        std::string selected;
    };
    // The selection starts at the first part that does not exist and runs to the end. "Sub"
    // exists, so for Sub/nowhere/deeper only "nowhere/deeper" is selected. A name that matches
    // nothing is selected whole.
    const TCase cases[] = {
        {"a missing folder below an existing one", PathOf("Sub/nowhere/deeper"), "nowhere/deeper"},
        {"a missing top folder", "/zentu-nowhere-at-all/x", "zentu-nowhere-at-all/x"},
        {"a relative missing folder", "nowhere", "nowhere"},
        {"a relative path below an existing folder", "Sub/nowhere", "nowhere"},
        {"a name that nothing has", "No Such Place", "No Such Place"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Show(Dir());
        // Cleared for each case, so that each case checks only its own report.
        Invalid.clear();
        Type(c.typed, true);
        EXPECT_EQ(Invalid, std::vector<std::string>{c.typed});
        // A failed path leaves the shown folder and the typed text as they were.
        EXPECT_EQ(Shown(), Dir()) << "the shown folder stays";
        EXPECT_EQ(Edit().text().toStdString(), c.typed) << "the text stays for correcting";
        EXPECT_EQ(Edit().selectedText().toStdString(), c.selected);
    }
    // InvalidPathMessage puts the typed path in quotes inside a fixed sentence.
    EXPECT_EQ(InvalidPathMessage(QStringLiteral("/a/b")).toStdString(),
              "Windows can not find \"/a/b\" Please check the spelling and try again.");
}

// The warning's window takes the focus; when it comes back the wrong part is still selected.
TEST_F(TPathComboBox, AfterTheWarningOnlyTheWrongPartIsSelected)
{
    // With no OnInvalidPath handler the box shows its own warning box.
    Combo().OnInvalidPath = nullptr;
    // The real warning runs, not the test program's stand-in.
    struct TRealMessageBoxes {
        // std::exchange takes the hook out and leaves it null. The destructor puts it back, even
        // when an ASSERT leaves the test early.
        std::function<int(const TMessageBoxRequest&)> Saved = std::exchange(Application()->MessageBoxHook, nullptr);
        ~TRealMessageBoxes() { Application()->MessageBoxHook = std::move(Saved); }
    } real;
    QString caption;
    QString text;
    bool came = false;
    // Type blocks inside the modal box's event loop, and a zero-delay single shot runs inside that
    // loop. It records the caption and text, then presses Return to close the box. If no modal
    // widget is active, came stays false and the ASSERT below fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        came = true;
        caption = box->windowTitle();
        text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    const std::string typed = PathOf("Sub/nowhere/deeper");
    Type(typed, true);
    ASSERT_TRUE(came) << "the warning was shown";
    EXPECT_EQ(caption.toStdString(), "Invalid Path");
    EXPECT_EQ(text, InvalidPathMessage(QString::fromStdString(typed)));
    // The window system gives the window the focus back (here nobody else does).
    if (!QApplication::activeWindow())
        Window().activateWindow();
    // Waits until the edit has the focus again.
    ASSERT_TRUE(WaitFor([&] { return Edit().hasFocus(); })) << "the focus comes back to the edit";
    // Lets the focus-in handling finish before the selection is read.
    QApplication::processEvents();
    EXPECT_EQ(Shown(), Dir());
    EXPECT_EQ(Edit().text().toStdString(), typed);
    EXPECT_EQ(Edit().selectedText().toStdString(), "nowhere/deeper");

    // Leaving the edit and coming back to it selects the whole text again.
    Outside().setFocus();
    // Moving the focus to Outside and back to the edit selects the whole text again.
    Edit().setFocus();
    EXPECT_EQ(Edit().selectedText().toStdString(), typed);
}

TEST_F(TPathComboBox, ATypedFileIsOpenedAndItsTextKept)
{
    std::vector<std::string> opened;
    // The handler only records the path and reports success, so nothing is actually opened.
    SetShellExecuteHandler([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    for (const std::string& typed : {PathOf("notes.txt"), std::string("Sub/inner.txt")}) {
        SCOPED_TRACE(typed);
        Show(Dir());
        opened.clear();
        Type(typed, true);
        // A relative file name is resolved against Dir before it is handed to the handler.
        const std::string full = typed[0] == '/' ? typed : PathOf(typed);
        EXPECT_EQ(opened, std::vector<std::string>{full});
        // After a file is opened the combo box holds no namespace, and it shows the override icon
        // that the message names.
        EXPECT_EQ(Combo().Namespace(), nullptr);
        EXPECT_EQ(Combo().IconOverride(), DefaultSystemImageIndex(4)) << "the documents folder's icon";
        EXPECT_EQ(Edit().text().toStdString(), typed);
        EXPECT_EQ(Edit().selectedText().toStdString(), typed);
        EXPECT_TRUE(Invalid.empty());
    }
}

TEST_F(TPathComboBox, ANewPathIsPublishedToTheLinkedViewsOnce)
{
    // The list is linked through SetExplorerComboBox; when the combo box publishes a path, the
    // list shows it under its hidden root.
    TShellExplorerListview list(nullptr);
    list.SetActive(true);
    list.SetExplorerComboBox(&Combo());
    std::vector<std::string> changes;
    // A null namespace is recorded as "-".
    Combo().OnPathChange = [&](TObject*, TNamespace* ns) { changes.push_back(ns ? ns->PathBytes() : "-"); };

    Type(PathOf("Sub"), true);
    EXPECT_EQ(changes, std::vector<std::string>{PathOf("Sub")});
    TNamespace* shownRoot = list.NodeNamespace(list.HiddenRoot());
    ASSERT_NE(shownRoot, nullptr);
    EXPECT_EQ(shownRoot->PathBytes(), PathOf("Sub")) << "the list follows the combo box";

    // The same namespace object again changes nothing and publishes nothing.
    TNamespace* same = Combo().Namespace();
    // Setting the same namespace object again is ignored, so OnPathChange does not fire.
    Combo().SetPath(same);
    EXPECT_EQ(changes.size(), 1U);

    // An inactive combo box shows nothing and publishes nothing, but still reports the change.
    Combo().SetActive(false);
    // Deactivating clears and disables the edit. The next SetPath still fires OnPathChange but
    // leaves the list alone. Reactivating then publishes the stored path to the list and shows its
    // name in the edit.
    EXPECT_TRUE(Edit().text().isEmpty());
    EXPECT_FALSE(Edit().isEnabled());
    auto other = Item(PathOf("Other"));
    Combo().SetPath(other.get());
    EXPECT_EQ(list.NodeNamespace(list.HiddenRoot())->PathBytes(), PathOf("Sub"));
    EXPECT_EQ(changes.back(), PathOf("Other"));
    Combo().SetActive(true);
    EXPECT_EQ(list.NodeNamespace(list.HiddenRoot())->PathBytes(), PathOf("Other")) << "activation publishes the path";
    EXPECT_EQ(Edit().text().toStdString(), "Other");
    // Unlinks the combo box before the local list is destroyed at the end of the scope.
    list.SetExplorerComboBox(nullptr);
}

TEST_F(TPathComboBox, TheIconHidesWhileTextIsTypedAndReturnsWithTheNextPath)
{
    // ShownIconIndex is -1 while no icon is drawn and a valid index otherwise.
    EXPECT_GE(Combo().ShownIconIndex(), 0);
    Type("Su", false);
    EXPECT_TRUE(Edit().Modified());
    EXPECT_EQ(Combo().ShownIconIndex(), -1);
    // Typing dropped the completion list, so it is closed before the next path is set.
    Combo().AutoCompleteDropDown()->CloseUp(false);
    auto sub = Item(PathOf("Sub"));
    Combo().SetPath(sub.get());
    // Setting a path clears the edit's modified flag and brings the icon back.
    EXPECT_FALSE(Edit().Modified());
    EXPECT_GE(Combo().ShownIconIndex(), 0);
}

// ---- the folder drop-down

class TFolderDropDown : public TPathComboBox {
protected:
    TPopupExplorerDropDown& DropDown() { return *Combo().ExplorerDropDown(); }
    TPopupExplorerTree& Tree() { return *DropDown().Tree(); }
    std::string SelectedInTree()
    {
        // An empty string means no node is selected or the selected node has no namespace.
        TNamespace* ns = Tree().NodeNamespace(Tree().FirstSelectedNode());
        return ns ? ns->PathBytes() : std::string();
    }
    void PressButton()
    {
        const TRect button = Combo().ButtonRect();
        // Clicks the middle of the combo box's drop-down button.
        ClickAt(Combo(), QPoint(button.Left + button.Width() / 2, button.Top + button.Height() / 2));
    }
};

TEST_F(TFolderDropDown, TheButtonDropsTheTreeWithTheShownFolderSelected)
{
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    EXPECT_TRUE(DropDown().isVisible());
    // When the tree drops, its selection is the folder the combo box shows.
    EXPECT_EQ(SelectedInTree(), Dir());
    // Below the combo box, as wide as it.
    const QPoint below = Combo().mapToGlobal(QPoint(0, Combo().height()));
    // The drop-down's top left is the combo box's bottom left in screen coordinates, and its width
    // matches the combo box.
    EXPECT_EQ(DropDown().geometry().topLeft(), below);
    EXPECT_EQ(DropDown().width(), Combo().width());
    EXPECT_TRUE(DropDown().DropState() & dsBelow);

    // The classic tree shows two levels and the way to the shown folder, not its siblings.
    EXPECT_NE(Tree().FindExistingNodeByPIDL(Combo().Namespace()->AbsolutePIDL()), nullptr);
    // In the classic style the node for the shown folder exists but its sibling Sub is not shown,
    // while the computer folder is.
    auto sub = Item(PathOf("Sub"));
    EXPECT_FALSE(Tree().ItemShown(sub.get()));
    EXPECT_TRUE(Tree().ItemShown(KnownNamespaces().MyComputerFolder.get()));

    // Pressing the button again closes it.
    PressButton();
    EXPECT_FALSE(DropDown().Dropped());
    // Closing with the button changes nothing.
    EXPECT_EQ(Shown(), Dir());
}

TEST_F(TFolderDropDown, TheTreeShowsNoHourglassAndTakesTheBackgroundOffsets)
{
    // Even when asked for the wait cursor, the tree never sets an override cursor.
    EXPECT_TRUE(Tree().WaitCursorDisabled());
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    Tree().WaitCursor(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "expanding a folder of the list shows no hourglass";
    Tree().WaitCursor(false);

    // The background offsets set on the combo box's explorer options reach the tree.
    Combo().ExplorerOptions().SetBackgroundOffsetX(7);
    Combo().ExplorerOptions().SetBackgroundOffsetY(9);
    EXPECT_EQ(Tree().BackgroundOffsetX(), 7);
    EXPECT_EQ(Tree().BackgroundOffsetY(), 9);
    EXPECT_EQ(Combo().ExplorerOptions().BackgroundOffsetY(), 9);
}

TEST_F(TFolderDropDown, TheEditShowsNoCaretWhileTheTreeHangsBelowIt)
{
    // A caret that never blinks off, so that every picture of the edit shows it.
    struct TSteadyCaret {
        // The member initialiser saves the flash time before the constructor body sets it to 0.
        // The destructor puts the saved value back.
        int FlashTime = QApplication::cursorFlashTime();
        TSteadyCaret() { QApplication::setCursorFlashTime(0); }
        ~TSteadyCaret() { QApplication::setCursorFlashTime(FlashTime); }
    } steady;
    TComboEdit& edit = *Combo().Edit();
    edit.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); }));
    // A text that fits, so that moving the caret scrolls nothing.
    edit.SetEditText(QStringLiteral("ab"));
    edit.deselect();
    edit.end(false);
    const QImage withCaret = edit.grab().toImage();
    edit.setCursorPosition(0);
    // This baseline shows that the caret is visible in a grab at all. Without it, the later
    // EXPECT_EQ would pass even with a caret.
    ASSERT_NE(edit.grab().toImage(), withCaret) << "the caret shows in the picture";
    edit.end(false);

    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    // Dropping the tree cleared the edit's selection.
    EXPECT_TRUE(edit.selectedText().isEmpty());
    // The edit keeps the focus while the tree is down (the offscreen platform lets the window
    // lose it to the drop-down, which takes none).
    edit.activateWindow();
    // The focus is given back to the edit by hand, and the drop-down must still be open
    // afterwards.
    edit.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); }));
    ASSERT_TRUE(DropDown().Dropped());
    edit.deselect(); // taking the focus selected the text
    edit.end(false);
    const QImage dropped = edit.grab().toImage();
    edit.setCursorPosition(0);
    // The two grabs are the same although the caret moved, so no caret is drawn while the tree is
    // down.
    EXPECT_EQ(edit.grab().toImage(), dropped) << "no caret moves with the position";
    edit.end(false);

    DropDown().CloseUp(false);
    // Closing the tree selects the whole text again.
    EXPECT_EQ(edit.selectedText(), edit.text());
    // why: the offscreen platform hands the focus back to the window only on request.
    edit.activateWindow();
    // The window and the edit get the focus back before the last pair of grabs.
    edit.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); }));
    edit.deselect();
    edit.end(false);
    const QImage closed = edit.grab().toImage();
    edit.setCursorPosition(0);
    // With the tree closed, moving the caret changes the picture again.
    EXPECT_NE(edit.grab().toImage(), closed) << "the caret is back";
}

TEST_F(TFolderDropDown, EscapeLeavesThePathAndEnterTakesTheSelectedFolder)
{
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    // Escape closes the tree, keeps the path and leaves the edit focused with its text selected.
    QTest::keyClick(&Edit(), Qt::Key_Escape);
    EXPECT_FALSE(DropDown().Dropped());
    EXPECT_EQ(Shown(), Dir());
    EXPECT_EQ(Window().focusWidget(), &Edit()) << "the edit has the focus back";
    EXPECT_EQ(Edit().selectedText(), Edit().text());

    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    PLazyNode shown = Tree().FirstSelectedNode();
    ASSERT_NE(shown, nullptr);
    // Finds the node shown just above the selected one. Up moves the selection there and keeps the
    // tree open, and Return then goes to that folder.
    TNamespace* above = Tree().NodeNamespace(Tree().PreviousVisibleBefore(shown));
    ASSERT_NE(above, nullptr);
    const std::string parent = above->PathBytes();
    QTest::keyClick(&Edit(), Qt::Key_Up);
    EXPECT_EQ(SelectedInTree(), parent) << "the folder above the shown one in the tree";
    EXPECT_TRUE(DropDown().Dropped());
    QTest::keyClick(&Edit(), Qt::Key_Return);
    EXPECT_FALSE(DropDown().Dropped());
    EXPECT_EQ(Shown(), parent);
    // Return in the open tree takes the tree's selection, so the edit's text is never checked as a
    // path.
    EXPECT_TRUE(Invalid.empty()) << "Enter in the tree does not interpret the edit's text";

    // Any other key closes without a change.
    PressButton();
    // Any other key, such as X, closes the tree without a move.
    QTest::keyClick(&Edit(), Qt::Key_X);
    EXPECT_FALSE(DropDown().Dropped());
    EXPECT_EQ(Shown(), parent);
}

TEST_F(TFolderDropDown, AClickOutsideClosesItAndDoesNothingElse)
{
    // Counts the clicks the Outside button itself receives.
    QSignalSpy clicked(&Outside(), &QPushButton::clicked);
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    ClickAt(Outside(), QPoint(10, 10));
    EXPECT_FALSE(DropDown().Dropped());
    EXPECT_FALSE(DropDown().isVisible());
    // The first click outside only closes the drop-down; the button never sees it.
    EXPECT_EQ(clicked.count(), 0) << "the click only closed the drop-down";
    EXPECT_EQ(Shown(), Dir());
    ClickAt(Outside(), QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1) << "once closed, clicks work again";
}

TEST_F(TFolderDropDown, AClickOnAFolderInTheTreeGoesThere)
{
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    TNamespace* computer = KnownNamespaces().MyComputerFolder.get();
    PLazyNode node = Tree().FindExistingNodeByPIDL(computer->AbsolutePIDL());
    ASSERT_NE(node, nullptr);
    // A point 4 pixels into the node's rect, halfway down, over the computer folder's row.
    const TRect r = Tree().NodeDisplayRect(node, NoColumn, true);
    const QPoint p(r.Left + 4, r.Top + r.Height() / 2);
    // Hovering the row selects it; the click then goes to that folder and closes the drop-down.
    QTest::mouseMove(Tree().viewport(), p);
    QTest::mouseMove(Tree().viewport(), p + QPoint(1, 0));
    EXPECT_EQ(Tree().FirstSelectedNode(), node) << "hovering selects";
    ClickAt(*Tree().viewport(), p);
    EXPECT_FALSE(DropDown().Dropped());
    ASSERT_NE(Combo().Namespace(), nullptr);
    EXPECT_TRUE(Combo().Namespace()->IsMyComputer());
}

TEST_F(TFolderDropDown, NearTheScreensLowerEdgeItDropsUpward)
{
    const QRect screen = Window().screen()->availableGeometry();
    // The window is placed 60 pixels above the bottom of the available screen area, which leaves
    // too little room below the combo box.
    Window().move(screen.left() + 20, screen.bottom() - 60);
    QApplication::processEvents();
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    EXPECT_TRUE(DropDown().DropState() & dsAbove);
    // The drop-down opens above, with its bottom row touching the combo box's top.
    EXPECT_EQ(DropDown().geometry().bottom() + 1, Combo().mapToGlobal(QPoint(0, 0)).y());
    DropDown().CloseUp(false);

    // A list taller than either side takes the larger one and shrinks to it.
    DropDown().SetDropDownCount(1000);
    // With 1000 rows the list is taller than the room on either side. It takes the larger side,
    // above here, and shrinks to fit between the top of the screen and the combo box.
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    EXPECT_TRUE(DropDown().DropState() & dsAbove);
    EXPECT_EQ(DropDown().geometry().top(), screen.top());
    EXPECT_EQ(DropDown().geometry().bottom() + 1, Combo().mapToGlobal(QPoint(0, 0)).y());
    DropDown().CloseUp(false);
}

// ---- the completion list

class TCompletionList : public TPathComboBox {
protected:
    void SetUp() override
    {
        TPathComboBox::SetUp();
        // Adds files and a folder starting with "al" in different cases, plus a hidden dot file
        // that must never be offered.
        MakeFile("alpha.php");
        MakeFile("Alpine/x.txt");
        MakeFile("beta.txt");
        MakeFile(".alpha-hidden");
    }
    TPopupAutoCompleteDropDown& List() { return *Combo().AutoCompleteDropDown(); }
    // `names` and the volumes' mount points, sorted.
    static std::vector<std::string> Volumes(std::vector<std::string> names)
    {
        // A folder typed with its trailing slash also offers the mount points of the volumes.
        for (const TVolume& volume : UserVolumes())
            names.push_back(volume.MountPoint);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Offered()
    {
        std::vector<std::string> texts;
        for (const QString& text : List().Tree()->ShownTexts())
            texts.push_back(text.toStdString());
        // Sorted, so the comparison does not depend on the order of the list.
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

TEST_F(TCompletionList, TypingListsTheEntriesThatStartWithTheText)
{
    struct TCase {
        const char* what;
        std::string typed;
        std::vector<std::string> expected;
    };
    const std::string d = Dir() + "/";
    // Matching ignores case and leaves hidden entries out, even when the dot is typed. A folder
    // that does not exist gives an empty list, but the list still drops.
    const TCase cases[] = {
        {"a prefix, files and folders, hidden left out", d + "al", {d + "Alpine", d + "alpha.php"}},
        {"any case", d + "ALP", {d + "Alpine", d + "alpha.php"}},
        {"the whole name", d + "beta.txt", {d + "beta.txt"}},
        {"a folder with its slash lists all of it, and the volumes",
         d,
         Volumes({d + "Alpine", d + "Other", d + "Sub", d + "alpha.php", d + "beta.txt", d + "notes.txt"})},
        {"no match", d + "zz", {}},
        {"a folder that does not exist", d + "nowhere/a", {}},
        {"a hidden entry typed with its dot", d + ".al", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Type(c.typed, false);
        EXPECT_TRUE(List().Dropped());
        EXPECT_EQ(Offered(), c.expected);
        EXPECT_EQ(Edit().text().toStdString(), c.typed) << "typing goes on in the edit";
        // Closing the list after each case means the next Type starts with the list up.
        List().CloseUp(false);
    }
}

TEST_F(TCompletionList, TheKeysWalkTheListAndEnterGoesToTheEntry)
{
    const std::string d = Dir() + "/";
    Type(d + "Al", false);
    ASSERT_TRUE(List().Dropped());
    ASSERT_EQ(Offered().size(), 2U);
    QTest::keyClick(&Edit(), Qt::Key_Down);
    // The first Down copies the first entry into the edit, with the caret at the end, and leaves
    // the list open.
    const std::string first = List().Tree()->ShownTexts().front().toStdString();
    EXPECT_EQ(Edit().text().toStdString(), first);
    EXPECT_EQ(Edit().cursorPosition(), Edit().text().size());
    EXPECT_TRUE(List().Dropped()) << "walking does not close the list";
    const std::string entry = d + "Alpine";
    const QString last = List().Tree()->ShownTexts().back();
    // Walks down until Alpine or the last entry is reached, so the loop cannot run forever if
    // Alpine is missing.
    while (Edit().text().toStdString() != entry && Edit().text() != last)
        QTest::keyClick(&Edit(), Qt::Key_Down);
    ASSERT_EQ(Edit().text().toStdString(), entry);
    QTest::keyClick(&Edit(), Qt::Key_Return);
    EXPECT_FALSE(List().Dropped());
    EXPECT_EQ(Shown(), PathOf("Alpine"));
    // Return goes to the entry, closes the list and empties it.
    EXPECT_TRUE(List().Tree()->ShownTexts().empty()) << "the list is emptied when it closes";

    // Escape leaves the text as typed and goes nowhere.
    Type(d + "be", false);
    // Escape closes the list and keeps the typed text, and the shown folder stays where it was.
    ASSERT_TRUE(List().Dropped());
    QTest::keyClick(&Edit(), Qt::Key_Escape);
    EXPECT_FALSE(List().Dropped());
    EXPECT_EQ(Edit().text().toStdString(), d + "be");
    EXPECT_EQ(Shown(), PathOf("Alpine"));
}

TEST_F(TCompletionList, AHandlerMayFillTheListItself)
{
    // The handler fills the list itself and sets handled, so exactly its two entries are offered.
    List().OnAutoCompleteUpdateList = [](TObject*, const QString& typed, TWideStringList& list, bool& handled) {
        list.Add(typed + QStringLiteral("-one"));
        list.Add(typed + QStringLiteral("-two"));
        handled = true;
    };
    Type("x", false);
    EXPECT_EQ(Offered(), (std::vector<std::string>{"x-one", "x-two"}));
}

TEST_F(TCompletionList, AClickOutsideClosesTheListAndKeepsTheText)
{
    QSignalSpy clicked(&Outside(), &QPushButton::clicked);
    Type(Dir() + "/al", false);
    ASSERT_TRUE(List().Dropped());
    // A click outside closes the list; the button does not receive it, and the typed text and
    // shown folder stay.
    ClickAt(Outside(), QPoint(5, 5));
    EXPECT_FALSE(List().Dropped());
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(Edit().text().toStdString(), Dir() + "/al");
    EXPECT_EQ(Shown(), Dir());
}

} // namespace

namespace {

class TDropDownWindow : public TFolderDropDown {
protected:
    void SetUp() override
    {
        TFolderDropDown::SetUp();
        // Twelve extra sibling folders. In the enhanced style, with 4 rows per drop-down, the tree
        // becomes taller than its window.
        for (int i = 0; i < 12; ++i)
            MakeDir("folder" + std::to_string(i));
        // Siblings of the shown folder are listed, so that the tree is taller than the window.
        DropDown().SetComboBoxStyle(TComboBoxStyle::cbsVETEnhanced);
        DropDown().SetDropDownCount(4);
    }
    void LetTimersRun(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        // Pumps events for about ms milliseconds, without sleeping.
        while (clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(TDropDownWindow, TheScrollBarShowsWhenTheTreeIsTallerAndScrollsIt)
{
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    TOwnerDrawScrollbar& bar = *DropDown().Scrollbar();
    EXPECT_FALSE(bar.isHidden());
    // The bar mirrors the tree's scrolling. Range is the tree's RangeY, PageSize is its client
    // height, and Position is the negated OffsetY, since OffsetY goes negative as the tree scrolls
    // down.
    EXPECT_EQ(bar.Range(), Tree().RangeY());
    EXPECT_EQ(bar.Max(), Tree().RangeY() - Tree().ClientHeight());
    EXPECT_EQ(bar.PageSize(), Tree().ClientHeight());
    // The tree's width is the drop-down's width minus 2 minus the bar's width.
    EXPECT_EQ(Tree().width(), DropDown().width() - 2 - bar.width()) << "the list leaves room for the bar";
    EXPECT_EQ(bar.Position(), -Tree().OffsetY());

    const int before = Tree().OffsetY();
    const TRect down = bar.DownButtonRect();
    // A click just inside the down button's top left scrolls the tree, and the bar follows it.
    ClickAt(bar, QPoint(down.Left + 2, down.Top + 2));
    EXPECT_LT(Tree().OffsetY(), before) << "the bar's button scrolls the tree";
    EXPECT_EQ(bar.Position(), -Tree().OffsetY());

    // A shorter tree hides the bar and gives the list the whole width.
    DropDown().CloseUp(false);
    // The classic style with 40 rows makes the tree fit, so the bar is hidden and the tree takes
    // the full width minus 2.
    DropDown().SetComboBoxStyle(TComboBoxStyle::cbsClassic);
    DropDown().SetDropDownCount(40);
    PressButton();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(Tree().width(), DropDown().width() - 2);
}

TEST_F(TDropDownWindow, DraggingBelowTheListScrollsSlowlyNearAndFastFarther)
{
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    Tree().SetOffsetY(0);
    QWidget* view = Tree().viewport();
    const int h = view->height();
    // The press is near the bottom row. Dragging 10 pixels below the view sets slow downward
    // scrolling, 40 pixels below sets fast scrolling, and above the view scrolls up. Back inside
    // the view, all four scroll bits are cleared.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, h - 5));
    QTest::mouseMove(view, QPoint(20, h + 10));
    EXPECT_TRUE(DropDown().DropState() & dsScrollDown);
    EXPECT_TRUE(DropDown().DropState() & dsSlowScroll);
    LetTimersRun(500);
    EXPECT_LT(Tree().OffsetY(), 0) << "the list scrolled down";
    QTest::mouseMove(view, QPoint(20, h + 40));
    EXPECT_TRUE(DropDown().DropState() & dsFastScroll);
    QTest::mouseMove(view, QPoint(20, -30));
    EXPECT_TRUE(DropDown().DropState() & dsScrollUp);
    QTest::mouseMove(view, QPoint(20, h / 2));
    EXPECT_EQ(DropDown().DropState() & (dsScrollUp | dsScrollDown | dsFastScroll | dsSlowScroll), 0)
        << "back inside, the scrolling stops";
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, h + 50));
    // Releasing below the rows selects nothing, so the drop-down stays open.
    EXPECT_TRUE(DropDown().Dropped()) << "a release outside the rows takes nothing";
}

TEST_F(TDropDownWindow, SwitchingToAnotherApplicationClosesIt)
{
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    QEvent deactivate(QEvent::ApplicationDeactivate);
    // An ApplicationDeactivate event sent to the application closes the drop-down without a move.
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(DropDown().Dropped());
    EXPECT_EQ(Shown(), Dir());
}

TEST_F(TDropDownWindow, TheGripResizesItAndPersistentSizingKeepsTheSize)
{
    // Runs once without and once with persistent sizing. Without it, the next drop returns to the
    // first size.
    for (const bool persistent : {false, true}) {
        SCOPED_TRACE(persistent);
        TPopupOptions options = DefaultPopupOptions;
        options.Include(TPopupOption::poSizeable);
        if (persistent)
            options.Include(TPopupOption::poPersistentSizing);
        DropDown().SetOptions(options);
        PressButton();
        ASSERT_TRUE(DropDown().Dropped());
        const QSize first = DropDown().size();
        TSizeGrabber& grip = *DropDown().Grabber();
        ASSERT_TRUE(grip.isVisible());
        // When the drop-down hangs below its anchor, the grip's bottom row is the drop-down's
        // height minus 2.
        EXPECT_EQ(grip.geometry().bottom(), DropDown().height() - 2) << "below the anchor the grip is at the bottom";
        const QPoint p(grip.width() / 2, grip.height() / 2);
        QTest::mousePress(&grip, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseMove(&grip, p + QPoint(-30, 50));
        QTest::mouseRelease(&grip, Qt::LeftButton, Qt::NoModifier, p + QPoint(-30, 50));
        // Dragging the grip by (-30, 50) changes the drop-down's size by exactly that amount.
        EXPECT_EQ(DropDown().size(), first + QSize(-30, 50));
        DropDown().CloseUp(false);
        PressButton();
        EXPECT_EQ(DropDown().size(), persistent ? first + QSize(-30, 50) : first);
        DropDown().CloseUp(false);
    }
}

TEST_F(TDropDownWindow, WithoutAScrollBarTheGripTakesItsCornerOverTheListsColour)
{
    // A red picture behind the rows, so that whatever shows through the grip's corner is seen.
    QImage red(64, 64, QImage::Format_RGB32);
    // A red background picture and a white colour, so that any red seen in the grab comes from the
    // list's picture.
    red.fill(Qt::red);
    Combo().ExplorerOptions().SetBackground(red);
    Combo().ExplorerOptions().SetColor(clWhite);
    TPopupOptions options = DefaultPopupOptions;
    options.Include(TPopupOption::poSizeable);
    DropDown().SetOptions(options);
    DropDown().SetComboBoxStyle(TComboBoxStyle::cbsClassic);
    DropDown().SetDropDownCount(40);
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    TSizeGrabber& grip = *DropDown().Grabber();
    ASSERT_TRUE(DropDown().Scrollbar()->isHidden());
    // With no scrollbar, the grip sits inside the list's area.
    ASSERT_TRUE(grip.InsideList());
    QCoreApplication::processEvents();

    const QImage image = DropDown().grab().toImage();
    const QRect g = grip.geometry();
    int redInCorner = 0;
    int redBeside = 0;
    for (int y = g.top(); y <= g.bottom(); ++y)
        for (int x = g.left(); x <= g.right(); ++x) {
            const bool red = image.pixelColor(x, y) == QColor(Qt::red);
            // Below the anchor the corner is the lower right triangle.
            const bool inCorner = (x - g.left()) * g.height() > (g.bottom() - y) * g.width() + g.height();
            // Splits the grip's pixels by its diagonal from bottom left to top right. With u = x −
            // left and v = bottom − y, inCorner holds where u·h > v·w + h (the lower right
            // triangle) and beside holds where u·h + h < v·w (the upper left triangle). Pixels on
            // the diagonal band fall in neither. For a 16×16 grip, u=15, v=0 is in the corner,
            // u=0, v=15 is beside, and u=8, v=8 is in neither.
            const bool beside = (x - g.left()) * g.height() + g.height() < (g.bottom() - y) * g.width();
            redInCorner += inCorner && red;
            redBeside += beside && red;
        }
    // No red is counted in the lower right triangle, and some red is counted in the upper left
    // one.
    EXPECT_EQ(redInCorner, 0) << "the list's picture shows through the grip";
    EXPECT_GT(redBeside, 0) << "the grip hides the list beside its corner";
}

TEST_F(TPathComboBox, TheControlShowsTheIconOnlyForAConfirmedPath)
{
    // Rendered, the icon's square differs from the box's colour only while the path stands.
    auto iconPixels = [this] {
        // Paints the combo box into an image and counts the pixels of IconRect that differ from
        // the box's colour. A count above 20 means an icon was drawn.
        QImage image(Combo().size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        Combo().PaintTo(painter);
        painter.end();
        const QColor background = ToQColor(Combo().Color());
        const TRect r = Combo().IconRect();
        int differing = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                differing += image.pixelColor(x, y) != background;
        return differing;
    };
    EXPECT_GT(iconPixels(), 20);
    Type("Sub", false);
    Combo().AutoCompleteDropDown()->CloseUp(false);
    // Typed text and an inactive box both leave the icon's square in the box's colour; Return on a
    // valid path brings the icon back.
    EXPECT_EQ(iconPixels(), 0) << "typed text hides the icon";
    QTest::keyClick(&Edit(), Qt::Key_Return);
    EXPECT_GT(iconPixels(), 20) << "the confirmed path shows it again";
    Combo().SetActive(false);
    EXPECT_EQ(iconPixels(), 0) << "an inactive box shows none";
}

} // namespace

namespace {

TEST_F(TDropDownWindow, AnAnimatedDropDownSlidesOpenToItsPlace)
{
    TPopupOptions options = DefaultPopupOptions;
    // Animation is switched on whatever the system's animation setting is, at speed 150.
    options.Exclude(TPopupOption::poRespectSysAnimationFlag);
    options.Include(TPopupOption::poAnimated);
    DropDown().SetOptions(options);
    DropDown().SetAnimationSpeed(150);
    PressButton();
    ASSERT_TRUE(DropDown().Dropped());
    const QPoint below = Combo().mapToGlobal(QPoint(0, Combo().height()));
    EXPECT_EQ(DropDown().geometry().topLeft(), below) << "it grows downward from the combo box";
    // Right after the press the drop-down is already at its anchor below the combo box but still
    // short. After 400 ms of timers it has grown past the checked height while its top left stays
    // in place.
    EXPECT_LT(DropDown().height(), 40) << "and starts small";
    LetTimersRun(400);
    EXPECT_EQ(DropDown().geometry().topLeft(), below);
    EXPECT_GT(DropDown().height(), 4 * 17);
    EXPECT_TRUE(DropDown().Dropped());
}

} // namespace
