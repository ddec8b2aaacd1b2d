// The program's folders, the per-user folder and the default project.

#include "app/zuFolders.h"

#include "app/zuConstants.h"
#include "projects/zuProjects.h"
#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// These are empty until SetUpFolders fills them; ProjectFolder is set there twice.
std::string DataFolder;
std::string ProjectFolder;
std::string TemplateFolder;
std::string UserFolder;

namespace {

// Copies the files and folders below `source` into `target`; failures leave what was copied.
void CopyTree(const QString& source, const QString& target)
{
    // mkpath also makes missing parents. Symlinked folders are not entered, so a link loop cannot
    // recurse without end. Entries that are neither files nor folders are skipped, and QFile::copy
    // does not overwrite a file already in the target.
    QDir().mkpath(target);
    const QDir dir(source);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString destination = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() && !entry.isSymLink())
            CopyTree(entry.filePath(), destination);
        else if (entry.isFile())
            QFile::copy(entry.filePath(), destination);
    }
}

// The same folder, whatever trailing separators or "." steps the texts have.
bool SameFolder(const std::string& a, const std::string& b)
{
    // Two empty texts never count as the same, so an unset setting never matches.
    return !a.empty() && !b.empty() && QDir::cleanPath(QStr(a)) == QDir::cleanPath(QStr(b));
}

} // namespace

std::string DataHomeFolderPath()
{
    return StdStr(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

std::string PrepareDefaultProject(const std::string& programProject, const std::string& userProject)
{
    // An existing user project is returned untouched, so the user's changes survive later starts.
    if (DirectoryExists(userProject))
        return userProject;
    if (DirectoryExists(programProject))
        CopyTree(QStr(programProject), QStr(userProject));
    else
        ForceDirectories(userProject);
    // If neither the copy nor the creation produced the folder, the program's own project folder
    // is used.
    return DirectoryExists(userProject) ? userProject : programProject;
}

void MoveDefaultProjectSettings(TIniFileEx& projects, TIniFileEx& settings, const std::string& programProject,
                                const std::string& userProject)
{
    // When the two names are the same folder, there is nothing to rewrite.
    if (SameFolder(programProject, userProject))
        return;
    TStringList sections;
    projects.ReadSections(sections);
    const std::string localPath(ProjectKeys::LocalPath);
    // Only the local path of each matching project section is rewritten; its other keys stay as
    // they are.
    for (int i = 0; i < sections.Count(); ++i)
        if (SameFolder(projects.ReadString(sections[i], localPath, ""), programProject))
            projects.WriteString(sections[i], localPath, userProject);
    if (SameFolder(Settings::HTTPServer::DocumentPath.Read(settings, ""), programProject))
        Settings::HTTPServer::DocumentPath.Write(settings, userProject);
}

std::string UserFolderPath(const std::string& programFolder, const std::string& appDataFolder)
{
    // With no configuration folder, the per-user folder lies inside the program folder, under
    // "data/".
    return appDataFolder.empty() ? IncludeTrailingPathDelimiter(programFolder) + "data/"
                                 : IncludeTrailingPathDelimiter(appDataFolder) + "Zentu Systems/Zentu/";
}

TFolderCheck SetUpFolders(const std::string& programFolder, const std::string& appDataFolder,
                          const std::string& dataHomeFolder)
{
    const std::string program = IncludeTrailingPathDelimiter(programFolder);
    DataFolder = program + "data/";
    TemplateFolder = program + "template/";
    ProjectFolder = program + "project/";
    UserFolder = UserFolderPath(programFolder, appDataFolder);
    // The folder is created only when a configuration folder exists. The "data/" fallback is then
    // covered by the installation check that follows.
    if (!appDataFolder.empty() && !ForceDirectories(UserFolder))
        return TFolderCheck::fcUserFolderNotMade;
    // The user folder is checked first, so a failure to create it is reported before a corrupted
    // installation.
    if (!DirectoryExists(DataFolder) || !DirectoryExists(TemplateFolder))
        return TFolderCheck::fcInstallationCorrupted;
    const std::string userProject = dataHomeFolder.empty()
        ? UserFolder + "project/"
        : IncludeTrailingPathDelimiter(dataHomeFolder) + "Zentu/project/";
    // If the user's copy cannot be made, ProjectFolder keeps the program's own project folder.
    ProjectFolder = PrepareDefaultProject(ProjectFolder, userProject);
    return TFolderCheck::fcOk;
}

std::string FolderCheckMessage(TFolderCheck check)
{
    switch (check) {
    case TFolderCheck::fcOk:
        return {};
    case TFolderCheck::fcUserFolderNotMade:
        return Format(sUnableToContinue, {UserFolderErrorCode});
    case TFolderCheck::fcInstallationCorrupted:
        return std::string(sInstallationCorrupted);
    }
    // Reached only for a value outside the enumeration.
    return {};
}
