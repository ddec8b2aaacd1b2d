/*
 * Builds and runs the project explorer tool window: a toolbar of four actions and a view switch
 * sit above two tabless pages. The local page has a path box, a shell tree and a filter box; the
 * remote page embeds an FTP explorer. Everything outside the window comes through FServices, whose
 * callbacks and pointers are checked before use. The local tree follows the project's local path
 * through OnLocalPathChange. The switch, Connect and Refresh decide which page is active, and the
 * Connect icon is redrawn from the image list whenever the remote view's state changes. The
 * destructor clears the handlers that point back into the form.
 */
#include "explorers/zuProjectExplorerForm.h"

#include "explorers/zuExplorerFiles.h"
#include "explorers/zuExplorerViewSetup.h"
#include "explorers/zuProgramBitmaps.h"
#include "explorers/zuWheelFocusGuard.h"
#include "ftp/explorer/zuFTPExplorerForm.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"
#include "settings/zentuIniFiles.h"

#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/lists/ExImageComboBox.h"
#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/controls/ActnList.h"
#include "Platform/controls/FilterComboBox.h"
#include "Platform/files/FileNames.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

TProjectExplorerForm::TProjectExplorerForm(TExDockBasicStyle* style, TProjectExplorerServices services)
    : TToolWindowForm("ProjectExplorerForm", "Project Explorer", style), FServices(std::move(services))
{
    DockClient()->SetLRDockWidth(200);
    DockClient()->SetBottomDock(false);
    DockClient()->DirectDrag = false;
    // Makes an action that runs a member function through a pointer-to-member. ProjectManager and
    // ProjectOptions are built by hand instead, since they forward to service callbacks.
    const auto action = [this](const char* name, const char* caption, const char* hint, void (TProjectExplorerForm::*execute)()) {
        auto* result = new TAction(name, caption, scNone, this);
        result->setToolTip(QString::fromUtf8(hint));
        // Captures the form and the member pointer, and calls it on the form with ->*.
        result->OnExecute = [this, execute](TObject*) { (this->*execute)(); };
        return result;
    };
    acRefresh = action("acRefresh", "Refresh", "Refresh", &TProjectExplorerForm::RefreshExecute);
    acFTPconnect = action("acFTPconnect", "Connect to FTP", "Connect to FTP", &TProjectExplorerForm::FTPConnectExecute);
    acProjectManager = new TAction("acProjectManager", "Project Manager", scNone, this);
    acProjectManager->setToolTip(QStringLiteral("Project Manager"));
    acProjectManager->OnExecute = [this](TObject*) {
        if (FServices.ProjectManager)
            FServices.ProjectManager();
    };
    acProjectOptions = new TAction("acProjectOptions", "Project Options...", scNone, this);
    acProjectOptions->setToolTip(QStringLiteral("Project Options"));
    acProjectOptions->OnExecute = [this](TObject*) {
        if (FServices.ProjectOptions)
            FServices.ProjectOptions();
    };
    QStyle* look = QApplication::style();
    // A theme icon when the platform has one, else the style's standard icon.
    acRefresh->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh"), look->standardIcon(QStyle::SP_BrowserReload)));
    acProjectManager->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"), look->standardIcon(QStyle::SP_DirOpenIcon)));
    acProjectOptions->setIcon(QIcon::fromTheme(QStringLiteral("document-properties"), look->standardIcon(QStyle::SP_FileDialogInfoView)));
    // Order matters here. MakeImages, called inside CreateControls, copies these three action
    // icons. UpdateConnectImage then needs both ImageList and the remote view to draw
    // acFTPconnect's icon, which the action never got above.
    CreateControls();
    UpdateConnectImage();

    if (FServices.Project) {
        // The handler covers later changes only, so the project's current path is applied right
        // away.
        FServices.Project->OnLocalPathChange = [this](const std::string& text) { LocalPathChange(text); };
        LocalPathChange(FServices.Project->LocalPath());
    }
}

TProjectExplorerForm::~TProjectExplorerForm()
{
    // Cleared so that the project cannot call into a form being destroyed.
    if (FServices.Project)
        FServices.Project->OnLocalPathChange = nullptr;
    // why: the views go after the form's own parts; they must not call back into it meanwhile.
    FilterEdit->OnChange = nullptr;
    LocalView->OnEnumFolder = nullptr;
    LocalView->OnDblClick = nullptr;
    LocalView->OnKeyAction = nullptr;
    // The embedded remote view could otherwise redraw the Connect icon during teardown.
    RemoteView->OnStateChange = nullptr;
}

