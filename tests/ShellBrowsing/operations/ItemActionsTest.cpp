/*
 * Tests the actions on single items: renaming, the properties dialog, the context menu and its
 * caller hooks, drag and drop effects, opening through the shell-execute handler, starting a
 * program with parameters and reading links. ShowContextMenu does not return until its menu
 * closes. TMenuPicker is therefore built before the call: its timer fires while the menu is open,
 * records what the menu holds and picks an entry with the keyboard. Results such as clicked
 * captions, handler verbs and written files are checked after the call returns.
 */
#include "ShellBrowsing/Source/operations/PropertiesDialog.h"
#include "ShellBrowsing/Source/operations/ShellClipboard.h"
#include "ShellBrowsing/Source/operations/ShellKitLink.h"

#include "ShellBrowsing/ShellTestSupport.h"
#include "ShellBrowsing/operations/OperationsTestSupport.h"
#include "support/WaitFor.h"

#include "Platform/controls/Menus.h"
#include "Platform/core/Exceptions.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <cstdlib>

namespace {

class TItemActions : public TShellTest {};

// Picks the action with the text from the context menu once it shows (or closes it when there
// is none), by the keyboard as a user would. Collects the texts of the menu and its submenus.
struct TMenuPicker {
    // Texts and Commands run in parallel. Submenu entries are prefixed ">", separators are "-",
    // and an action without a "zentuCommand" property records 0, the value QVariant::toInt returns
    // for an empty variant.
    std::vector<QString> Texts;
    std::vector<int> Commands;
    explicit TMenuPicker(QString pick, QString submenu = {})
    {
        // Fires 50 ms after construction, normally inside the menu's own event loop. If no popup
        // is open by then, it does nothing.
        QTimer::singleShot(50, [this, pick, submenu] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* subAction = nullptr;
            for (QAction* action : menu->actions()) {
                Texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
                Commands.push_back(action->property("zentuCommand").toInt());
                if (action->menu()) {
                    for (QAction* sub : action->menu()->actions()) {
                        Texts.push_back(QStringLiteral(">") + (sub->isSeparator() ? QStringLiteral("-") : sub->text()));
                        Commands.push_back(sub->property("zentuCommand").toInt());
                    }
                    if (action->text() == submenu)
                        subAction = action;
                }
            }
            // Making the action active and pressing Return triggers it as a user would, so the
            // menu's own dispatch runs.
            auto choose = [pick](QMenu* from) {
                for (QAction* action : from->actions())
                    if (action->text() == pick) {
                        from->setActiveAction(action);
                        QTest::keyClick(from, Qt::Key_Return);
                        return true;
                    }
                return false;
            };
            // Without a submenu to enter, the pick is made at the top level. If no entry has that
            // text, the menu is closed so ShowContextMenu can return.
            if (!subAction) {
                if (!choose(menu))
                    menu->close();
                return;
            }
            // The Right key opens the submenu. A second timer waits for it to become the active
            // popup before picking from it.
            menu->setActiveAction(subAction);
            QTest::keyClick(menu, Qt::Key_Right);
            QTimer::singleShot(50, [menu, choose] {
                auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!sub || !choose(sub))
                    menu->close();
            });
        });
    }
};

} // namespace

// SetNameOf renames the file on disk and updates the item's path and relative PIDL. The display
// name shows the new name only after InvalidateCache. Existing names, names with a slash, empty
// names, "." and ".." are refused, and taken.txt keeps its content. SetNameOfBytes accepts a raw
// byte name that a QString could not carry.
TEST_F(TItemActions, RenamingFollowsTheNewNameAndNeverReplaces)
{
    MakeFile("old.txt", "o");
    MakeFile("taken.txt", "t");
    TNamespace* item = Child("old.txt");
    ASSERT_TRUE(item->SetNameOf(QStringLiteral("new.txt")));
    EXPECT_EQ(item->PathBytes(), PathOf("new.txt"));
    EXPECT_EQ(ItemName(item->RelativePIDL()), "new.txt");
    item->InvalidateCache();
    EXPECT_EQ(item->DisplayNameNormal(), QStringLiteral("new.txt"));
    EXPECT_EQ(FileText(PathOf("new.txt")), "o");

    for (const char* refused : {"taken.txt", "a/b", "", "..", "."})
        EXPECT_FALSE(item->SetNameOf(QString::fromLatin1(refused))) << refused;
    EXPECT_EQ(FileText(PathOf("taken.txt")), "t");
    EXPECT_TRUE(Exists(PathOf("new.txt")));
    const std::string bytes("caf\xE9", 4);
    ASSERT_TRUE(item->SetNameOfBytes(bytes));
    EXPECT_TRUE(Exists(PathOf(bytes)));
}

