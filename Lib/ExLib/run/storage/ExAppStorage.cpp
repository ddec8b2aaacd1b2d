/*
 * Implements the settings store declared alongside it. Free helpers convert floats, date-times and
 * ordinals, and a locked map holds the identifier mappings registered per type. Each public path
 * call (GetInteger, PutString, HasValue and so on) passes through RouteToStore, which joins the
 * path to CurrentPath and picks either this store or the sub-storage whose root begins the path.
 * It then calls that store's typed layer. The typed layer applies the options (text or native
 * form, and a default for missing or unconvertible values) and value coding, then calls the raw
 * primitives that a derived back end implements. The options object is made on first use, and
 * batches count nesting so that commits and re-reads happen only at the outermost level.
 */
#include "ExLib/run/storage/ExAppStorage.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"

#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"
#include "utility/UclMime.h"
#include "utility/UclStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Takes the text before the first comma, trimmed, or the whole trimmed list when there is no
// comma; "TRUE, YES, Y" gives "TRUE".
std::string FirstWord(const std::string& list)
{
    return TrimSpaces(list.substr(0, list.find(',')));
}

bool IsListWord(const std::string& list, const std::string& value)
{
    // Both the list and the value are upper-cased before comparing, so the match ignores case; an
    // empty word never matches, so an empty value is never a list word.
    TStringList words;
    words.SetCommaText(UpperCase(list));
    const std::string wanted = UpperCase(value);
    for (int i = 0; i < words.Count(); ++i)
        if (!words[i].empty() && words[i] == wanted)
            return true;
    return false;
}

std::string FloatText(long double value)
{
    // The value is narrowed to double first, so any precision a long double has beyond double is
    // not written.
    return FloatToStr(static_cast<double>(value));
}

long double ParseFloat(const std::string& text)
{
    double value = 0;
    // EConvertError is the exception ReadFramed catches, so this failure can become the default
    // when DefaultIfReadConvertError is set.
    if (!TryStrToFloat(text, value))
        throw EConvertError(Format("'%s' is not a valid floating point value", {text}));
    return value;
}

// The date-time text of the platform: the short date, then the long time unless it is midnight.
std::string DateTimeText(TDateTime value)
{
    return DateTimeToStr(value);
}

bool TryParseDateTime(const std::string& text, TDateTime& value)
{
    // Accepts the fixed order day/month/year, then an optional hour:minute or hour:minute:second;
    // %n records how many characters the date used, so the time is parsed from the rest.
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    const std::string t = Trim(text);
    if (std::sscanf(t.c_str(), "%d/%d/%d%n", &day, &month, &year, &consumed) != 3)
        return false;
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        return false;
    const std::string rest = Trim(t.substr(static_cast<size_t>(consumed)));
    TDateTime time = 0;
    if (!rest.empty()) {
        int timeConsumed = 0;
        const int fields = std::sscanf(rest.c_str(), "%d:%d:%d%n", &hour, &minute, &second, &timeConsumed);
        if (fields < 2)
            return false;
        if (fields == 2)
            second = 0;
        if (!TryEncodeTime(hour, minute, second, 0, time))
            return false;
    }
    // The time is subtracted from a negative date because its fraction counts away from zero
    // there; a date of -1 with 06:00 (0.25) gives -1.25 rather than -0.75.
    value = date + (date < 0 ? -time : time);
    return true;
}

TDateTime ParseDateTime(const std::string& text)
{
    TDateTime value = 0;
    if (!TryParseDateTime(text, value))
        throw EConvertError(Format("'%s' is not a valid date and time", {text}));
    return value;
}

// The boolean type, and the enumerations that start below 0 (the boolean-like types).
bool IsBooleanLike(const TTypeInfo& type)
{
    return type.Kind == tkEnumeration && (type.Name == "Boolean" || type.Data.MinValue < 0);
}

bool IsCharKind(TTypeKind kind)
{
    return kind == tkChar || kind == tkWChar;
}

// The bytes are copied with memcpy, so the buffer need not be aligned. Signed storage sign-extends
// and unsigned storage zero-extends, and an unknown storage kind reads as 0.
std::int64_t ReadOrdinal(TOrdType storage, const void* value)
{
    switch (storage) {
    case otSByte: { std::int8_t v; std::memcpy(&v, value, 1); return v; }
    case otUByte: { std::uint8_t v; std::memcpy(&v, value, 1); return v; }
    case otSWord: { std::int16_t v; std::memcpy(&v, value, 2); return v; }
    case otUWord: { std::uint16_t v; std::memcpy(&v, value, 2); return v; }
    case otSLong: { std::int32_t v; std::memcpy(&v, value, 4); return v; }
    case otULong: { std::uint32_t v; std::memcpy(&v, value, 4); return v; }
    }
    return 0;
}

