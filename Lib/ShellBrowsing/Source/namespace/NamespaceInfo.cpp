// TNamespace: file data, times, sizes, type, icons and details columns.

#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/icons/SystemIconTable.h"
#include "ShellBrowsing/Source/namespace/ItemTexts.h"

#include <climits>
#include <sys/statvfs.h>

const TItemData* TNamespace::FindData()
{
    // The desktop has no entry data. `vNoFindData` records a failed read so that later calls do
    // not retry it.
    if (!FFindData && !IsDesktop() && !Valid(vNoFindData)) {
        TItemData data;
        if (ReadEntryData(data))
            FFindData = std::make_unique<TItemData>(std::move(data));
        else
            SetValid(vNoFindData);
        // The first read of the find data also serves as the current data. `CurrentData` then
        // returns it without a second read until `ForgetCurrentData` clears these bits.
        if (!Valid(vCurrentRead)) {
            SetValid(vCurrentRead);
            SetValid(vCurrentIsFindData);
        }
    }
    return FFindData.get();
}

bool TNamespace::ReadEntryData(TItemData& data)
{
    // why: a listing reads every child; by name in the open folder the kernel looks up one
    // component instead of the whole path.
    if (FParent && FParent->FListingFd >= 0 && ItemCB(FRelativePIDL) != 0
        && ItemKind(FRelativePIDL) == TItemKind::Entry) {
        const std::string_view name = ItemName(FRelativePIDL);
        char terminated[NAME_MAX + 1];
        if (!name.empty() && name.size() < sizeof terminated) {
            name.copy(terminated, name.size());
            terminated[name.size()] = 0;
            return ReadItemDataAt(FParent->FListingFd, terminated, data);
        }
    }
    const PShellFolder folder = ParentShellFolder();
    return folder && folder->GetItemData(FRelativePIDL, data);
}

// Returns null for the desktop. When the current-data bits are clear but find data is already
// cached, the item is read afresh by its full path. A failed read leaves no current data, and the
// bit stays set, so the read is not retried until the data is forgotten.
const TItemData* TNamespace::CurrentData()
{
    if (IsDesktop())
        return nullptr;
    if (!Valid(vCurrentRead) && !FFindData)
        FindData();
    if (!Valid(vCurrentRead)) {
        SetValid(vCurrentRead);
        TItemData data;
        if (ReadItemData(PathBytes(), data))
            Rare().CurrentData = std::make_unique<TItemData>(std::move(data));
        else if (FRare)
            FRare->CurrentData.reset();
    }
    if (Valid(vCurrentIsFindData))
        return FFindData.get();
    return FRare ? FRare->CurrentData.get() : nullptr;
}

void TNamespace::ForgetCurrentData()
{
    FCacheValid &= ~((std::uint32_t{1} << vCurrentRead) | (std::uint32_t{1} << vCurrentIsFindData));
    if (FRare)
        FRare->CurrentData.reset();
}

QString TNamespace::FindDataFileName()
{
    const TItemData* data = FindData();
    return data ? DisplayText(data->Name) : QString();
}

QString TNamespace::ShortFileName()
{
    // Linux keeps no short names: the file name stands in for one.
    return FindDataFileName().toUpper();
}

FILETIME TNamespace::CreatedTime()
{
    // Only file system items that have find data report times; all others get a zeroed `FILETIME`.
    const TItemData* data = IsFileSystemItem() ? FindData() : nullptr;
    if (!data)
        return {};
    // Once per cache validity, the three times in the find data are overwritten from a fresh read
    // when that read is a separate record. A listing's times may be stale by the time a details
    // column shows them.
    if (!Valid(vTimesRefreshed)) {
        SetValid(vTimesRefreshed);
        if (const TItemData* fresh = CurrentData(); fresh && fresh != FFindData.get()) {
            FFindData->Created = fresh->Created;
            FFindData->Accessed = fresh->Accessed;
            FFindData->Modified = fresh->Modified;
        }
    }
    return FFindData->Created;
}

FILETIME TNamespace::AccessedTime()
{
    // The comma operator runs `CreatedTime` only for its once-per-validity refresh of all three
    // times, and then returns the accessed time.
    return CreatedTime(), FFindData ? FFindData->Accessed : FILETIME{};
}

FILETIME TNamespace::ModifiedTime()
{
    return CreatedTime(), FFindData ? FFindData->Modified : FILETIME{};
}

QString TNamespace::CreatedText()
{
    if (!Valid(vCreatedText)) {
        const QString text = FileTimeText(CreatedTime());
        Rare().TextCreated = text;
        SetValid(vCreatedText);
    }
    // `FRare` is set here because the valid bit is set only after `Rare()` stored the text, and
    // `InvalidateCache` clears the bit but keeps the block.
    return FRare->TextCreated;
}

