/*
 * Keeps application settings in an in-memory INI document that is backed by a file. A path splits
 * into a section and a key: an empty section falls back to the default section, a section starting
 * with '.' hangs below it, and folders are sections joined by backslashes. Each access first
 * refreshes the document from the file when that is due; each write marks it modified and is
 * committed when due. Changing the file name, location or name handler commits pending changes to
 * the old file, then reloads from the new one. Floats and binary data are kept as hex text.
 */
#include "ExLib/run/storage/ExIniStorage.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/storage/ExExtendedFloat.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/text/TextUtils.h"
#include "utility/UclFileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <unordered_set>

namespace {

// Reverses EscapeLineBreaks: "\\" gives one backslash and "\n" gives CR LF; any other backslash is
// kept. For example, the stored text a\nb reads back as "a", CR, LF, "b".
std::string UnescapeLineBreaks(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            result += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result += "\r\n";
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A backslash doubled, and every line break (CR LF, LF, CR) written as "\n".
// why: a text without line breaks stays as it is, unless reading would change it ("\n" or
// "\\" in it); such a text is escaped too, so that it reads back as written.
std::string EscapeLineBreaks(const std::string& text)
{
    if (text.find_first_of("\r\n") == std::string::npos && UnescapeLineBreaks(text) == text)
        return text;
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            result += "\\\\";
        else if (c == '\r' || c == '\n') {
            // Each line break ends up as CR LF on reading, so a bare LF written here comes back as
            // CR LF.
            result += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else
            result += c;
    }
    return result;
}

// why: a line break would end the key's line, and what follows it would load as other keys or
// sections; the text is cut there, which is all that ever read back.
std::string UpToFirstLineBreak(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

// Loading trims every byte up to the blank from a line's ends, not only the blank itself.
bool TrimmedOnLoading(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// A key or section name that the loading rules would read back as another name, or that
// would split its line: refused rather than written.
bool RepresentableName(const std::string& name, bool key)
{
    // The explicit length 3 keeps the NUL in the set; without it the literal would end before the
    // NUL.
    if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    if (!name.empty() && (TrimmedOnLoading(name.front()) || TrimmedOnLoading(name.back())))
        return false;
    // Section names (key false) face only the line-break and edge-blank checks. Keys are also
    // refused when they contain '=' or start with ';' or '['.
    return !key || (name.find('=') == std::string::npos && (name.empty() || (name[0] != ';' && name[0] != '[')));
}

// The comparison ignores letter case and needs a backslash or the end right after the prefix. With
// path "Forms\Main", "forms\main\Grid" and "Forms\Main" match, but "Forms\MainX" does not.
bool NameWithin(const std::string& name, const std::string& path)
{
    if (name.size() < path.size() || !SameText(std::string_view(name).substr(0, path.size()), path))
        return false;
    return name.size() == path.size() || name[path.size()] == '\\';
}

} // namespace

// ---- memory file storage

template <class Store>
void TExCustomAppMemoryFileStorage::ChangeFileSettings(Store store)
{
    // While loading or in a batch, the setting only changes: nothing is committed to the old file
    // and nothing is reloaded.
    const bool quiet = ComponentState().Contains(csLoading) || InBatch();
    // why: only changes are written; writing back what was merely read would put a stale copy
    // over whatever another writer saved to the file since it was read (lost data).
    if (!quiet && FModified)
        CommitChanges();
    // Pending changes were committed above, before the store, so they reach the file named before
    // the change.
    store();
    UpdateReadOnlyMark();
    if (!quiet)
        RefreshContent();
}

void TExCustomAppMemoryFileStorage::SetFileName(const std::string& value)
{
    // The comparison uses the name after the default extension is applied, so a value that gives
    // the same result changes nothing.
    const std::string name = WithDefaultExtension(value, StandardExtension());
    if (name == FFileName)
        return;
    ChangeFileSettings([&] { FFileName = name; });
}

void TExCustomAppMemoryFileStorage::SetLocation(TFileLocation value)
{
    if (value == FLocation)
        return;
    ChangeFileSettings([&] { FLocation = value; });
}

void TExCustomAppMemoryFileStorage::SetOnGetFileName(TExAppStorageFileNameEvent handler)
{
    // Handlers cannot be compared, so every call commits pending changes and reloads, as a real
    // change would.
    ChangeFileSettings([&] { FOnGetFileName = std::move(handler); });
}

std::string TExCustomAppMemoryFileStorage::ResolveCustomFileName() const
{
    std::string name = FFileName;
    if (FOnGetFileName)
        FOnGetFileName(const_cast<TExCustomAppMemoryFileStorage*>(this), name);
    return name;
}

std::string TExCustomAppMemoryFileStorage::EffectiveFileName() const
{
    // A custom location still goes on when there is no file name, because the handler may supply
    // one.
    if (FFileName.empty() && FLocation != TFileLocation::flCustom)
        return {};
    const std::string name = ExtractFileName(FFileName);
    switch (FLocation) {
    case TFileLocation::flCustom: return ResolveCustomFileName();
    case TFileLocation::flWindows: return WithTrailingBackslash(WindowsFolderPath()) + name;
    case TFileLocation::flTemp: return WithTrailingBackslash(TempFolderPath()) + name;
    case TFileLocation::flExeFile: return ProgramFolder() + name;
    case TFileLocation::flUserFolder:
        // Of the locations here, only the user folder keeps a relative sub-path. "Sub\App.ini"
        // becomes AppData\Sub\App.ini, while flTemp gives Temp\App.ini.
        return WithTrailingBackslash(AppDataFolderPath()) + (IsAbsoluteDrivePath(FFileName) ? name : FFileName);
    }
    return {};
}

void TExCustomAppMemoryFileStorage::UpdateReadOnlyMark()
{
    const std::string name = EffectiveFileName();
    TFileEntryInfo info;
    // False when there is no file name or no such entry exists.
    FFileMarkedReadOnly = !name.empty() && FindFileEntry(name, info) &&
                          info.Attributes.Contains(TFileEntryAttribute::faReadOnly);
}

bool TExCustomAppMemoryFileStorage::RefreshDue() const
{
    // The first access always loads the file, and later accesses reload it only with AutoReload.
    // Nothing loads inside a batch.
    return !InBatch() && (!FFileLoaded || AutoReload());
}

void TExCustomAppMemoryFileStorage::RefreshContent()
{
    FFileLoaded = true;
    UpdateReadOnlyMark();
}

// Being noexcept, it is usable from destructors: a failing commit goes to the application's
// exception handler instead of propagating.
void TExCustomAppMemoryFileStorage::CommitPendingChanges() noexcept
{
    // why: as when the file changes: a store that changed nothing leaves the file to others.
    if (!FModified)
        return;
    try {
        CommitChanges();
    } catch (...) {
        HandleCurrentException();
    }
}

// ---- INI options

void TExAppIniStorageOptions::Assign(const TPersistent& source)
{
    TExAppStorageOptions::Assign(source);
    // The base part is always copied; the INI options are copied only when the source is INI
    // options too.
    if (const auto* other = dynamic_cast<const TExAppIniStorageOptions*>(&source)) {
        FReplaceCRLF = other->FReplaceCRLF;
        FPreserveBlanks = other->FPreserveBlanks;
    }
}

// ---- INI storage

std::unique_ptr<TExCustomAppStorageOptions> TExCustomAppIniStorage::OptionsClass() const
{
    return std::make_unique<TExAppIniStorageOptions>();
}

TExAppIniStorageOptions& TExCustomAppIniStorage::IniOptions() const
{
    // The cast assumes the options object is the kind OptionsClass creates.
    return static_cast<TExAppIniStorageOptions&>(StorageOptions());
}

void TExCustomAppIniStorage::SectionAndName(const std::string& path, std::string& section, std::string& name) const
{
    TExCustomAppMemoryFileStorage::SectionAndName(path, section, name);
    if (section.empty())
        section = FDefaultSection;
}

std::string TExCustomAppIniStorage::EffectiveSection(const std::string& section) const
{
    std::string result = section;
    // With default section "App", "" gives "App" and ".Forms" gives "App.Forms". If the default
    // section is also empty or starts with '.', the call throws.
    if (result.empty() || result[0] == '.')
        result = FDefaultSection + result;
    if (result.empty() || result[0] == '.')
        throw EExLibAppStorageError(ExRes::IniSectionUndefined);
    return result;
}

std::string TExCustomAppIniStorage::SectionOfPath(const std::string& path) const
{
    const std::string absolute = AbsolutePath(path);
    return absolute.empty() ? FDefaultSection : absolute;
}

bool TExCustomAppIniStorage::IniValueExists(const std::string& section, const std::string& key)
{
    RefreshIfDue();
    return FDocument.ValueExists(EffectiveSection(section), key);
}

std::string TExCustomAppIniStorage::ReadIniValue(const std::string& section, const std::string& key)
{
    RefreshIfDue();
    std::string text = FDocument.ReadString(EffectiveSection(section), key, {});
    const TExAppIniStorageOptions& options = IniOptions();
    if (options.ReplaceCRLF())
        text = UnescapeLineBreaks(text);
    // This undoes the quoting WriteIniValue adds. The stored text " x " in quotes reads back as "
    // x ", and the value "a" in quotes, stored with a second pair of quotes, reads back with its
    // own quotes.
    if (options.PreserveLeadingTrailingBlanks() && text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

void TExCustomAppIniStorage::WriteIniValue(const std::string& section, const std::string& key, const std::string& value)
{
    RefreshIfDue();
    const std::string target = EffectiveSection(section);
    const TExAppIniStorageOptions& options = IniOptions();
    // A bad name throws before anything is written, so the document is left unchanged.
    if (!RepresentableName(target, false) || !RepresentableName(key, true))
        throw EExLibAppStorageError(Format("TExAppIniFileStorage.WriteValue: Invalid name [%s] %s", {target, key}));
    // Without ReplaceCRLF, only the first line is kept: "a", CR, LF, "b" is stored as "a".
    std::string text = options.ReplaceCRLF() ? EscapeLineBreaks(value) : UpToFirstLineBreak(value);
    // Quotes are added when loading would trim an edge byte, or when the value is already quoted,
    // which reading would otherwise strip.
    if (options.PreserveLeadingTrailingBlanks() && !text.empty() &&
        (TrimmedOnLoading(text.front()) || TrimmedOnLoading(text.back()) || (text.front() == '"' && text.back() == '"')))
        text = '"' + text + '"';
    FDocument.WriteString(target, key, text);
    SetModified(true);
}

void TExCustomAppIniStorage::RemoveIniValue(const std::string& section, const std::string& key)
{
    RefreshIfDue();
    FDocument.DeleteKey(EffectiveSection(section), key);
    // The document is marked modified even when the key did not exist.
    SetModified(true);
}

bool TExCustomAppIniStorage::ValueExistsAt(const std::string& path)
{
    std::string section, key;
    SectionAndName(path, section, key);
    return IniValueExists(section, key);
}

bool TExCustomAppIniStorage::FolderExistsAt(const std::string& path)
{
    std::string section, key;
    SectionAndName(path, section, key);
    RefreshIfDue();
    // The folder is the section named by the path's section and last name joined by a backslash.
    return FDocument.SectionExists(EffectiveSection(section.empty() ? key : section + "\\" + key));
}

void TExCustomAppIniStorage::RemoveValueAt(const std::string& path)
{
    std::string section, key;
    SectionAndName(path, section, key);
    // When the value does not exist, the last name is tried as a folder section; IniValueExists
    // has already refreshed the document.
    if (IniValueExists(section, key)) {
        RemoveIniValue(section, key);
    } else {
        const std::string folder = EffectiveSection(section) + "\\" + key;
        if (FDocument.SectionExists(folder)) {
            FDocument.EraseSection(folder);
            SetModified(true);
        }
    }
    CommitIfDue();
}

void TExCustomAppIniStorage::RemoveTreeAt(const std::string& path)
{
    RefreshIfDue();
    const std::string absolute = AbsolutePath(path);
    // why: only the section itself and those below it at a backslash; "Forms\Main" is no
    // part of "Forms\MainX". Letter case counts as little as in every other section lookup, so
    // the sections erased are those that reads of the same path find.
    if (FDocument.EraseSections([&](const std::string& name) { return absolute.empty() || NameWithin(name, absolute); }))
        SetModified(true);
    CommitIfDue();
}

void TExCustomAppIniStorage::ListFolders(const std::string& path, TStrings& names, bool listIsValue)
{
    RefreshIfDue();
    const std::string base = SectionOfPath(path);
    names.Clear();
    std::unordered_set<std::string> listed;
    for (const std::string& section : FDocument.SectionNames()) {
        std::string folder;
        if (base.empty()) {
            folder = section;
        } else {
            // Only direct children of base qualify. With base "Forms", "Forms\Main" lists "Main",
            // while "Forms\Main\Grid" and "FormsX" are skipped. A deeper section with no section
            // at its middle level lists nothing.
            if (section.size() <= base.size() + 1 || section[base.size()] != '\\' ||
                !SameText(std::string_view(section).substr(0, base.size()), base))
                continue;
            folder = section.substr(base.size() + 1);
            if (folder.find('\\') != std::string::npos)
                continue;
        }
        // A section with a Count key holds a list stored as a value, so it is not listed as a
        // folder.
        if (listIsValue && FDocument.ValueExists(section, "Count"))
            continue;
        // Sections that differ only in letter case list once, under the first spelling met.
        if (listed.insert(UpperCase(folder)).second)
            names.Add(folder);
    }
}

void TExCustomAppIniStorage::ListValues(const std::string& path, TStrings& names, bool listIsValue)
{
    RefreshIfDue();
    const std::string section = SectionOfPath(path);
    FDocument.ReadSection(section, names);
    if (!listIsValue || !FDocument.ValueExists(section, "Count"))
        return;
    // The loop runs backwards so that each Delete shifts only entries that were already visited.
    // It removes Count and any key of "Item" plus a digit, such as "item12", but keeps "Items" and
    // a bare "Item".
    for (int i = names.Count() - 1; i >= 0; --i) {
        const std::string key = names[i];
        const bool item = key.size() > 4 && SameText(key.substr(0, 4), "Item") && key[4] >= '0' && key[4] <= '9';
        if (SameText(key, "Count") || item)
            names.Delete(i);
    }
    // One empty name takes the place of the removed Count and Item keys.
    names.Add({});
}

bool TExCustomAppIniStorage::FolderCheck(const std::string& path, bool listIsValue)
{
    RefreshIfDue();
    const std::string section = SectionOfPath(path);
    if (!FDocument.SectionExists(section))
        return false;
    return !(listIsValue && FDocument.ValueExists(section, "Count"));
}

std::string TExCustomAppIniStorage::RawReadString(const std::string& path, const std::string& defaultValue)
{
    std::string section, key;
    SectionAndName(path, section, key);
    // The default applies only to an absent key; a key present with an empty value reads as empty.
    if (!IniValueExists(section, key))
        return defaultValue;
    return ReadIniValue(section, key);
}

void TExCustomAppIniStorage::RawWriteString(const std::string& path, const std::string& value)
{
    std::string section, key;
    SectionAndName(path, section, key);
    WriteIniValue(section, key, value);
    CommitIfDue();
}

int TExCustomAppIniStorage::RawReadInteger(const std::string& path, int defaultValue)
{
    std::string section, key;
    SectionAndName(path, section, key);
    if (!IniValueExists(section, key))
        return defaultValue;
    const std::string text = ReadIniValue(section, key);
    // A present but empty value gives 0 rather than the default.
    return text.empty() ? 0 : StrToInt(text);
}

void TExCustomAppIniStorage::RawWriteInteger(const std::string& path, int value)
{
    RawWriteString(path, IntToStr(value));
}

long double TExCustomAppIniStorage::RawReadFloat(const std::string& path, long double defaultValue)
{
    std::string section, key;
    SectionAndName(path, section, key);
    if (!IniValueExists(section, key))
        return defaultValue;
    TExtendedBytes bytes{};
    // Text that yields fewer bytes than the value needs gives the default.
    if (HexTextToBytes(ReadIniValue(section, key), bytes.data(), static_cast<int>(bytes.size())) <
        static_cast<int>(bytes.size()))
        return defaultValue;
    return ExtendedFromBytes(bytes);
}

void TExCustomAppIniStorage::RawWriteFloat(const std::string& path, long double value)
{
    // The raw bytes go out as hex, so reading back restores exactly the value written.
    const TExtendedBytes bytes = ExtendedToBytes(value);
    std::string text;
    BytesToHexText(bytes.data(), static_cast<int>(bytes.size()), text);
    RawWriteString(path, text);
}

int TExCustomAppIniStorage::RawReadBinary(const std::string& path, void* buffer, int size)
{
    std::string section, key;
    SectionAndName(path, section, key);
    // An absent key reads as zero bytes.
    if (!IniValueExists(section, key))
        return 0;
    return HexTextToBytes(ReadIniValue(section, key), buffer, size);
}

void TExCustomAppIniStorage::RawWriteBinary(const std::string& path, const void* buffer, int size)
{
    std::string text;
    BytesToHexText(buffer, size, text);
    RawWriteString(path, text);
}

std::string TExCustomAppIniStorage::ContentText() const
{
    return FDocument.Text();
}

void TExCustomAppIniStorage::SetContentText(const std::string& text)
{
    // why: the content is given, so a first value access must not replace it by the file's.
    MarkFileLoaded();
    FDocument.LoadFromText(text);
    // Marking the document modified makes the next commit write the given content to the file.
    SetModified(true);
}

// ---- INI file storage

TExAppIniFileStorage::~TExAppIniFileStorage()
{
    // Changes not yet written are saved here; any failure goes to the application's handler, not
    // out of the destructor.
    CommitPendingChanges();
}

void TExAppIniFileStorage::CommitChanges()
{
    if (ComponentState().Contains(csDesigning))
        return;
    const std::string name = EffectiveFileName();
    // The read-only mark is renewed first, so a file made read-only since the last check is not
    // written. With no name or a read-only file, the document stays modified.
    UpdateReadOnlyMark();
    if (name.empty() || ReadOnly())
        return;
    const std::string folder = ExtractFileDir(name);
    // A missing folder, including its parents, is created; failing that, the call throws with the
    // system's error text.
    if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {name, SysErrorMessage(errno)}));
    const std::string text = ContentText();
    SaveFileAtomically(name, text);
    // The name and text just written are recorded, so a later Look can compare the file against
    // what the document holds.
    FVersion.Accept(name, text);
    FVersionFile = name;
    SetModified(false);
}

void TExAppIniFileStorage::RefreshContent()
{
    // In a batch or at design time, the document stays as it is and is not marked loaded.
    if (InBatch() || ComponentState().Contains(csDesigning))
        return;
    TExCustomAppIniStorage::RefreshContent();
    const std::string name = EffectiveFileName();
    // why: a document with changes of its own no longer holds what the file held.
    if (Modified() || name != FVersionFile)
        FVersion.Forget();
    FVersionFile = name;
    std::string bytes;
    if (name.empty()) {
        Document().Clear();
    } else {
        // Unchanged leaves the document as is; Changed loads the bytes that Look read.
        switch (FVersion.Look(name, bytes)) {
        case TFileVersion::TLook::Unchanged:
            break;
        case TFileVersion::TLook::Changed:
            Document().LoadFromText(bytes);
            break;
        case TFileVersion::TLook::Unreadable:
            if (!FileExists(name)) {
                Document().Clear(); // a folder of that name
                break;
            }
            // The document keeps what it held; the file's error says why.
            Document().LoadFromText(ReadFileBytes(name));
            break;
        }
    }
    // Whatever branch ran, the document now counts as matching its file, so changes held before
    // the refresh are no longer pending.
    SetModified(false);
}
