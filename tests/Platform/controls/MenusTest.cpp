// Menus over Qt: the item tree and its actions, finding items by command, and items that are
// freed by their owner or by their parent.

#include "Platform/controls/Forms.h"
#include "Platform/controls/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <gtest/gtest.h>

TEST(Menus, ItemsShowAsActionsInTheirParentsWindowInOrder)
{
    // All items are owned by the form and placed in the tree with Add and Insert. The form's
    // component count shows what remains after the deletions below.
    TCustomForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* open = new TMenuItem(&form);
    open->SetCaption("&Open");
    open->SetShortCut(scCtrl | 'O');
    auto* exit = new TMenuItem(&form);
    exit->SetCaption("E&xit");
    file->Add(exit);
    // Inserting at 0 puts Open ahead of Exit, which was added first. The divider inserted at 1
    // goes between them, and the drop-down's actions follow the same order.
    file->Insert(0, open);
    auto* line = new TMenuItem(&form);
    line->SetCaption("-");
    file->Insert(1, line);

    ASSERT_EQ(menu->MenuBar()->actions().size(), 1);
    // An item holding sub-items has a QMenu as its sub-menu widget.
    auto* dropDown = qobject_cast<QMenu*>(file->SubMenuWidget());
    ASSERT_NE(dropDown, nullptr);
    const QList<QAction*> actions = dropDown->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], open->Action());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], exit->Action());
    // scCtrl | 'O' becomes Qt's Ctrl+O shortcut on the item's action.
    EXPECT_EQ(open->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(menu->FindItem(exit->Command()), exit);
    EXPECT_EQ(exit->GetParentMenu(), menu);
    EXPECT_EQ(open->MenuIndex(), 0);

    int clicks = 0;
    exit->OnClick = [&](TObject*) { ++clicks; };
    // Triggering the Qt action calls the item's OnClick.
    exit->Action()->trigger();
    EXPECT_EQ(clicks, 1);

    // An item freed by its owner leaves its parent; a parent frees the sub-items left in it.
    delete line;
    // Deleting the divider took it out of File's items and its action out of the drop-down.
    EXPECT_EQ(file->Count(), 2);
    EXPECT_EQ(dropDown->actions().size(), 2);
    const UINT openCommand = open->Command();
    // Clear frees Open and Exit, so Open's command is no longer found and only the menu and File
    // remain among the form's components.
    file->Clear();
    EXPECT_EQ(menu->FindItem(openCommand), nullptr);
    EXPECT_EQ(form.ComponentCount(), 2); // the menu and the file item
}

TEST(Menus, ActionsAddedToAMenuWindowWithQtsCallsBecomeItemsThatFollowThem)
{
    TCustomForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    // With no action to go before, InsertSubMenu appends. The main menu wraps the new sub-menu in
    // an item of its own, with the sub-menu as that item's widget.
    QMenu* edit = InsertSubMenu(*menu->MenuBar(), nullptr, QStringLiteral("&Edit"));
    ASSERT_EQ(menu->Items()->Count(), 1);
    TMenuItem* editItem = menu->Items()->Items(0);
    EXPECT_EQ(editItem->Caption(), "&Edit");
    EXPECT_EQ(editItem->SubMenuWidget(), edit);
    // A sub-menu inserted before the first goes first.
    InsertSubMenu(*menu->MenuBar(), editItem->Action(), QStringLiteral("&File"));
    EXPECT_EQ(menu->Items()->Items(0)->Caption(), "&File");

    QAction undo(QStringLiteral("&Undo"));
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Actions added with Qt's own calls become adopted items whose captions, shortcuts and
    // separators are read from the actions.
    edit->addAction(&undo);
    edit->addSeparator();
    QAction* wrap = edit->addAction(QStringLiteral("Word &Wrap\tCtrl+Shift+W"));
    ASSERT_EQ(editItem->Count(), 3);
    TMenuItem* undoItem = editItem->Items(0);
    EXPECT_TRUE(undoItem->Adopted());
    EXPECT_EQ(undoItem->Action(), &undo);
    EXPECT_EQ(undoItem->ShortCut(), scCtrl | 'Z');
    EXPECT_TRUE(editItem->Items(1)->IsLine());
    EXPECT_EQ(editItem->Items(2)->Caption(), "Word &Wrap");
    // The text after a tab in the action's text gives the shortcut, and the caption keeps only the
    // part before the tab.
    EXPECT_EQ(editItem->Items(2)->ShortCut(), scCtrl | scShift | 'W');
    EXPECT_TRUE(wrap->shortcut().isEmpty()) << "the item never writes to the action";
    EXPECT_EQ(menu->FindItem(undoItem->Command()), undoItem);

    // Later changes to the actions show in their items' captions, Enabled and Checked.
    undo.setText(QStringLiteral("&Undo Typing"));
    undo.setEnabled(false);
    wrap->setCheckable(true);
    wrap->setChecked(true);
    EXPECT_EQ(undoItem->Caption(), "&Undo Typing");
    EXPECT_FALSE(undoItem->Enabled());
    EXPECT_TRUE(editItem->Items(2)->Checked());

    // An item of the menu's own goes where it is inserted, among the others.
    auto* paste = new TMenuItem(&form);
    paste->SetCaption("&Paste");
    editItem->Insert(1, paste);
    EXPECT_EQ(edit->actions().indexOf(paste->Action()), 1);
    EXPECT_EQ(editItem->Count(), 4);

    // Removing or deleting an action removes its item, and clear empties the item altogether.
    edit->removeAction(&undo);
    EXPECT_EQ(editItem->Count(), 3);
    EXPECT_EQ(editItem->Items(0), paste);
    delete wrap;
    EXPECT_EQ(editItem->Count(), 2);
    delete paste;
    edit->clear(); // as a menu rebuilt on each opening does
    EXPECT_EQ(editItem->Count(), 0);
}

TEST(Menus, ASubMenuInsertedIntoAPlainWindowIsAPlainMenuOfThatWindow)
{
    QMenuBar bar;
    QAction first(QStringLiteral("First"));
    bar.addAction(&first);
    QMenu* menu = InsertSubMenu(bar, &first, QStringLiteral("&Tools"));
    ASSERT_NE(menu, nullptr);
    // Into a plain QMenuBar, the sub-menu is parented to the bar and its action goes before the
    // given action, here in first place.
    EXPECT_EQ(menu->parent(), &bar);
    EXPECT_EQ(bar.actions().value(0), menu->menuAction());
}
