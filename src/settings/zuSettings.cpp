// Typed keys, numbered lists, the key map and the four settings files.

#include "settings/zuSettings.h"

#include "settings/zuIniText.h"

#include "Platform/files/SaveLeftovers.h"
#include "Platform/text/Strings.h"
#include "Platform/text/TextUtils.h"

#include <memory>

namespace {

// Copies a view into the std::string that the TIniFileEx methods take.
std::string S(std::string_view s)
{
    return std::string(s);
}

// Owns the four files that OpenSettingsFiles opens, in the order of the globals arrays below.
std::unique_ptr<TIniFileEx> OwnedFiles[4];

} // namespace

// The one-argument Read falls back to the key's own Default.
bool TBoolKey::Read(const TIniFileEx& ini) const
{
    return Read(ini, Default);
}
bool TBoolKey::Read(const TIniFileEx& ini, bool defaultValue) const
{
    return ini.ReadBool(S(Section), S(Key), defaultValue);
}
void TBoolKey::Write(TIniFileEx& ini, bool value) const
{
    ini.WriteBool(S(Section), S(Key), value);
}

int TIntKey::Read(const TIniFileEx& ini) const
{
    return Read(ini, Default);
}
int TIntKey::Read(const TIniFileEx& ini, int defaultValue) const
{
    return ini.ReadInteger(S(Section), S(Key), defaultValue);
}
void TIntKey::Write(TIniFileEx& ini, int value) const
{
    ini.WriteInteger(S(Section), S(Key), value);
}

double TFloatKey::Read(const TIniFileEx& ini) const
{
    return Read(ini, Default);
}
double TFloatKey::Read(const TIniFileEx& ini, double defaultValue) const
{
    return ini.ReadFloat(S(Section), S(Key), defaultValue);
}
void TFloatKey::Write(TIniFileEx& ini, double value) const
{
    ini.WriteFloat(S(Section), S(Key), value);
}

std::string TStringKey::Read(const TIniFileEx& ini) const
{
    return Read(ini, S(Default));
}
std::string TStringKey::Read(const TIniFileEx& ini, const std::string& defaultValue) const
{
    return ini.ReadString(S(Section), S(Key), defaultValue);
}
void TStringKey::Write(TIniFileEx& ini, const std::string& value) const
{
    ini.WriteString(S(Section), S(Key), value);
}

TColor TColorKey::Read(const TIniFileEx& ini) const
{
    return Read(ini, Default);
}
TColor TColorKey::Read(const TIniFileEx& ini, TColor defaultValue) const
{
    return ini.ReadColor(S(Section), S(Key), defaultValue);
}
void TColorKey::Write(TIniFileEx& ini, TColor value) const
{
    ini.WriteColor(S(Section), S(Key), value);
}

// `font` is both the default and the result.
void TFontSettingKey::Read(const TIniFileEx& ini, TFont& font) const
{
    ini.ReadFont(S(Section), S(Key), font);
}
void TFontSettingKey::Write(TIniFileEx& ini, const TFont& font) const
{
    ini.WriteFont(S(Section), S(Key), font);
}

void ReadNumberedList(const TIniFileEx& ini, std::string_view section, TStrings& list)
{
    TStringsUpdate update(list);
    list.Clear();
    const std::string sectionName = S(section);
    // Reads keys "0", "1" and so on until the first missing one. A gap ends the list, so keys "0",
    // "1" and "3" give two items.
    for (int n = 0;; ++n) {
        const std::string key = IntToStr(n);
        if (!ini.ValueExists(sectionName, key))
            break;
        list.Add(ini.ReadString(sectionName, key, ""));
    }
}

void WriteNumberedList(TIniFileEx& ini, std::string_view section, const TStrings& list, int maxCount,
                       const std::vector<std::string_view>& keepKeys)
{
    // A negative maxCount means no limit. Example: maxCount 10 with 25 items writes 10.
    const int count = maxCount < 0 ? list.Count() : std::min(maxCount, list.Count());
    // why: one write for the whole list, so that no reader and no crash meets half a list.
    ini.Modify([&](TIniText& text) {
        // The keepKeys values are read before the erase and written back after it, so they survive
        // the rewrite and end up after the numbered keys. The views point into keepKeys, which
        // outlives the change.
        std::vector<std::pair<std::string_view, std::string>> kept;
        for (std::string_view key : keepKeys)
            if (std::string value; text.ReadValue(section, key, value))
                kept.emplace_back(key, std::move(value));
        // Erasing removes old numbers past the new count. Example: old keys 0 to 9 with five new
        // items would otherwise read back as ten.
        text.EraseSection(section);
        for (int n = 0; n < count; ++n)
            text.WriteValue(section, IntToStr(n), list[n]);
        for (const auto& [key, value] : kept)
            text.WriteValue(section, key, value);
    });
}

TShortCut ReadKeymapShortCut(const TIniFileEx& keymap, std::string_view actionName, TShortCut builtIn)
{
    // builtIn is the default. Example: a stored 70000 is out of range, so builtIn is returned.
    const int code = keymap.ReadInteger(S(Settings::KeymapSection), S(actionName), builtIn);
    // why: a code outside 16 bits is no shortcut; truncating it would bind an arbitrary key.
    return code >= 0 && code <= 0xFFFF ? static_cast<TShortCut>(code) : builtIn;
}

void WriteKeymap(TIniFileEx& keymap, const std::vector<std::pair<std::string, TShortCut>>& shortcuts)
{
    keymap.Modify([&](TIniText& text) {
        // The whole section is rewritten, so an action missing from `shortcuts` loses its stored
        // binding and reads back as built-in.
        text.EraseSection(Settings::KeymapSection);
        for (const auto& [action, shortcut] : shortcuts)
            text.WriteValue(Settings::KeymapSection, action, IntToStr(shortcut));
    });
}

// These are null until OpenSettingsFiles runs and again after CloseSettingsFiles.
TIniFileEx* SettingsFile = nullptr;
TIniFileEx* ProjectsFile = nullptr;
TIniFileEx* FTPAccountsFile = nullptr;
TIniFileEx* KeymapFile = nullptr;

void OpenSettingsFiles(const std::string& userFolder)
{
    // Closing first allows a reopen on another folder: the old files are released before the new
    // ones are made.
    CloseSettingsFiles();
    // why: an exit killed while it wrote the settings leaves its temporary files here.
    RemoveStaleSaveTempsIn(userFolder);
    TIniFileEx** globals[4] = {&SettingsFile, &ProjectsFile, &FTPAccountsFile, &KeymapFile};
    const std::string_view names[4] = {SettingsFileName, ProjectsFileName, FTPAccountsFileName, KeymapFileName};
    for (int i = 0; i < 4; ++i) {
        // The path is userFolder followed directly by the file name.
        OwnedFiles[i] = std::make_unique<TIniFileEx>(userFolder + S(names[i]));
        *globals[i] = OwnedFiles[i].get();
    }
}

void CloseSettingsFiles()
{
    TIniFileEx** globals[4] = {&SettingsFile, &ProjectsFile, &FTPAccountsFile, &KeymapFile};
    for (int i = 0; i < 4; ++i) {
        *globals[i] = nullptr;
        OwnedFiles[i].reset();
    }
}