QString TNamespace::AccessedText()
{
    if (!Valid(vAccessedText)) {
        const QString text = FileTimeText(AccessedTime());
        Rare().TextAccessed = text;
        SetValid(vAccessedText);
    }
    return FRare->TextAccessed;
}

QString TNamespace::ModifiedText()
{
    if (!Valid(vModifiedText)) {
        const QString text = FileTimeText(ModifiedTime());
        Rare().TextModified = text;
        SetValid(vModifiedText);
    }
    return FRare->TextModified;
}

std::int64_t TNamespace::FileSizeBytes()
{
    if (!Valid(vFileSize)) {
        const TItemData* data = IsFileSystemItem() ? CurrentData() : nullptr;
        // Folders and items outside the file system count as size 0.
        FFileSize = data && !data->IsFolder() ? data->Size : 0;
        SetValid(vFileSize);
    }
    return FFileSize;
}

// Folders show no size text. Files show the formatted byte count, which is cached in the rare
// block.
QString TNamespace::SizeText()
{
    if (IsFolderItem())
        return {};
    if (!Valid(vSizeText)) {
        const QString text = ::SizeText(FileSizeBytes());
        Rare().TextSize = text;
        SetValid(vSizeText);
    }
    return FRare->TextSize;
}

QString TNamespace::SizeKBText()
{
    if (IsFolderItem())
        return {};
    if (!Valid(vSizeKBText)) {
        const QString text = ::SizeKBText(FileSizeBytes());
        Rare().TextSizeKB = text;
        SetValid(vSizeKBText);
    }
    return FRare->TextSizeKB;
}

QString TNamespace::DiskUsageText()
{
    if (IsFolderItem())
        return {};
    struct statvfs vfs {};
    const std::string path = PathBytes();
    // When the path is missing, `statvfs` fails, or the block size is 0, the plain size text is
    // used instead.
    if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0 || vfs.f_bsize == 0)
        return SizeText();
    const auto cluster = static_cast<std::int64_t>(vfs.f_bsize);
    const std::int64_t size = FileSizeBytes();
    // Rounds the size up to whole blocks. For example, with a 4096-byte block, 5000 bytes gives 1
    // block plus a remainder, so 2 blocks, shown as 8192; 4096 bytes stays 4096 and 0 stays 0.
    return ::SizeText(cluster * (size / cluster + (size % cluster != 0 ? 1 : 0)));
}

QString TNamespace::FileTypeText()
{
    if (!Valid(vFileType)) {
        const PShellFolder folder = ParentShellFolder();
        // The parent folder derives the type from this item's ID and its current data; an item
        // without a parent folder gets an empty type.
        FTextFileType = folder ? folder->TypeNameOfData(FRelativePIDL, CurrentData()) : QString();
        SetValid(vFileType);
    }
    return FTextFileType;
}

// ---- icons

QString TNamespace::IconName(bool openIcon)
{
    const PShellFolder folder = ParentShellFolder();
    return folder ? folder->IconNameOfData(FRelativePIDL, openIcon, CurrentData()) : QString();
}

int TNamespace::LookupIcon(bool open)
{
    const QString name = IconName(open);
    // An empty icon name maps to index 0 and skips the system table.
    return name.isEmpty() ? 0 : TSystemIconTable::Instance().IndexOf(name);
}

int TNamespace::IconIndexFor(bool openIcon, int, bool forceLookup)
{
    if (!openIcon) {
        if (!Valid(vNormalIcon) || forceLookup) {
            FNormalIconIndex = LookupIcon(false);
            SetValid(vNormalIcon);
        }
        return FNormalIconIndex;
    }
    if (!Valid(vOpenIcon) || forceLookup) {
        // why: no Control Panel exists here, so no item takes its normal icon as the open one.
        FOpenIconIndex = LookupIcon(true);
        // An index of 0 means no open icon was found, so the normal icon is looked up and used for
        // the open state.
        if (FOpenIconIndex == 0)
            FOpenIconIndex = LookupIcon(false);
        SetValid(vOpenIcon);
    }
    return FOpenIconIndex;
}

int TNamespace::OverlayIndex()
{
    // The namespace's folders offer no overlay icons of their own: the explorer draws the link
    // emblem for links itself.
    return -1;
}

void TNamespace::SetThreadIconLoading(bool value)
{
    FFlags = value ? (FFlags | FlagThreadIconLoading) : (FFlags & ~FlagThreadIconLoading);
}