TEST_F(TItemActions, PropertiesShowTheItemsFacts)
{
    const std::string file = MakeFile("page.html", std::string(3000, 'x'));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    MakeLink("link", PathOf("nowhere"));
    TNamespace* page = Child("page.html");
    // The labels are found by object name, so each check reads one field of the dialog.
    QDialog* dialog = page->ShowPropertySheetMulti({page});
    ASSERT_NE(dialog, nullptr);
    auto text = [&](const char* name) {
        const auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(text("name"), QStringLiteral("page.html"));
    EXPECT_EQ(text("type"), QStringLiteral("HTML document"));
    EXPECT_EQ(text("location"), QString::fromStdString(Dir()));
    // 3000 bytes is 2.93 KB, shown as 2 KB, so the size is rounded down.
    EXPECT_EQ(text("size"), QStringLiteral("2 KB (3,000 bytes)"));
    // Mode 0640 reads rw-r-----, and 0754 reads rwxr-xr-- below.
    EXPECT_EQ(text("permissions"), QStringLiteral("rw-r-----"));
    EXPECT_FALSE(text("modified").isEmpty());
    dialog->close();

    QDialog* linkDialog = ShowPropertiesDialog({PathOf("link")});
    ASSERT_NE(linkDialog, nullptr);
    EXPECT_EQ(linkDialog->findChild<QLabel*>(QStringLiteral("target"))->text(), QString::fromStdString(PathOf("nowhere")) + QStringLiteral(" (missing)"));
    linkDialog->close();

    // For several paths, the name field counts the items and the folders among them. A path that
    // does not exist gives no dialog.
    QDialog* both = ShowPropertiesDialog({file, Dir()});
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("2 items (1 folders)"));
    both->close();
    EXPECT_EQ(ShowPropertiesDialog({PathOf("missing")}), nullptr);
    EXPECT_EQ(PermissionsText(0754), QStringLiteral("rwxr-xr--"));
}

// The caller's popup items are placed under a submenu captioned "Mine" after the standard entries.
// Picking "Third" runs only its OnClick, not the shell's AfterCommand, and CurrentContextMenu is
// cleared once the menu closes.
TEST_F(TItemActions, ContextMenuPutsTheCallersItemsInASubmenu)
{
    MakeFile("a.txt");
    TNamespace* item = Child("a.txt");
    QWidget owner;
    TPopupMenu popup(nullptr);
    std::vector<std::string> clicked;
    for (const char* caption : {"First", "-", "Third"}) {
        auto* menuItem = new TMenuItem(&popup);
        menuItem->SetCaption(caption);
        menuItem->OnClick = [&clicked, caption](TObject*) { clicked.push_back(caption); };
        popup.Items()->Add(menuItem);
    }
    bool shellRan = false;
    TContextMenuHandlers handlers;
    handlers.AfterCommand = [&](TNamespace*, const QString&, int, bool) { shellRan = true; };
    const QPoint at(10, 10);
    TMenuPicker picker(QStringLiteral("Third"), QStringLiteral("Mine"));
    EXPECT_TRUE(item->ShowContextMenu(&owner, handlers, &at, &popup, QStringLiteral("Mine")));
    EXPECT_EQ(clicked, std::vector<std::string>{"Third"});
    EXPECT_FALSE(shellRan);
    EXPECT_EQ(item->CurrentContextMenu, nullptr);
    const std::vector<QString> expected = {"Open", "-", "Cut", "Copy", "-", "Delete", "-", "Make Link", "-",
                                           "Properties", "-", "Mine", ">First", ">-", ">Third"};
    EXPECT_EQ(picker.Texts, expected);
    // Every command number is used once.
    std::vector<int> numbers;
    for (int n : picker.Commands)
        if (n != 0)
            numbers.push_back(n);
    std::vector<int> unique = numbers;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), numbers.size());
}

