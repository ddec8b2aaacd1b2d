#pragma once
// Helpers of the explorer window tests: waiting while posted messages arrive, the names a view
// lists, and whether a view shows the background picture.

#include "support/WaitFor.h"
#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "TreeView/Source/header/LTHeader.h"

#include "explorers/zuProgramBitmaps.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Lets posted messages arrive until `done` holds or `ms` milliseconds passed; listings of big
// folders on a loaded machine take longer than WaitFor's default.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    return WaitFor(done, ms);
}

// The in-folder names of the children of `parent` (the top level for nil), sorted.
inline std::vector<std::string> ListedNames(TCustomShellExplorerTree& view, PLazyNode parent = nullptr)
{
    // A list reads its folder on the enumeration thread: the names are those of the whole folder.
    WaitUntil([&] { return !view.Enumerating(); });
    std::vector<std::string> names;
    PLazyNode start = parent ? parent : view.HiddenRoot();
    for (PLazyNode node = start->ChildHead; node; node = node->NextLink)
        if (TNamespace* ns = view.NodeNamespace(node))
            names.push_back(ns->ParsingNameInFolder().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// The node of the child named `name` of `parent` (the top level for nil), or nil.
inline PLazyNode NodeNamed(TCustomShellExplorerTree& view, const std::string& name, PLazyNode parent = nullptr)
{
    WaitUntil([&] { return !view.Enumerating(); });
    PLazyNode start = parent ? parent : view.HiddenRoot();
    for (PLazyNode node = start->ChildHead; node; node = node->NextLink)
        if (TNamespace* ns = view.NodeNamespace(node); ns && ns->ParsingNameInFolder().toStdString() == name)
            return node;
    return nullptr;
}

// Selects only `node`, as a click on it does.
inline void SelectOnly(TCustomShellExplorerTree& view, PLazyNode node)
{
    view.DeselectAll();
    view.SetNodeSelected(node, true);
    view.AssignFocusedNode(node);
}

// The in-folder name of the row at the top of the view, "" for none.
inline std::string TopRowName(TCustomShellExplorerTree& view)
{
    WaitUntil([&] { return !view.Enumerating(); });
    QCoreApplication::processEvents();
    PLazyNode top = view.NodeAtTop();
    TNamespace* ns = top ? view.NodeNamespace(top) : nullptr;
    return ns ? ns->ParsingNameInFolder().toStdString() : std::string();
}

// Scrolls the top-level row `top` to the top of the view and focuses and selects the row
// `focused` further down, as the user leaves a view before refreshing it.
inline void ScrollAndFocus(TCustomShellExplorerTree& view, const std::string& top, const std::string& focused)
{
    view.SetNodeAtTop(NodeNamed(view, top));
    SelectOnly(view, NodeNamed(view, focused));
    QCoreApplication::processEvents();
}

// The in-folder name of the focused row, "" for none.
inline std::string FocusedName(TCustomShellExplorerTree& view)
{
    PLazyNode focus = view.FocusNode();
    TNamespace* ns = focus ? view.NodeNamespace(focus) : nullptr;
    return ns ? ns->ParsingNameInFolder().toStdString() : std::string();
}

// Types `text` into the view as keys, then waits until its type-ahead search has ended, so that
// the next keys start a new one.
inline void TypeAhead(TCustomShellExplorerTree& view, const char* text)
{
    QTest::keyClicks(&view, QString::fromUtf8(text));
    QTest::qWait(static_cast<int>(view.IncrementalSearchTimeout()) + 200);
}

// Letters typed into a view, the name the focus moves to, and the paths Enter then opens (none
// for a folder or a link).
struct TypeAheadCase {
    const char* Typed;
    const char* Found;
    std::vector<std::string> Opened;
};

// Types each case's letters, checks the focused name, then presses Enter and checks what the
// view opened into `opened`.
inline void CheckTypeAheadAndEnter(TCustomShellExplorerTree& view, const std::vector<TypeAheadCase>& cases,
                                   std::vector<std::string>& opened)
{
    for (const TypeAheadCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TypeAhead(view, c.Typed);
        EXPECT_EQ(FocusedName(view), c.Found);
        opened.clear();
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_EQ(opened, c.Opened);
    }
}

// Double-clicks the middle of the row's name with the left button as a mouse does: a click,
// then the second press (Qt's double-click event) and its release.
inline void DoubleClickRow(TCustomShellExplorerTree& view, PLazyNode node)
{
    view.MakeNodeVisible(node);
    const TRect r = view.NodeDisplayRect(node, view.Header().Columns().Count() > 0 ? 0 : NoColumn, true);
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Whether the lower right corner of the view, where no row reaches, shows the picture "B1":
// more than one colour, all of them the picture's.
inline bool ShowsBackgroundPicture(QAbstractScrollArea& view)
{
    view.viewport()->update();
    const QImage shown = view.viewport()->grab().toImage();
    const QImage tile = ProgramBitmap("B1");
    std::set<QRgb> tileColours;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            tileColours.insert(tile.pixel(x, y));
    std::set<QRgb> seen;
    for (int y = shown.height() - 40; y < shown.height() - 2; ++y)
        for (int x = shown.width() - 60; x < shown.width() - 2; ++x) {
            if (!tileColours.contains(shown.pixel(x, y)))
                return false;
            seen.insert(shown.pixel(x, y));
        }
    return seen.size() > 1;
}