// Stores an index computed off the main thread. `FlagThreadIconLoaded` stays set until
// `InvalidateNamespace(true)` clears it.
void TNamespace::SetIconIndexFromThread(int index, bool clearPending)
{
    FNormalIconIndex = index;
    SetValid(vNormalIcon);
    FFlags |= FlagThreadIconLoaded;
    if (clearPending)
        SetThreadIconLoading(false);
}

// ---- details columns

int TNamespace::DetailsColumnCount()
{
    if (!Valid(vDetailsColumnCount)) {
        int count = 0;
        if (const PShellFolder folder = ShellFolder()) {
            std::uint32_t state = 0;
            // The parent folder is probed column by column until it refuses one. Reaching 200 is
            // taken as no usable answer, and the count falls back to `DetailsColumnCountDefault`,
            // as it does for 0.
            while (count < 200 && folder->GetDefaultColumnState(count, state))
                ++count;
            if (count >= 200)
                count = 0;
        }
        Rare().DetailsColumnCount = count > 0 ? count : DetailsColumnCountDefault();
        SetValid(vDetailsColumnCount);
    }
    return FRare->DetailsColumnCount;
}

bool TNamespace::IsValidDetailsColumn(int index)
{
    return index >= 0 && index < DetailsColumnCount();
}

QString TNamespace::FolderColumnTitle(int index)
{
    if (!IsValidDetailsColumn(index))
        return {};
    QString title;
    if (const PShellFolder folder = ShellFolder(); folder && folder->GetColumnTitle(index, title))
        return title;
    return DetailsColumnTitle(index);
}

// Gives the fallback title for the ten standard columns; -1 is read as column 0 and anything
// outside 0 to 9 gets an empty title.
QString TNamespace::DetailsColumnTitle(int index) const
{
    static const char* const titles[] = {ShellTexts::Name,     ShellTexts::Size,    ShellTexts::Type,
                                         ShellTexts::Modified, ShellTexts::Attributes, ShellTexts::Created,
                                         ShellTexts::Accessed, ShellTexts::Path,    ShellTexts::DOSName,
                                         ShellTexts::Custom};
    if (index == -1)
        index = 0;
    if (index < 0 || index > 9)
        return {};
    return QString::fromLatin1(titles[index]);
}

QString TNamespace::DetailsColumnText(int index)
{
    switch (index) {
    case -1:
    case 0: return DisplayNameInFolder();
    case 1: return SizeKBText();
    case 2:
        // File system items with a named entry show their file type; every other item, virtual
        // folders included, shows the system-folder text.
        return IsFileSystemItem() && FindData() && !FindData()->Name.empty() ? FileTypeText()
                                                                              : QString::fromLatin1(ShellTexts::SystemFolder);
    case 3: return ModifiedText();
    case 4: return AttributesText();
    default: return {};
    }
}

// Returns `csOnByDefault` when there is no folder or the folder does not answer, and an empty set
// for an index outside the column count. Otherwise the low four bits pick one type, and each flag
// bit adds its own state.
TSHColumnStates TNamespace::DetailsColumnState(int index)
{
    const PShellFolder folder = ShellFolder();
    if (!folder)
        return TSHColumnState::csOnByDefault;
    if (!IsValidDetailsColumn(index))
        return {};
    std::uint32_t state = 0;
    if (!folder->GetDefaultColumnState(index, state))
        return TSHColumnState::csOnByDefault;
    TSHColumnStates states;
    switch (state & 0xF) {
    case SHCOLSTATE_TYPE_STR: states.Include(TSHColumnState::csTypeString); break;
    case SHCOLSTATE_TYPE_INT: states.Include(TSHColumnState::csTypeInt); break;
    case SHCOLSTATE_TYPE_DATE: states.Include(TSHColumnState::csTypeDate); break;
    default: break;
    }
    const std::pair<std::uint32_t, TSHColumnState> flags[] = {
        {SHCOLSTATE_ONBYDEFAULT, TSHColumnState::csOnByDefault}, {SHCOLSTATE_SLOW, TSHColumnState::csSlow},
        {SHCOLSTATE_EXTENDED, TSHColumnState::csExtended}, {SHCOLSTATE_SECONDARYUI, TSHColumnState::csSecondaryUI},
        {SHCOLSTATE_HIDDEN, TSHColumnState::csHidden}};
    for (const auto& [bit, member] : flags)
        if (state & bit)
            states.Include(member);
    return states;
}

QString TNamespace::DetailsOf(int index)
{
    const PShellFolder folder = ParentShellFolder();
    // The column index is checked against the parent's columns, because the parent folder is the
    // one that supplies this item's details.
    if (!folder || IsDesktop() || !FParent || !FParent->IsValidDetailsColumn(index))
        return {};
    QString text;
    if (folder->GetDetailsOf(FRelativePIDL, index, text))
        return text;
    return DetailsColumnText(index);
}
