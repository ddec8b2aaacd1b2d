// The docking framework's small procedures and its general zone tree.

#include "ExLib/run/docking/support/ExDockSupportClass.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"

#include "Platform/core/Exceptions.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

// Hex text turns each byte into two uppercase digits. Reading it back takes the digits in pairs,
// so an odd last digit is dropped, and any character that is not a hex digit raises EConvertError.
// An empty stream and empty text both give nothing.
TEST(ExDockSupport, HexTextOfStreams)
{
    // The length 5 is passed because the bytes start with zeros; built from the literal alone, the
    // string would stop at the first zero byte and the stream would be empty.
    TMemoryStream bytes(std::string("\x00\x00\x04\x00\xAB", 5));
    EXPECT_EQ(StreamToHexText(bytes), "00000400AB");
    TMemoryStream empty;
    EXPECT_EQ(StreamToHexText(empty), "");

    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"0A1", "\x0A"},          // a last single digit is ignored
        {"ff00", std::string("\xFF\x00", 2)},
        {"", ""},
    };
    for (const Case& c : cases) {
        TMemoryStream s;
        // The case "ff00" shows that reading accepts lowercase digits, although writing gives
        // uppercase.
        HexTextToStream(s, c.text);
        EXPECT_EQ(std::string(s.View()), c.bytes) << c.text;
    }
    TMemoryStream bad;
    EXPECT_THROW(HexTextToStream(bad, "0G"), EConvertError);
}

// The lookup matches the whole name with its letter case, so the same letters in lowercase find
// nothing, and an empty name matches no form.
TEST(ExDockSupport, FindFormByNameComparesLetterCase)
{
    TCustomForm form(nullptr);
    form.SetName("ProjectExplorerForm");
    EXPECT_EQ(FindFormByName("ProjectExplorerForm"), &form);
    EXPECT_EQ(FindFormByName("projectexplorerform"), nullptr);
    EXPECT_EQ(FindFormByName(""), nullptr);
}

TEST(ExDockSupport, DesktopLocksNest)
{
    // The lock is a counter shared by the whole process, so this starting state holds only if no
    // earlier test left a lock behind.
    EXPECT_FALSE(DesktopUpdatesLocked());
    LockDesktopUpdates();
    // Two locks need two unlocks: the first unlock only lowers the count, and the desktop is
    // released when the count reaches zero.
    LockDesktopUpdates();
    UnlockDesktopUpdates();
    EXPECT_TRUE(DesktopUpdatesLocked()) << "only the outermost unlock releases";
    UnlockDesktopUpdates();
    EXPECT_FALSE(DesktopUpdatesLocked());
    {
        // The guard locks when it is constructed and unlocks when its scope ends.
        const TDesktopUpdateLock lock;
        EXPECT_TRUE(DesktopUpdatesLocked());
    }
    EXPECT_FALSE(DesktopUpdatesLocked());
}

// Locking turns off painting for the windows shown at that moment, and the outermost unlock turns
// it back on only for those. A window never shown, and a window that had already turned its own
// painting off, are both left as they were.
TEST(ExDockSupport, TheDesktopLockHoldsTheRepaintingOfTheShownWindowsUntilTheOutermostUnlock)
{
    QWidget shown;
    shown.show();
    QWidget holding;
    holding.show();
    holding.setUpdatesEnabled(false);
    QWidget hidden;
    LockDesktopUpdates();
    EXPECT_FALSE(shown.updatesEnabled());
    LockDesktopUpdates();
    UnlockDesktopUpdates();
    EXPECT_FALSE(shown.updatesEnabled()) << "held until the outermost unlock";
    {
        QWidget goneMeanwhile;
        goneMeanwhile.show();
        // This unlock takes the count from one to zero and so releases. The lock after it takes a
        // fresh set of shown windows, which now includes goneMeanwhile.
        UnlockDesktopUpdates();
        LockDesktopUpdates();
        EXPECT_FALSE(goneMeanwhile.updatesEnabled());
    }
    // goneMeanwhile was destroyed while still held, and this last unlock releases the remaining
    // windows without it.
    UnlockDesktopUpdates();
    EXPECT_TRUE(shown.updatesEnabled());
    EXPECT_TRUE(hidden.updatesEnabled());
    EXPECT_FALSE(holding.updatesEnabled()) << "a window that held itself keeps holding";
}

