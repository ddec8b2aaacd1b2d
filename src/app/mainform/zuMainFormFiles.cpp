// The main window's file commands: opening documents, the File menu's commands, recent files,
// dropped files, the reload of files changed on disk and the backup timer.

#include "app/mainform/zuMainForm.h"

#include "code/zuCodeExplorerForm.h"

#include "documents/zuCodeEditorForm.h"
#include "app/zuAfterFirstPaint.h"
#include "app/zuConstants.h"
#include "projects/zuCurrentProject.h"
#include "documents/zuEditorModule.h"
#include "documents/zuSaveRecovery.h"
#include "app/zuFolders.h"
#include "ftp/zuFTPModule.h"
#include "app/zuScopeGuards.h"
#include "settings/zuSettings.h"
#include "documents/zuTemplateForm.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/core/Application.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/text/TextUtils.h"
#include "utility/UclDateUtils.h"
#include "utility/UclFileUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// One file, however it was named: the absolute path with links resolved. why: letter case
// counts, as it does for the file system here: two names that differ only in case are two files,
// and taking one for the other would show or reload the wrong document.
std::string FileIdentity(const std::string& path)
{
    const QString canonical = QFileInfo(QStr(path)).canonicalFilePath();
    return canonical.isEmpty() ? ExpandFileName(path) : StdStr(canonical);
}

// How long an open that came in while a document loads waits before it tries again.
constexpr int LoadRetryMs = 100;

// How long the rest of a several-file open waits for the first paint of the file shown.
constexpr std::chrono::milliseconds FirstPaintPatience(1000);

// True while a document's load lets other events run: nothing may start another load, close,
// save or upload in the middle of it.
bool LoadRunning(const std::vector<TCodeEditorForm*>& documents)
{
    return std::any_of(documents.begin(), documents.end(), [](const TCodeEditorForm* d) { return d->Loading(); });
}

// Why a name cannot be opened as a document before anything is read; "" for a file.
// why: a folder is said to be a folder; calling it "not found" would be wrong.
std::string NotADocument(const std::string& path)
{
    if (FileExists(path))
        return {};
    return Format(DirectoryExists(path) ? sDocumentIsFolder : sDocumentNotFound, {path});
}

bool IsFileNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '/' || c == ':' ||
           c == '\\' || c == '_';
}

} // namespace

std::string TMainForm::ProjectLocalPath() const
{
    // The project explorer's local folder once a project is current; the default one before.
    if (CurrentProject && CurrentProject->CurrentProject() != NullGUID)
        return IncludeTrailingPathDelimiter(CurrentProject->LocalPath());
    return ProjectFolder;
}

