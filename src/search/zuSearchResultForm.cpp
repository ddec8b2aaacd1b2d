/*
 * Runs the Search Results tool window. Its widgets and actions are made by CreateContents, so they
 * stay null until the contents exist. A search flows from StartSearch through AskParameters, which
 * shows the find dialog, to RunSearch. RunSearch makes a TFindInFiles run whose hits go through
 * AddHit into the tree, and whose yields repaint the list and process events; that is where Abort,
 * Esc and the program window's close are handled mid-search. FBusy and FRun are set only inside
 * RunSearch, and its finish step clears them together with FCurrentResults.
 */
#include "search/zuSearchResultForm.h"

#include "app/zuActionImages.h"
#include "app/zuConstants.h"
#include "app/zuScopeGuards.h"
#include "search/zuExFindForm.h"
#include "search/zuSearchResultTree.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"

#include "Platform/controls/ActnList.h"
#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The skipped files named in the status line's tool tip; the rest are only counted.
constexpr size_t MaxListedSkippedFiles = 40;

} // namespace

TSearchResultForm::TSearchResultForm(TExDockBasicStyle* style, TSearchResultHost* host, TContentsTime contents)
    : TToolWindowForm("SearchResultForm", "Search Results", style), FHost(host)
{
    resize(640, 240);
    // Esc reaches the window first, wherever the focus is in it.
    installEventFilter(this);
    // ContentsAt hands the chosen timing to the base class, which decides when CreateContents
    // runs.
    ContentsAt(contents);
}

void TSearchResultForm::CreateContents()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolBar = new QToolBar(this);
    FToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(FToolBar);
    ResultList = new TSearchResultTree(nullptr, this);
    // The stretch factor gives the tree all spare height; the status label stays hidden until
    // ShowSkipped has files to report.
    layout->addWidget(ResultList, 1);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setContentsMargins(4, 2, 4, 2);
    StatusLabel->hide();
    layout->addWidget(StatusLabel);

    // The handler is taken by value into the action; scNone gives the action no shortcut.
    const auto addAction = [this](const char* name, const char* caption, const char* image, auto handler) {
        auto* action = new TAction(name, caption, scNone, this);
        action->setIcon(ActionImage(image));
        action->OnExecute = [handler](TObject*) { handler(); };
        FToolBar->addAction(action);
        return action;
    };
    acSearch = addAction("acSearch", "Find in Files", "edit-find", [this] { StartSearch(false); });
    // Refresh passes repeat, which reuses GrepSettings when they hold parameters.
    acRefresh = addAction("acRefresh", "Refresh", "view-refresh", [this] { StartSearch(true); });
    acAbort = addAction("acAbort", "Abort", "process-stop", [this] { Abort(); });
    acExpand = addAction("acExpand", "Expand All", "list-add", [this] { ResultList->ExpandAll(); });
    acContract = addAction("acContract", "Contract All", "list-remove", [this] { ResultList->ContractAll(); });

    // A hit opens nothing while no host is set.
    ResultList->OnOpenHit = [this](const TSearchResults& file, const TSearchResult& hit) {
        if (FHost)
            FHost->OpenFileAtLine(file.FileName, hit.LineNo);
    };
    // These filters let Esc pressed in the tree or the toolbar reach EscapePressed.
    ResultList->installEventFilter(this);
    FToolBar->installEventFilter(this);
}

void TSearchResultForm::SetHost(TSearchResultHost* host, QWidget* programWindow)
{
    // A null host first signals any running search to stop.
    if (!host)
        Abort();
    // The filter moves from the old program window to the new one; QPointer is null if the old
    // window was already destroyed, so a deleted window is never touched.
    if (FProgramWindow)
        FProgramWindow->removeEventFilter(this);
    FHost = host;
    FProgramWindow = programWindow;
    // why: a search runs inside the event loop; when the program's window closes meanwhile, the
    // search has to end for the program to end.
    if (FProgramWindow)
        FProgramWindow->installEventFilter(this);
}

TSearchResultForm::~TSearchResultForm()
{
    Abort();
}

void TSearchResultForm::Abort()
{
    // FRun is non-null only while RunSearch runs, so outside a search Abort does nothing.
    if (FRun)
        FRun->Abort();
}

void TSearchResultForm::EscapePressed()
{
    // Esc stops a running search; otherwise it hides the window, through the docking code when the
    // window has a dock style.
    if (FBusy)
        Abort();
    else if (DockClient()->DockStyle())
        HideDockableForm(this);
    else
        hide();
}

void TSearchResultForm::DoClose(TCloseAction& action)
{
    TExForm::DoClose(action);
    // Whatever the base class chose, closing only hides the window, so the results survive.
    action = TCloseAction::caHide;
}

bool TSearchResultForm::eventFilter(QObject* watched, QEvent* event)
{
    // Esc is consumed only from the window, its tree and its toolbar.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == this || watched == ResultList || watched == FToolBar)) {
        EscapePressed();
        return true;
    }
    // The program window's close is not consumed; the search is only asked to stop so the close
    // can go ahead.
    if (event->type() == QEvent::Close && watched == FProgramWindow)
        Abort();
    return TExForm::eventFilter(watched, event);
}

void TSearchResultForm::StartSearch(bool repeat)
{
    if (!FHost)
        return;
    // The contents must exist before the window is shown or ResultList is used.
    MakeContents();
    FHost->ShowResultWindow(*this);
    // A call that arrives while events are processed mid-search only brings the window forward.
    if (FBusy)
        return;
    // Without stored parameters a repeat falls back to the dialog, so the first Refresh behaves
    // like Find in Files.
    if (!(repeat && GrepSettings.HaveParameters) && !AskParameters())
        return;
    RunSearch();
}

