/*
 * Decides which files an explorer view lists and which items open as documents, and wires a view's
 * keys and filter box to those rules. FileMatchesFilterMask tests one file name against a
 * semicolon-separated mask, and OpensAsDocument tests one shell item. LinkExplorerKeys installs
 * the Enter and incremental-search handlers. LinkExplorerView installs the enumeration filter and
 * re-lists the view when the filter box changes. Both linking functions capture the view and
 * filter box by reference, so these must outlive the handlers, or the handlers must be cleared
 * first.
 */
#include "explorers/zuExplorerFiles.h"

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "Platform/controls/FilterComboBox.h"
#include "Platform/controls/Keys.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"

bool FileMatchesFilterMask(const std::string& mask, const std::string& fileName)
{
    // Lower-cased once here; each pattern is lower-cased at comparison, so "*.PHP" matches
    // "index.php".
    const std::string extension = LowerCase(ExtractFileExt(ExtractFileName(fileName)));
    std::size_t start = 0;
    // The test is "<=" so the piece after the last ';', or the whole mask with none, is still
    // checked. For "*.htm; *.php" (size 12), the first piece ends at the ';' at 5 and the next
    // start is 6. The second find gives npos, which is clamped to 12, giving " *.php". The next
    // start is then 13, and the loop stops.
    while (start <= mask.size()) {
        const std::size_t end = std::min(mask.find(';', start), mask.size());
        std::string pattern = mask.substr(start, end - start);
        // A blank or empty piece ends up "": erase(0, npos) clears it, and find_last_not_of's npos
        // + 1 wraps to 0. It then matches nothing, so an empty mask lists no file.
        pattern.erase(0, pattern.find_first_not_of(' '));
        pattern.erase(pattern.find_last_not_of(' ') + 1);
        if (pattern == "*.*")
            return true;
        // why: a whole-pattern comparison; ".ph" is no file type of "*.php".
        if (!extension.empty() && pattern.size() > 1 && pattern[0] == '*' && LowerCase(pattern.substr(1)) == extension)
            return true;
        start = end + 1;
    }
    return false;
}

bool OpensAsDocument(TNamespace& item)
{
    return item.IsFileSystemItem() && !item.IsDirectoryAttr() && !item.IsFolderItem() && !item.IsShellLinkItem() &&
           !item.IsTemporaryAttr() && !item.IsRemovableItem() && !item.IsSharedItem();
}

namespace {

std::string DocumentPathOf(TCustomShellExplorerTree& view, PLazyNode node)
{
    TNamespace* item = nullptr;
    // Any failure gives "": no node, no namespace for it, or an item that does not open as a
    // document. Callers take "" as nothing to open.
    if (!node || !view.NamespaceOfNode(node, item) || !item || !OpensAsDocument(*item))
        return {};
    return item->ParsingPath().toStdString();
}

} // namespace

std::string SelectedDocumentPath(TCustomShellExplorerTree& view)
{
    return DocumentPathOf(view, view.FirstSelectedNode());
}

void LinkExplorerKeys(TCustomShellExplorerTree& view, TOpenDocumentEvent open)
{
    // The handler keeps the view by reference and its own copy of `open`. Keys other than plain
    // Enter leave doDefault untouched, so the view handles them itself.
    view.OnKeyAction = [&view, open = std::move(open)](TBaseLazyTree*, WORD& key, TShiftState& shift, bool& doDefault) {
        // why: Alt+Enter stays the properties of the selection.
        if (key != VK_RETURN || shift.Contains(ssAlt))
            return;
        PLazyNode node = view.FocusNode();
        if (!node)
            return;
        if (const std::string path = DocumentPathOf(view, node); !path.empty()) {
            if (open)
                open(path);
        } else if (view.HasOption(toToggleOnDblClick)) {
            view.FlipExpanded(node);
        }
        // Set after either branch, and also when the item neither opens nor toggles, or `open` is
        // empty. Enter on a focused row therefore never reaches the view's default action.
        doDefault = false;
    };
    // why: only the rows shown are searched; the whole tree would mean reading every folder
    // below the root.
    view.SetIncrementalSearch(TLTIncrementalSearch::isVisibleOnly);
    // A result of 0 marks a match and 1 a miss. The text compared is the focused column's, so in a
    // detail view the search follows that column.
    view.OnIncrementalSearch = [&view](TBaseLazyTree*, PLazyNode node, const QString& text, int& result) {
        // why: a name is found by its letters typed without Shift, as in the file dialogs.
        result = view.GetCellText(node, view.FocusedColumn()).startsWith(text, Qt::CaseInsensitive) ? 0 : 1;
    };
}

void LinkExplorerView(TCustomShellExplorerTree& view, TFilterComboBox& filter)
{
    view.OnEnumFolder = [&filter](TCustomShellExplorerTree*, TNamespace* item, bool& allow) {
        // Folders always pass, so the tree can still be walked into. Only files face the mask,
        // which is read from the filter box at each enumeration.
        allow = item->IsFolderItem() || FileMatchesFilterMask(filter.Mask(), item->ParsingPath().toStdString());
    };
    filter.OnChange = [&view] {
        // An inactive view is left alone; the mask is read again whenever it next enumerates.
        if (view.Active())
            view.RefreshKeepingState(false);
    };
}
