// The main window's edit, bookmark and go-to commands, and the making of every command of the
// edit, search, view, insert, window and help menus with their menu entries.

#include "app/mainform/zuMainForm.h"

#include "app/zuActionImages.h"
#include "documents/zuCodeEditorForm.h"
#include "experts/zuGotoForm.h"
#include "experts/zuTagCaseForm.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/core/Application.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>

#include <array>

namespace {

// The keys that entries of `menu` and of its sub-menus carry themselves.
void CollectEntryKeys(const QMenu& menu, std::vector<QKeySequence>& keys)
{
    // Entries that are commands themselves are skipped: their keys belong to the action list that
    // UpdateEntryKeys checks against. Only plain entries, such as those made by AddOwnKeyEntry,
    // are collected, from every level of sub-menus.
    for (const QAction* entry : menu.actions()) {
        if (!dynamic_cast<const TAction*>(entry) && !entry->shortcut().isEmpty())
            keys.push_back(entry->shortcut());
        if (entry->menu())
            CollectEntryKeys(*entry->menu(), keys);
    }
}

// Returns nullptr when `action` is not an entry of `menu`. The callers pass that to Qt's
// insertAction or insertActions, which then append at the end of the menu.
QAction* FindMenuAction(const QMenu& menu, const QAction* action)
{
    for (QAction* entry : menu.actions())
        if (entry == action)
            return entry;
    return nullptr;
}

// Collects up to 16 marks of `line` into a zero-filled array. Only the first slot is read, so this
// relies on the list filling slots from the start.
bool HasMark(TSrcEdit& editor, int line)
{
    std::array<TSrcEditMark*, 16> marks{};
    editor.MarkList().CollectLineMarks(line, marks);
    return marks[0] != nullptr;
}

// The first mark of the first line in `lines` that holds one.
TSrcEditMark* FirstMarkOf(TSrcEdit& editor, const std::vector<int>& lines)
{
    for (int line : lines) {
        std::array<TSrcEditMark*, 16> marks{};
        editor.MarkList().CollectLineMarks(line, marks);
        if (marks[0])
            return marks[0];
    }
    return nullptr;
}

// Every line once, starting after (or before) the caret line, wrapping round the ends and ending
// with the caret line itself.
std::vector<int> MarkSearchOrder(int caret, int count, bool forward)
{
    // Lines are 1-based. An empty buffer (count 0) gives an empty order, so FirstMarkOf finds
    // nothing and no jump happens.
    std::vector<int> lines;
    for (int step = 1; step <= count; ++step) {
        const int offset = forward ? caret - 1 + step : caret - 1 - step;
        // Adding `count` before the second modulo turns C++'s negative remainders positive: (-1 %
        // 5 + 5) % 5 + 1 = 5.
        lines.push_back((offset % count + count) % count + 1);
    }
    return lines;
}

void JumpToMark(TSrcEdit& editor, const TSrcEditMark* mark)
{
    // No mark found leaves the caret where it is.
    if (!mark)
        return;
    TBufferCoord target = MakeBufferCoord(mark->Char(), mark->Line());
    editor.DispatchCommand(ecGotoXY, 0, &target);
    // why: the go-to command scrolls only as far as the caret, leaving a mark below the view on
    // the bottom row with nothing after it in sight.
    editor.ScrollCaretIntoViewEx(true);
}

} // namespace

