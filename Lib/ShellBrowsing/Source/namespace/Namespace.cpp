// TNamespace: construction, folders, attributes and names.

#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/namespace/ItemTexts.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include <QMenu>

// The relative list is always taken from the absolute one with GetPointerToLastID (or is the
// absolute list itself) and is never freed on its own; the destructor frees only FAbsolutePIDL,
// and only while FlagFreePIDL, set by default, stays on.
TNamespace::TNamespace(PItemIDList pidl, TNamespace* parent)
{
    const TPIDLManager& m = PIDLMgr();
    if (parent) {
        FParent = parent;
        if (m.IsDesktopFolder(parent->AbsolutePIDL())) {
            FAbsolutePIDL = pidl;
            FRelativePIDL = m.GetPointerToLastID(pidl);
        } else {
            // The appended list is a new list, so the caller's `pidl` is freed once it has been
            // appended; from then on only the combined absolute list is held.
            FAbsolutePIDL = m.AppendPIDL(parent->AbsolutePIDL(), pidl);
            FRelativePIDL = m.GetPointerToLastID(FAbsolutePIDL);
            m.FreePIDL(pidl);
        }
    } else if (!pidl || m.IsDesktopFolder(pidl)) {
        // Without a parent, a nil list becomes a newly made desktop list; for the desktop the
        // relative list is the absolute list itself.
        FAbsolutePIDL = pidl ? pidl : MakeDesktopPIDL();
        FRelativePIDL = FAbsolutePIDL;
    } else {
        FAbsolutePIDL = pidl;
        FRelativePIDL = m.GetPointerToLastID(pidl);
    }
}

// The item is parentless; its parent folder is made on demand by ParentShellFolder. A path that
// PathToPIDL cannot turn into a list raises instead of returning nil.
std::unique_ptr<TNamespace> TNamespace::CreateFromFileName(const std::string& pathBytes)
{
    PItemIDList pidl = PathToPIDL(pathBytes);
    if (!pidl)
        throw EVSTInvalidFileName(ShellTexts::InvalidFileName);
    return std::make_unique<TNamespace>(pidl, nullptr);
}

std::unique_ptr<TNamespace> TNamespace::CreateFromFileName(const QString& path)
{
    return CreateFromFileName(::PathBytes(path));
}

TNamespace::~TNamespace()
{
    if (FreePIDLOnDestroy())
        PIDLFree(FAbsolutePIDL);
}

// Only FlagFreePIDL changes; the other flags in FFlags keep their values.
void TNamespace::SetFreePIDLOnDestroy(bool value)
{
    FFlags = value ? (FFlags | FlagFreePIDL) : (FFlags & ~FlagFreePIDL);
}

bool TNamespace::IsDesktop() const
{
    return PIDLMgr().IsDesktopFolder(FAbsolutePIDL);
}

// FlagRecycleBinKnown records that the test ran and FlagRecycleBin holds its answer, so the item
// kind is looked up once. Only a one-ID list counts: the trash itself has count 1, while a trashed
// item below it has count 2 and is not the bin.
bool TNamespace::IsRecycleBin()
{
    if (!(FFlags & FlagRecycleBinKnown)) {
        const bool trash = PIDLMgr().IDCount(FAbsolutePIDL) == 1 && ItemKind(FAbsolutePIDL) == TItemKind::Trash;
        FFlags |= FlagRecycleBinKnown | (trash ? FlagRecycleBin : 0);
    }
    return FFlags & FlagRecycleBin;
}

bool TNamespace::IsMyComputer() const
{
    return PIDLMgr().IDCount(FAbsolutePIDL) == 1 && ItemKind(FAbsolutePIDL) == TItemKind::Computer;
}

// The clone gets its own copy of the absolute list, so it lives independently of this item; with
// `ownsPIDL` false its destructor does not free that copy.
std::unique_ptr<TNamespace> TNamespace::CloneNamespace(bool ownsPIDL) const
{
    auto clone = std::make_unique<TNamespace>(PIDLMgr().CopyPIDL(FAbsolutePIDL), nullptr);
    clone->SetFreePIDLOnDestroy(ownsPIDL);
    return clone;
}

