// The main window's search commands: Find and Replace in the active document with their
// dialogs and the replace confirmation, Find Next and Find Previous, Find in Files, and the
// Search Results window, one of the docked tool windows.

#include "app/mainform/zuMainForm.h"

#include "app/zuActionImages.h"
#include "app/zuConstants.h"
#include "app/zuFolders.h"
#include "documents/zuCodeEditorForm.h"
#include "documents/zuEditorModule.h"
#include "search/zuConfirmationForm.h"
#include "search/zuReplaceForm.h"
#include "search/zuSearchResultForm.h"
#include "settings/zuSettings.h"

#include "SrcEdit/Source/search/SrcEditRegexSearch.h"
#include "SrcEdit/Source/search/SrcEditSearch.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"

#include "Platform/core/Application.h"
#include "Platform/text/Format.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// What the results window needs of the main window.
class TMainFormSearchHost : public TSearchResultHost {
public:
    // The form owns this host through FSearchHost, and DestroySearchWindow unhooks the results
    // window from it before resetting it, so the results window is never left holding a freed
    // host.
    explicit TMainFormSearchHost(TMainForm& form) : FForm(form) {}

    // Fills `document` and answers true only when an editor document is active; on false
    // `document` is left as the caller passed it.
    bool ActiveDocument(TDocument& document) const override
    {
        const TCodeEditorForm* active = FForm.ActiveEditorForm();
        if (!active)
            return false;
        document = {active->FileName(), active->HasFile()};
        return true;
    }
    // One entry per open document, in the order Documents() yields them, each with its name and
    // whether it has a file.
    std::vector<TDocument> OpenDocuments() const override
    {
        std::vector<TDocument> documents;
        for (const TCodeEditorForm* document : FForm.Documents())
            documents.push_back({document->FileName(), document->HasFile()});
        return documents;
    }
    // An empty string when no editor is active, so the results window always gets text back.
    std::string WordAtCaret() const override
    {
        TSrcEdit* editor = FForm.ActiveEditor();
        return editor ? editor->GetWordAtCaret() : std::string();
    }
    std::string ProjectFolder() const override { return FForm.ProjectLocalPath(); }
    // The global ProjectFolder, qualified with :: because this class's own ProjectFolder method
    // would otherwise hide it.
    std::string DefaultSearchFolder() const override { return ::ProjectFolder; }
    TIniFileEx* Settings() const override { return SettingsFile; }
    void OpenFileAtLine(const std::string& fileName, int line) override { FForm.OpenFile(fileName, false, line); }
    // Dialogs the results window opens go through the main form's ShowModal, like every other
    // modal dialog of the window.
    int ShowModal(QDialog& dialog) override { return FForm.ShowModal(dialog); }
    void ShowResultWindow(TSearchResultForm& window) override { ShowDockableForm(&window); }

private:
    TMainForm& FForm;
};

} // namespace