void WriteOrdinal(TOrdType storage, void* value, std::int64_t ordinal)
{
    // Signed and unsigned kinds share a case because only the low bytes are kept; -1 written as
    // one byte reads back as -1 for otSByte and as 255 for otUByte.
    switch (storage) {
    case otSByte:
    case otUByte: { const auto v = static_cast<std::uint8_t>(ordinal); std::memcpy(value, &v, 1); return; }
    case otSWord:
    case otUWord: { const auto v = static_cast<std::uint16_t>(ordinal); std::memcpy(value, &v, 2); return; }
    case otSLong:
    case otULong: { const auto v = static_cast<std::uint32_t>(ordinal); std::memcpy(value, &v, 4); return; }
    }
}

// The pair of converters registered for one integer type; either may be empty, and callers check
// it before calling.
struct IdentMapping {
    TIdentToInt IdentToInt;
    TIntToIdent IntToIdent;
};

// The registered identifier mappings, by type record.
struct IdentMappings {
    std::mutex Lock;
    std::map<PTypeInfo, IdentMapping> Map;
};

IdentMappings& Mappings()
{
    // A function-local static, built on first use, so registrations made during static
    // initialisation in other units find it ready.
    static IdentMappings mappings;
    return mappings;
}

bool FindMapping(PTypeInfo type, IdentMapping& mapping)
{
    IdentMappings& m = Mappings();
    const std::lock_guard guard(m.Lock);
    const auto it = m.Map.find(type);
    if (it == m.Map.end())
        return false;
    // The mapping is copied out under the lock, so the converters run later without holding it.
    mapping = it->second;
    return true;
}

} // namespace

// ---- property engines

namespace {

// The single registry RegisteredPropertyEngines hands out, with static storage duration.
TExAppStoragePropertyEngineList PropertyEngines;

} // namespace

TExAppStoragePropertyEngineList::~TExAppStoragePropertyEngineList()
{
    // Popping one by one fixes the destruction order to last registered first, which the vector's
    // own destructor does not promise.
    while (!FEngines.empty())
        FEngines.pop_back();
}

void TExAppStoragePropertyEngineList::RegisterEngine(std::unique_ptr<TExAppStoragePropertyEngine> engine)
{
    // A null engine is ignored, so Count only counts real engines.
    if (engine)
        FEngines.push_back(std::move(engine));
}

TExAppStoragePropertyEngineList& RegisteredPropertyEngines()
{
    return PropertyEngines;
}

void RegisterIntegerIdentMapping(PTypeInfo type, TIdentToInt identToInt, TIntToIdent intToIdent)
{
    IdentMappings& m = Mappings();
    const std::lock_guard guard(m.Lock);
    // Registering a type again replaces its earlier mapping; unregistering a type that has none
    // does nothing.
    m.Map[type] = IdentMapping{std::move(identToInt), std::move(intToIdent)};
}

void UnregisterIntegerIdentMapping(PTypeInfo type)
{
    IdentMappings& m = Mappings();
    const std::lock_guard guard(m.Lock);
    m.Map.erase(type);
}

// ---- options

TExCustomAppStorageOptions::TExCustomAppStorageOptions()
{
    // Order matters: the list setters can only clear FBooleanAsString, so SetBooleanAsString(true)
    // must come last, once both first words exist.
    SetBooleanStringTrueValues("TRUE, YES, Y");
    SetBooleanStringFalseValues("FALSE, NO, N");
    SetBooleanAsString(true);
}

void TExCustomAppStorageOptions::SetBooleanStringTrueValues(const std::string& values)
{
    FTrueValues = values;
    // Only clears, never sets: giving ", YES" (empty first word) turns text booleans off, and
    // restoring a good list needs SetBooleanAsString(true) again.
    FBooleanAsString = FBooleanAsString && !FirstTrueText().empty();
}

void TExCustomAppStorageOptions::SetBooleanStringFalseValues(const std::string& values)
{
    FFalseValues = values;
    FBooleanAsString = FBooleanAsString && !FirstFalseText().empty();
}

void TExCustomAppStorageOptions::SetBooleanAsString(bool value)
{
    FBooleanAsString = value && !FirstTrueText().empty() && !FirstFalseText().empty();
}

std::string TExCustomAppStorageOptions::FirstTrueText() const
{
    return FirstWord(FTrueValues);
}

std::string TExCustomAppStorageOptions::FirstFalseText() const
{
    return FirstWord(FFalseValues);
}

bool TExCustomAppStorageOptions::IsTrueText(const std::string& value) const
{
    return IsListWord(FTrueValues, value);
}

bool TExCustomAppStorageOptions::IsFalseText(const std::string& value) const
{
    return IsListWord(FFalseValues, value);
}