void TProjectExplorerForm::CreateControls()
{
    // Made first, because the view switch's pictures and UpdateConnectImage both index this list.
    ImageList = MakeImages();
    QVBoxLayout* layout = MakeClientLayout();
    QWidget* client = layout->parentWidget();
    layout->setSpacing(2);

    // The view switch beside the bar rather than on it, so that a narrow window never hides it.
    auto* upper = new QHBoxLayout;
    upper->setSpacing(2);
    ToolBar = new QToolBar(client);
    ToolBar->setIconSize(QSize(16, 16));
    // The toolbar shows the actions in this order: Refresh, Connect, Project Manager, Project
    // Options.
    for (TAction* command : {acRefresh, acFTPconnect, acProjectManager, acProjectOptions})
        ToolBar->addAction(command);
    cmViewPort = new TExImageComboBox(nullptr, client);
    cmViewPort->setObjectName(QStringLiteral("cmViewPort"));
    cmViewPort->SetImages(ImageList.get());
    cmViewPort->SetImageWidth(0);
    cmViewPort->SetImageHeight(0);
    cmViewPort->SetDroppedWidth(127);
    cmViewPort->SetButtonStyle(TExButtonColors::fsLighter);
    const auto addView = [this](const char* caption, int imageIndex) {
        TExImageItem* item = cmViewPort->Items().Add();
        item->SetText(caption);
        item->SetImageIndex(imageIndex);
        item->SetIndent(0);
    };
    addView("Local View", LocalViewImage);
    addView("Remote View", RemoteViewImage);
    // No choice yet, and OnChange is not linked yet; the local page is chosen at the end of this
    // method.
    cmViewPort->SetItemIndex(-1);
    // The toolbar never shrinks below all four buttons, so the layout's stretch goes to the
    // switch.
    ToolBar->setMinimumWidth(ToolBar->sizeHint().width());
    // why: squeezed, the switch shows "Remote V"; the platform's size leaves out the pictures.
    const QFontMetrics metrics(cmViewPort->font());
    int textWidth = 0;
    for (int i = 0; i < cmViewPort->Items().Count(); ++i) {
        const QString caption = QString::fromStdString(cmViewPort->Items().Items(i)->Text());
        textWidth = std::max(textWidth, metrics.horizontalAdvance(caption));
    }
    const TSize picture = cmViewPort->ImageSize(0);
    QStyleOptionComboBox option;
    option.initFrom(cmViewPort);
    // The content is the picture width, plus 8 pixels, plus the widest caption, plus 6 pixels. Its
    // height is the taller of the text and the picture. For example, a 16-pixel picture and an
    // 80-pixel caption give 110, which the style then widens by its frame and arrow.
    const QSize contents(picture.cx + 8 + textWidth + 6, std::max(metrics.height(), picture.cy));
    cmViewPort->setMinimumWidth(
        cmViewPort->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, cmViewPort).width());
    upper->addWidget(ToolBar);
    upper->addWidget(cmViewPort, 1);
    layout->addLayout(upper);

    // Two pages without tabs: only the view switch and the commands turn them.
    Pages = new TExPageControl(nullptr, client);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->SetHideAllTabs(true);
    Pages->SetStyle(TTabStyle::tsButtons);
    Pages->SetTabWidth(30);
    // why: hidden or not, a tab never takes more than a pixel from the pages.
    Pages->SetTabHeight(1);
    // No border, so the local and remote pages take the whole area below the bar.
    Pages->SetClientBorderWidth(0);
    layout->addWidget(Pages, 1);

    auto* local = new TTabSheet(nullptr);
    local->SetPageControl(Pages);
    auto* localLayout = new QVBoxLayout(local);
    localLayout->setContentsMargins(0, 0, 0, 0);
    localLayout->setSpacing(2);
    LocalPath = new TExDirectoryEdit(nullptr, local);
    LocalPath->setObjectName(QStringLiteral("LocalPath"));
    LocalPath->DialogKind = TDirDialogKind::dkWin32;
    LocalPath->DialogText = "Select the document root for internal HTTP server";
    LocalPath->SetFlat(false);
    LocalPath->SetDirectInput(false);
    LocalPath->SetClipboardCommands({});
    localLayout->addWidget(LocalPath);
    LocalView = new TShellExplorerTreeview(nullptr, local);
    LocalView->setObjectName(QStringLiteral("LocalView"));
    localLayout->addWidget(LocalView, 1);
    FilterEdit = new TFilterComboBox(local);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    localLayout->addWidget(FilterEdit);

    TFTPExplorerForm::TProjectSource source;
    // The FTP view asks through these each time it needs them. With no project it gets NullGUID,
    // and ProjectRemotePath gives "/".
    source.Account = [this] { return FServices.Project ? FServices.Project->ProjectAccountID() : NullGUID; };
    source.Folder = [this] { return ProjectRemotePath(); };
    // Run by the remote view when it finds no account; it opens the project options, as
    // FTPConnectExecute does.
    source.NoAccount = [this] { acProjectOptions->trigger(); };
    // Missing accounts or settings are replaced by files with an empty name, owned by the form, so
    // the remote view always gets references.
    if (!FServices.FTPAccounts)
        FNoAccounts = std::make_unique<TIniFileEx>(std::string());
    if (!FServices.Settings)
        FNoSettings = std::make_unique<TIniFileEx>(std::string());
    auto* remote = new TTabSheet(nullptr);
    remote->SetPageControl(Pages);
    auto* remoteLayout = new QVBoxLayout(remote);
    remoteLayout->setContentsMargins(0, 0, 0, 0);
    RemoteView = new TFTPExplorerForm(FServices.FTPAccounts ? *FServices.FTPAccounts : *FNoAccounts,
                                      FServices.Settings ? *FServices.Settings : *FNoSettings, remote);
    RemoteView->SetProjectSource(std::move(source));
    RemoteView->OnOpenRemoteFile = FServices.OpenRemoteFile;
    RemoteView->OnRemoteRenamed = FServices.RemoteRenamed;
    RemoteView->ExecuteDialog = FServices.ExecuteDialog;
    // With no ProgressOwner, this window is the owner.
    RemoteView->ProgressOwner = FServices.ProgressOwner ? FServices.ProgressOwner.data() : static_cast<QWidget*>(this);
    // Every state change of the remote view redraws the Connect icon to show connected or
    // disconnected.
    RemoteView->OnStateChange = [this] { UpdateConnectImage(); };
    remoteLayout->addWidget(RemoteView);

    // Set up while inactive, and activated below once the filter is linked and set.
    SetUpProjectLocalView(*LocalView);
    LocalView->SetBackground(ProgramBitmap("B1"));
    new TWheelFocusGuard(this, {LocalView}); // owned by the window
    LinkExplorerView(*LocalView, *FilterEdit);
    // A double-click opens a file in the editor, never through the desktop.
    LocalView->OnDblClick = [this](TObject*) { LocalViewDblClick(); };
    // Enter opens a document through OpenFile, which is checked at call time.
    LinkExplorerKeys(*LocalView, [this](const std::string& path) {
        if (FServices.OpenFile)
            FServices.OpenFile(path);
    });
    FilterEdit->SetFilter(AllFilesFilter);
    LocalView->SetActive(true);

    // Linked only now, so the setup above fires none of these handlers.
    LocalPath->OnChange = [this](TObject*) { LocalPathBoxChange(); };
    cmViewPort->OnChange = [this](TObject*) { cmViewPortChange(); };
    // why: the switch starts with no choice and is set once the form is built, as the local page
    // that the form shows first; setting it does not count as the user's choice.
    cmViewPort->SetItemIndex(vpLocal);
}