// Every insertion below is anchored on an action that must already be in place (acInternalPreview
// on the tool bar, acReload in the popup); Qt appends actions whose anchor is null or absent, so a
// missing anchor moves the buttons to the end instead of failing.
void TMainForm::CreateSearchCommands()
{
    const TShiftState ctrl{ssCtrl};
    acFind = AddAction("acFind", "&Find", ShortCut('F', ctrl), &TMainForm::FindExecute);
    acFindNext = AddAction("acFindNext", "Find &Next", ShortCut(VK_F3, {}), &TMainForm::FindNextExecute);
    acFindPrevious =
        AddAction("acFindPrevious", "Find &Previous", ShortCut(VK_F3, ctrl), &TMainForm::FindPreviousExecute);
    acReplace = AddAction("acReplace", "&Replace", ShortCut('R', ctrl), &TMainForm::ReplaceExecute);
    acExFind = AddAction("acExFind", "Find in Files...", scNone, &TMainForm::ExFindExecute);
    acFind->setIcon(ActionImage("edit-find"));
    acReplace->setIcon(ActionImage("edit-find-replace"));
    acExFind->setIcon(ActionImage("system-search"));

    // The Search menu, made after the Edit menu when it does not exist yet.
    QMenu* search = MainMenuDropDown(QStringLiteral("&Search"), QStringLiteral("&Edit"));
    AddMenuEntry(*search, acFind, "&Find...");
    AddMenuEntry(*search, acFindNext, nullptr);
    AddMenuEntry(*search, acFindPrevious, nullptr);
    AddMenuEntry(*search, acReplace, "&Replace...");
    search->addSeparator();
    AddMenuEntry(*search, acExFind, nullptr);

    // The tool bar shows Find, Replace and Find in Files after the clipboard commands.
    QAction* runGroup = nullptr;
    const QList<QAction*> buttons = FToolBar->actions();
    // Starts at 1 so buttons[i - 1] exists; the separator just before acInternalPreview becomes
    // the anchor, so the three buttons land before the run group. With no such pair runGroup stays
    // null and they are appended.
    for (int i = 1; i < buttons.size(); ++i)
        if (buttons[i] == acInternalPreview && buttons[i - 1]->isSeparator())
            runGroup = buttons[i - 1];
    FToolBar->insertActions(runGroup, {acFind, acReplace, acExFind});
    // This separator splits the new group from the buttons before it; the run group's own
    // separator still follows acExFind.
    FToolBar->insertSeparator(acFind);

    // The editor's menu offers Find and Replace before Reload.
    TextEditorPopup->insertActions(acReload, {acFind, acReplace});
    TextEditorPopup->insertSeparator(acReload);
}

void TMainForm::CreateSearchWindow()
{
    // The host is made whether or not a results window exists; a missing window leaves it made but
    // unused.
    FSearchHost = std::make_unique<TMainFormSearchHost>(*this);
    if (TSearchResultForm* results = SearchResultForm())
        results->SetHost(FSearchHost.get(), this);
}

void TMainForm::DestroySearchWindow()
{
    if (TSearchResultForm* results = SearchResultForm())
        results->SetHost(nullptr, nullptr);
    FSearchHost.reset();
}

TSearchResultForm* TMainForm::SearchResultForm() const
{
    // The first tool window that is a TSearchResultForm, or null when there is none, which each
    // caller checks.
    for (const auto& window : ToolWindows)
        if (auto* results = dynamic_cast<TSearchResultForm*>(window.get()))
            return results;
    return nullptr;
}

void TMainForm::ExFindExecute()
{
    if (TSearchResultForm* results = SearchResultForm())
        results->StartSearch(false);
}

// ---- Find and Replace

namespace {

// The editor's search flags of the dialogs' choices.
TSrcEditSearchFlags DialogSearchFlags(TSrcEditSearchFlags flags)
{
    // Only adds to the caller's flags: startFlags {sfReplace, sfReplaceAll, sfPromptReplace} with
    // SearchBackwards and SearchWholeWords set gives those three plus sfBackwards and sfWholeWord,
    // and sfWholeScope too when SearchFromCaret is off.
    if (SearchBackwards)
        flags.Include(sfBackwards);
    if (SearchCaseSensitive)
        flags.Include(sfMatchCase);
    if (!SearchFromCaret)
        flags.Include(sfWholeScope);
    if (SearchSelectedOnly)
        flags.Include(sfSelectionOnly);
    if (SearchWholeWords)
        flags.Include(sfWholeWord);
    return flags;
}

} // namespace

// The Search* options and LastSearchText are read only after the dialog is accepted; a cancelled
// dialog leaves SearchFlags and the engine as they were.
void TMainForm::RunSearchDialog(TSearchForm& dialog, TSrcEditSearchFlags startFlags)
{
    TSrcEdit* editor = ActiveEditor();
    // The dialog gets a Help handler only when the action list has acHelpTopics.
    if (TAction* help = ActionList.Find("acHelpTopics"))
        dialog.SetHelpHandler([help] { help->trigger(); });
    if (ShowModal(dialog) != QDialog::Accepted)
        return;
    SearchFlags = DialogSearchFlags(startFlags);
    // Without EditorModule the editor keeps whatever engine it had. `editor` is not checked for
    // null here, so callers pass only with an active editor, as FindExecute and ReplaceExecute do.
    if (EditorModule)
        editor->SetSearchEngine(SearchRegExp ? static_cast<TSrcEditSearchCustom*>(EditorModule->RegExpSearch)
                                             : static_cast<TSrcEditSearchCustom*>(EditorModule->BasicSearch));
    // An empty search text runs nothing, so accepting a blank dialog only updates the flags and
    // the engine.
    if (!LastSearchText.empty())
        SearchAgain();
}