// The desktop has no parent, so its own folder answers. Any other parentless item gets a parent
// namespace built from a copy of its list with the last ID stripped. FOwnedParent keeps that
// namespace, and FParent points to it, so later calls reuse it.
PShellFolder TNamespace::ParentShellFolder()
{
    if (FParent)
        return FParent->ShellFolder();
    if (IsDesktop())
        return DesktopShellFolder();
    FOwnedParent = std::make_unique<TNamespace>(PIDLMgr().StripLastID(PIDLMgr().CopyPIDL(FAbsolutePIDL)), nullptr);
    FParent = FOwnedParent.get();
    FFlags |= FlagOwnsParent;
    return FParent->ShellFolder();
}

// The tried flag is set before binding, so a bind that gives nil is not repeated by later calls;
// they return the same nil.
PShellFolder TNamespace::ShellFolder()
{
    if (!(FFlags & FlagShellFolderTried)) {
        FFlags |= FlagShellFolderTried;
        if (IsDesktop()) {
            FShellFolder = DesktopShellFolder();
        } else if (FParent) {
            if (PShellFolder parent = FParent->ShellFolder())
                FShellFolder = parent->BindToObject(FRelativePIDL);
        } else {
            FShellFolder = BindFolder(FAbsolutePIDL);
        }
    }
    return FShellFolder;
}

// ---- attributes

bool TNamespace::TestAttributesOf(std::uint32_t mask)
{
    // Asked afresh on every call; every bit of `mask` must be reported for true, and false when
    // there is no parent folder.
    const PShellFolder folder = ParentShellFolder();
    return folder && (folder->GetAttributesOf(FRelativePIDL, mask) & mask) == mask;
}

// The parent folder gets CurrentData, so all cached attributes come from one read of the item per
// cache period. The cached bit is cleared on a false answer, so a stale true from an earlier
// period cannot survive a recheck.
bool TNamespace::CachedAttribute(TValid bit, std::uint16_t cachedBit, std::uint32_t mask)
{
    if (!Valid(bit)) {
        const PShellFolder folder = ParentShellFolder();
        if (folder && (folder->GetAttributesOfData(FRelativePIDL, mask, CurrentData()) & mask) == mask)
            FCachedBits |= cachedBit;
        else
            FCachedBits &= static_cast<std::uint16_t>(~cachedBit);
        SetValid(bit);
    }
    return FCachedBits & cachedBit;
}

bool TNamespace::FindDataAttr(std::uint32_t attribute)
{
    // Only file-system items have find data; any other item answers false for every file
    // attribute.
    const TItemData* data = IsFileSystemItem() ? FindData() : nullptr;
    return data && (data->Attributes & attribute);
}

bool TNamespace::IsArchiveAttr() { return FindDataAttr(FILE_ATTRIBUTE_ARCHIVE); }
bool TNamespace::IsDirectoryAttr() { return FindDataAttr(FILE_ATTRIBUTE_DIRECTORY); }
bool TNamespace::IsHiddenAttr() { return FindDataAttr(FILE_ATTRIBUTE_HIDDEN); }
bool TNamespace::IsNormalAttr() { return FindDataAttr(FILE_ATTRIBUTE_NORMAL); }
bool TNamespace::IsOfflineAttr() { return FindDataAttr(FILE_ATTRIBUTE_OFFLINE); }
bool TNamespace::IsReadOnlyAttr() { return FindDataAttr(FILE_ATTRIBUTE_READONLY); }
bool TNamespace::IsSystemAttr() { return FindDataAttr(FILE_ATTRIBUTE_SYSTEM); }
bool TNamespace::IsTemporaryAttr() { return FindDataAttr(FILE_ATTRIBUTE_TEMPORARY); }

// Bit 0x400 follows the bits 0x0001 to 0x0200 that CachedAttribute uses in FCachedBits.
bool TNamespace::IsCompressedAttr()
{
    if (!Valid(vIsCompressed)) {
        if (FindDataAttr(FILE_ATTRIBUTE_COMPRESSED))
            FCachedBits |= 0x400;
        SetValid(vIsCompressed);
    }
    return FCachedBits & 0x400;
}

QString TNamespace::AttributesText()
{
    const TItemData* data = IsFileSystemItem() ? FindData() : nullptr;
    return data ? ::AttributesText(data->Attributes) : QString();
}