void TExCustomAppStorageOptions::Assign(const TPersistent& source)
{
    // Assign copies the fields directly, bypassing the setters, so the boolean flag is taken as it
    // stands in the source; any other kind of source goes to the base class.
    const auto* other = dynamic_cast<const TExCustomAppStorageOptions*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    FTrueValues = other->FTrueValues;
    FFalseValues = other->FFalseValues;
    FBooleanAsString = other->FBooleanAsString;
    FEnumerationAsString = other->FEnumerationAsString;
    FTypedIntegerAsString = other->FTypedIntegerAsString;
    FSetAsString = other->FSetAsString;
    FDateTimeAsString = other->FDateTimeAsString;
    FFloatAsString = other->FFloatAsString;
    FDefaultIfReadConvertError = other->FDefaultIfReadConvertError;
    FDefaultIfValueNotExists = other->FDefaultIfValueNotExists;
}

// ---- sub-storages

void TExAppSubStorage::SetRootPath(const std::string& value)
{
    const std::string root = TExCustomAppStorage::NormalizePathList({value});
    if (root == FRootPath)
        return;
    // Appending "\*" makes an equal root match too. With another item rooted at "Forms", setting
    // "Forms" or "Forms\Main" finds it and throws, while this item itself is ignored.
    if (FCollection.MatchingSubStorage(root + "\\*", this))
        throw EExLibAppStorageError(Format(ExRes::NotUniqueRootPath, {root}));
    FRootPath = root;
}

void TExAppSubStorage::SetAppStorage(TExCustomAppStorage* store)
{
    if (store == FAppStorage)
        return;
    TExCustomAppStorage& owner = FCollection.Owner();
    // A store may not be the owner, nor reach the owner through its own sub-storages, or routing
    // and ReachesStore would loop.
    if (store && (store == &owner || store->ReachesStore(&owner)))
        throw EExLibAppStorageError(ExRes::CircularStorages);
    TExCustomAppStorage* old = FAppStorage;
    // The pointer is replaced before the scan below, so this item no longer counts as serving the
    // old store. The free notification is dropped only when no other item still uses the old
    // store.
    FAppStorage = store;
    if (old) {
        bool stillServing = false;
        for (int i = 0; i < FCollection.Count(); ++i)
            stillServing = stillServing || FCollection.Items(i).AppStorage() == old;
        if (!stillServing)
            owner.RemoveFreeNotification(old);
    }
    if (store)
        owner.FreeNotification(store);
}

std::string TExAppSubStorage::DisplayName() const
{
    if (!FRootPath.empty() && FAppStorage)
        return "\\" + FRootPath + "=" + FAppStorage->Name();
    return "TExAppSubStorage";
}

TExAppSubStorages::~TExAppSubStorages() = default;

TExAppSubStorage& TExAppSubStorages::Add()
{
    // Items are held through unique_ptr, so a reference returned by Add or Items stays valid while
    // the vector grows, until that item is deleted.
    FItems.push_back(std::make_unique<TExAppSubStorage>(*this));
    return *FItems.back();
}

TExAppSubStorage& TExAppSubStorages::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return *FItems[static_cast<size_t>(index)];
}

int TExAppSubStorages::IndexOf(const TExAppSubStorage* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].get() == item)
            return i;
    return -1;
}

void TExAppSubStorages::Delete(int index)
{
    // Clearing the store first drops its free notification when no other item uses it; Items also
    // checks the index before the erase.
    Items(index).SetAppStorage(nullptr);
    FItems.erase(FItems.begin() + index);
}

void TExAppSubStorages::Clear()
{
    // Deleting from the end avoids shifting the remaining items each time.
    while (Count() > 0)
        Delete(Count() - 1);
}

TExAppSubStorage* TExAppSubStorages::MatchingSubStorage(const std::string& path, const TExAppSubStorage* ignore) const
{
    const std::string p = TExCustomAppStorage::NormalizePathList({path});
    TExAppSubStorage* best = nullptr;
    for (const auto& item : FItems) {
        if (item.get() == ignore)
            continue;
        const std::string& root = item->RootPath();
        // The root must be followed by a backslash in the path, so it matches whole pieces only.
        // With root "Forms", "Forms\Top" matches, but "FormsX\Top" and "Forms" alone do not.
        if (root.empty() || p.size() <= root.size() || p[root.size()] != '\\')
            continue;
        if (!SameText(std::string_view(p).substr(0, root.size()), root))
            continue;
        // Strictly longer wins, so among roots of equal length the first in the list is kept;
        // "Forms\Main" beats "Forms" for "Forms\Main\Top".
        if (!best || root.size() > best->RootPath().size())
            best = item.get();
    }
    return best;
}

