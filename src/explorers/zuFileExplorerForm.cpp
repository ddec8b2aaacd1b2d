/*
 * Builds and runs the file explorer tool window. The constructor sets docking and leaves the views
 * to CreateContents. CreateContents lays out the path combo, a splitter with tree and list, and
 * the filter box, then sets them up, links them and shows the remembered or home folder. Tree,
 * list and combo are chained to each other, and ListRootChanged keeps the combo on the list's
 * root. SetFileFilter keeps the filter in FFilter for views made later. The destructor writes the
 * shown folder to the settings and clears every handler that points back into the form.
 */
#include "explorers/zuFileExplorerForm.h"

#include "explorers/zuExplorerViewSetup.h"
#include "explorers/zuProgramBitmaps.h"
#include "explorers/zuWheelFocusGuard.h"

#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include "ShellBrowsing/Source/combo/ShellExplorerCombobox.h"
#include "ShellBrowsing/Source/explorer/ExplorerViews.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"

#include "ExLib/run/docking/control/ExDockClient.h"

#include "Platform/controls/FilterComboBox.h"
#include "Platform/files/FileNames.h"

#include <QDir>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The folder the explorer shows when none is remembered, or the remembered one is gone.
std::string HomeFolder()
{
    return QDir::homePath().toStdString();
}

} // namespace

TFileExplorerForm::TFileExplorerForm(TExDockBasicStyle* style, TIniFileEx* settings, TOpenDocumentEvent open,
                                     TContentsTime contents)
    : TToolWindowForm("FileExplorerForm", "File Explorer", style), FSettings(settings), FOpen(std::move(open))
{
    DockClient()->SetLRDockWidth(200);
    DockClient()->SetBottomDock(false);
    DockClient()->DirectDrag = false;
    // Whether CreateContents runs now or later depends on `contents`. The view members stay null
    // until then, which is why ShowFolder first calls MakeContents.
    ContentsAt(contents);
}

void TFileExplorerForm::CreateContents()
{
    QVBoxLayout* layout = MakeClientLayout();
    QWidget* client = layout->parentWidget();
    layout->setSpacing(2);
    PathCombo = new TShellExplorerCombobox(nullptr, client);
    PathCombo->setObjectName(QStringLiteral("PathCombo"));
    layout->addWidget(PathCombo);
    Splitter = new QSplitter(Qt::Vertical, client);
    Splitter->setChildrenCollapsible(false);
    LocalTreeView = new TShellExplorerTreeview(nullptr, Splitter);
    LocalTreeView->setObjectName(QStringLiteral("LocalTreeView"));
    LocalListView = new TShellExplorerListview(nullptr, Splitter);
    LocalListView->setObjectName(QStringLiteral("LocalListView"));
    Splitter->addWidget(LocalTreeView);
    Splitter->addWidget(LocalListView);
    // Starting heights are 200 for the tree and 300 for the list. Since children are not
    // collapsible, neither can be dragged shut.
    Splitter->setSizes({200, 300});
    layout->addWidget(Splitter, 1);
    FilterEdit = new TFilterComboBox(client);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    layout->addWidget(FilterEdit);

    // Options are applied while the views are still inactive; they are activated further down.
    SetUpFileTreeView(*LocalTreeView);
    SetUpFileListView(*LocalListView);
    const QImage background = ProgramBitmap("B1");
    LocalTreeView->SetBackground(background);
    LocalListView->SetBackground(background);
    new TWheelFocusGuard(this, {LocalTreeView, LocalListView}); // owned by the window
    // A folder of many files is read on the enumeration thread; the window stays usable meanwhile.
    LocalListView->SetThreadedEnum(true);

    // Only the list gets the filter; the tree has no enumeration handler.
    LinkExplorerView(*LocalListView, *FilterEdit);
    LocalListView->OnDblClick = [this](TObject*) { LocalListViewDblClick(); };
    // Checks FOpen at each call, so an empty callback just does nothing. Both views share this one
    // wrapper.
    const auto open = [this](const std::string& path) {
        if (FOpen)
            FOpen(path);
    };
    LinkExplorerKeys(*LocalTreeView, open);
    LinkExplorerKeys(*LocalListView, open);
    // SetFileFilter may have stored a filter before the contents existed; without one, every file
    // is listed.
    FilterEdit->SetFilter(FFilter.empty() ? std::string(AllFilesFilter) : FFilter);

    LocalTreeView->SetActive(true);
    LocalListView->SetActive(true);
    // The tree and list are linked both ways and the list to the combo. Browsing in one of them
    // moves the others, and the destructor undoes these links.
    LocalTreeView->SetShellExplorerListview(LocalListView);
    LocalListView->SetShellExplorerTreeview(LocalTreeView);
    LocalListView->SetExplorerComboBox(PathCombo);
    LocalListView->OnRootRebuild = [this](TCustomShellExplorerTree*) { ListRootChanged(); };
    PathCombo->SetActive(true);
    // No settings, or an empty or vanished folder, falls back to the home folder.
    std::string last = FSettings ? Settings::Application::LastPath.Read(*FSettings) : std::string();
    if (last.empty() || !DirectoryExists(last))
        last = HomeFolder();
    ShowFolder(last);
}

