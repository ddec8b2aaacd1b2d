// TNamespace: verbs on items, clipboard, data objects, drops, opening and renaming.

#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/operations/DropMenu.h"
#include "ShellBrowsing/Source/operations/FileOperations.h"
#include "ShellBrowsing/Source/operations/PropertiesDialog.h"
#include "ShellBrowsing/Source/operations/ShellClipboard.h"
#include "ShellBrowsing/Source/operations/ShellVerbs.h"
#include "ShellBrowsing/Source/operations/Trash.h"

#include "Platform/core/Messages.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ExecutePath copies the handler under this lock and calls the copy unlocked, so a handler can
// replace the handler without blocking on this non-recursive mutex.
std::mutex HandlerLock;

TShellExecuteHandler& Handler()
{
    static TShellExecuteHandler handler;
    return handler;
}

// 0 when stat fails, so two paths that cannot be read compare as the same device.
dev_t DeviceOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

class TWaitCursor {
public:
    // The override cursor needs a GUI application; under a core application or none, the guard
    // does nothing.
    TWaitCursor() : FOn(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (FOn)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (FOn)
            QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool FOn;
};

} // namespace

void SetShellExecuteHandler(TShellExecuteHandler handler)
{
    const std::lock_guard guard(HandlerLock);
    Handler() = std::move(handler);
}

bool ExecutePath(const std::string& path, const QString& parameters, const QString& directory)
{
    TShellExecuteHandler handler;
    {
        const std::lock_guard guard(HandlerLock);
        handler = Handler();
    }
    // A handler that returns true takes the path over; when it returns false, the built-in opening
    // follows.
    if (handler && handler(path))
        return true;
    const QString file = QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
    // The given folder when it exists, else the file's own folder.
    const QString folder = WideDirectoryExists(directory) ? directory : QFileInfo(file).absolutePath();
    struct stat st {};
    // A regular executable file is started directly with the split parameters; anything else is
    // opened by URL, and the parameters are dropped.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
        return QProcess::startDetached(file, QProcess::splitCommand(parameters), folder);
    const QString url = QString::fromLatin1(ShellClipboard::FileUrl(path));
    // why: the desktop's opener started in the folder hands that folder on to the application it
    // starts; without one the platform's own opener serves, which knows no folder.
    if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !opener.isEmpty())
        return QProcess::startDetached(opener, {url}, folder);
    return QDesktopServices::openUrl(QUrl::fromEncoded(url.toLatin1()));
}

// With null lists, this item's own path; otherwise each list's last ID is resolved by the parent
// folder. Empty paths are dropped, and without a parent folder the result is empty.
std::vector<std::string> TNamespace::ItemPaths(const TPIDLArray* lists)
{
    std::vector<std::string> paths;
    if (!lists) {
        if (std::string path = PathBytes(); !path.empty())
            paths.push_back(std::move(path));
        return paths;
    }
    const PShellFolder folder = ParentShellFolder();
    if (!folder)
        return paths;
    for (PCItemIDList list : *lists)
        if (std::string path = folder->ChildPath(PIDLMgr().GetPointerToLastID(list)); !path.empty())
            paths.push_back(std::move(path));
    return paths;
}

bool TNamespace::InvokeVerb(const QString& verb, const TPIDLArray* lists, QWidget* window)
{
    // False before any verb runs when there is no parent folder.
    if (!ParentShellFolder())
        return false;
    return ShellVerbs::Run(verb, ItemPaths(lists), window);
}

// True only for a non-empty array whose items are all immediate children of this item's parent
// (ILIsParent with true); the desktop passes only with itself as the sole item. A failure warns,
// except on the desktop.
bool TNamespace::SameParentCheck(const TNamespaceArray& items)
{
    bool ok = !items.empty();
    if (IsDesktop()) {
        ok = items.size() == 1 && items.front()->IsDesktop();
    } else {
        ParentShellFolder(); // makes the parent namespace when there is none
        for (TNamespace* item : items)
            ok = ok && FParent && ILIsParent(FParent->AbsolutePIDL(), item->AbsolutePIDL(), true);
    }
    if (!ok && !IsDesktop())
        WideShowWarning(nullptr, QString::fromLatin1(ShellTexts::Error), QString::fromLatin1(ShellTexts::NotSiblings));
    return ok;
}

