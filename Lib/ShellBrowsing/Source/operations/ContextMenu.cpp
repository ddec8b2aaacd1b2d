// TNamespace: the context menu of one or several items, with the caller's own commands.

#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/operations/ShellClipboard.h"
#include "ShellBrowsing/Source/operations/ShellVerbs.h"
#include "ShellBrowsing/Source/operations/Trash.h"

#include "Platform/controls/Menus.h"
#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

namespace {

// PlanFor sets every field, so these defaults never reach a menu.
struct TMenuPlan {
    bool Trashed = false;      // every item is in the trash
    bool OneFolder = false;    // one item, a folder one can paste into
    bool CanDelete = true;
    bool CanRename = false;
    bool CanLink = false;
    bool HasFiles = true;      // every item lives on the file system
};

// The all_of fields hold for every item; OneFolder and CanRename need exactly one item, and Rename
// also needs renameByCaller, which ShowContextMenuMulti sets when OnCommand is present.
TMenuPlan PlanFor(const TNamespaceArray& items, bool renameByCaller)
{
    TMenuPlan plan;
    plan.Trashed = std::all_of(items.begin(), items.end(),
                               [](TNamespace* item) { return ShellTrash::IsTrashedItem(item->PathBytes()); });
    plan.HasFiles = std::all_of(items.begin(), items.end(), [](TNamespace* item) { return !item->PathBytes().empty(); });
    plan.CanDelete = std::all_of(items.begin(), items.end(), [](TNamespace* item) { return item->CanDeleteItem(); });
    // The recycle bin accepts drops but is no paste target, so it never counts as OneFolder.
    plan.OneFolder = items.size() == 1 && items.front()->AcceptsDrops() && !items.front()->IsRecycleBin();
    plan.CanRename = renameByCaller && items.size() == 1 && items.front()->CanRenameItem();
    plan.CanLink = std::all_of(items.begin(), items.end(), [](TNamespace* item) { return item->CanLinkItem(); });
    return plan;
}

// The pre-increment makes command numbers start at 1; the number and the verb ride on the action
// as properties and are read back after exec.
QAction* AddVerb(QMenu& menu, const QString& caption, const char* verb, int& command, bool enabled = true)
{
    QAction* action = menu.addAction(caption);
    action->setProperty("zentuCommand", ++command);
    action->setProperty("zentuVerb", QString::fromLatin1(verb));
    action->setEnabled(enabled);
    return action;
}

// No separator at the top and none twice in a row, so groups the plan leaves empty leave no gaps.
void AddSeparator(QMenu& menu)
{
    if (!menu.actions().isEmpty() && !menu.actions().back()->isSeparator())
        menu.addSeparator();
}

void BuildShellMenu(QMenu& menu, const TMenuPlan& plan, bool extended, int& command)
{
    std::vector<std::string> clipboard;
    bool cut = false;
    // Because of &&, the clipboard is read only for a single folder; Paste shows disabled when it
    // holds no files.
    const bool canPaste = plan.OneFolder && ShellClipboard::ClipboardFiles(clipboard, cut);
    // Trashed items get only restore, permanent delete and properties.
    if (plan.Trashed) {
        AddVerb(menu, QStringLiteral("Restore"), "restore", command);
        AddSeparator(menu);
        AddVerb(menu, QStringLiteral("Delete Permanently"), "deletepermanently", command, plan.CanDelete);
        AddSeparator(menu);
        AddVerb(menu, QStringLiteral("Properties"), "properties", command);
        return;
    }
    AddVerb(menu, QStringLiteral("Open"), "open", command, plan.HasFiles);
    AddSeparator(menu);
    if (plan.HasFiles) {
        AddVerb(menu, QStringLiteral("Cut"), "cut", command, plan.CanDelete);
        AddVerb(menu, QStringLiteral("Copy"), "copy", command);
    }
    if (plan.OneFolder)
        AddVerb(menu, QStringLiteral("Paste"), "paste", command, canPaste);
    AddSeparator(menu);
    if (plan.OneFolder)
        AddVerb(menu, QStringLiteral("New Folder"), "newfolder", command);
    if (plan.HasFiles) {
        // Holding Shift when the menu opens turns Delete into Delete Permanently.
        if (extended)
            AddVerb(menu, QStringLiteral("Delete Permanently"), "deletepermanently", command, plan.CanDelete);
        else
            AddVerb(menu, QStringLiteral("Delete"), "delete", command, plan.CanDelete);
    }
    if (plan.CanRename)
        AddVerb(menu, QStringLiteral("Rename"), "rename", command);
    AddSeparator(menu);
    if (plan.HasFiles) {
        // In a group of its own, as explorers that drop it leave the others as they were.
        AddVerb(menu, QStringLiteral("Make Link"), "link", command, plan.CanLink);
        AddSeparator(menu);
        AddVerb(menu, QStringLiteral("Properties"), "properties", command);
    }
}

// The caller's popup as a submenu after a separator, its items in their order, each with the
// next command number that the shell's items do not use.
void AddCustomPopup(QMenu& menu, TPopupMenu* popup, const QString& caption, int& command)
{
    // A null or empty popup adds nothing, not even the separator.
    TMenuItem* root = popup ? popup->Items() : nullptr;
    if (!root || root->Count() == 0)
        return;
    menu.addSeparator();
    QMenu* sub = menu.addMenu(caption);
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        // Hidden items and separators take no command number.
        if (!item->Visible())
            continue;
        if (item->IsLine()) {
            sub->addSeparator();
            continue;
        }
        // why: a QMenu has no column breaks, so an item's menu and bar breaks have no place; the
        // right-to-left order follows the menu's layout direction.
        QAction* action = sub->addAction(QStr(item->Caption()));
        // Radio items are made checkable so that their mark can show.
        action->setCheckable(item->Checked() || item->RadioItem());
        action->setChecked(item->Checked());
        action->setEnabled(item->Enabled());
        if (item->Default()) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        action->setProperty("zentuCommand", ++command);
        action->setProperty("zentuVerb", QString::fromStdString(item->Caption()));
        // ShowContextMenuMulti reads this pointer first: a custom item is clicked and no handler
        // or verb runs.
        action->setProperty("zentuCustomItem", QVariant::fromValue(static_cast<void*>(item)));
    }
}

} // namespace