TFileExplorerForm::~TFileExplorerForm()
{
    // Never shown, it leaves a remembered folder as it was; with none, the folder it would have
    // shown is remembered, as a shown window would.
    if (!HasContents()) {
        // Only an empty entry is filled in; a remembered folder is kept even if it no longer
        // exists.
        if (FSettings && Settings::Application::LastPath.Read(*FSettings).empty())
            Settings::Application::LastPath.Write(*FSettings, HomeFolder());
        return;
    }
    const std::string folder = ShownFolder();
    // With no root shown, ShownFolder gives "" and the setting keeps its old value.
    if (FSettings && !folder.empty())
        Settings::Application::LastPath.Write(*FSettings, folder);
    // why: the views go after the form's own parts; they must not call back into it meanwhile.
    FilterEdit->OnChange = nullptr;
    LocalListView->OnEnumFolder = nullptr;
    LocalListView->OnDblClick = nullptr;
    LocalTreeView->OnKeyAction = nullptr;
    LocalListView->OnKeyAction = nullptr;
    LocalListView->OnRootRebuild = nullptr;
    LocalListView->SetExplorerComboBox(nullptr);
    LocalTreeView->SetShellExplorerListview(nullptr);
    LocalListView->SetShellExplorerTreeview(nullptr);
}

void TFileExplorerForm::SetFileFilter(const std::string& filter)
{
    FFilter = filter;
    // Before CreateContents FilterEdit is null, and only FFilter holds the filter.
    if (FilterEdit)
        FilterEdit->SetFilter(filter);
}

std::string TFileExplorerForm::ShownFolder() const
{
    if (!LocalListView)
        return std::string();
    TNamespace* root = LocalListView->RootNamespace();
    // A null root, as before the list has listed anything, gives "".
    return root ? root->ParsingPathForAddressBar().toStdString() : std::string();
}

bool TFileExplorerForm::ShowFolder(const std::string& folder)
{
    MakeContents();
    if (!DirectoryExists(folder))
        return false;
    // Expanded to an absolute path with no trailing delimiter, so a path given as "docs/" takes
    // the same form as the list's root. The comparison at the end relies on that.
    const QString path = QString::fromStdString(ExcludeTrailingPathDelimiter(ExpandFileName(folder)));
    LocalListView->SetRootFolderCustomPath(path);
    LocalTreeView->BrowseToPath(path);
    // Called here as well as from OnRootRebuild, so the combo follows at once.
    ListRootChanged();
    // True only when the list's root now reads exactly the normalised path; a folder the list did
    // not take gives false.
    return ShownFolder() == path.toStdString();
}

void TFileExplorerForm::ListRootChanged()
{
    TNamespace* shown = LocalListView->RootNamespace();
    TNamespace* current = PathCombo->Namespace();
    // why: setting the folder it shows already would publish it again.
    if (shown && !(current && PIDLMgr().EqualPIDL(current->AbsolutePIDL(), shown->AbsolutePIDL())))
        PathCombo->SetPath(shown);
}

void TFileExplorerForm::LocalListViewDblClick()
{
    // Gives "" for folders, links and other items that do not open as documents, and for no
    // selection.
    const std::string path = SelectedDocumentPath(*LocalListView);
    if (!path.empty() && FOpen)
        FOpen(path);
}

void TFileExplorerForm::wheelEvent(QWheelEvent* event)
{
    // The views scroll themselves when they have the focus; a wheel turned elsewhere is dropped.
    event->accept();
}