std::unique_ptr<TCustomImageList> TProjectExplorerForm::MakeImages() const
{
    QStyle* look = QApplication::style();
    const auto themed = [look](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(name), look->standardIcon(fallback));
    };
    // Disconnected, connected, the upper bar's other commands, then the remote page's.
    const std::vector<QIcon> icons = {
        themed("network-disconnect", QStyle::SP_DialogNoButton),
        themed("network-connect", QStyle::SP_DialogYesButton),
        acRefresh->icon(),
        acProjectManager->icon(),
        acProjectOptions->icon(),
        themed("go-up", QStyle::SP_FileDialogToParent),
        themed("folder-new", QStyle::SP_FileDialogNewFolder),
        themed("edit-rename", QStyle::SP_FileLinkIcon),
        themed("edit-delete", QStyle::SP_TrashIcon),
        themed("document-properties", QStyle::SP_FileDialogInfoView),
        themed("view-list-details", QStyle::SP_FileDialogDetailedView),
        themed("view-list-text", QStyle::SP_FileDialogListView),
        themed("document-open", QStyle::SP_DialogOpenButton),
        look->standardIcon(QStyle::SP_DirHomeIcon),
        look->standardIcon(QStyle::SP_DriveNetIcon),
    };
    // A 16 by 16 list. Index 0 is the disconnected picture and index 1 the connected one, as
    // UpdateConnectImage picks them.
    auto images = std::make_unique<TCustomImageList>(nullptr, 16, 16);
    for (const QIcon& icon : icons)
        // why: the list cuts a wider picture into several; a high-density pixmap must not count twice.
        images->Add(icon.pixmap(16, 16).toImage().scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return images;
}

