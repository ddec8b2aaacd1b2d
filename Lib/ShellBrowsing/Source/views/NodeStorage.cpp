/*
 * Implements the per-item storage tree and a process-wide registry of factories that rebuild user
 * objects from the class names they were written under. Each children list stays sorted by
 * CompareChildren, so SearchChild's binary search gives both the match and the insertion point
 * that ChildFor, Find, Delete, Move and LoadChildren rely on. TRootNodeStorage caches the parent
 * of the last found storage in FLastParent; removals and moves clear it, and each destroyed
 * storage clears it through ForgetCaches. A storage is streamed as its identifier list, an
 * optional children list, its check and column data and, from version 1, a named user object;
 * reading follows the same order and checks the structure as it goes.
 */
#include "ShellBrowsing/Source/views/NodeStorage.h"

#include "ShellBrowsing/Source/views/ViewStreamIO.h"

#include "TreeView/Source/stream/LTStreamIO.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Raised by each constructor and lowered by each destructor; LiveCount reports it.
std::atomic<int> LiveStorages{0};

struct TClassRegistry {
    std::mutex Lock;
    std::map<std::string, TStreamableFactory> Factories;
};

// A function-local static is built on first call, so registrations made from other static
// initializers find it ready.
TClassRegistry& Registry()
{
    static TClassRegistry registry;
    return registry;
}

// why: a stream nests a children list in every storage; a damaged one must not run the stack out.
constexpr int MaxStorageDepth = 256;

// Orders whole identifier lists by their bytes; when the shorter list is a prefix of the longer,
// the shorter sorts first, e.g. sizes 6 and 8 with equal first 6 bytes give -1.
int CompareBytes(PCItemIDList a, PCItemIDList b)
{
    const std::uint32_t sa = PIDLMgr().PIDLSize(a);
    const std::uint32_t sb = PIDLMgr().PIDLSize(b);
    const int c = std::memcmp(a, b, std::min(sa, sb));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return sa == sb ? 0 : (sa < sb ? -1 : 1);
}

// The folder's own order; names the folder calls equal but that differ still get places of their own.
int CompareChildren(TShellFolder* folder, PCItemIDList a, PCItemIDList b)
{
    // A nil folder makes the folder's order call everything equal, so only the byte order decides.
    const int c = folder ? folder->CompareIDs(0, a, b) : 0;
    return c != 0 ? c : CompareBytes(a, b);
}

template <class T>
void ReadArray(TStream& stream, std::vector<T>& values)
{
    // The element size is passed so the count is checked against the bytes that remain; 2-byte
    // elements are read as 16-bit values, the others as single bytes.
    const std::int32_t count = ReadBoundedCount(stream, static_cast<int>(sizeof(T)));
    values.resize(static_cast<std::size_t>(count));
    for (T& value : values)
        value = sizeof(T) == 2 ? static_cast<T>(ReadUInt16(stream)) : static_cast<T>(ReadUInt8(stream));
}

template <class T>
void WriteArray(TStream& stream, const std::vector<T>& values)
{
    // A 32-bit count followed by each element in its own width, the layout ReadArray reads back.
    WriteInt32(stream, static_cast<std::int32_t>(values.size()));
    for (T value : values) {
        if constexpr (sizeof(T) == 2)
            WriteUInt16(stream, value);
        else
            WriteUInt8(stream, value);
    }
}

} // namespace

void RegisterStreamableClass(const std::string& className, TStreamableFactory factory)
{
    TClassRegistry& registry = Registry();
    std::lock_guard lock(registry.Lock);
    // Registering a name again replaces its earlier factory.
    registry.Factories[className] = std::move(factory);
}

std::unique_ptr<TStreamableClass> CreateStreamableClass(const std::string& className)
{
    // The factory is copied out under the lock and called after it is released, so a factory that
    // itself registers classes cannot block on the non-recursive mutex.
    TStreamableFactory factory;
    {
        TClassRegistry& registry = Registry();
        std::lock_guard lock(registry.Lock);
        if (auto it = registry.Factories.find(className); it != registry.Factories.end())
            factory = it->second;
    }
    // An unregistered name and a factory that returns nil both raise.
    std::unique_ptr<TStreamableClass> object = factory ? factory() : nullptr;
    if (!object)
        throw EClassNotFound(Format("Class %s not found", {className}));
    return object;
}

// ---- TNodeStorage