void TMainForm::FindExecute()
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor)
        return;
    TSearchForm dialog(SettingsFile, editor->GetWordAtCaret(), this);
    RunSearchDialog(dialog, {});
}

void TMainForm::ReplaceExecute()
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor)
        return;
    TReplaceForm dialog(SettingsFile, editor->GetWordAtCaret(), this);
    // Replace starts as replace-all with a prompt at each match, which SearchAgain answers through
    // ConfirmReplacement.
    RunSearchDialog(dialog, {sfReplace, sfReplaceAll, sfPromptReplace});
}

namespace {

// why: a search leaves the caret at the far end of the match it selected in its own direction, so
// a search the other way would start inside that match and find it once more; it starts past it
void TurnAtSelection(TSrcEdit& editor, const TSrcEditSearchFlags& flags)
{
    if (!editor.HasSelection() || flags.Contains(sfSelectionOnly))
        return;
    editor.SetCaretCoord(flags.Contains(sfBackwards) ? editor.GetSelectionStart() : editor.GetSelectionEnd());
}

} // namespace

void TMainForm::FindNextExecute()
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor || !editor->SearchEngine())
        return;
    // Keeps only case, whole word and selection-only, dropping direction, whole scope and every
    // replace flag, so a repeat after Replace only finds: {sfBackwards, sfMatchCase, sfReplace}
    // becomes {sfMatchCase}.
    SearchFlags = SearchFlags * TSrcEditSearchFlags{sfMatchCase, sfWholeWord, sfSelectionOnly};
    TurnAtSelection(*editor, SearchFlags);
    SearchAgain();
}

void TMainForm::FindPreviousExecute()
{
    TSrcEdit* editor = ActiveEditor();
    if (!editor || !editor->SearchEngine())
        return;
    SearchFlags = SearchFlags * TSrcEditSearchFlags{sfMatchCase, sfWholeWord, sfSelectionOnly};
    // Added after the mask, so Find Previous always searches backwards while Find Next, having
    // cleared it, always searches forwards.
    SearchFlags.Include(sfBackwards);
    TurnAtSelection(*editor, SearchFlags);
    SearchAgain();
}

void TMainForm::SearchAgain()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    TSrcEdit* editor = document->Editor();
    document->ClearMarkedLine();
    // The confirmation window lives as long as this replace run.
    std::unique_ptr<TConfirmationForm> confirmation;
    // The editor's own handler is saved and restored on both the normal and the exception path, so
    // the lambda, which captures locals by reference, is never left installed past this call.
    const TSrcReplaceTextEvent previous = editor->OnReplaceText;
    editor->OnReplaceText = [&](TObject*, const std::string& search, const std::string& replace, int line,
                                int column, TSrcReplaceAction& action) {
        // Each prompt of the run gets the same `confirmation` pointer, so one confirmation window
        // serves every match.
        action = ConfirmReplacement(*editor, *document, confirmation,
                                    [this](QDialog& dialog) { return ShowModal(dialog); }, search, replace, line,
                                    column);
    };
    int found = 0;
    try {
        found = editor->FindAndReplace(LastSearchText, LastReplaceText, SearchFlags);
    } catch (...) {
        editor->OnReplaceText = previous;
        throw;
    }
    editor->OnReplaceText = previous;
    // Any match ends here; only a search that finds nothing beeps, reports and moves the caret.
    if (found > 0)
        return;
    QApplication::beep();
    ShowMessageBox(Format(sTextNotFound, {LastSearchText}), MB_OK | MB_ICONINFORMATION);
    // Puts the caret at the selection's end in the search direction, so a repeated search starts
    // past whatever is selected.
    editor->SetCaretCoord(SearchFlags.Contains(sfBackwards) ? editor->GetSelectionStart() : editor->GetSelectionEnd());
}
