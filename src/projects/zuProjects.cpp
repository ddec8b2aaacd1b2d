// Project records in "projects.dat".

#include "projects/zuProjects.h"

#include "settings/zentuIniFiles.h"

#include "Platform/core/Application.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/text/Strings.h"

#include <string>
#include <string_view>
#include <vector>

// The section name is the project's GUID text, the same form that ReadNamedSections parses back
// with TryStringToGUID, so a project written through these helpers shows up in the project list.
std::string ProjectSection(const TGUID& project)
{
    return GUIDToString(project);
}

std::string ReadProjectString(const TIniFileEx& projects, const TGUID& project, std::string_view key,
                              std::string_view defaultValue)
{
    // Whatever defaultValue the caller gives is passed straight to ReadString, which is why each
    // reader in ProjectDefaults can use its own default.
    return projects.ReadString(ProjectSection(project), std::string(key), std::string(defaultValue));
}

void WriteProjectString(TIniFileEx& projects, const TGUID& project, std::string_view key, const std::string& value)
{
    projects.WriteString(ProjectSection(project), std::string(key), value);
}

int ReadProjectServer(const TIniFileEx& projects, const TGUID& project)
{
    // A missing key gives psInternal (0); a stored integer is returned as it is, without being
    // checked against the TProjectServer values.
    return projects.ReadInteger(ProjectSection(project), std::string(ProjectKeys::HTTPServer), psInternal);
}

TGUID ReadProjectAccount(const TIniFileEx& projects, const TGUID& project)
{
    TGUID account;
    // The all-zero GUID's text is the default, so a missing key parses to NullGUID; text that is
    // not a GUID also returns NullGUID, so a caller cannot tell a missing account from an
    // unreadable one.
    if (!TryStringToGUID(ReadProjectString(projects, project, ProjectKeys::FTPAccount, GUIDToString(NullGUID)), account))
        return NullGUID;
    return account;
}

namespace {

// Shared by the project list and the account list: sections come in the order ReadSections gives
// them, and each entry's name is read under nameKey, with defaultName when that key is missing.
std::vector<TProjectListEntry> ReadNamedSections(const TIniFileEx& ini, const std::string& nameKey,
                                                 std::string_view defaultName, std::vector<std::string>* skipped)
{
    TStringList sections;
    ini.ReadSections(sections);
    std::vector<TProjectListEntry> entries;
    // This is an upper bound; each skipped section leaves one reserved slot unused.
    entries.reserve(static_cast<size_t>(sections.Count()));
    for (int i = 0; i < sections.Count(); ++i) {
        TGUID id;
        // why: one section that no program of ours wrote must not take the others' list away.
        if (!TryStringToGUID(sections[i], id)) {
            // `skipped` may be null, and then bad sections are only left out of the list.
            if (skipped)
                skipped->push_back(sections[i]);
            continue;
        }
        entries.push_back({id, ini.ReadString(sections[i], nameKey, std::string(defaultName))});
    }
    return entries;
}

} // namespace

std::vector<TProjectListEntry> ReadProjectList(const TIniFileEx& projects, std::vector<std::string>* skipped)
{
    return ReadNamedSections(projects, std::string(ProjectKeys::ProjectName), ProjectDefaults::ProjectName, skipped);
}

std::vector<TProjectListEntry> ReadAccountList(const TIniFileEx& accounts, std::vector<std::string>* skipped)
{
    return ReadNamedSections(accounts, "Name", ProjectDefaults::AccountName, skipped);
}

std::string SkippedSectionsMessage(const std::string& fileName, const std::vector<std::string>& sections)
{
    std::string names;
    for (const std::string& section : sections)
        names += (names.empty() ? "[" : ", [") + section + "]";
    return Format("These sections of \"%s\" are not named by a GUID: %s. They are left out of the list and "
                  "kept in the file.",
                  {fileName, names});
}

void TSkippedSectionsNotice::Report(const TIniFileEx& file, const std::vector<std::string>& sections)
{
    // An empty list does not use up the one showing, so a later call with bad sections still shows
    // the box; after one box, every later call returns here.
    if (FShown || sections.empty())
        return;
    FShown = true;
    ShowMessageBox(SkippedSectionsMessage(ExtractFileName(file.FileName()), sections), MB_OK | MB_ICONWARNING);
}