// The four blocks share one clipboard. Copy from the first block is what Paste on the folder
// writes into it in the second block. OnCommand sees "rename" and can mark it handled. When OnShow
// denies permission, the menu never shows and the call returns false, so that block needs no
// picker.
TEST_F(TItemActions, ContextMenuRunsVerbsAndLetsTheCallerHandleThem)
{
    MakeDir("folder");
    MakeFile("a.txt", "a");
    TNamespace* file = Child("a.txt");
    TNamespace* folder = Child("folder");
    QWidget owner;
    const QPoint at(10, 10);
    {
        TMenuPicker picker(QStringLiteral("Copy"));
        QString after;
        TContextMenuHandlers handlers;
        handlers.AfterCommand = [&](TNamespace*, const QString& verb, int, bool ok) { after = ok ? verb : QString(); };
        EXPECT_TRUE(file->ShowContextMenu(&owner, handlers, &at));
        EXPECT_EQ(after, QStringLiteral("copy"));
    }
    {
        TMenuPicker picker(QStringLiteral("Paste"));
        EXPECT_TRUE(folder->ShowContextMenu(&owner, {}, &at));
        EXPECT_EQ(FileText(PathOf("folder/a.txt")), "a");
        EXPECT_NE(std::find(picker.Texts.begin(), picker.Texts.end(), QStringLiteral("New Folder")), picker.Texts.end());
    }
    {
        TMenuPicker picker(QStringLiteral("Rename"));
        QString handledVerb;
        TContextMenuHandlers handlers;
        handlers.OnCommand = [&](TNamespace*, const QString& verb, int, bool& handled) {
            handledVerb = verb;
            handled = true;
        };
        EXPECT_TRUE(file->ShowContextMenu(&owner, handlers, &at));
        EXPECT_EQ(handledVerb, QStringLiteral("rename"));
    }
    {
        TContextMenuHandlers handlers;
        handlers.OnShow = [](TNamespace*, QMenu*, bool& allow) { allow = false; };
        EXPECT_FALSE(file->ShowContextMenu(&owner, handlers, &at));
    }
    try {
        file->ShowContextMenu(nullptr, {});
        FAIL();
    } catch (const EAssertionFailed& e) {
        // A null owner raises EAssertionFailed with this exact text.
        EXPECT_STREQ(e.what(), "To show a Context Menu using TNamespace you must pass a valid Owner TWinControl");
    }
}