TNodeStorage::TNodeStorage(PItemIDList absolute, TNodeStorage* parent)
    : FAbsolute(absolute ? absolute : MakeDesktopPIDL()), FParent(parent)
{
    ++LiveStorages;
}

TNodeStorage::~TNodeStorage()
{
    // Clears the root's FLastParent if it points here, so Find never follows a destroyed storage.
    ForgetCaches();
    --LiveStorages;
}

int TNodeStorage::LiveCount()
{
    return LiveStorages.load();
}

void TNodeStorage::ForgetCaches()
{
    if (TRootNodeStorage* root = GetRoot())
        root->ForgetLastParent(this);
}

void TNodeStorage::Rebase(PCItemIDList absolute, TNodeStorage* parent)
{
    // Each child's new list is the new absolute list plus the child's own last item, applied
    // recursively; moving A\B to C\D turns the record of A\B\x into C\D\x.
    FAbsolute.Reset(PIDLMgr().CopyPIDL(absolute));
    FParent = parent;
    // why: the bound folder is the old item's; the next lookup binds the new one.
    FShellFolder.reset();
    FShellFolderBound = false;
    for (auto& child : FChildren) {
        TPIDLHolder childList(PIDLMgr().AppendPIDL(FAbsolute.Get(), child->RelativePIDL()));
        child->Rebase(childList.Get(), this);
    }
}

PCItemIDList TNodeStorage::RelativePIDL() const
{
    return PIDLMgr().GetPointerToLastID(FAbsolute.Get());
}

PShellFolder TNodeStorage::ShellFolder()
{
    // Bound only once; a failed bind stays nil until Rebase, Assign or Load clear the flag.
    if (!FShellFolderBound) {
        FShellFolderBound = true;
        if (!FParent)
            FShellFolder = DesktopShellFolder();
        else if (PShellFolder parentFolder = FParent->ShellFolder())
            FShellFolder = parentFolder->BindToObject(RelativePIDL());
    }
    return FShellFolder;
}

TRootNodeStorage* TNodeStorage::GetRoot()
{
    TNodeStorage* storage = this;
    // Walks parents to the top; the result is nil when the topmost storage is a plain
    // TNodeStorage.
    while (storage->FParent)
        storage = storage->FParent;
    return dynamic_cast<TRootNodeStorage*>(storage);
}