void TExAppSubStorages::RemoveStore(const TComponent* store)
{
    // Items are erased without SetAppStorage because the store is already going away and needs no
    // free notification removed.
    std::erase_if(FItems, [store](const auto& item) {
        return item->AppStorage() && static_cast<const TComponent*>(item->AppStorage()) == store;
    });
}

// ---- the store

TExCustomAppStorage::TExCustomAppStorage(TComponent* AOwner) : TExComponent(AOwner) {}

TExCustomAppStorage::~TExCustomAppStorage() = default;

std::unique_ptr<TExCustomAppStorageOptions> TExCustomAppStorage::OptionsClass() const
{
    return std::make_unique<TExAppStorageOptions>();
}

TExCustomAppStorageOptions& TExCustomAppStorage::StorageOptions() const
{
    // why: the kind of options depends on the derived store, which a constructor cannot ask.
    if (!FOptions)
        FOptions = OptionsClass();
    return *FOptions;
}

std::string TExCustomAppStorage::NormalizePathList(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return {};
    size_t start = 0;
    // Scans back to index 1 only, since starting at element 0 is already the default. Every
    // element before the last one that begins with a backslash is ignored; {"A\B", "\C", "D"}
    // gives "C\D".
    for (size_t i = paths.size(); i-- > 1;)
        if (!paths[i].empty() && paths[i][0] == '\\') {
            start = i;
            break;
        }
    std::vector<std::string> result;
    TStringList pieces;
    for (size_t i = start; i < paths.size(); ++i) {
        SplitToList(paths[i], "\\", pieces, false);
        for (int k = 0; k < pieces.Count(); ++k) {
            const std::string piece = pieces[k];
            const int dots = CharCount(piece, '.');
            // A piece of n dots drops n - 1 pieces, capped at what is collected. "." adds nothing,
            // and "A\B\..\C" gives "A\C". "A\...\B" climbs two from ["A"], stops at the root, and
            // gives "B".
            if (dots == static_cast<int>(piece.size())) {
                const size_t climb = std::min(result.size(), static_cast<size_t>(dots - 1));
                result.resize(result.size() - climb);
            } else {
                result.push_back(piece);
            }
        }
    }
    std::string joined;
    for (size_t i = 0; i < result.size(); ++i) {
        if (i > 0)
            joined += '\\';
        joined += result[i];
    }
    // A result made only of spaces, or nothing at all, comes back as the empty string.
    return joined.find_first_not_of(' ') == std::string::npos ? std::string() : joined;
}

std::string TExCustomAppStorage::AbsolutePath(const std::string& path) const
{
    // Only leading backslashes are stripped. With an empty StoreRoot, CurrentPath "Forms" and path
    // "Top", "\Forms\Top" becomes "Forms\Top".
    const std::string result = FStoreRoot + "\\" + NormalizePathList({FCurrentPath, path});
    const size_t first = result.find_first_not_of('\\');
    return first == std::string::npos ? std::string() : result.substr(first);
}

void TExCustomAppStorage::SectionAndName(const std::string& path, std::string& section, std::string& name) const
{
    const std::string absolute = AbsolutePath(path);
    // Splitting at the last backslash: "Forms\Main\Top" gives section "Forms\Main" and name "Top";
    // a path with no backslash gives an empty section.
    const size_t slash = absolute.rfind('\\');
    if (slash == std::string::npos) {
        section.clear();
        name = absolute;
    } else {
        section = absolute.substr(0, slash);
        name = absolute.substr(slash + 1);
    }
}

TExCustomAppStorage& TExCustomAppStorage::RouteToStore(const std::string& path, std::string& targetPath)
{
    // The leading backslash makes the target absolute, so when it is later resolved through
    // NormalizePathList, the CurrentPath of the store that receives it is skipped.
    targetPath = "\\" + NormalizePathList({FCurrentPath, path});
    const TExAppSubStorage* item = FSubStorages.MatchingSubStorage(targetPath);
    if (!item || !item->AppStorage())
        return *this;
    // The +1 skips the leading backslash of targetPath; the separator after the root stays and
    // normalising drops it. "\Forms\Top" with root "Forms" gives "\Top".
    const std::string inside = NormalizePathList({targetPath.substr(item->RootPath().size() + 1)});
    if (inside.empty())
        throw EExLibAppStorageError(ExRes::InvalidPath);
    targetPath = "\\" + inside;
    return *item->AppStorage();
}

bool TExCustomAppStorage::ReachesStore(const TExCustomAppStorage* store) const
{
    for (int i = 0; i < FSubStorages.Count(); ++i) {
        const TExCustomAppStorage* served = FSubStorages.Items(i).AppStorage();
        // The recursion ends because SetAppStorage refuses any assignment that would form a cycle.
        if (served && (served == store || served->ReachesStore(store)))
            return true;
    }
    return false;
}

