// Documents follow their files when they are renamed. A rename in the project or file explorer
// reaches the main window through the shell's change notifier, as any rename in a folder an
// explorer shows does: as a change of the folder that held the file, after which the file is
// found again in that folder by its identity, which a rename keeps. A rename in the FTP explorer
// arrives through that explorer's own event.

#include "app/mainform/zuMainForm.h"

#include "documents/zuCodeEditorForm.h"

#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"
#include "ShellBrowsing/Source/notify/ShellEvents.h"

#include "Platform/core/MessageWindow.h"
#include "Platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace {

// `path` under its new name when it is `from` or lies inside the folder `from`; "" otherwise.
std::string RenamedPath(const std::string& path, const std::string& from, const std::string& to)
{
    if (path == from)
        return to;
    const std::string folder = IncludeTrailingPathDelimiter(from);
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
        return IncludeTrailingPathDelimiter(to) + path.substr(folder.size());
    return {};
}

// A listener of the change notifier that hands every rename to the main window.
class TRenameWatch : public TMessageWindow {
public:
    explicit TRenameWatch(TMainForm& form)
        : TMessageWindow([this](TMessage& message) { Handle(message); }, "ZentuRenameWatch"), FForm(form)
    {
        ChangeNotifier().RegisterShellChangeNotify(this);
    }
    ~TRenameWatch() override
    {
        if (TShellChangeNotifier* notifier = ExistingChangeNotifier())
            notifier->UnRegisterShellChangeNotify(this);
    }
    TRenameWatch(const TRenameWatch&) = delete;
    TRenameWatch& operator=(const TRenameWatch&) = delete;

private:
    void Handle(TMessage& message)
    {
        auto* list = message.Msg == VM_SHELLEVENTS ? reinterpret_cast<TShellKitEventList*>(message.WParam) : nullptr;
        if (!list)
            return;
        std::vector<std::pair<std::string, std::string>> renames;
        std::vector<std::string> folders;
        for (const TShellKitEvent* event : list->LockList()) {
            const bool rename =
                event->Kind == TShellKitEventKind::RENAMEITEM || event->Kind == TShellKitEventKind::RENAMEFOLDER;
            if (rename && event->PIDL1 && event->PIDL2)
                renames.emplace_back(PIDLToFileSystemPath(event->PIDL1), PIDLToFileSystemPath(event->PIDL2));
            else if (event->Kind == TShellKitEventKind::UPDATEDIR && event->PIDL1)
                folders.push_back(PIDLToFileSystemPath(event->PIDL1));
        }
        list->UnlockList();
        // This receiver's reference to the batch.
        list->Release();
        for (const auto& [from, to] : renames)
            FForm.FileRenamed(from, to);
        for (const std::string& folder : folders)
            FindRenamedFiles(folder);
    }

    // The documents whose file (or a folder above it) was in `folder` and is gone from there:
    // the item of `folder` that holds their file now, known by its identity, is their new name.
    void FindRenamedFiles(const std::string& folder)
    {
        if (folder.empty())
            return;
        const std::string prefix = IncludeTrailingPathDelimiter(folder);
        for (const TCodeEditorForm* document : FForm.Documents()) {
            const std::string& path = document->FileName();
            if (document->IsRemote() || !document->FileIdentity().Known() || path.size() <= prefix.size() ||
                path.compare(0, prefix.size(), prefix) != 0 || FileExists(path))
                continue;
            const std::string rest = path.substr(prefix.size());
            const std::size_t slash = rest.find(PathDelim);
            const std::string child = rest.substr(0, slash);
            const std::string below = slash == std::string::npos ? std::string() : rest.substr(slash);
            const QStringList entries =
                QDir(QFile::decodeName(folder.c_str())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries) {
                const std::string name = QFile::encodeName(entry).toStdString();
                if (ReadFileIdentity(prefix + name + below) == document->FileIdentity()) {
                    FForm.FileRenamed(prefix + child, prefix + name);
                    break;
                }
            }
        }
    }

    TMainForm& FForm;
};

} // namespace

void TMainForm::CreateRenameWatch()
{
    FRenameWatch = std::make_unique<TRenameWatch>(*this);
}

void TMainForm::FileRenamed(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty() || from == to)
        return;
    for (TCodeEditorForm* document : Documents())
        if (!document->IsRemote())
            if (const std::string renamed = RenamedPath(document->FileName(), from, to); !renamed.empty())
                document->FollowRename(renamed);
    for (int i = 0; i < RecentFileList.Count(); ++i)
        if (const std::string renamed = RenamedPath(RecentFileList[i], from, to); !renamed.empty())
            RecentFileList.Put(i, renamed);
}

void TMainForm::RemoteFileRenamed(const TGUID& account, const std::string& from, const std::string& to)
{
    for (TCodeEditorForm* document : Documents())
        if (document->IsRemote() && document->AccountID() == account && document->RemotePath() == from)
            document->SetRemotePath(to);
}