bool TNamespace::Copy(const TNamespaceArray& items)
{
    if (!SameParentCheck(items))
        return false;
    const TPIDLArray lists = NamespaceArrayToRelativePIDLs(items);
    return InvokeVerb(QStringLiteral("copy"), &lists);
}

bool TNamespace::Cut(const TNamespaceArray& items)
{
    // Deletability is checked first, so an undeletable item fails without the siblings warning.
    if (!std::all_of(items.begin(), items.end(), [](TNamespace* item) { return item->CanDeleteItem(); })
        || !SameParentCheck(items))
        return false;
    const TPIDLArray lists = NamespaceArrayToRelativePIDLs(items);
    return InvokeVerb(QStringLiteral("cut"), &lists);
}

bool TNamespace::Delete(const TNamespaceArray& items)
{
    if (!std::all_of(items.begin(), items.end(), [](TNamespace* item) { return item->CanDeleteItem(); })
        || !SameParentCheck(items))
        return false;
    const TPIDLArray lists = NamespaceArrayToRelativePIDLs(items);
    return InvokeVerb(QStringLiteral("delete"), &lists);
}

bool TNamespace::Paste(const TNamespaceArray& items, bool asCopy)
{
    if (items.empty())
        return false;
    // asCopy false runs the pastelink verb.
    const QString verb = asCopy ? QStringLiteral("paste") : QStringLiteral("pastelink");
    // The desktop skips the siblings check and runs the verb on its own path.
    if (IsDesktop())
        // The desktop's items land in the physical desktop folder (or the home folder).
        return ShellVerbs::Run(verb, {PathBytes()});
    if (!SameParentCheck(items))
        return false;
    const TPIDLArray lists = NamespaceArrayToRelativePIDLs(items);
    return InvokeVerb(verb, &lists);
}

QDialog* TNamespace::ShowPropertySheetMulti(const TNamespaceArray& items)
{
    std::vector<std::string> paths;
    for (TNamespace* item : items) {
        // One item without a property sheet cancels the dialog for all of them.
        if (!item->HasPropertySheet())
            return nullptr;
        paths.push_back(item->PathBytes());
    }
    return ShowPropertiesDialog(paths);
}

std::unique_ptr<QMimeData> TNamespace::DataObjectInterface(const TPIDLArray* lists)
{
    const std::vector<std::string> paths = ItemPaths(lists);
    // nullptr when no item has a path.
    return paths.empty() ? nullptr : ShellClipboard::MakeFileMimeData(paths, false);
}

std::unique_ptr<QMimeData> TNamespace::DataObjectMulti(const TNamespaceArray& items)
{
    std::vector<std::string> paths;
    for (TNamespace* item : items)
        if (std::string path = item->PathBytes(); !path.empty())
            paths.push_back(std::move(path));
    return paths.empty() ? nullptr : ShellClipboard::MakeFileMimeData(paths, false);
}