void TProjectExplorerForm::LocalPathBoxChange()
{
    // The project runs LocalPathChange when the text is new to it; the box's own echo is not.
    if (FServices.Project)
        FServices.Project->SetLocalPath(LocalPath->Text());
    else
        LocalPathChange(LocalPath->Text());
}

void TProjectExplorerForm::cmViewPortChange()
{
    // Any index other than vpRemote, including -1 before a choice, shows the local page.
    Pages->SetActivePageIndex(cmViewPort->ItemIndex() == vpRemote ? vpRemote : vpLocal);
    UpdateConnectImage();
}

void TProjectExplorerForm::LocalPathChange(const std::string& text)
{
    LocalPath->SetText(text);
    // The box shows any text, but the tree moves only to an existing folder; otherwise it keeps
    // its root.
    if (DirectoryExists(text))
        LocalView->SetRootFolderCustomPath(QString::fromStdString(ExcludeTrailingPathDelimiter(ExpandFileName(text))));
}

void TProjectExplorerForm::SetFileFilter(const std::string& filter)
{
    // FilterEdit exists from the constructor on, so unlike the file explorer no filter is kept for
    // later.
    FilterEdit->SetFilter(filter);
}

std::string TProjectExplorerForm::LocalFolder() const
{
    TNamespace* root = LocalView->RootNamespace();
    // A tree with no root gives "".
    return root ? root->ParsingPathForAddressBar().toStdString() : std::string();
}

TProjectExplorerForm::TViewPort TProjectExplorerForm::ViewPort() const
{
    // Read from the pages rather than the switch, so it reflects the page actually shown.
    return Pages->ActivePageIndex() == vpRemote ? vpRemote : vpLocal;
}

void TProjectExplorerForm::SetViewPort(TViewPort view)
{
    cmViewPort->SetItemIndex(view);
    // cmViewPortChange is called directly, so the page turns and the icon updates even when
    // setting the index raises no change.
    cmViewPortChange();
}

std::string TProjectExplorerForm::ProjectRemotePath() const
{
    if (!FServices.Project || !FServices.Projects)
        return "/";
    // The current project's RemotePath entry, "/" when it has none or when no project or project
    // list is given.
    return ReadProjectString(*FServices.Projects, FServices.Project->CurrentProject(), ProjectKeys::RemotePath, "/");
}

void TProjectExplorerForm::RefreshExecute()
{
    // Refresh acts on the page shown: the local tree keeps its expanded folders and selection, or
    // the remote view refreshes itself.
    if (ViewPort() == vpLocal)
        LocalView->RefreshKeepingState(false);
    else
        RemoteView->RefreshExecute();
}

void TProjectExplorerForm::FTPConnectExecute()
{
    // While connected, the remote command runs again and the switch goes back to the local page.
    if (RemoteView->Connected()) {
        RemoteView->FTPConnectExecute();
        SetViewPort(vpLocal);
        return;
    }
    // No account in the project: the options open instead, so one can be chosen.
    if (RemoteView->Account() == NullGUID) {
        acProjectOptions->trigger();
        return;
    }
    // The remote page is shown before the connection starts.
    SetViewPort(vpRemote);
    RemoteView->FTPConnectExecute();
}

void TProjectExplorerForm::LocalViewDblClick()
{
    const std::string path = SelectedDocumentPath(*LocalView);
    if (!path.empty() && FServices.OpenFile)
        FServices.OpenFile(path);
}

void TProjectExplorerForm::UpdateConnectImage()
{
    // A null remote view counts as disconnected.
    const bool connected = RemoteView && RemoteView->Connected();
    // Image 0 or 1 of MakeImages' list, chosen by the connection state.
    acFTPconnect->setIcon(QIcon(QPixmap::fromImage(ImageList->Image(connected ? 1 : 0))));
}

void TProjectExplorerForm::wheelEvent(QWheelEvent* event)
{
    // The tree scrolls itself when it has the focus; a wheel turned elsewhere is dropped.
    event->accept();
}