TCodeEditorForm* TMainForm::OpenFile(const std::string& path, bool asNew, int line)
{
    // why: a second program start or a drop can ask while a load shows its progress; the open
    // waits until that load has ended.
    if (LoadRunning(Documents())) {
        QTimer::singleShot(LoadRetryMs, this, [this, path, asNew, line] { OpenFile(path, asNew, line); });
        return nullptr;
    }
    // why: files given before this one open before it.
    FinishPendingOpens();
    TWaitCursor wait;
    if (const std::string refusal = NotADocument(path); !refusal.empty()) {
        ShowMessageBox(refusal, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    const std::string fullPath = ExpandFileName(path);
    if (!asNew) {
        const std::string identity = FileIdentity(fullPath);
        for (TCodeEditorForm* document : Documents()) {
            if (!document->HasFile() || FileIdentity(document->FileName()) != identity)
                continue;
            if (document->Editor()->ContentModified() &&
                ShowMessageBox(std::string(sReloadLoseChanges), MB_YESNO | MB_ICONQUESTION) == IDYES) {
                document->ReloadFromFile();
                return document;
            }
            document->ShowLine(MakeBufferCoord(0, line));
            BringDocumentToFront(document);
            return document;
        }
    }

    // why: a save killed while it wrote into the file itself may have left a mix of texts.
    OfferInterruptedSave(fullPath);
    TCodeEditorForm* document = CreateDocument(
        fullPath,
        [&](TCodeEditorForm& created) {
            if (asNew) {
                created.SetFileName(Format("%s%d%s", {sUntitled, Tag, ExtractFileExt(fullPath)}));
                ++Tag;
            } else {
                created.SetFileName(fullPath);
            }
        },
        [&](TCodeEditorForm& created) {
            created.LoadFromFile(fullPath);
            if (asNew) {
                created.SetFileTime(FILETIME{});
                created.AdoptLineEndingSetting();
            }
        });
    document->ShowLine(MakeBufferCoord(0, line));
    document->UpdateHighlighterPanel();
    return document;
}

TCodeEditorForm* TMainForm::CreateDocument(const std::string& textFile,
                                           const std::function<void(TCodeEditorForm& document)>& name,
                                           const std::function<void(TCodeEditorForm& document)>& load)
{
    TCodeEditorForm* document = nullptr;
    {
        TUpdatesLock updates(MDIArea);
        document = new TCodeEditorForm();
        MDIArea->addSubWindow(document);
        try {
            name(*document);
            FileTabs->AddForm(document);
            if (EditorModule) {
                EditorModule->AttachEditor(document->Editor());
                document->Editor()->SetHighlighter(EditorModule->HighlighterForExtension(ExtractFileExt(textFile)));
            }
            load(*document);
        } catch (...) {
            // why: a document whose text could not be read must not stay open: saving it would
            // replace the file with an empty text.
            FileTabs->RemoveForm(document);
            PreviousDocumentCount = DocumentCount;
            --DocumentCount;
            UpdateDocumentActions(false);
            delete document;
            throw;
        }
        document->Editor()->SetWordWrap(acWordWrap->Checked());
        document->showMaximized();
    }
    BringDocumentToFront(document);
    if (document->LooksBinary())
        ShowMessageBox(Format(sBinaryFile, {document->IsRemote() ? document->RemotePath() : textFile}),
                       MB_OK | MB_ICONWARNING);
    return document;
}

void TMainForm::AddRecentFile(const std::string& path)
{
    // why: exact comparison; paths that differ only in letter case name two files here, and
    // one must not push the other out of the list.
    for (int i = RecentFileList.Count() - 1; i >= 0; --i)
        if (RecentFileList[i] == path)
            RecentFileList.Delete(i);
    RecentFileList.Insert(0, path);
}

void TMainForm::BuildRecentMenu(QMenu& menu)
{
    menu.clear();
    const int maxCount = SettingsFile ? Settings::General::MaxMRU.Read(*SettingsFile) : 16;
    while (RecentFileList.Count() > std::max(maxCount, 0))
        RecentFileList.Delete(RecentFileList.Count() - 1);
    for (int i = 0; i < RecentFileList.Count(); ++i) {
        const std::string path = RecentFileList[i];
        const std::string shown = StringReplace(path, "&", "&&", TReplaceFlags{rfReplaceAll});
        QAction* entry = menu.addAction(QStr(Format("&%x %s", {i, shown})));
        connect(entry, &QAction::triggered, this, [this, path] {
            for (int j = RecentFileList.Count() - 1; j >= 0; --j)
                if (RecentFileList[j] == path)
                    RecentFileList.Delete(j);
            OpenFile(path, false, 0);
        });
    }
}

void TMainForm::OpenFiles(const std::vector<std::string>& paths)
{
    // why: a single file's failure reaches the handler boundary as any command's does.
    if (paths.size() == 1) {
        OpenFile(paths.front(), false, 0);
        return;
    }
    if (LoadRunning(Documents())) {
        QTimer::singleShot(LoadRetryMs, this, [this, paths] { OpenFiles(paths); });
        return;
    }
    FinishPendingOpens();
    TPendingOpens open;
    open.Paths = paths;
    open.Refusals.resize(paths.size());
    open.Shown = ShownFirst(paths);
    if (open.Shown < paths.size()) {
        const std::vector<TCodeEditorForm*> before = Documents();
        TCodeEditorForm* document = nullptr;
        open.Refusals[open.Shown] = TryOpenFile(paths[open.Shown], document);
        if (document && std::find(before.begin(), before.end(), document) == before.end())
            open.Document = document;
    }
    // why: the file given last is the one left in front; it is made and drawn first, and the
    // others, hidden behind it, follow once its text is on the screen, so it shows sooner.
    if (!open.Document) {
        OpenAllBut(open);
        ShowRefusals(open.Refusals);
        return;
    }
    open.Serial = ++FOpenSerial;
    const int serial = open.Serial;
    QWidget& drawn = *open.Document->Editor()->viewport();
    FPendingOpens = std::move(open);
    // why: a hidden or minimised window is not drawn; there is nothing to wait for.
    const auto patience = isVisible() && !isMinimized() ? FirstPaintPatience : std::chrono::milliseconds(0);
    AfterFirstPaint(drawn, *this, patience, [this, serial] { FinishPendingOpens(serial); });
}

size_t TMainForm::ShownFirst(const std::vector<std::string>& paths) const
{
    // The last file that can be opened, unless it is open already or given twice: then the
    // windows' order is not the order of the names, and the files open one after the other.
    for (size_t i = paths.size(); i-- > 0;) {
        if (!NotADocument(paths[i]).empty())
            continue;
        const std::string identity = FileIdentity(ExpandFileName(paths[i]));
        for (size_t j = 0; j < paths.size(); ++j)
            if (j != i && NotADocument(paths[j]).empty() && FileIdentity(ExpandFileName(paths[j])) == identity)
                return paths.size();
        for (const TCodeEditorForm* document : Documents())
            if (document->HasFile() && FileIdentity(document->FileName()) == identity)
                return paths.size();
        return i;
    }
    return paths.size();
}

std::string TMainForm::TryOpenFile(const std::string& path, TCodeEditorForm*& document)
{
    std::string refusal = NotADocument(path);
    if (!refusal.empty())
        return refusal;
    try {
        document = OpenFile(path, false, 0);
    } catch (const std::exception& e) {
        refusal = e.what();
        if (refusal.find(path) == std::string::npos)
            refusal = path + ": " + refusal;
    }
    return refusal;
}

void TMainForm::OpenAllBut(TPendingOpens& open)
{
    for (size_t i = 0; i < open.Paths.size(); ++i) {
        TCodeEditorForm* document = nullptr;
        if (i != open.Shown)
            open.Refusals[i] = TryOpenFile(open.Paths[i], document);
    }
}

void TMainForm::ShowRefusals(const std::vector<std::string>& refusals)
{
    std::string text;
    int refused = 0;
    for (const std::string& refusal : refusals)
        if (!refusal.empty())
            text += (refused++ > 0 ? "\r\n" : "") + refusal;
    if (refused > 0)
        ShowMessageBox(refused == 1 ? text : Format(sDocumentsNotOpened, {text}), MB_OK | MB_ICONWARNING);
}

void TMainForm::FinishPendingOpens(int serial)
{
    if (FPendingOpens && FPendingOpens->Serial == serial)
        FinishPendingOpens();
}

void TMainForm::FinishPendingOpens()
{
    if (!FPendingOpens)
        return;
    // why: a load that lets other events run ends before anything else is opened.
    if (LoadRunning(Documents())) {
        QTimer::singleShot(LoadRetryMs, this, [this, serial = FPendingOpens->Serial] { FinishPendingOpens(serial); });
        return;
    }
    TPendingOpens open = std::move(*FPendingOpens);
    FPendingOpens.reset();
    OpenAllBut(open);
    // why: the windows, their tabs, the Window menu and Next Window follow the order of the
    // names; the file shown first was made before the others and moves behind them.
    if (TCodeEditorForm* shown = open.Document; shown && !shown->Closing()) {
        const std::vector<TCodeEditorForm*> documents = Documents();
        if (!documents.empty() && documents.back() != shown) {
            {
                TUpdatesLock updates(MDIArea);
                MDIArea->removeSubWindow(shown);
                MDIArea->addSubWindow(shown);
                shown->showMaximized();
            }
            FileTabs->RemoveForm(shown);
            FileTabs->AddForm(shown);
        }
        BringDocumentToFront(shown);
    }
    ShowRefusals(open.Refusals);
}

void TMainForm::DropFiles(const std::vector<std::string>& paths)
{
    OpenFiles(paths);
}

void TMainForm::ApplicationActivate()
{
    // why: a reload in the middle of a load would be a load inside a load; the next activation
    // checks again.
    if (!SettingsFile || FCheckingFiles || LoadRunning(Documents()))
        return;
    const int mode = Settings::General::Reload.Read(*SettingsFile);
    if (mode == 2)
        return;
    TBusyFlag busy(FCheckingFiles);
    for (TCodeEditorForm* document : Documents()) {
        FILETIME now;
        if (!document->HasFileTime() || !document->HasFile() || !ReadFileTime(document->FileName(), now))
            continue;
        // why: raw UTC times; local times would all differ after a daylight-saving switch.
        if (SameFileTime(now, document->FileTime()))
            continue;
        // why: unsaved edits are at stake in a modified document; the question says so, and
        // Enter keeps them.
        const bool modified = document->Editor()->ContentModified();
        const bool reload =
            mode == 1 ||
            (mode == 0 &&
             ShowMessageBox(Format(modified ? sFileModifiedReloadUnsaved : sFileModifiedReload, {document->FileName()}),
                            modified ? unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
                                     : unsigned(MB_YESNO | MB_ICONINFORMATION)) == IDYES);
        document->SetFileTime(now);
        if (!reload)
            continue;
        // A file that cannot be read is reported; the other documents are still checked.
        try {
            document->ReloadFromFile();
        } catch (const std::exception& e) {
            if (TApplication* app = Application())
                app->ShowException(e);
        }
    }
    if (TCodeEditorForm* active = ActiveEditorForm())
        active->EditorChange();
}

void TMainForm::BackupTimerTimer()
{
    // why: a reloaded document still holds the text it is losing, which must not go over the
    // file being read; the next round saves.
    if (!SettingsFile || FBackupRunning || LoadRunning(Documents()))
        return;
    TBusyFlag busy(FBackupRunning);
    const bool skipUntitled = Settings::Backup::DisableAutoSaveUntitled.Read(*SettingsFile);
    const bool skipRemote = Settings::Backup::DisableAutoSaveFTP.Read(*SettingsFile);
    for (TCodeEditorForm* document : Documents()) {
        // why: a transfer that runs already is never interrupted by a timed one.
        if (document->IsRemote() && (skipRemote || (FTPModule && FTPModule->Busy())))
            continue;
        if (!document->IsRemote() && skipUntitled && !document->HasFile())
            continue;
        try {
            if (document->IsRemote())
                document->UploadDocument();
            else
                document->SaveDocument(true);
        } catch (const std::exception& e) {
            if (TApplication* app = Application())
                app->ShowException(e);
        }
    }
}

// ---- commands

void TMainForm::NewFileExecute()
{
    TTemplateForm form(this);
    ShowModal(form);
}

void TMainForm::OpenFileExecute()
{
    OpenDialog.MultiSelect = true;
    if (!DirectoryExists(OpenDialog.InitialDir))
        OpenDialog.InitialDir = ProjectLocalPath();
    if (!OpenDialog.Execute(this))
        return;
    OpenDialog.InitialDir = ExtractFilePath(OpenDialog.FileName);
    OpenFiles(std::vector<std::string>(OpenDialog.Files));
}

void TMainForm::ReloadExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document || (!document->IsRemote() && !document->HasFile()))
        return;
    if (ShowMessageBox(std::string(sReloadLoseChanges), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (document->IsRemote())
        document->DownloadDocument();
    else
        document->ReloadFromFile();
}

void TMainForm::SaveExecute()
{
    if (TCodeEditorForm* document = ActiveEditorForm())
        document->SaveDocument(false);
}

void TMainForm::SaveAsExecute()
{
    if (TCodeEditorForm* document = ActiveEditorForm())
        document->SaveDocumentAs();
}

void TMainForm::SaveCopyExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    const std::string name = ExtractFileName(document->FileName());
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    SaveDialog.FileName = Format("%s-%s%s", {base, FormatDateTimeIso8601("yyyymmdd-nnss", Now()), extension});
    SaveDialog.InitialDir = document->HasFile() ? ExtractFilePath(document->FileName()) : ProjectLocalPath();
    if (!SaveDialog.Execute(this))
        return;
    // why: a copy holds the bytes a save would write, each line's own break included, so that a
    // copy of an LF file is not turned into CR LF; the document stays as it is
    SaveFileAtomically(ExpandFileName(SaveDialog.FileName), document->FileText());
}

void TMainForm::SaveAsTemplateExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    InputBox.Caption = acSaveAsTemplate->Caption();
    InputBox.Prompt = std::string(sEnterTemplateName);
    InputBox.Value.clear();
    do {
        if (!InputBox.Execute(this))
            return;
    } while (InputBox.Value.empty());
    const std::string name = InputBox.Value;
    if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
        ShowMessageBox(Format(sInvalidFileName, {name}), MB_OK | MB_ICONERROR);
        return;
    }
    std::string path = TemplateFolder + name;
    if (ExtractFileExt(name).empty())
        path += ".php";
    if (FileExists(path) && Application()->MessageBox(std::string(sTemplateExistsOverwrite), acSaveAsTemplate->Caption(),
                                                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SaveFileAtomically(path, document->Editor()->GetAllText());
}

void TMainForm::SaveAllExecute()
{
    for (TCodeEditorForm* document : Documents())
        if (document->Editor()->ContentModified())
            document->SaveDocument(false);
}

void TMainForm::CloseExecute()
{
    if (TCodeEditorForm* document = ActiveEditorForm())
        document->close();
}

void TMainForm::CloseOtherExecute()
{
    TCodeEditorForm* active = ActiveEditorForm();
    std::vector<TCodeEditorForm*> documents = Documents();
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (*it != active && !(*it)->close())
            return;
}

void TMainForm::CloseAllExecute()
{
    Tag = 0;
    TCodeExplorerForm* explorer = CodeExplorerForm();
    // why: each closing document would activate the next one and have it scanned for nothing.
    if (explorer)
        explorer->SetEnabled(false);
    std::vector<TCodeEditorForm*> documents = Documents();
    bool closed = true;
    for (auto it = documents.rbegin(); closed && it != documents.rend(); ++it)
        closed = (*it)->close();
    if (explorer) {
        explorer->SetEnabled(true);
        explorer->ClearTree();
    }
}

void TMainForm::OpenFileAtCursorExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    TSrcEdit& editor = *document->Editor();
    std::string name = editor.GetSelectedText();
    if (name.empty()) {
        const std::string line = editor.GetCaretLineText();
        const int caret = editor.CaretChar();
        if (caret < 1 || caret > static_cast<int>(line.size()) + 1)
            return;
        size_t start = static_cast<size_t>(caret) - 1;
        size_t end = start;
        while (start > 0 && IsFileNameChar(line[start - 1]))
            --start;
        while (end < line.size() && IsFileNameChar(line[end]))
            ++end;
        name = line.substr(start, end - start);
    }
    if (name.empty())
        return;
    const std::string path = ExpandFileName(ExtractFilePath(document->FileName()) + name);
    if (FileExists(path))
        OpenFile(path, false, 0);
}