bool TNamespace::ShowContextMenu(QWidget* owner, const TContextMenuHandlers& handlers, const QPoint* position,
                                 TPopupMenu* customPopup, const QString& customCaption)
{
    // A single item, with useDesktop false.
    return ShowContextMenuMulti(owner, {this}, false, handlers, position, customPopup, customCaption);
}

bool TNamespace::ShowContextMenuMulti(QWidget* owner, const TNamespaceArray& items, bool useDesktop,
                                      const TContextMenuHandlers& handlers, const QPoint* position,
                                      TPopupMenu* customPopup, const QString& customCaption)
{
    // The menu needs a parent widget; an empty array shows nothing and returns false.
    if (!owner)
        throw EAssertionFailed(ShellTexts::ContextMenuOwner);
    if (items.empty())
        return false;
    const QPoint at = position ? *position : QCursor::pos();
    const bool extended = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    QMenu menu(owner);
    int command = 0;
    BuildShellMenu(menu, PlanFor(items, static_cast<bool>(handlers.OnCommand)), extended, command);
    AddCustomPopup(menu, customPopup, customCaption, command);

    // The menu lives in this stack frame, so CurrentContextMenu is cleared on every way out,
    // exceptions included.
    struct TMenuScope {
        TNamespace* Item;
        ~TMenuScope() { Item->CurrentContextMenu = nullptr; }
    } scope{this};
    CurrentContextMenu = &menu;
    bool allow = true;
    // OnShow sees the finished menu and can change it or cancel it by clearing allow.
    if (handlers.OnShow)
        handlers.OnShow(this, &menu, allow);
    if (!allow)
        return false;
    // Nil when the menu is dismissed; the QPointer also turns nil if the action is destroyed while
    // exec runs.
    QPointer<QAction> chosen = menu.exec(at);
    if (!chosen)
        return false;
    const int id = chosen->property("zentuCommand").toInt();
    QString verb = chosen->property("zentuVerb").toString();
    // An action without a verb reaches the handler as ShellTexts::UnknownCommand.
    if (verb.isEmpty())
        verb = QString::fromLatin1(ShellTexts::UnknownCommand);
    if (auto* item = static_cast<TMenuItem*>(chosen->property("zentuCustomItem").value<void*>())) {
        item->Click();
        return true;
    }
    if (handlers.OnCommand) {
        bool handled = false;
        handlers.OnCommand(this, verb, id, handled);
        // A handled command counts as a success except for that placeholder verb.
        if (handled)
            return verb != QLatin1String(ShellTexts::UnknownCommand);
    }
    // Items without a file-system path are dropped before the verb runs.
    std::vector<std::string> paths;
    for (TNamespace* item : items)
        if (std::string path = item->PathBytes(); !path.empty())
            paths.push_back(std::move(path));
    (void)useDesktop; // every item is addressed by its path, whichever folder shows it
    const bool succeeded = ShellVerbs::Run(verb, paths, owner);
    // AfterCommand runs only when the verb went to ShellVerbs, and it gets that result.
    if (handlers.AfterCommand)
        handlers.AfterCommand(this, verb, id, succeeded);
    return succeeded;
}