bool TSearchResultForm::AskParameters()
{
    TExFindForm dialog(FHost->Settings(), FHost->WordAtCaret(), FHost->DefaultSearchFolder(), this);
    if (FHost->ShowModal(dialog) != QDialog::Accepted)
        return false;
    TGrepSettings parameters = dialog.Parameters();
    // An empty search text or folder counts as a cancel and leaves GrepSettings unchanged; the
    // folder is required for every scope.
    if (parameters.SearchText.empty() || parameters.Folder.empty())
        return false;
    parameters.HaveParameters = true;
    GrepSettings = parameters;
    return true;
}

void TSearchResultForm::RunSearch()
{
    FBusy = true;
    // The busy flag and the tree lock are set before any event is processed, so a nested
    // StartSearch sees the search as running.
    ResultList->Locked = true;
    raise();
    TWaitCursor wait;
    std::unique_ptr<TFindInFiles> run;
    // finish clears the running state, sorts the files and, when exactly one file row exists,
    // selects and expands it. It runs on both normal and exceptional exit, so the window never
    // stays busy.
    const auto finish = [this, &run] {
        FBusy = false;
        ResultList->Locked = false;
        FRun = nullptr;
        FCurrentResults = nullptr;
        ResultList->SortFiles();
        const std::vector<PLazyNode> rows = ResultList->Rows();
        if (rows.size() == 1) {
            ResultList->SelectRow(rows.front());
            ResultList->ExpandAll();
        }
        if (run)
            ShowSkipped(*run);
    };
    try {
        ResultList->Clear();
        StatusLabel->hide();
        TSearchOptions options;
        if (GrepSettings.CaseSensitive)
            options.Include(soCaseSensitive);
        if (GrepSettings.WholeWords)
            options.Include(soWholeWord);
        run = std::make_unique<TFindInFiles>(GrepSettings.SearchText, options);
        // FRun borrows the run owned by the local unique_ptr; finish nulls it before that pointer
        // is destroyed.
        FRun = run.get();
        run->OnHit = [this](const std::string& fileName, TSearchResult&& hit) { AddHit(fileName, std::move(hit)); };
        // Processing events here is what keeps the window usable and lets Abort reach the run.
        run->OnYield = [this] {
            ResultList->viewport()->update();
            QCoreApplication::processEvents();
        };
        // This first pass of events paints the cleared list before the search begins.
        QCoreApplication::processEvents();
        switch (GrepSettings.Scope) {
        case TGrepSettings::gsCurrentFile:
            SearchCurrentFile(*run);
            break;
        case TGrepSettings::gsOpenDocuments:
            SearchOpenDocuments(*run);
            break;
        case TGrepSettings::gsActiveProject:
        case TGrepSettings::gsFolder: {
            const bool project = GrepSettings.Scope == TGrepSettings::gsActiveProject;
            std::string masks = Trim(GrepSettings.Masks);
            // Empty masks default to "*.*" for the project and "*.php" for a folder.
            if (masks.empty())
                masks = project ? "*.*" : "*.php";
            // The project scope searches the host's project folder and ignores
            // GrepSettings.Folder.
            run->SearchFolder(project ? FHost->ProjectFolder() : GrepSettings.Folder, SplitMasks(masks),
                              GrepSettings.Recurse);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TSearchResultForm::SearchCurrentFile(TFindInFiles& run)
{
    TSearchResultHost::TDocument document;
    // Without an active document nothing is searched and nothing is shown.
    if (!FHost->ActiveDocument(document))
        return;
    if (!document.HasFile) {
        // A document with no file gets a warning box instead of a search.
        ShowMessageBox(Format(sDocumentNotFound, {document.FileName}), MB_OK | MB_ICONWARNING);
        return;
    }
    run.SearchFile(document.FileName);
}

void TSearchResultForm::SearchOpenDocuments(TFindInFiles& run)
{
    for (const TSearchResultHost::TDocument& document : FHost->OpenDocuments()) {
        // The abort flag is checked between documents, so Abort takes effect after the current
        // file.
        if (run.Aborted())
            break;
        // Documents without a file are recorded as skipped and show up in the status line.
        if (document.HasFile)
            run.SearchFile(document.FileName);
        else
            run.SkipFile(document.FileName);
    }
}

void TSearchResultForm::AddHit(const std::string& fileName, TSearchResult&& hit)
{
    // A new file node is added whenever the file name differs from that of the previous hit;
    // FCurrentResults points into the tree's own entry.
    if (!FCurrentResults || FCurrentResults->FileName != fileName)
        FCurrentResults = &ResultList->AddFile(fileName);
    FCurrentResults->Hits.push_back(std::move(hit));
}

void TSearchResultForm::ShowSkipped(const TFindInFiles& run)
{
    const auto& skipped = run.Skipped();
    if (skipped.empty()) {
        StatusLabel->hide();
        return;
    }
    // The label gives the full count, while the tool tip lists at most 40 "name: reason" lines: 45
    // skipped files show 40 lines and then "...".
    StatusLabel->setText(QStr(Format("%d file(s) could not be searched", {static_cast<int>(skipped.size())})));
    QStringList lines;
    for (size_t i = 0; i < skipped.size() && i < MaxListedSkippedFiles; ++i)
        lines << QStr(skipped[i].first + ": " + skipped[i].second);
    if (skipped.size() > MaxListedSkippedFiles)
        lines << QStringLiteral("...");
    StatusLabel->setToolTip(lines.join(QLatin1Char('\n')));
    StatusLabel->show();
}