bool TNodeStorage::SearchChild(PCItemIDList relative, int& index)
{
    TShellFolder* folder = ShellFolder().get();
    // On a miss, low is where the item would go to keep the order: children [a, c, e] searched for
    // d give middle 1 (c < d, low 2), then middle 2 (e > d, high 1), so index 2.
    int low = 0;
    int high = ChildCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareChildren(folder, FChildren[static_cast<std::size_t>(middle)]->RelativePIDL(), relative);
        if (c == 0) {
            index = middle;
            return true;
        }
        if (c < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    index = low;
    return false;
}

TNodeStorage* TNodeStorage::ChildFor(PCItemIDList relative, bool create)
{
    int index = 0;
    if (SearchChild(relative, index))
        return FChildren[static_cast<std::size_t>(index)].get();
    if (!create)
        return nullptr;
    // The child takes over the joined list, this storage's absolute list followed by `relative`.
    auto child = std::make_unique<TNodeStorage>(PIDLMgr().AppendPIDL(FAbsolute.Get(), relative), this);
    // A second search with the list the child now owns must also miss; a hit would mean the two
    // searches disagree and the saved insertion point could break the order.
    if (int again = 0; SearchChild(child->RelativePIDL(), again))
        throw EListError("Error in NodeListBinarySearch. Node unexpectedly found");
    TNodeStorage* made = child.get();
    // Inserting at the index the first search returned keeps the children sorted.
    FChildren.insert(FChildren.begin() + index, std::move(child));
    return made;
}

void TNodeStorage::Clear(bool freeUserData)
{
    // Leaves the identifier list and the children untouched.
    Storage.Types = 0;
    Storage.CheckState = csUncheckedNormal;
    Storage.CheckType = chkNone;
    Storage.Columns = {};
    if (freeUserData)
        Storage.UserData.reset();
}

void TNodeStorage::Assign(const TPersistent& source)
{
    // Sources that are not storages go to the base class.
    const auto* from = dynamic_cast<const TNodeStorage*>(&source);
    if (!from) {
        TStreamableClass::Assign(source);
        return;
    }
    if (from == this)
        return;
    for (auto& child : FChildren)
        child->ForgetCaches();
    FChildren.clear();
    FShellFolder.reset();
    FShellFolderBound = false;
    // Copies recursively: each new child starts at the desktop list and its own Assign gives it
    // the source child's list and subtree.
    FAbsolute.Reset(PIDLMgr().CopyPIDL(from->AbsolutePIDL()));
    for (const auto& child : from->FChildren) {
        auto copy = std::make_unique<TNodeStorage>(nullptr, this);
        copy->Assign(*child);
        FChildren.push_back(std::move(copy));
    }
    Storage.Types = from->Storage.Types;
    Storage.CheckState = from->Storage.CheckState;
    Storage.CheckType = from->Storage.CheckType;
    Storage.Columns = from->Storage.Columns;
    if (from->Storage.UserData) {
        // The existing user object is reused when its class matches, otherwise one is made from
        // the registry, which raises for an unregistered class; when the source has none, this
        // storage keeps its own.
        if (!Storage.UserData || Storage.UserData->ClassName() != from->Storage.UserData->ClassName())
            Storage.UserData = CreateStreamableClass(from->Storage.UserData->ClassName());
        Storage.UserData->Assign(*from->Storage.UserData);
    }
}

void TNodeStorage::AssignTo(TPersistent& dest) const
{
    // A storage destination copies from this one through its own Assign.
    if (auto* to = dynamic_cast<TNodeStorage*>(&dest)) {
        to->Assign(*this);
        return;
    }
    TStreamableClass::AssignTo(dest);
}

// ---- streaming

void TNodeStorage::LoadFromStream(TStream& stream, std::int32_t version, bool readVersion)
{
    Load(stream, version, readVersion, 0);
}

void TNodeStorage::Load(TStream& stream, std::int32_t version, bool readVersion, int depth)
{
    // The top call has depth 0, so up to 257 levels load and the next one raises.
    if (depth > MaxStorageDepth)
        throw EReadError("Damaged view data: folders nested too deeply");
    TStreamableClass::LoadFromStream(stream, version, readVersion);
    // The base read fills StreamVersion; the children list, check kind and user object are then
    // read according to it.
    CheckStreamVersion(StreamVersion);
    const std::int32_t v = StreamVersion;
    // A nil list read from the stream stands for the desktop.
    PItemIDList absolute = PIDLMgr().LoadFromStream(&stream);
    FAbsolute.Reset(absolute ? absolute : MakeDesktopPIDL());
    // ILIsParent with true as its last argument requires the stored item to lie directly inside
    // its parent's list, not deeper.
    if (FParent && !ILIsParent(FParent->AbsolutePIDL(), FAbsolute.Get(), true))
        throw EReadError("Damaged view data: a stored item lies outside its folder");
    FShellFolder.reset();
    FShellFolderBound = false;
    FChildren.clear();
    // A flag byte of 1 means a children list follows; any other value means none.
    if (ReadUInt8(stream) == 1)
        LoadChildren(stream, v, readVersion, depth);
    Storage.Types = ReadUInt8(stream);
    Storage.CheckState = static_cast<TCheckState>(ReadUInt8(stream));
    // The check kind exists only from version 2; older streams give chkNone.
    Storage.CheckType = v >= 2 ? static_cast<TLTCheckKind>(ReadUInt8(stream)) : chkNone;
    // Values past the last known enumerators are rejected before they reach the tree.
    if (Storage.CheckState > csMixedPressed || Storage.CheckType > chkButton)
        throw EReadError("Damaged view data: unknown check state");
    ReadArray(stream, Storage.Columns.Widths);
    ReadArray(stream, Storage.Columns.Positions);
    ReadArray(stream, Storage.Columns.Visible);
    Storage.UserData.reset();
    // From version 1 a flag byte says whether a user object follows as a bounded name length, the
    // name bytes and the object's own data.
    if (v >= 1 && ReadUInt8(stream) == 1) {
        const std::int32_t length = ReadBoundedCount(stream, 1);
        std::string className(static_cast<std::size_t>(length), '\0');
        stream.ReadBuffer(className.data(), length);
        Storage.UserData = CreateStreamableClass(className);
        Storage.UserData->LoadFromStream(stream, v, readVersion);
    }
}

void TNodeStorage::LoadChildren(TStream& stream, std::int32_t version, bool readVersion, int depth)
{
    // The children list: its own version, a count and the storages.
    const std::int32_t listVersion = readVersion ? ReadInt32(stream) : version;
    CheckStreamVersion(listVersion);
    // why: every stored storage takes at least a version, a list and three counts.
    const std::int32_t count = ReadBoundedCount(stream, 16);
    // The folder is bound once for all children.
    PShellFolder folder = ShellFolder();
    for (std::int32_t i = 0; i < count; ++i) {
        auto child = std::make_unique<TNodeStorage>(nullptr, this);
        // Each child is read fully before it is judged, so the stream stays in step even when the
        // child is dropped.
        child->Load(stream, listVersion, readVersion, depth + 1);
        // Items the file system no longer knows are dropped with what lies below them.
        if (!folder || !folder->GetAttributesOf(child->RelativePIDL(), SFGAO_FOLDER | SFGAO_VALIDATE))
            continue;
        int index = 0;
        // SearchChild also yields the insertion point, so the stream's order need not match the
        // folder's.
        if (SearchChild(child->RelativePIDL(), index))
            throw EReadError("Damaged view data: an item is stored twice");
        FChildren.insert(FChildren.begin() + index, std::move(child));
    }
}

void TNodeStorage::SaveToStream(TStream& stream, std::int32_t version, bool writeVersion)
{
    // Writes exactly the layout Load and LoadChildren read.
    TStreamableClass::SaveToStream(stream, version, writeVersion);
    PIDLMgr().SaveToStream(&stream, FAbsolute.Get());
    WriteUInt8(stream, FChildren.empty() ? 0 : 1);
    if (!FChildren.empty()) {
        // Written only with versions, matching LoadChildren's read.
        if (writeVersion)
            WriteInt32(stream, version);
        WriteInt32(stream, ChildCount());
        for (const auto& child : FChildren)
            child->SaveToStream(stream, version, writeVersion);
    }
    WriteUInt8(stream, Storage.Types);
    WriteUInt8(stream, Storage.CheckState);
    if (version >= 2)
        WriteUInt8(stream, Storage.CheckType);
    WriteArray(stream, Storage.Columns.Widths);
    WriteArray(stream, Storage.Columns.Positions);
    WriteArray(stream, Storage.Columns.Visible);
    // The same version gates as Load: check kind from 2, the user-object flag from 1.
    if (version >= 1) {
        WriteUInt8(stream, Storage.UserData ? 1 : 0);
        if (Storage.UserData) {
            const std::string className = Storage.UserData->ClassName();
            // The 32-bit length and then the name's bytes, read back as a bounded count and a raw
            // buffer.
            WriteInt32(stream, static_cast<std::int32_t>(className.size()));
            stream.WriteString(className);
            Storage.UserData->SaveToStream(stream, version, writeVersion);
        }
    }
}

// ---- TRootNodeStorage

TRootNodeStorage::TRootNodeStorage() : TNodeStorage(nullptr, nullptr) {}

TRootNodeStorage::~TRootNodeStorage()
{
    // why: the storages below look for their root while they go.
    FLastParent = nullptr;
    // The children are destroyed here while this object is still a TRootNodeStorage, so each
    // child's GetRoot cast still finds it.
    FChildren.clear();
}

TNodeStorage* TRootNodeStorage::Find(PCItemIDList absolute, bool create)
{
    if (!absolute)
        return nullptr;
    // The desktop's record is the root itself.
    if (PIDLMgr().IsDesktopFolder(absolute))
        return this;
    TNodeStorage* found = nullptr;
    // Fast path: when the cached storage is the direct parent of the item, one ChildFor on its
    // last item suffices.
    if (FLastParent && ILIsParent(FLastParent->AbsolutePIDL(), absolute, true)) {
        found = FLastParent->ChildFor(PIDLMgr().GetPointerToLastID(absolute), create);
    } else {
        FLastParent = nullptr;
        // Slow path: walks down from the root one item per level, copying each single item to look
        // it up.
        TNodeStorage* storage = this;
        const int count = PIDLMgr().IDCount(absolute);
        PCItemIDList item = absolute;
        for (int level = 0; storage && level < count; ++level) {
            TPIDLHolder single(CopyFirstItem(item));
            // Computed only when creating, to tell which storages this call makes.
            const bool existed = create && storage->ChildFor(single.Get(), false);
            storage = storage->ChildFor(single.Get(), create);
            // When the root uses tri-state checks, storages made for ancestors of the target, not
            // the target itself, become mixed: storing A\B\C in an empty tree marks A and B mixed
            // and leaves C plain.
            if (storage && create && !existed && level + 1 < count && Storage.CheckType == chkTriState) {
                // A folder on the way to a checked item shows as partly checked.
                storage->Storage.CheckType = chkTriState;
                storage->Storage.CheckState = csMixedNormal;
                storage->Storage.Types = stChecks;
            }
            item = PIDLMgr().NextID(item);
        }
        found = storage;
    }
    // The cached parent makes the next lookup of a sibling take the fast path.
    if (found)
        FLastParent = found->Parent();
    return found;
}

TNodeStorage* TRootNodeStorage::Store(PCItemIDList absolute, std::uint8_t types)
{
    TNodeStorage* storage = Find(absolute, true);
    // Adds bits to whatever the storage already held.
    if (storage)
        storage->Storage.Types |= types;
    return storage;
}

TNodeStorage* TRootNodeStorage::FindStored(PCItemIDList absolute, std::uint8_t types)
{
    TNodeStorage* storage = Find(absolute, false);
    return storage && (storage->Storage.Types & types) ? storage : nullptr;
}

void TRootNodeStorage::Delete(PCItemIDList absolute, std::uint8_t types, bool freeUserData, bool force)
{
    TNodeStorage* storage = Find(absolute, false);
    if (!storage)
        return;
    // A record left with no bits, or with force, is removed with its subtree; the root is never
    // removed.
    storage->Storage.Types &= static_cast<std::uint8_t>(~types);
    if ((force || storage->Storage.Types == 0) && storage != this) {
        TNodeStorage* parent = storage->Parent();
        int index = 0;
        if (parent->SearchChild(storage->RelativePIDL(), index)) {
            FLastParent = nullptr;
            parent->FChildren.erase(parent->FChildren.begin() + index);
        }
        return;
    }
    // A kept record loses its user object only when stUser is among the cleared bits and freeing
    // was asked for.
    if ((types & stUser) && freeUserData)
        storage->Storage.UserData.reset();
    if (storage == this)
        Storage.CheckState = csUncheckedNormal;
}

bool TRootNodeStorage::Move(PCItemIDList from, PCItemIDList to)
{
    // why: a record cannot move below itself, and the desktop's record is the root.
    if (!from || !to || PIDLMgr().IsDesktopFolder(to) || PIDLMgr().IsSubPIDL(to, from))
        return false;
    TNodeStorage* storage = Find(from, false);
    if (!storage || storage == this)
        return false;
    // The new parent is `to` without its last item, made if it has no record yet.
    TPIDLHolder parentList(PIDLMgr().CopyPIDL(to));
    PIDLMgr().StripLastID(parentList.Get());
    TNodeStorage* newParent = Find(parentList.Get(), true);
    // The move reshapes two children lists, so the cached parent is dropped.
    FLastParent = nullptr;
    TNodeStorage* oldParent = storage->Parent();
    int index = 0;
    if (!newParent || !oldParent->SearchChild(storage->RelativePIDL(), index))
        return false;
    std::unique_ptr<TNodeStorage> moved = std::move(oldParent->FChildren[static_cast<std::size_t>(index)]);
    oldParent->FChildren.erase(oldParent->FChildren.begin() + index);
    // Rebased before the search, so the new parent compares the record's new last item.
    moved->Rebase(to, newParent);
    if (newParent->SearchChild(moved->RelativePIDL(), index))
        newParent->FChildren[static_cast<std::size_t>(index)] = std::move(moved);
    else
        newParent->FChildren.insert(newParent->FChildren.begin() + index, std::move(moved));
    return true;
}

void TRootNodeStorage::LoadFromStream(TStream& stream, std::int32_t version, bool readVersion)
{
    TRootNodeStorage loaded;
    loaded.Load(stream, version, readVersion, 0);
    if (!PIDLMgr().IsDesktopFolder(loaded.AbsolutePIDL()))
        throw EReadError("Damaged view data: the stored items do not start at the desktop");
    Assign(loaded);
    // Assign does not copy the stream version, so it is taken here; the cache is dropped because
    // the old children are gone.
    StreamVersion = loaded.StreamVersion;
    FLastParent = nullptr;
}