std::uint32_t TNamespace::DropEffectFor(std::uint32_t keyState, std::uint32_t allowed)
{
    // Only a drag that DragEnter accepted, with a non-empty path list, can drop.
    if (!FRare || FRare->DragPaths.empty())
        return DROPEFFECT_NONE;
    // The recycle bin takes moves only, or nothing when moves are not allowed.
    if (IsRecycleBin())
        return allowed & DROPEFFECT_MOVE;
    const bool control = keyState & MK_CONTROL;
    const bool shift = keyState & MK_SHIFT;
    std::uint32_t wanted = DROPEFFECT_NONE;
    // Ctrl+Shift or Alt links, Ctrl copies and Shift moves; with no keys, the first dragged path's
    // device decides: the same device moves, another one copies.
    if ((control && shift) || (keyState & MK_ALT_KEY))
        wanted = DROPEFFECT_LINK;
    else if (control)
        wanted = DROPEFFECT_COPY;
    else if (shift)
        wanted = DROPEFFECT_MOVE;
    else
        wanted = DeviceOf(FRare->DragPaths.front()) == DeviceOf(PathBytes()) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (allowed & wanted)
        return wanted;
    // When the wanted effect is not allowed, the first allowed one of copy, move and link wins:
    // wanted MOVE with allowed COPY|LINK gives COPY.
    for (std::uint32_t fallback : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
        if (allowed & fallback)
            return fallback;
    return DROPEFFECT_NONE;
}

HRESULT TNamespace::DragEnter(const QMimeData* data, std::uint32_t keyState, const QPoint&, std::uint32_t& effect)
{
    TRareFields& drag = Rare();
    drag.DragPaths.clear();
    // Stored so that DropEffectFor can be asked again without the data.
    drag.DragAllowed = effect;
    bool cut = false;
    // A rejection empties the paths, so later DropEffectFor calls also answer NONE.
    if (!AcceptsDrops() || !ShellClipboard::ReadFileMimeData(data, drag.DragPaths, cut)) {
        drag.DragPaths.clear();
        effect = DROPEFFECT_NONE;
        return S_OK;
    }
    effect = DropEffectFor(keyState, drag.DragAllowed);
    return S_OK;
}

HRESULT TNamespace::DragOver(std::uint32_t keyState, const QPoint&, std::uint32_t& effect)
{
    // The offered effects can change during a drag, so they are stored again on each call.
    Rare().DragAllowed = effect;
    effect = DropEffectFor(keyState, effect);
    return S_OK;
}

HRESULT TNamespace::DragLeave()
{
    if (FRare)
        FRare->DragPaths.clear();
    return S_OK;
}

HRESULT TNamespace::Drop(const QMimeData* data, std::uint32_t keyState, const QPoint& point, std::uint32_t& effect)
{
    const std::uint32_t offered = effect;
    // The data is read again, so a drop works without an earlier DragEnter.
    DragEnter(data, keyState, point, effect);
    const std::vector<std::string> paths = std::move(Rare().DragPaths);
    // clear() makes the moved-from vector surely empty, so no later DragOver sees these paths.
    FRare->DragPaths.clear();
    if (effect == DROPEFFECT_NONE)
        return S_OK;
    // A drag made with the right button asks what to do, whatever the keys said.
    if (keyState & MK_RBUTTON)
        effect = ShellDropMenu::Choose(IsRecycleBin() ? effect : offered, effect, QCursor::pos());
    if (effect == DROPEFFECT_NONE)
        return S_OK;
    TOperationReport report;
    // Everything dropped on the recycle bin is trashed, whatever effect was chosen.
    if (IsRecycleBin())
        ShellTrash::TrashItems(paths, report);
    else
        ShellFileOps::TransferItems(paths, PathBytes(),
                                    effect == DROPEFFECT_COPY   ? TTransferMode::Copy
                                        : effect == DROPEFFECT_MOVE ? TTransferMode::Move
                                                                    : TTransferMode::Link,
                                    report);
    ShellFileOps::ShowReport(report);
    // NONE is returned only when nothing at all was done; a drop that partly failed keeps its
    // effect.
    if (!report.Ok() && report.Done == 0)
        effect = DROPEFFECT_NONE;
    return S_OK;
}

bool TNamespace::ShellExecuteNamespace(const QString& workingDir, const QString& parameters,
                                       bool executeFolderShortcuts, bool executeFolders)
{
    const std::string path = PathBytes();
    if (path.empty())
        return false;
    // A link to a folder runs only with executeFolderShortcuts, and a folder only with
    // executeFolders; other items always go to ExecutePath.
    if (IsShellLinkItem()) {
        if (!executeFolderShortcuts && ShellFileOps::IsFolderEntry(path))
            return false;
    } else if (IsFolderItem() && !executeFolders) {
        return false;
    }
    return ExecutePath(path, parameters, workingDir);
}

bool TNamespace::SetNameOf(const QString& newName)
{
    return SetNameOfBytes(::PathBytes(newName));
}

bool TNamespace::SetNameOfBytes(const std::string& newName)
{
    const PShellFolder folder = ParentShellFolder();
    if (!folder || !CanRenameItem())
        return false;
    // The wait cursor shows until the rename returns.
    const TWaitCursor wait;
    int error = 0;
    PItemIDList renamed = folder->SetNameOf(FRelativePIDL, newName, error);
    if (!renamed)
        return false;
    // The item takes the list that the folder returned, and the returned list is freed right
    // after.
    ReplaceRelativePIDL(renamed);
    PIDLFree(renamed);
    return true;
}
