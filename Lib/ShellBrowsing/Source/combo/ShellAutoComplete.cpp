/*
 * Gathers the shell items that an address box offers while the user types, and turns them into a
 * list of address-bar paths. SetCurrentDir records a folder and marks the component dirty. Refresh
 * then empties FNamespaces and refills it from the current folder and the chosen known folders
 * through EnumerateFolder. EnumerateFolder filters each child, can recurse into folders, and asks
 * OnAutoCompleteAddItem before keeping the child. Strings reads FNamespaces and builds the path
 * list from it, so call it after Refresh.
 */
#include "ShellBrowsing/Source/combo/ShellAutoComplete.h"

#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"

TCustomShellKitAutoComplete::TCustomShellKitAutoComplete(TComponent* AOwner) : TComponent(AOwner) {}

void TCustomShellKitAutoComplete::SetCurrentDir(const QString& path)
{
    // The equality test runs first, so an unchanged path never touches the file system; a missing
    // folder leaves both FCurrentDir and FDirty as they were.
    if (path == FCurrentDir || !WideDirectoryExists(path))
        return;
    FCurrentDir = path;
    FDirty = true;
}

void TCustomShellKitAutoComplete::WriteProperties(TWriter& writer) const
{
    writer.WritePropName("CurrentDir");
    writer.WriteWideString(FCurrentDir.toStdU16String());
}

bool TCustomShellKitAutoComplete::ReadProperty(const std::string& name, TReader& reader)
{
    if (name != "CurrentDir")
        return false;
    // An 8-bit value is taken too, as older streams hold one.
    if (reader.NextValue() == TValueType::vaWString)
        SetCurrentDir(QString::fromStdU16String(reader.ReadWideString()));
    else
        SetCurrentDir(QString::fromStdString(reader.ReadString()));
    return true;
}

void TCustomShellKitAutoComplete::Refresh()
{
    if (!FDirty)
        return;
    // Earlier items are freed here even when no source is chosen, so the list can end up empty.
    FNamespaces.Clear();
    if (Has(TAutoCompleteContent::accCurrentDir) && WideDirectoryExists(FCurrentDir)) {
        std::unique_ptr<TNamespace> folder;
        try {
            folder = TNamespace::CreateFromFileName(FCurrentDir);
        } catch (const std::exception&) {
            // why: the folder may vanish between the check and the parse; it then offers nothing.
        }
        if (folder)
            EnumerateFolder(*folder);
    }
    TKnownNamespaces& known = KnownNamespaces();
    if (Has(TAutoCompleteContent::accDesktop) && known.DesktopFolder)
        EnumerateFolder(*known.DesktopFolder);
    if (Has(TAutoCompleteContent::accFavorites) && known.FavoritesFolder)
        EnumerateFolder(*known.FavoritesFolder);
    if (Has(TAutoCompleteContent::accMyComputer) && known.MyComputerFolder)
        EnumerateFolder(*known.MyComputerFolder);
}

void TCustomShellKitAutoComplete::EnumerateFolder(TNamespace& folder)
{
    folder.EnumerateFolderEx(
        Has(TAutoCompleteContent::accFileSysDirs), Has(TAutoCompleteContent::accFileSysFiles),
        Has(TAutoCompleteContent::accHidden), [this](TNamespace& parent, PItemIDList relative, bool& terminate) {
            // The relative id is freed at once, before any filter runs, so it is released whether
            // or not the item is kept.
            auto item = std::make_unique<TNamespace>(PIDLMgr().AppendPIDL(parent.AbsolutePIDL(), relative));
            PIDLMgr().FreePIDL(relative);
            // A rejected item is freed when `item` goes out of scope on return.
            if ((item->IsHiddenAttr() && !Has(TAutoCompleteContent::accHidden))
                || (!item->IsFileSystemItem() && Has(TAutoCompleteContent::accFileSysOnly)))
                return false;
            // Recursion runs before the handler is asked, so a folder's children are gathered, and
            // placed ahead of it, even if the handler then refuses the folder itself.
            if (Has(TAutoCompleteContent::accRecursive) && item->IsFolderItem())
                EnumerateFolder(*item);
            bool allow = true;
            // `terminate` is handed through to the enumeration, so the handler can stop the walk
            // as well as refuse the item.
            if (OnAutoCompleteAddItem)
                OnAutoCompleteAddItem(this, item.get(), allow, terminate);
            if (!allow)
                return false;
            FNamespaces.Add(std::move(item));
            return true;
        });
}

TWideStringList& TCustomShellKitAutoComplete::Strings()
{
    // The list is rebuilt from FNamespaces on each call, so the returned reference reflects only
    // the last Refresh.
    FStrings.Clear();
    for (int i = 0; i < FNamespaces.Count(); ++i)
        FStrings.Add(FNamespaces.Items(i)->ParsingPathForAddressBar());
    if (Has(TAutoCompleteContent::accSortList))
        FStrings.CustomSort([](TWideStringList& list, int a, int b) { return WideCompareText(list[a], list[b]); });
    return FStrings;
}