void TExCustomAppStorage::Notification(TComponent* component, TOperation operation)
{
    TExComponent::Notification(component, operation);
    // why: a store that goes is no store any more by now, so it is compared as a component.
    if (operation == TOperation::opRemove)
        FSubStorages.RemoveStore(component);
}

void TExCustomAppStorage::Loaded()
{
    TExComponent::Loaded();
    // After streaming, the content is re-read at once unless a batch is open, in which case
    // nothing is refreshed here.
    if (!InBatch())
        RefreshContent();
}

bool TExCustomAppStorage::ReadOnly() const
{
    // At design time only the flag counts, so the back end's source is not asked.
    if (ComponentState().Contains(csDesigning))
        return FReadOnly;
    return FReadOnly || FileMarkedReadOnly();
}

// ---- public path operations

int TExCustomAppStorage::GetInteger(const std::string& path, int defaultValue)
{
    std::string target;
    // Routing takes one hop: the typed layer of the returned store is called directly, and that
    // store's own sub-storages are not consulted.
    return RouteToStore(path, target).LoadInteger(target, defaultValue);
}

void TExCustomAppStorage::PutInteger(const std::string& path, int value)
{
    std::string target;
    TExCustomAppStorage& store = RouteToStore(path, target);
    // A read-only target is skipped without an error, so a Put can silently store nothing.
    if (!store.ReadOnly())
        store.SaveInteger(target, value);
}

std::string TExCustomAppStorage::GetString(const std::string& path, const std::string& defaultValue)
{
    std::string target;
    return RouteToStore(path, target).LoadString(target, defaultValue);
}

void TExCustomAppStorage::PutString(const std::string& path, const std::string& value)
{
    std::string target;
    TExCustomAppStorage& store = RouteToStore(path, target);
    if (!store.ReadOnly())
        store.SaveString(target, value);
}

bool TExCustomAppStorage::GetBoolean(const std::string& path, bool defaultValue)
{
    std::string target;
    return RouteToStore(path, target).LoadBoolean(target, defaultValue);
}

void TExCustomAppStorage::PutBoolean(const std::string& path, bool value)
{
    std::string target;
    TExCustomAppStorage& store = RouteToStore(path, target);
    if (!store.ReadOnly())
        store.SaveBoolean(target, value);
}

bool TExCustomAppStorage::HasValue(const std::string& path)
{
    std::string target;
    return RouteToStore(path, target).ValueExistsAt(target);
}

bool TExCustomAppStorage::HasFolder(const std::string& path)
{
    std::string target;
    return RouteToStore(path, target).FolderExistsAt(target);
}

bool TExCustomAppStorage::HasList(const std::string& path)
{
    std::string target;
    TExCustomAppStorage& store = RouteToStore(path, target);
    // AppendSuffixOnce adds the backslash only when missing, so the target "\Items" is checked as
    // "\Items\Count".
    return store.ValueExistsAt(AppendSuffixOnce("\\", target) + "Count");
}

bool TExCustomAppStorage::CountsAsFolder(const std::string& path, bool listIsValue)
{
    std::string target;
    return RouteToStore(path, target).FolderCheck(target, listIsValue);
}

void TExCustomAppStorage::EraseTree(const std::string& path)
{
    std::string target;
    TExCustomAppStorage& store = RouteToStore(path, target);
    if (!store.ReadOnly())
        store.RemoveTreeAt(target);
}

// ---- batches

void TExCustomAppStorage::BeginBatch()
{
    // Refreshing before the increment means RefreshDue, which requires no open batch, can hold
    // only at the outermost BeginBatch.
    RefreshIfDue();
    ++FBatchCount;
}

void TExCustomAppStorage::EndBatch()
{
    // Decrementing before CommitIfDue lets the outermost EndBatch (1 to 0) commit. An unmatched
    // EndBatch (0 to -1) still counts as in a batch, so nothing commits, and the count is then
    // reset to 0.
    --FBatchCount;
    CommitIfDue();
    if (FBatchCount < 0)
        FBatchCount = 0;
}

void TExCustomAppStorage::RefreshIfDue()
{
    if (RefreshDue())
        RefreshContent();
}

void TExCustomAppStorage::CommitIfDue()
{
    if (CommitDue())
        CommitChanges();
}

// ---- value coding

std::string TExCustomAppStorage::EncodeValueText(const std::string& text)
{
    // Encoding needs a positive enable count and OnEncryptPropertyValue, while decoding needs
    // OnDecryptPropertyValue, so the two sides are checked separately. Encoding encrypts and then
    // MIME-encodes, and decoding undoes those steps in reverse order.
    if (FValueCodingCount <= 0 || !OnEncryptPropertyValue)
        return text;
    std::string value = text;
    OnEncryptPropertyValue(value);
    return MimeEncodeText(value);
}