void TMainForm::CreateEditCommands()
{
    const TShiftState ctrl{ssCtrl};
    const TShiftState shift{ssShift};
    const TShiftState alt{ssAlt};
    const TShiftState ctrlAlt{ssCtrl, ssAlt};
    acCutAppend = AddAction("acCutAppend", "Cut && &Append", scNone, &TMainForm::CutAppendExecute);
    acCopyAppend = AddAction("acCopyAppend", "Copy && Append", scNone, &TMainForm::CopyAppendExecute);
    acConvertTagCase = AddAction("acConvertTagCase", "Convert &Tag Case", scNone, &TMainForm::ConvertTagCaseExecute);
    acGoto = AddAction("acGoto", "&Goto Line/Column", ShortCut('G', ctrl), &TMainForm::GotoExecute);
    acToggleBookmark =
        AddAction("acToggleBookmark", "Toggle Bookmark", ShortCut(VK_F2, ctrl), &TMainForm::ToggleBookmarkExecute);
    acNextBookmark = AddAction("acNextBookmark", "Next Bookmark", ShortCut(VK_F2, {}), &TMainForm::NextBookmarkExecute);
    acPreviousBookmark =
        AddAction("acPreviousBookmark", "Previous Bookmark", ShortCut(VK_F2, alt), &TMainForm::PreviousBookmarkExecute);
    acRemoveBookmarks =
        AddAction("acRemoveBookmarks", "Remove Bookmarks", scNone, &TMainForm::RemoveBookmarksExecute);
    acChangeSyntax = AddAction("acChangeSyntax", "Syntax Highlighting...", scNone, &TMainForm::ChangeSyntaxExecute);
    acFullScreen = AddAction("acFullScreen", "Full &Screen", scNone, &TMainForm::FullScreenExecute);
    acFullScreen->SetChecked(false);
    // A separate Escape action, disabled at start. Triggering it leaves full screen through
    // acFullScreen's own command, so the checked state and the window change go through one
    // handler. Outside full screen it does nothing.
    FLeaveFullScreenKey = new QAction(this);
    FLeaveFullScreenKey->setObjectName(QStringLiteral("LeaveFullScreenKey"));
    FLeaveFullScreenKey->setShortcut(QKeySequence(Qt::Key_Escape));
    FLeaveFullScreenKey->setEnabled(false);
    connect(FLeaveFullScreenKey, &QAction::triggered, this, [this] {
        if (isFullScreen())
            acFullScreen->Execute();
    });
    // why: on the client page, the key is left to a preview while one fills the window.
    FClientPage->addAction(FLeaveFullScreenKey);
    // A name in the action list and the key map only: no handler, no entry, no button.
    acTransferLog = AddAction("acTransferLog", "FTP Logs", scNone, nullptr);
    acInsertColor = AddAction("acInsertColor", "&Color...", ShortCut('C', ctrlAlt), &TMainForm::InsertColorExecute);
    acInsertDate = AddAction("acInsertDate", "Date/Time", scNone, &TMainForm::InsertDateExecute);
    acInsertEntity = AddAction("acInsertEntity", "&Special Character", scNone, &TMainForm::InsertEntityExecute);
    acInsertTable = AddAction("acInsertTable", "Table", scNone, &TMainForm::InsertTableExecute);
    // No handler method is given; the command is bound here to the MDI area's cascade instead.
    acWndCascade = AddAction("acWndCascade", "&Cascade", scNone, nullptr);
    acWndCascade->OnExecute = [this](TObject*) { MDIArea->cascadeSubWindows(); };
    acWndTileHorz = AddAction("acWndTileHorz", "Tile &Horizontally", scNone, &TMainForm::WndTileHorzExecute);
    acWndTileVert = AddAction("acWndTileVert", "Tile &Vertically", scNone, &TMainForm::WndTileVertExecute);
    acWndMinimizeAll = AddAction("acWndMinimizeAll", "&Minimize All", scNone, &TMainForm::WndMinimizeAllExecute);
    acWndArrange = AddAction("acWndArrange", "&Arrange Icons", scNone, &TMainForm::WndArrangeExecute);
    acHelpTopics = AddAction("acHelpTopics", "&Zentu Help Topics", ShortCut(VK_F1, shift), &TMainForm::HelpTopicsExecute);
    acPHPHelp = AddAction("acPHPHelp", "&PHP Help Topics", ShortCut(VK_F1, {}), &TMainForm::PHPHelpExecute);
    acHomePage = AddAction("acHomePage", "Zentu &Home Page", scNone, &TMainForm::HomePageExecute);
    acCustomerSupport =
        AddAction("acCustomerSupport", "Technical &Support", scNone, &TMainForm::CustomerSupportExecute);

    // Icons are set only after every action exists, since the table holds the action pointers just
    // made.
    const std::pair<TAction*, const char*> images[] = {
        {acFullScreen, "view-fullscreen"}, {acPHPHelp, "help-browser"}, {acHelpTopics, "help-contents"},
        {acInsertColor, "color-picker"},   {acGoto, "go-jump"},
    };
    for (const auto& [action, image] : images)
        action->setIcon(ActionImage(image));
    // Menu entries come after all actions, since they insert next to actions such as acSelectAll
    // and acInsertGraphics.
    CreateEditMenuEntries();
    StartHelpRouter();
    StartStatusBarWatcher();
    UpdateDocumentActions(true);
    UpdateWindowKeys();
}