// Each attribute has its own valid bit and its own FCachedBits bit, from 0x0001 up to 0x0200 for
// IsFileSystemAncestor.
bool TNamespace::IsFileSystemItem() { return CachedAttribute(vIsFileSystem, 0x0001, SFGAO_FILESYSTEM); }
bool TNamespace::IsFolderItem() { return CachedAttribute(vIsFolder, 0x0002, SFGAO_FOLDER); }
bool TNamespace::CanDeleteItem() { return CachedAttribute(vCanDelete, 0x0004, SFGAO_CANDELETE); }
bool TNamespace::CanRenameItem() { return CachedAttribute(vCanRename, 0x0008, SFGAO_CANRENAME); }
bool TNamespace::IsHiddenItem() { return CachedAttribute(vIsHidden, 0x0010, SFGAO_HIDDEN); }
bool TNamespace::CanCopyItem() { return CachedAttribute(vCanCopy, 0x0020, SFGAO_CANCOPY); }
bool TNamespace::CanMoveItem() { return CachedAttribute(vCanMove, 0x0040, SFGAO_CANMOVE); }
bool TNamespace::CanLinkItem() { return CachedAttribute(vCanLink, 0x0080, SFGAO_CANLINK); }
bool TNamespace::IsShellLinkItem() { return CachedAttribute(vIsShellLink, 0x0100, SFGAO_LINK); }
bool TNamespace::IsFileSystemAncestor()
{
    return CachedAttribute(vIsFileSystemAncestor, 0x0200, SFGAO_FILESYSANCESTOR);
}

// The desktop accepts drops even when its parent folder does not report SFGAO_DROPTARGET.
bool TNamespace::AcceptsDrops() { return TestAttributesOf(SFGAO_DROPTARGET) || IsDesktop(); }
bool TNamespace::HasPropertySheet() { return TestAttributesOf(SFGAO_HASPROPSHEET); }
bool TNamespace::HasSubFolders() { return TestAttributesOf(SFGAO_HASSUBFOLDER); }
bool TNamespace::HasNewContent() { return TestAttributesOf(SFGAO_NEWCONTENT); }
bool TNamespace::IsNonEnumerated() { return TestAttributesOf(SFGAO_NONENUMERATED); }
bool TNamespace::IsReadOnlyItem() { return TestAttributesOf(SFGAO_READONLY); }
bool TNamespace::IsRemovableItem() { return TestAttributesOf(SFGAO_REMOVABLE); }
bool TNamespace::IsSharedItem() { return TestAttributesOf(SFGAO_SHARE); }

// ---- names

QString TNamespace::DisplayNameOf(std::uint32_t flags)
{
    const PShellFolder folder = ParentShellFolder();
    return folder ? DisplayText(folder->GetDisplayNameOf(FRelativePIDL, flags)) : QString();
}

// `text` is filled on the first call of a cache period; later calls return it without asking the
// folder.
QString TNamespace::CachedName(TValid bit, QString& text, std::uint32_t flags)
{
    if (!Valid(bit)) {
        text = DisplayNameOf(flags);
        SetValid(bit);
    }
    return text;
}

// Made on first use, so items that never need the rare texts carry only a nil pointer.
TNamespace::TRareFields& TNamespace::Rare()
{
    if (!FRare)
        FRare = std::make_unique<TRareFields>();
    return *FRare;
}

QString TNamespace::NameForAddressBar() { return DisplayNameOf(SHGDN_FORADDRESSBAR); }
QString TNamespace::NameForAddressBarInFolder() { return DisplayNameOf(SHGDN_FORADDRESSBAR | SHGDN_INFOLDER); }
QString TNamespace::NameForEditing() { return DisplayNameOf(SHGDN_FOREDITING); }
QString TNamespace::NameForEditingInFolder() { return DisplayNameOf(SHGDN_FOREDITING | SHGDN_INFOLDER); }
QString TNamespace::ParsingPath() { return DisplayNameOf(SHGDN_FORPARSING); }
QString TNamespace::ParsingNameInFolder()
{
    // The desktop answers with its full parsing path rather than an in-folder name.
    return IsDesktop() ? ParsingPath() : DisplayNameOf(SHGDN_FORPARSING | SHGDN_INFOLDER);
}
QString TNamespace::DisplayNameInFolder()
{
    // When the normal name is already known and equal, the in-folder text is assigned from it, so
    // the two QStrings share one buffer. Either way, CachedName then returns the text that was
    // cached.
    if (!Valid(vInFolderName) && Valid(vNormalName)) {
        const QString name = DisplayNameOf(SHGDN_INFOLDER);
        FTextInFolderName = name == FTextNormalName ? FTextNormalName : name;
        SetValid(vInFolderName);
    }
    return CachedName(vInFolderName, FTextInFolderName, SHGDN_INFOLDER);
}