std::string TExCustomAppStorage::DecodeValueText(const std::string& text)
{
    if (FValueCodingCount <= 0 || !OnDecryptPropertyValue)
        return text;
    std::string value = MimeDecodeText(text);
    OnDecryptPropertyValue(value);
    return value;
}

// ---- the typed layer

template <class T, class Read>
T TExCustomAppStorage::ReadFramed(const std::string& path, const T& defaultValue, Read read)
{
    const TExCustomAppStorageOptions& options = StorageOptions();
    // With DefaultIfValueNotExists on, a missing value returns the default without calling the
    // back end.
    if (options.DefaultIfValueNotExists() && !ValueExistsAt(path))
        return defaultValue;
    try {
        return read();
    } catch (const EConvertError&) {
        if (options.DefaultIfReadConvertError())
            return defaultValue;
        throw;
    }
}

int TExCustomAppStorage::LoadInteger(const std::string& path, int defaultValue)
{
    return ReadFramed(path, defaultValue, [&] { return RawReadInteger(path, defaultValue); });
}

void TExCustomAppStorage::SaveInteger(const std::string& path, int value)
{
    RawWriteInteger(path, value);
}

long double TExCustomAppStorage::LoadFloat(const std::string& path, long double defaultValue)
{
    return ReadFramed(path, defaultValue, [&]() -> long double {
        // The default is encoded because a missing value comes back as this text and is then
        // decoded, so an unencoded default would be decoded wrongly.
        const std::string defaultText = EncodeValueText(FloatText(defaultValue));
        if (StorageOptions().FloatAsString()) {
            double value = 0;
            // In text mode, text that does not parse falls back to the native float read; in
            // native mode a conversion error tries the text, and ParseFloat's own error goes to
            // the frame.
            if (TryStrToFloat(DecodeValueText(RawReadString(path, defaultText)), value))
                return value;
            return RawReadFloat(path, defaultValue);
        }
        try {
            return RawReadFloat(path, defaultValue);
        } catch (const EConvertError&) {
            return ParseFloat(DecodeValueText(RawReadString(path, defaultText)));
        }
    });
}

void TExCustomAppStorage::SaveFloat(const std::string& path, long double value)
{
    if (StorageOptions().FloatAsString())
        RawWriteString(path, EncodeValueText(FloatText(value)));
    else
        RawWriteFloat(path, value);
}

std::string TExCustomAppStorage::LoadString(const std::string& path, const std::string& defaultValue)
{
    return ReadFramed(path, defaultValue,
                      [&] { return DecodeValueText(RawReadString(path, EncodeValueText(defaultValue))); });
}

void TExCustomAppStorage::SaveString(const std::string& path, const std::string& value)
{
    RawWriteString(path, EncodeValueText(value));
}

int TExCustomAppStorage::LoadBinary(const std::string& path, void* buffer, int size)
{
    // Binary values bypass the options frame and value coding and go straight to the back end.
    return RawReadBinary(path, buffer, size);
}

void TExCustomAppStorage::SaveBinary(const std::string& path, const void* buffer, int size)
{
    RawWriteBinary(path, buffer, size);
}

TDateTime TExCustomAppStorage::LoadDateTime(const std::string& path, TDateTime defaultValue)
{
    return ReadFramed(path, defaultValue, [&]() -> TDateTime {
        const std::string defaultText = EncodeValueText(DateTimeText(defaultValue));
        if (StorageOptions().DateTimeAsString()) {
            TDateTime value = 0;
            // Same order as LoadFloat: text first when DateTimeAsString is set, otherwise native
            // first with the text as fallback.
            if (TryParseDateTime(DecodeValueText(RawReadString(path, defaultText)), value))
                return value;
            return RawReadDateTime(path, defaultValue);
        }
        try {
            return RawReadDateTime(path, defaultValue);
        } catch (const EConvertError&) {
            return ParseDateTime(DecodeValueText(RawReadString(path, defaultText)));
        }
    });
}

void TExCustomAppStorage::SaveDateTime(const std::string& path, TDateTime value)
{
    if (StorageOptions().DateTimeAsString())
        RawWriteString(path, EncodeValueText(DateTimeText(value)));
    else
        RawWriteDateTime(path, value);
}