// Top and bottom give 1, left and right give 2, and client, custom and none give 0.
TEST(ExDockSupport, DockOrientationOfAlign)
{
    TCustomForm form(nullptr);
    TWinControl control(nullptr, &form);
    const std::pair<TAlign, int> cases[] = {
        {TAlign::alTop, 1}, {TAlign::alBottom, 1}, {TAlign::alLeft, 2}, {TAlign::alRight, 2},
        {TAlign::alClient, 0}, {TAlign::alCustom, 0}, {TAlign::alNone, 0},
    };
    for (const auto& [align, orientation] : cases) {
        SetAlign(control, align);
        EXPECT_EQ(DockOrientationOf(&control), orientation) << static_cast<int>(align);
    }
}

// The message's LParam packs the screen position of the client point, with X in the low word and Y
// in the high word. Both are read back signed, so a point left of or above the screen origin would
// come back negative.
TEST(ExDockSupport, MouseMessagesCarryTheScreenPoint)
{
    TCustomForm form(nullptr);
    // Showing the form at a known place makes ClientToScreen differ from the client point, so the
    // test can tell the two apart.
    form.setGeometry(30, 40, 100, 100);
    form.show();
    TMessage m;
    MakeMouseMessage(form, WM_MOUSEMOVE, MK_LBUTTON, {5, 7}, m);
    const TPoint screen = form.ClientToScreen({5, 7});
    EXPECT_EQ(m.Msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(m.WParam, WPARAM(MK_LBUTTON));
    EXPECT_EQ(LowWordSigned(m.LParam), screen.X);
    EXPECT_EQ(HighWordSigned(m.LParam), screen.Y);
}

// Handlers are kept by their key pointer and share one message window, which exists only while at
// least one handler is registered. A system colour change calls every handler in the order they
// were added; other messages, such as WM_PAINT, call none.
TEST(ExDockSupport, SystemChangeHandlersComeAndGoWithTheSharedWindow)
{
    int a = 0, b = 0;
    std::vector<std::string> calls;
    // Removing a key that was never added is ignored and does not create the window.
    RemoveSystemChangeHandler(&a);
    EXPECT_EQ(SystemChangeWindow(), nullptr) << "removing what was never added changes nothing";
    AddSystemChangeHandler(&a, [&](void*, TExMsgWindow&) { calls.push_back("a"); });
    AddSystemChangeHandler(&b, [&](void*, TExMsgWindow&) { calls.push_back("b"); });
    ASSERT_NE(SystemChangeWindow(), nullptr);
    SystemChangeWindow()->Handle()->Perform(WM_SYSCOLORCHANGE);
    SystemChangeWindow()->Handle()->Perform(WM_PAINT);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    RemoveSystemChangeHandler(&a);
    // The window stays while b is still registered.
    EXPECT_NE(SystemChangeWindow(), nullptr);
    RemoveSystemChangeHandler(&b);
    EXPECT_EQ(SystemChangeWindow(), nullptr);
}

// The expected strings match a walk over first-child and next-sibling links. Pre-order visits a
// zone, then its first child's chain, then its next sibling. Post-order visits a zone after both,
// which puts A2 before A1 and B before A. Middle order visits a zone between the two.
TEST(ExDockBaseTree, ScansVisitInTheirOrder)
{
    TExDockBaseTree tree(nullptr);
    TExDockBaseZone* root = tree.TopTreeZone;
    TExDockBaseZone* a = tree.AddChildZone(root, nullptr);
    TExDockBaseZone* a1 = tree.AddChildZone(a, nullptr);
    TExDockBaseZone* a2 = tree.AddChildZone(a, nullptr);
    TExDockBaseZone* b = tree.AddChildZone(root, nullptr);
    // InsertPrevSibling puts F directly before A under the root, so the root's children become F,
    // A, B, and A moves to index 1.
    TExDockBaseZone* first = tree.InsertPrevSibling(a, nullptr);
    std::map<TExDockBaseZone*, std::string> names{{root, "R"}, {a, "A"}, {a1, "A1"}, {a2, "A2"}, {b, "B"}, {first, "F"}};
    std::string seen;
    tree.ScanProc = [&](TExDockBaseZone* z) { seen += names[z] + " "; };
    tree.PreOrderScan(root);
    EXPECT_EQ(seen, "R F A A1 A2 B ");
    seen.clear();
    tree.PostOrderScan(root);
    EXPECT_EQ(seen, "A2 A1 B A F R ");
    seen.clear();
    tree.MiddleOrderScan(root);
    EXPECT_EQ(seen, "F A1 A2 A B R ");
    EXPECT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(root->ChildAt(1), a);
    // Indexes run from 0 to ChildCount() - 1, and the index one past the end gives nullptr rather
    // than an error.
    EXPECT_EQ(root->ChildAt(3), nullptr);
    EXPECT_EQ(a2->GetParentZone(), a);
    EXPECT_EQ(first->GetParentZone(), root);
}