QString TNamespace::DisplayNameNormal()
{
    // why: sorting by name asks every item of a listing; most items have one name in both forms.
    if (!Valid(vNormalName) && Valid(vInFolderName)) {
        const QString name = DisplayNameOf(SHGDN_NORMAL);
        FTextNormalName = name == FTextInFolderName ? FTextInFolderName : name;
        SetValid(vNormalName);
    }
    return CachedName(vNormalName, FTextNormalName, SHGDN_NORMAL);
}

QString TNamespace::ParsingPathForAddressBar()
{
    // Stored in TRareFields because few items are asked for this form.
    return CachedName(vParsingAddressBar, Rare().TextParsingAddressBar, SHGDN_FORPARSING | SHGDN_FORADDRESSBAR);
}
QString TNamespace::ParsingNameInFolderForAddressBar()
{
    return DisplayNameOf(SHGDN_FORPARSING | SHGDN_FORADDRESSBAR | SHGDN_INFOLDER);
}

QString TNamespace::ExtensionText()
{
    return ExtractFileExtW(ParsingNameInFolder());
}

QString TNamespace::InfoTipText()
{
    // why: Linux file systems offer no per-item info tip to ask; the tip is made of what a file
    // manager's tip shows: type, size of files and the modification time.
    if (!IsFileSystemItem())
        return FileTypeText();
    // For example, a file yields "Type: …\nSize: …\nDate Modified: …"; a folder leaves out the
    // size, and an empty modification text leaves out its line.
    QString tip = QStringLiteral("Type: ") + FileTypeText();
    if (!IsFolderItem())
        tip += QStringLiteral("\nSize: ") + SizeText();
    const QString modified = ModifiedText();
    if (!modified.isEmpty())
        tip += QStringLiteral("\nDate Modified: ") + modified;
    return tip;
}

std::string TNamespace::PathBytes()
{
    // The desktop has no parent folder to ask, so its own list is converted; any other item gets
    // "" when its parent folder cannot be had.
    if (IsDesktop())
        return PIDLToFileSystemPath(FAbsolutePIDL);
    const PShellFolder folder = ParentShellFolder();
    return folder ? folder->ChildPath(FRelativePIDL) : std::string();
}

QString TNamespace::CurrentContextMenuVerb(int command) const
{
    // 0, -1 and the lack of a shown menu answer "" without searching; otherwise the verb comes
    // from the first action whose "zentuCommand" property matches.
    if (!CurrentContextMenu || command == 0 || command == -1)
        return {};
    const QList<QAction*> actions = CurrentContextMenu->findChildren<QAction*>();
    for (const QAction* action : actions)
        if (action->property("zentuCommand").toInt() == command)
            return action->property("zentuVerb").toString();
    return {};
}

QString PIDLToPath(PCItemIDList pidl)
{
    if (!pidl)
        return {};
    // The namespace borrows the caller's list; turning FlagFreePIDL off keeps its destructor from
    // freeing that list.
    TNamespace item(const_cast<PItemIDList>(pidl), nullptr);
    item.SetFreePIDLOnDestroy(false);
    return item.ParsingPath();
}

// The lists are the namespaces' own pointers, not copies; they stay valid only while the items
// live.
TPIDLArray NamespaceArrayToRelativePIDLs(const TNamespaceArray& items)
{
    TPIDLArray lists;
    for (TNamespace* item : items)
        lists.push_back(item->RelativePIDL());
    return lists;
}

TPIDLArray NamespaceArrayToAbsolutePIDLs(const TNamespaceArray& items)
{
    TPIDLArray lists;
    for (TNamespace* item : items)
        lists.push_back(item->AbsolutePIDL());
    return lists;
}