bool TExCustomAppStorage::LoadBoolean(const std::string& path, bool defaultValue)
{
    return ReadFramed(path, defaultValue, [&]() -> bool {
        const TExCustomAppStorageOptions& options = StorageOptions();
        if (!options.BooleanAsString())
            return RawReadBoolean(path, defaultValue);
        try {
            // The default word matches defaultValue, so a missing value read as text gives the
            // default back.
            const std::string word = defaultValue ? options.FirstTrueText() : options.FirstFalseText();
            const std::string text = DecodeValueText(RawReadString(path, EncodeValueText(word)));
            if (options.IsTrueText(text))
                return true;
            if (options.IsFalseText(text))
                return false;
            // Text that is in neither list, such as "1", is read again as an integer, where any
            // non-zero value is true.
            return RawReadBoolean(path, defaultValue);
        } catch (const EConvertError&) {
            // One more try as a number; its own conversion error goes to the frame.
            return RawReadBoolean(path, defaultValue);
        }
    });
}

void TExCustomAppStorage::SaveBoolean(const std::string& path, bool value)
{
    const TExCustomAppStorageOptions& options = StorageOptions();
    if (options.BooleanAsString())
        RawWriteString(path, EncodeValueText(value ? options.FirstTrueText() : options.FirstFalseText()));
    else
        RawWriteBoolean(path, value);
}

void TExCustomAppStorage::SaveEnumeration(const std::string& path, const TTypeInfo& type, const void* value)
{
    // The ordinal is read at the type's storage size before any branch, so every form below writes
    // the same number.
    const std::int64_t ordinal = ReadOrdinal(type.Data.OrdType, value);
    const TExCustomAppStorageOptions& options = StorageOptions();
    // Boolean-like types come first because they are enumerations too and would otherwise be
    // written as names.
    if (IsBooleanLike(type)) {
        SaveBoolean(path, ordinal != 0);
        return;
    }
    if (IsCharKind(type.Kind)) {
        SaveInteger(path, static_cast<int>(ordinal));
        return;
    }
    if (type.Kind == tkInteger) {
        IdentMapping mapping;
        std::string ident;
        // Text is written only when the option is on, a mapping with IntToIdent is registered, and
        // it names this value; an ordinal the mapping cannot name is written as an integer.
        if (options.TypedIntegerAsString() && FindMapping(&type, mapping) && mapping.IntToIdent &&
            mapping.IntToIdent(ordinal, ident))
            SaveString(path, ident);
        else
            SaveInteger(path, static_cast<int>(ordinal));
        return;
    }
    if (type.Kind == tkEnumeration) {
        if (options.EnumerationAsString())
            SaveString(path, OrdinalValueToText(type, value));
        else
            SaveInteger(path, static_cast<int>(ordinal));
        return;
    }
    // Reached for any kind other than boolean-like, character, integer or enumeration types.
    throw EExLibAppStorageError(ExRes::InvalidType);
}

void TExCustomAppStorage::LoadEnumeration(const std::string& path, const TTypeInfo& type, const void* defaultValue,
                                          void* value)
{
    const std::int64_t defaultOrdinal = ReadOrdinal(type.Data.OrdType, defaultValue);
    // The outer frame handles missing values and conversion errors for the whole read; the Load
    // calls inside apply their own frames as well.
    const std::int64_t ordinal = ReadFramed(path, defaultOrdinal, [&]() -> std::int64_t {
        if (IsBooleanLike(type))
            return LoadBoolean(path, defaultOrdinal != 0) ? 1 : 0;
        const int defaultInt = static_cast<int>(defaultOrdinal);
        if (IsCharKind(type.Kind))
            return LoadInteger(path, defaultInt);
        if (type.Kind == tkInteger) {
            IdentMapping mapping;
            if (FindMapping(&type, mapping) && mapping.IdentToInt) {
                TExCustomAppStorageOptions& options = StorageOptions();
                const bool saved = options.DefaultIfReadConvertError();
                // Conversion errors are forced to give the empty default while the identifier is
                // read, and the saved setting is restored on both the normal and the exceptional
                // path.
                options.SetDefaultIfReadConvertError(true);
                std::string text;
                try {
                    text = LoadString(path, {});
                } catch (...) {
                    options.SetDefaultIfReadConvertError(saved);
                    throw;
                }
                options.SetDefaultIfReadConvertError(saved);
                std::int64_t mapped = 0;
                // When IdentToInt does not accept the text, including the empty text of a missing
                // value, the stored value is read as an integer.
                if (mapping.IdentToInt(text, mapped))
                    return mapped;
            }
            return LoadInteger(path, defaultInt);
        }
        if (type.Kind == tkEnumeration) {
            const auto names = std::dynamic_pointer_cast<IUclEnumerationTypeInfo>(WrapTypeInfo(type));
            const std::int64_t found = names->IndexOfValueName(LoadString(path, " #!@not known@!# "));
            // When the text is not a value name of the enumeration (found < 0), the value is read
            // as its ordinal number.
            return found >= 0 ? found : LoadInteger(path, defaultInt);
        }
        throw EExLibAppStorageError(ExRes::InvalidType);
    });
    // The result is written back truncated to the type's storage size.
    WriteOrdinal(type.Data.OrdType, value, ordinal);
}