void TMainForm::CreateEditMenuEntries()
{
    QMenu* edit = MainMenuDropDown(QStringLiteral("&Edit"), QStringLiteral("&File"));
    // Places the two append commands just before Select All, or at the menu's end if Select All is
    // not in it.
    edit->insertActions(FindMenuAction(*edit, acSelectAll), {acCutAppend, acCopyAppend});
    edit->addAction(acConvertTagCase);

    QMenu* search = MainMenuDropDown(QStringLiteral("&Search"), QStringLiteral("&Edit"));
    search->addSeparator();
    AddMenuEntry(*search, acGoto, "&Goto Line/Column...");
    search->addSeparator();
    for (TAction* action : {acToggleBookmark, acNextBookmark, acPreviousBookmark, acRemoveBookmarks})
        search->addAction(action);

    QMenu* view = MainMenuDropDown(QStringLiteral("&View"), QStringLiteral("&Search"));
    view->addSeparator();
    view->addAction(acChangeSyntax);
    view->addAction(acFullScreen);

    QMenu* insert = MainMenuDropDown(QStringLiteral("&Insert"), QStringLiteral("&View"));
    // The entry the colour and date entries are inserted before; with none, Qt appends them.
    QAction* image = FindMenuAction(*insert, acInsertGraphics);
    // The entry carries Ctrl+Alt+R as a key of its own, apart from the action's Ctrl+Alt+C.
    // AddOwnKeyEntry appends, so the entry is taken out and put back before the image entry.
    QAction* color = AddOwnKeyEntry(*insert, acInsertColor, "&Color...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    insert->removeAction(color);
    insert->insertAction(image, color);
    insert->insertAction(image, acInsertDate);
    AddMenuEntry(*insert, acInsertEntity, "&Special Character...");
    AddMenuEntry(*insert, acInsertTable, "Table...");

    QMenu* help = MainMenuDropDown(QStringLiteral("&Help"));
    help->addAction(acHelpTopics);
    help->addSeparator();
    help->addAction(acPHPHelp);
    help->addSeparator();
    help->addAction(acHomePage);
    help->addAction(acCustomerSupport);

    // value(0) is nullptr for an empty popup, in which case Topic Search is appended instead of
    // put first.
    QAction* first = TextEditorPopup->actions().value(0);
    QAction* topicSearch = new QAction(QStringLiteral("&Topic Search"), TextEditorPopup);
    // The connection's context is acPHPHelp, so it ends if that action is destroyed.
    connect(topicSearch, &QAction::triggered, acPHPHelp, [this] { acPHPHelp->trigger(); });
    TextEditorPopup->insertAction(first, topicSearch);
    TextEditorPopup->insertActions(FindMenuAction(*TextEditorPopup, acSelectAll), {acCutAppend, acCopyAppend});

    FToolBar->addSeparator();
    FToolBar->addAction(acFullScreen);
    FToolBar->addAction(acPHPHelp);
}

// Makes a plain QAction owned by the menu, not a command. CollectEntryKeys therefore counts its
// key, and UpdateEntryKeys frees that key from any command.
QAction* TMainForm::AddOwnKeyEntry(QMenu& menu, TAction* action, const char* caption, const QKeySequence& key)
{
    auto* entry = menu.addAction(QString::fromUtf8(caption));
    entry->setShortcut(key);
    // Copies the command's enabled state and icon now and on every later change of the command, so
    // the entry is greyed and drawn like the command.
    const auto mirror = [entry, action] {
        entry->setEnabled(action->isEnabled());
        entry->setIcon(action->icon());
    };
    mirror();
    connect(action, &QAction::changed, entry, mirror);
    connect(entry, &QAction::triggered, action, [action] { action->trigger(); });
    return entry;
}

void TMainForm::UpdateEntryKeys()
{
    // Menu entries that are not commands themselves carry keys of their own.
    std::vector<QKeySequence> entryKeys;
    for (const QAction* top : menuBar()->actions())
        if (top->menu())
            CollectEntryKeys(*top->menu(), entryKeys);
    // why: the menu is asked before the action list, so an entry's own key beats an action's.
    for (TAction* action : ActionList.Actions()) {
        // Each action is reset from its own ShortCut on every call, so a key no longer taken by an
        // entry comes back. Example: an entry holding Ctrl+Alt+R clears an action whose ShortCut
        // maps to Ctrl+Alt+R and leaves Ctrl+Alt+C untouched.
        const QKeySequence key = ShortCutToKeySequence(action->ShortCut());
        const bool taken = !key.isEmpty() && std::find(entryKeys.begin(), entryKeys.end(), key) != entryKeys.end();
        action->setShortcut(taken ? QKeySequence() : key);
    }
}

// ---- clipboard

void TMainForm::CopyAppendExecute()
{
    AppendSelectionToClipboard(false);
}

void TMainForm::CutAppendExecute()
{
    AppendSelectionToClipboard(true);
}

void TMainForm::AppendSelectionToClipboard(bool cut)
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // With no text on the clipboard there is nothing to append to, and a plain cut or copy of the
    // selection is done.
    if (!data || !data->hasText()) {
        if (cut)
            editor->CutSelectionToClipboard();
        else
            editor->CopySelectionToClipboard();
        return;
    }
    // New clipboard text is the old text followed by the selection, with nothing between them. The
    // cut clears the selection only after the text is on the clipboard.
    editor->PutTextOnClipboard(data->text().toStdString() + editor->GetSelectedText());
    if (cut)
        editor->SetSelectedText(std::string());
}