// A plain file is not a drop target, so the effect becomes DROPEFFECT_NONE. With every effect
// allowed on a folder: no key moves, Ctrl copies, Shift moves, and Ctrl+Shift or Alt links. When
// only one effect is allowed, it is used whatever the keys are, and an empty set gives
// DROPEFFECT_NONE. DragOver must agree with DragEnter, and a Drop with Ctrl copies and leaves the
// source.
TEST_F(TItemActions, DropsFollowTheKeysAndTheTarget)
{
    MakeFile("src/a.txt", "a");
    MakeDir("dst");
    const auto data = ShellClipboard::MakeFileMimeData({PathOf("src/a.txt")}, false);
    TNamespace* file = Child("src");
    TNamespace* target = Child("dst");
    const std::uint32_t all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const QPoint at;
    MakeFile("plain.txt");
    TNamespace* plain = Child("plain.txt");
    std::uint32_t effect = all;
    plain->DragEnter(data.get(), 0, at, effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    const struct {
        std::uint32_t Keys;
        std::uint32_t Allowed;
        std::uint32_t Expected;
    } cases[] = {
        {0, all, DROPEFFECT_MOVE},  {MK_CONTROL, all, DROPEFFECT_COPY}, {MK_SHIFT, all, DROPEFFECT_MOVE},
        {MK_CONTROL | MK_SHIFT, all, DROPEFFECT_LINK}, {MK_ALT_KEY, all, DROPEFFECT_LINK},
        {0, DROPEFFECT_COPY, DROPEFFECT_COPY}, {MK_CONTROL, DROPEFFECT_LINK, DROPEFFECT_LINK}, {0, 0, DROPEFFECT_NONE},
    };
    for (const auto& c : cases) {
        effect = c.Allowed;
        EXPECT_EQ(target->DragEnter(data.get(), c.Keys, at, effect), S_OK);
        EXPECT_EQ(effect, c.Expected) << c.Keys << " " << c.Allowed;
        effect = c.Allowed;
        target->DragOver(c.Keys, at, effect);
        EXPECT_EQ(effect, c.Expected) << c.Keys << " " << c.Allowed;
    }
    target->DragLeave();
    effect = all;
    EXPECT_EQ(target->Drop(data.get(), MK_CONTROL, at, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(FileText(PathOf("dst/a.txt")), "a");
    EXPECT_TRUE(Exists(PathOf("src/a.txt")));
    (void)file;
}

TEST_F(TItemActions, OpeningGoesThroughTheProgramsHandlerAndSparesFolders)
{
    MakeDir("folder");
    MakeFile("page.php");
    MakeLink("to-folder", PathOf("folder"));
    std::vector<std::string> opened;
    // The handler records each path instead of opening it. It is reset to nullptr at the end so
    // later tests do not call into this test's `opened`.
    SetShellExecuteHandler([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    // The two flags decide whether a folder or a link to one is handed over. The folder is refused
    // with the first flag set and opened with the second; the link is the other way round. A plain
    // file is opened with neither flag.
    EXPECT_FALSE(Child("folder")->ShellExecuteNamespace({}, {}, true, false));
    EXPECT_FALSE(Child("to-folder")->ShellExecuteNamespace({}, {}, false, true));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Child("page.php")->ShellExecuteNamespace({}, {}, false, false));
    EXPECT_TRUE(Child("folder")->ShellExecuteNamespace({}, {}, false, true));
    EXPECT_TRUE(Child("to-folder")->ShellExecuteNamespace({}, {}, true, false));
    EXPECT_EQ(opened, (std::vector<std::string>{PathOf("page.php"), PathOf("folder"), PathOf("to-folder")}));
    SetShellExecuteHandler(nullptr);
}

// The script writes to "$1.tmp" and then renames it to $1, so the output appears complete. WaitFor
// allows 10 s for the separate process. "two words" arrives as one argument. A working folder is
// used only when it exists; otherwise the program runs in the item's own folder.
TEST_F(TItemActions, AProgramStartsWithItsParametersInTheWorkingFolder)
{
    // The program writes the folder it runs in and each argument on a line of its own.
    const std::string program = MakeFile("tool.sh", "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do echo \"$a\"; done; } > \"$1.tmp\"\n"
                                                    "mv \"$1.tmp\" \"$1\"\n");
    ::chmod(program.c_str(), 0755);
    MakeDir("work");
    struct Case {
        const char* Name;
        std::string WorkingDir;
        std::string Expected; // the folder it ran in
    };
    const std::vector<Case> cases = {
        {"a working folder that exists", PathOf("work"), PathOf("work")},
        {"none: the item's own folder", "", Dir()},
        {"one that is not there: the item's own folder", PathOf("gone"), Dir()},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = PathOf("out" + std::to_string(++run));
        const QString parameters = QString::fromStdString(out) + QStringLiteral(" \"two words\" three");
        ASSERT_TRUE(Child("tool.sh")->ShellExecuteNamespace(QString::fromStdString(c.WorkingDir), parameters, false,
                                                            false));
        ASSERT_TRUE(WaitFor([&] { return Exists(out); }, 10000));
        char real[PATH_MAX];
        // pwd -P prints the folder with links resolved, so the expected folder is resolved the
        // same way before comparing.
        ASSERT_NE(::realpath(c.Expected.c_str(), real), nullptr);
        EXPECT_EQ(FileText(out), std::string(real) + "\n" + out + "\ntwo words\nthree\n");
    }
}

// A relative link "dir" is reported with its full target path and an ID list. A dangling link
// still gives its target path but no ID list. Reading a folder that is not a link returns false
// and leaves FileName empty.
TEST_F(TItemActions, LinksNameTheirTargets)
{
    MakeDir("dir");
    MakeLink("rel", "dir");
    MakeLink("dangling", PathOf("gone"));
    TShellKitLink link;
    ASSERT_TRUE(link.ReadLinkBytes(PathOf("rel")));
    EXPECT_EQ(link.TargetPathBytes, PathOf("dir"));
    EXPECT_NE(link.TargetIDList, nullptr);
    ASSERT_TRUE(link.ReadLinkBytes(PathOf("dangling")));
    EXPECT_EQ(link.TargetIDList, nullptr);
    EXPECT_EQ(link.TargetPath, QString::fromStdString(PathOf("gone")));
    EXPECT_FALSE(link.ReadLinkBytes(PathOf("dir")));
    EXPECT_TRUE(link.FileName.isEmpty());
}