namespace {

// The element type of a set whose members have names: integers, characters, enumerations.
const TTypeInfo& ElementTypeOf(const TTypeInfo& setType)
{
    const TTypeInfo* element = setType.Kind == tkSet ? setType.Data.CompType : nullptr;
    // A missing component type is rejected the same way as an element kind without names.
    if (!element || !(element->Kind == tkInteger || IsCharKind(element->Kind) || element->Kind == tkEnumeration))
        throw EExLibAppStorageError(ExRes::UnknownSetBaseType);
    return *element;
}

std::string ElementName(const TExCustomAppStorage& store, const TTypeInfo& element, int ordinal)
{
    if (element.Kind == tkInteger)
        return store.IntElementName(ordinal);
    if (IsCharKind(element.Kind))
        return store.CharElementName(static_cast<char>(ordinal));
    const auto names = std::dynamic_pointer_cast<IUclEnumerationTypeInfo>(WrapTypeInfo(element));
    return names->ValueName(ordinal);
}

// Where member `ordinal` lives in a set value whose elements start at `minValue`.
int SetBitOf(int minValue, int ordinal)
{
    // Set storage starts at the byte that holds minValue. With minValue 10, member 10 is bit 2 and
    // member 12 is bit 4; with minValue 0, bit equals the member.
    return ordinal - minValue + minValue % 8;
}

} // namespace

void TExCustomAppStorage::SaveSet(const std::string& path, const TTypeInfo& setType, const void* value)
{
    if (StorageOptions().SetAsString()) {
        // The text form may write the set as a single value; otherwise each member becomes a
        // boolean under the path, such as "Opts\Char_A" for the character 'A'.
        SaveString(path, SetValueToText(setType, value, true));
        return;
    }
    const TTypeInfo& element = ElementTypeOf(setType);
    const int low = element.Data.MinValue;
    for (int ord = low; ord <= element.Data.MaxValue; ++ord)
        SaveBoolean(JoinPaths({path, ElementName(*this, element, ord)}), TestBitInBuffer(value, SetBitOf(low, ord)));
}

void TExCustomAppStorage::LoadSet(const std::string& path, const TTypeInfo& setType, const void* defaultValue,
                                  void* value)
{
    // The stored layout decides the form, not the option: a folder is read one boolean per member,
    // and anything else is read as text with the default's text as fallback.
    if (FolderCheck(path, true)) {
        const TTypeInfo& element = ElementTypeOf(setType);
        const int low = element.Data.MinValue;
        // Every byte is cleared first, so members whose values are missing come out unset.
        std::memset(value, 0, static_cast<size_t>(SetValueSize(setType)));
        for (int ord = low; ord <= element.Data.MaxValue; ++ord)
            if (LoadBoolean(JoinPaths({path, ElementName(*this, element, ord)}), false))
                SetBitInBuffer(value, SetBitOf(low, ord));
        return;
    }
    TextToSetValue(setType, value, LoadString(path, SetValueToText(setType, defaultValue, true)));
}

// ---- raw defaults

TDateTime TExCustomAppStorage::RawReadDateTime(const std::string& path, TDateTime defaultValue)
{
    // By default a date-time is kept as its floating value, so back ends without a date type need
    // only the float primitives.
    return static_cast<TDateTime>(RawReadFloat(path, defaultValue));
}

void TExCustomAppStorage::RawWriteDateTime(const std::string& path, TDateTime value)
{
    RawWriteFloat(path, value);
}

bool TExCustomAppStorage::RawReadBoolean(const std::string& path, bool defaultValue)
{
    // Any non-zero integer reads as true.
    return RawReadInteger(path, defaultValue ? 1 : 0) != 0;
}

void TExCustomAppStorage::RawWriteBoolean(const std::string& path, bool value)
{
    RawWriteInteger(path, value ? 1 : 0);
}

std::string TExCustomAppStorage::CharElementName(char c) const
{
    const auto code = static_cast<unsigned char>(c);
    // Codes 33 to 122 ('!' to 'z') go in literally, so 'A' gives "Char_A". Others use the decimal
    // code: a space gives "Char#32" and '{' gives "Char#123". The unsigned cast keeps codes above
    // 127 positive.
    if (code >= 33 && code <= 122)
        return std::string("Char_") + c;
    return "Char#" + std::to_string(code);
}

std::string TExCustomAppStorage::IntElementName(int value) const
{
    // Negative values keep their sign, so -3 gives "Int_-3".
    return "Int_" + std::to_string(value);
}