void TMainForm::ConvertTagCaseExecute()
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor)
        return;
    TTagCaseForm dialog(this);
    // The dialog asks for the active editor each time it needs one, rather than keeping the editor
    // that was active when it opened. The check above only makes sure one exists at the start.
    dialog.TargetEditor = [this] { return ActiveEditor(); };
    ShowModal(dialog);
}

void TMainForm::GotoExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    // Owned by the main window until it deletes itself, after it has handed over the keys
    // typed just after it closed.
    auto* dialog = new TGotoForm(document, this);
    ShowModal(*dialog);
    // Called after the modal loop returns, when the dialog has closed and the document's editor is
    // to take the keys again.
    dialog->HandOverLateKeys(document->Editor());
}

// ---- bookmarks

void TMainForm::ToggleBookmarkExecute()
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor)
        return;
    const int line = editor->CaretLine();
    // Any mark on the caret line turns this into a removal of every mark on that line, not just
    // one.
    if (HasMark(*editor, line)) {
        std::array<TSrcEditMark*, 16> marks{};
        // The marks are collected before removal, so they can still be reached to be freed
        // afterwards. Those the list still holds are left alone.
        editor->MarkList().CollectLineMarks(line, marks);
        editor->MarkList().RemoveLineMarks(line);
        // The list gave the removed marks back.
        for (TSrcEditMark* mark : marks)
            if (mark && !editor->MarkList().Contains(mark))
                delete mark;
    } else {
        // The new mark sits at the caret's line and character. release() hands its ownership to
        // the mark list.
        auto mark = std::make_unique<TSrcEditMark>(editor);
        mark->SetLineNumber(line);
        mark->SetCharIndex(editor->CaretChar());
        mark->SetVisibleFlag(true);
        editor->MarkList().PlaceMark(mark.release());
    }
    // Repaints the editor so the added or removed mark shows.
    editor->Invalidate();
}

void TMainForm::NextBookmarkExecute()
{
    // Searches from the line after the caret, wrapping past the end. A mark on the caret line
    // itself is reached only when no other line holds one.
    if (TSrcEdit* editor = ActiveEditor())
        JumpToMark(*editor, FirstMarkOf(*editor, MarkSearchOrder(editor->CaretLine(), editor->Lines().Count(), true)));
}

void TMainForm::PreviousBookmarkExecute()
{
    if (TSrcEdit* editor = ActiveEditor())
        JumpToMark(*editor, FirstMarkOf(*editor, MarkSearchOrder(editor->CaretLine(), editor->Lines().Count(), false)));
}

void TMainForm::RemoveBookmarksExecute()
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor)
        return;
    // Clears every mark of the active editor at once, whatever line it is on.
    editor->MarkList().ClearAll();
    editor->Invalidate();
}
