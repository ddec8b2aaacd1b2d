// The FTP explorer: its window, accounts, connection, listing, order and selection, log and
// keep-alive. The commands that change files are in zuFTPExplorerCommands.cpp.

#include "ftp/explorer/zuFTPExplorerForm.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/explorer/zuFTPExplorerRow.h"
#include "ftp/explorer/zuFTPExplorerRows.h"
#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPAccountForm.h"
#include "ftp/zuFTPManagerForm.h"
#include "ftp/zuFTPModule.h"
#include "ftp/zuProgressForm.h"

#include "app/zuConstants.h"
#include "projects/zuProjects.h"
#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include "ExLib/run/edits/ExMemo.h"
#include "Platform/controls/ActnList.h"
#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The keep-alive's first interval, and the range of the later ones, in seconds.
constexpr int FirstKeepAliveMs = 60000;
// DoNOOP sets each later interval to (KeepAliveMinSeconds + Random(KeepAliveSpanSeconds)) * 1000
// ms, and Random(30) gives 0 to 29, so the interval falls between 30 and 59 seconds; a draw of 12
// gives 42000 ms.
constexpr int KeepAliveMinSeconds = 30;
constexpr int KeepAliveSpanSeconds = 30;
// How long QUIT may take when the window goes at exit.
constexpr std::chrono::milliseconds QuitTimeout{2000};
// The window's size as a dialog, at least.
constexpr QSize DialogSize(760, 560);
// How many average characters the file name box shows at least.
constexpr int FileNameChars = 40;

} // namespace

// FPartialCopies reads FLocalCopies.Folder() during member initialisation, so FLocalCopies must be
// declared before it. When that folder is empty, FPartialCopies gets an empty path instead of
// "/partial".
TFTPExplorerForm::TFTPExplorerForm(TIniFileEx& accounts, TIniFileEx& settings, QWidget* parent)
    : QDialog(parent), FAccounts(accounts), FSettings(settings),
      FPartialCopies(FLocalCopies.Folder().empty() ? std::string() : FLocalCopies.Folder() + "/partial"),
      FOldTexts(FTPOldTextFolder()),
      FRandom(std::random_device{}())
{
    setObjectName(QStringLiteral("FTPExplorerForm"));
    setWindowTitle(QStringLiteral("FTP Explorer"));
    resize(DialogSize);
    // The actions must exist before CreateControls, which puts them on the tool bar and in the
    // context menu.
    CreateActions();
    CreateControls();

    // RefreshListing sets ASCII again before each listing, so a command that switches the type
    // does not affect later listings.
    FClient.SetTransferType(TFTPTransferType::ftASCII);
    FClient.MaxLineAction = TMaxLineAction::maException;
    // Every line FLog produces is appended to the memo, so OnLine must be set before Attach wires
    // FLog to the client.
    FLog.OnLine = [this](const std::string& line) {
        TransferLog->Lines().Add(line);
        // The newest line in view, where a failure's reason shows.
        TransferLog->verticalScrollBar()->setValue(TransferLog->verticalScrollBar()->maximum());
    };
    FLog.Attach(FClient);
    FClient.OnAfterClientLogin = [this] { FTPclient_OnAfterClientLogin(); };
    FClient.OnConnected = [this] {
        // Clears what FDotListing kept from any earlier connection before the new session lists
        // anything.
        FDotListing.Forget();
        UpdateUserInterface();
    };
    FClient.OnDisconnected = [this] {
        // why: rows of a closed connection are no longer what the server holds.
        RemoteView->clear();
        FTotalSize = 0;
        ItemsPanel->clear();
        SizePanel->clear();
        UpdateUserInterface();
    };
    // why: the keep-alive must not talk between the pieces of a transfer.
    FClient.OnWorkBegin = [this](TWorkMode, std::int64_t) { Timer1.stop(); };
    // Nothing in the constructor starts the timer. This handler does, after a transfer ends on a
    // live connection, such as the listing that follows login, and it resumes with whatever
    // interval DoNOOP last set.
    FClient.OnWorkEnd = [this](TWorkMode) {
        if (FClient.Connected())
            Timer1.start();
    };
    // The position is offset by FProgressBase. With a base of 4096 and a count of 1000, the bar
    // shows 5096 of FProgressMax.
    FClient.OnWork = [this](TWorkMode, std::int64_t count) {
        if (FProgress && FProgressShowsPosition)
            FProgress->SetProgress(FProgressBase + count, FProgressMax);
    };
    // Draws uniformly from 0 to n - 1, so n must be at least 1. Random(4) yields 0, 1, 2 or 3.
    Random = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); };
    // The first tick after connecting waits 60 s. DoNOOP replaces this interval on every tick.
    Timer1.setInterval(FirstKeepAliveMs);
    connect(&Timer1, &QTimer::timeout, this, [this] { DoNOOP(); });

    // why: a last session that is no GUID text must not keep the explorer, created at start-up,
    // from being made; it stands for no session.
    if (!TryStringToGUID(Settings::FTPClient::LastSession.Read(settings), FAccount))
        FAccount = NullGUID;
    // Explorer mode hides the bottom file-name panel and leaves the window modeless.
    SetDialogMode(dmExplorer);
    UpdateUserInterface();
}

// The timer stops first so that no keep-alive command starts during teardown. The handlers are
// then cleared, so the disconnect below runs none of the form's code that would clear views or
// call OnStateChange.
TFTPExplorerForm::~TFTPExplorerForm()
{
    Timer1.stop();
    FillAccountBox(true);
    FClient.OnAfterClientLogin = nullptr;
    FClient.OnConnected = nullptr;
    FClient.OnDisconnected = nullptr;
    FClient.OnWorkBegin = nullptr;
    FClient.OnWorkEnd = nullptr;
    FClient.OnWork = nullptr;
    // Detached before QUIT, so the closing exchange is not written to the memo.
    FLog.Detach(FClient);
    // A busy client is left alone. Otherwise the read timeout drops to 2 s so that a silent server
    // cannot hold up the exit.
    if (FClient.Connected() && !FClient.Busy()) {
        FClient.ReadTimeout = QuitTimeout;
        try {
            FClient.Disconnect();
        } catch (const std::exception&) {
            // The program ends; a server that does not answer QUIT changes nothing.
        }
    }
}

void TFTPExplorerForm::CreateActions()
{
    // Builds a TAction owned by the form and binds it to a member function. addAction registers it
    // on the form so its shortcut works in this window.
    const auto action = [this](const char* name, const char* caption, void (TFTPExplorerForm::*execute)()) {
        auto* result = new TAction(name, caption, scNone, this);
        result->OnExecute = [this, execute](TObject*) { (this->*execute)(); };
        addAction(result);
        return result;
    };
    // Open and Save pass no member function, so their OnExecute is replaced at once; calling the
    // null member pointer would be undefined.
    acOpenRemote = action("acOpenRemote", "&Open", nullptr);
    acOpenRemote->OnExecute = [this](TObject*) { OpenRemoteExecute(); };
    acSaveAsRemote = action("acSaveAsRemote", "&Save", nullptr);
    acSaveAsRemote->OnExecute = [this](TObject*) { SaveAsRemoteExecute(); };
    acDelete = action("acDelete", "&Delete", &TFTPExplorerForm::DeleteExecute);
    acRename = action("acRename", "&Rename", &TFTPExplorerForm::RenameExecute);
    acRefresh = action("acRefresh", "&Refresh", &TFTPExplorerForm::RefreshExecute);
    acMKD = action("acMKD", "New Directory...", &TFTPExplorerForm::MKDExecute);
    acCHMOD = action("acCHMOD", "Change Permissions", &TFTPExplorerForm::CHMODExecute);
    acFTPconnect = action("acFTPconnect", "Connect", &TFTPExplorerForm::FTPConnectExecute);
    acSessionManager = action("acSessionManager", "Session Manager", &TFTPExplorerForm::SessionManagerExecute);
    acChangeParentDir = action("acChangeParentDir", "Parent Directory", &TFTPExplorerForm::ChangeParentDirExecute);
    acViewList = action("acViewList", "List", &TFTPExplorerForm::ViewListExecute);
    acViewReport = action("acViewReport", "Details", &TFTPExplorerForm::ViewReportExecute);
    acFTPconnect->setToolTip(QStringLiteral("Connect"));

    QStyle* style = QApplication::style();
    // A theme icon is preferred, with the style's standard icon as the fallback where the theme
    // has none.
    acSessionManager->setIcon(QIcon::fromTheme(QStringLiteral("network-server"), style->standardIcon(QStyle::SP_DriveNetIcon)));
    acRefresh->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh"), style->standardIcon(QStyle::SP_BrowserReload)));
    acChangeParentDir->setIcon(style->standardIcon(QStyle::SP_FileDialogToParent));
    acMKD->setIcon(style->standardIcon(QStyle::SP_FileDialogNewFolder));
    acViewReport->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
    acViewList->setIcon(style->standardIcon(QStyle::SP_FileDialogListView));
    acDelete->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete"), style->standardIcon(QStyle::SP_TrashIcon)));
    acRename->setIcon(QIcon::fromTheme(QStringLiteral("edit-rename"), style->standardIcon(QStyle::SP_FileLinkIcon)));
    acCHMOD->setIcon(QIcon::fromTheme(QStringLiteral("document-properties"), style->standardIcon(QStyle::SP_FileDialogInfoView)));
}

void TFTPExplorerForm::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // The account row above the tool bar, so that a narrow docked window shows both.
    SessionPanel = new QWidget(this);
    auto* session = new QHBoxLayout(SessionPanel);
    session->setContentsMargins(2, 2, 2, 0);
    session->addWidget(new QLabel(QStringLiteral(" Session Name "), SessionPanel));
    AccountBox = new QComboBox(SessionPanel);
    AccountBox->setObjectName(QStringLiteral("AccountBox"));
    AccountBox->setMinimumWidth(120);
    session->addWidget(AccountBox, 1);
    layout->addWidget(SessionPanel);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    for (TAction* action : {acSessionManager, acFTPconnect, acRefresh, acChangeParentDir, acMKD, acViewReport, acViewList})
        ToolBar->addAction(action);
    layout->addWidget(ToolBar);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    // With no root decoration, the tree draws as a flat, multi-column list.
    RemoteView = new QTreeWidget(splitter);
    RemoteView->setObjectName(QStringLiteral("RemoteView"));
    RemoteView->setRootIsDecorated(false);
    RemoteView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // why: the edit key renames (the name column), whichever cell of the row was clicked.
    RemoteView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter catches F2 to start a rename, because edit triggers are off.
    RemoteView->installEventFilter(this);
    RemoteView->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Type"),
                                 QStringLiteral("Date"), QStringLiteral("Permission")});
    // Sizes and permissions are right-aligned, so their headers match.
    RemoteView->headerItem()->setTextAlignment(fcSize, Qt::AlignRight | Qt::AlignVCenter);
    RemoteView->headerItem()->setTextAlignment(fcPermission, Qt::AlignRight | Qt::AlignVCenter);
    RemoteView->header()->setSectionsClickable(true);
    RemoteView->setColumnWidth(fcFilename, 200);
    RemoteView->setColumnWidth(fcSize, 80);
    RemoteView->setColumnWidth(fcType, 80);
    RemoteView->setColumnWidth(fcDate, 150);
    RemoteView->setContextMenuPolicy(Qt::CustomContextMenu);
    TransferLog = new TExMemo(nullptr, splitter);
    TransferLog->setObjectName(QStringLiteral("TransferLog"));
    TransferLog->SetReadOnly(true);
    TransferLog->SetScrollBars(TScrollStyle::ssVertical);
    TransferLog->SetMaxLines(0);
    TransferLog->setMinimumHeight(50);
    // The file list gets three parts of any extra height and the log gets one.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->addWidget(new QLabel(QStringLiteral("File Name(s)"), BottomPanel));
    FileNameEdit = new QLineEdit(BottomPanel);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    // With an average character width of 7 px, the box is at least 280 px wide.
    FileNameEdit->setMinimumWidth(FileNameEdit->fontMetrics().averageCharWidth() * FileNameChars);
    bottom->addWidget(FileNameEdit, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Filter:"), BottomPanel));
    FilterEdit = new QLineEdit(BottomPanel);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setMaximumWidth(100);
    // The filter watches this box so that Enter or a click re-lists the folder with the new
    // filter.
    FilterEdit->installEventFilter(this);
    bottom->addWidget(FilterEdit);
    ActionButton = new QPushButton(QStringLiteral("&Open"), BottomPanel);
    // As the default button, Open/Save fires on Enter from the file name box. Close is kept from
    // becoming default when it gets focus.
    ActionButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("&Close"), BottomPanel);
    CloseButton->setAutoDefault(false);
    bottom->addWidget(ActionButton);
    bottom->addWidget(CloseButton);
    layout->addWidget(BottomPanel);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    ItemsPanel = new QLabel(StatusBar);
    SizePanel = new QLabel(StatusBar);
    ItemsPanel->setMinimumWidth(120);
    StatusBar->addWidget(ItemsPanel);
    StatusBar->addWidget(SizePanel, 1);
    layout->addWidget(StatusBar);

    // activated fires only on the user's choice, never on setCurrentIndex calls from code.
    connect(AccountBox, &QComboBox::activated, this, [this](int row) { AccountBoxChange(row); });
    connect(RemoteView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { RemoteViewDblClick(row); });
    connect(RemoteView, &QTreeWidget::itemSelectionChanged, this, [this] { RemoteViewSelectItem(); });
    // Rows added by AddListingRow block signals, so only user edits of a cell reach
    // RemoteViewEdited.
    connect(RemoteView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) { RemoteViewEdited(row, column); });
    connect(RemoteView->header(), &QHeaderView::sectionClicked, this, [this](int column) { RemoteViewColumnClick(column); });
    // The menu is rebuilt on the stack for each request, and exec blocks until an item is chosen
    // or the menu closes.
    connect(RemoteView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(acRefresh);
        menu.addSeparator();
        for (TAction* action : {acMKD, acDelete, acRename, acCHMOD})
            menu.addAction(action);
        menu.exec(RemoteView->viewport()->mapToGlobal(at));
    });
    connect(ActionButton, &QPushButton::clicked, this, [this] { ActionButtonClick(); });
    // Close goes through reject, which cancels a waiting command first.
    connect(CloseButton, &QPushButton::clicked, this, &TFTPExplorerForm::reject);
}

void TFTPExplorerForm::SetDialogMode(int mode)
{
    FDialogMode = mode;
    BottomPanel->setVisible(mode != dmExplorer);
    // In open mode the name is read-only, so it comes only from the selection.
    FileNameEdit->setReadOnly(mode == dmOpen);
    ActionButton->setText(mode == dmSave ? QStringLiteral("&Save") : QStringLiteral("&Open"));
    setModal(mode != dmExplorer);
    // why: the window may come from a narrow docked tool window, where the boxes of the bottom
    // panel would be squeezed to a few characters.
    if (mode != dmExplorer && !ProjectView())
        resize(size().expandedTo(DialogSize).expandedTo(minimumSizeHint()));
    setWindowTitle(mode == dmOpen   ? QStringLiteral("Open From FTP")
                   : mode == dmSave ? QStringLiteral("Save As To FTP")
                                    : QStringLiteral("FTP Explorer"));
}

// Turns the form into an embedded widget for a project: no account row, no status bar, no Type
// column and single selection. setWindowFlags hides the widget, so the caller must show it again.
void TFTPExplorerForm::SetProjectSource(TProjectSource source)
{
    FProject = std::move(source);
    setWindowFlags(Qt::Widget);
    SetDialogMode(dmExplorer);
    SessionPanel->hide();
    ToolBar->clear();
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The project tool bar omits the session, connect and refresh buttons and shows the rename,
    // delete and permission actions instead.
    for (TAction* action : {acChangeParentDir, acMKD, acRename, acDelete, acCHMOD, acViewReport, acViewList})
        ToolBar->addAction(action);
    StatusBar->hide();
    RemoteView->setColumnHidden(fcType, true);
    RemoteView->setColumnWidth(fcFilename, 120);
    RemoteView->setSelectionMode(QAbstractItemView::SingleSelection);
    UpdateUserInterface();
}

TGUID TFTPExplorerForm::Account() const
{
    // In project view the account comes from the project source, and FAccount is ignored.
    return ProjectView() ? FProject.Account() : FAccount;
}

void TFTPExplorerForm::showEvent(QShowEvent* event)
{
    // An embedded project view has no account box to refill and no owner to centre on.
    if (ProjectView()) {
        QDialog::showEvent(event);
        return;
    }
    FillAccountBox();
    UpdateUserInterface();
    // Centred on the window it belongs to.
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TFTPExplorerForm::closeEvent(QCloseEvent* event)
{
    // why: a command waiting for the server would go on behind a hidden window.
    Cancel();
    QDialog::closeEvent(event);
}

void TFTPExplorerForm::reject()
{
    Cancel();
    QDialog::reject();
}

// Does nothing when idle. FCancelled is set before Abort so that the code handling the aborted
// command can tell a user cancel from a failure. FTPConnectExecute resets the flag.
void TFTPExplorerForm::Cancel()
{
    if (!FClient.Busy())
        return;
    FCancelled = true;
    FClient.Abort();
}

bool TFTPExplorerForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only plain F2 renames; F2 with any modifier goes on to the view.
    if (watched == RemoteView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        RenameExecute();
        return true;
    }
    if (watched == FilterEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter is consumed here, so it re-lists without also triggering the dialog's default
            // button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                RefreshListing();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            // A click re-lists but is not consumed, so the cursor still moves in the box.
            RefreshListing();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- accounts

void TFTPExplorerForm::FillAccountBox(bool clearOnly)
{
    // The blocker keeps clearing and refilling from emitting index changes.
    const QSignalBlocker block(AccountBox);
    AccountBox->clear();
    if (clearOnly)
        return;
    // The None row carries the null GUID, so choosing it leaves FTPConnectExecute with no account
    // to connect to.
    AccountBox->addItem(QStringLiteral("-- None --"), QStr(GUIDToString(NullGUID)));
    std::vector<std::string> skipped;
    for (const TProjectListEntry& account : ReadAccountList(FAccounts, &skipped))
        AccountBox->addItem(QStr(account.Name), QStr(GUIDToString(account.ID)));
    // When FAccount is not in the list, findData returns -1 and the box falls back to row 0, the
    // None row, while FAccount itself is left as it was.
    AccountBox->setCurrentIndex(std::max(0, AccountBox->findData(QStr(GUIDToString(FAccount)))));
    // Entries that ReadAccountList could not read are gathered and passed to the notice.
    FSkippedNotice.Report(FAccounts, skipped);
}

void TFTPExplorerForm::SelectAccount(const TGUID& account)
{
    FAccount = account;
    // The client is configured as soon as the account is chosen, not only at connect time. Without
    // FTPModule, only FAccount and the box change.
    if (FTPModule)
        FTPModule->ConfigureClient(FClient, account);
    const QSignalBlocker block(AccountBox);
    const int row = AccountBox->findData(QStr(GUIDToString(account)));
    // An account missing from the box leaves the shown row unchanged.
    if (row >= 0)
        AccountBox->setCurrentIndex(row);
}

void TFTPExplorerForm::AccountBoxChange(int row)
{
    if (row < 0)
        return;
    SelectAccount(StringToGUID(StdStr(AccountBox->itemData(row).toString())));
}

void TFTPExplorerForm::SessionManagerExecute()
{
    TFTPManagerForm manager(FAccounts, FSettings, this);
    // ExecuteDialog, when set, runs both the manager and its account dialogs in place of exec. The
    // box is refilled only if the manager is accepted.
    manager.ExecuteAccount = [this](TFTPAccountForm& dialog) {
        return ExecuteDialog ? ExecuteDialog(dialog) : dialog.exec();
    };
    const int result = ExecuteDialog ? ExecuteDialog(manager) : manager.exec();
    if (result == QDialog::Accepted)
        FillAccountBox();
}

// ---- connection

void TFTPExplorerForm::UpdateUserInterface()
{
    const bool connected = FClient.Connected();
    // The account box and session manager are disabled while connected, so the account cannot
    // change under an open connection.
    AccountBox->setEnabled(!connected);
    for (TAction* action : {acCHMOD, acChangeParentDir, acDelete, acMKD, acOpenRemote, acRefresh, acRename, acSaveAsRemote})
        action->SetEnabled(connected);
    acSessionManager->SetEnabled(!connected);
    QStyle* style = QApplication::style();
    acFTPconnect->setIcon(connected ? QIcon::fromTheme(QStringLiteral("network-connect"), style->standardIcon(QStyle::SP_DialogYesButton))
                                    : QIcon::fromTheme(QStringLiteral("network-disconnect"), style->standardIcon(QStyle::SP_DialogNoButton)));
    acFTPconnect->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    if (OnStateChange)
        OnStateChange();
}

// Returns true only if step finished. A busy client is caught first and returns false with nothing
// logged and no refresh. FTP errors and Exception are logged and the actions refreshed. Any other
// exception propagates.
bool TFTPExplorerForm::Try(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const ENetFTPBusy&) {
        return false;
    } catch (const ENetFTPError& e) {
        LogException(e);
    } catch (const Exception& e) {
        LogException(e);
    }
    UpdateUserInterface();
    return false;
}

void TFTPExplorerForm::LogException(const std::exception& e)
{
    FLog.LogException(e);
}

void TFTPExplorerForm::FTPConnectExecute()
{
    if (FClient.Busy())
        return;
    // Disconnecting also clears the name box, the rows and the log, even if QUIT failed.
    if (FClient.Connected()) {
        Timer1.stop();
        Try([this] { FClient.Disconnect(); });
        FileNameEdit->clear();
        RemoteView->clear();
        TransferLog->Clear();
        UpdateUserInterface();
        return;
    }
    const TGUID account = Account();
    // A project without an account calls the project's NoAccount hook instead of connecting.
    if (account == NullGUID && ProjectView() && FProject.NoAccount) {
        FProject.NoAccount();
        return;
    }
    if (account == NullGUID || !FTPModule)
        return;
    FTPModule->ConfigureClient(FClient, account);
    FCancelled = false;
    // On failure, Try has already refreshed the actions, so the second update is skipped.
    if (!Try([this] { FClient.Connect(); }))
        return;
    UpdateUserInterface();
}

void TFTPExplorerForm::FTPclient_OnAfterClientLogin()
{
    // An empty folder means the root "/". If ChangeDir fails, the error is logged and whatever
    // folder the server starts in is listed.
    const std::string folder = ProjectView() ? FProject.Folder() : ReadFTPAccount(FAccounts, Account()).Rdir;
    Try([&] { FClient.ChangeDir(folder.empty() ? std::string("/") : folder); });
    RefreshListing();
}

bool TFTPExplorerForm::EnsureConnected()
{
    if (!FClient.Connected()) {
        // Answering yes reconnects, and the login handler lists the folder. The result reports
        // whether the line is open after the question.
        if (ShowMessageBox(std::string(sConnectionClosedReconnect), MB_YESNO | MB_ICONQUESTION) == IDYES)
            FTPConnectExecute();
        else
            UpdateUserInterface();
    }
    return FClient.Connected();
}

void TFTPExplorerForm::DoNOOP()
{
    // The interval is redrawn before the connection check, so every tick picks a new 30–59 s wait.
    Timer1.setInterval((KeepAliveMinSeconds + Random(KeepAliveSpanSeconds)) * 1000);
    if (!FClient.Connected()) {
        Timer1.stop();
        return;
    }
    const std::string command(KeepAliveCommand(Random(4)));
    Try([&] {
        try {
            // LIST goes through List(), which reads a listing. The other commands are sent as
            // plain commands.
            if (command == "LIST")
                FClient.List();
            else
                FClient.SendCmd(command);
        } catch (const ENetFTPReplyError&) {
            // Any answer keeps the line alive.
        }
    });
}

// ---- listing

void TFTPExplorerForm::RefreshListing()
{
    // why: a command that waits holds rows of the list.
    if (FClient.Busy())
        return;
    // The total is reset here, because rows are added only when the listing succeeds.
    FTotalSize = 0;
    Try([this] { FFolder = FClient.RetrieveCurrentDir(); });
    // Painting is off while rows are replaced, so the view is not redrawn once per row.
    RemoteView->setUpdatesEnabled(false);
    RemoteView->clear();
    FClient.SetTransferType(TFTPTransferType::ftASCII);
    // Project view never filters.
    const std::string filter = ProjectView() ? std::string() : StdStr(FilterEdit->text());
    size_t parsed = 0;
    std::vector<TFTPListItem> listing;
    if (Try([&] { listing = FDotListing.List(FClient, filter); })) {
        // parsed counts every entry returned, the . and .. entries too, while only the others
        // become rows and add to the size.
        parsed = listing.size();
        for (const TFTPListItem& entry : listing) {
            if (entry.FileName == "." || entry.FileName == "..")
                continue;
            AddListingRow(entry);
            FTotalSize += entry.Size;
        }
    }
    ItemsPanel->setText(QStr(Format("%d Items", {static_cast<int>(parsed)})));
    // Integer division: 5000 bytes shows as 4 Kb.
    SizePanel->setText(QStr(Format("%d Kb", {FTotalSize / 1024})));
    if (!ProjectView()) {
        std::string folder = FFolder;
        // If the server cannot report the folder again, the title falls back to the folder read at
        // the start.
        Try([&] { folder = FClient.RetrieveCurrentDir(); });
        setWindowTitle(QStr(Format("ftp://%s%s", {FClient.Host, folder})));
    }
    // Painting is re-enabled before sorting and fitting, so both work on the finished rows.
    RemoteView->setUpdatesEnabled(true);
    Sort();
    FitColumns();
}

// Widens each visible column to the larger of its header and content hints, but never narrows a
// column the user has widened.
void TFTPExplorerForm::FitColumns()
{
    const QAbstractItemView& view = *RemoteView;
    for (int column = 0; column < fcColumnCount; ++column) {
        if (RemoteView->isColumnHidden(column))
            continue;
        const int wanted = std::max(RemoteView->header()->sectionSizeHint(column), view.sizeHintForColumn(column));
        if (RemoteView->columnWidth(column) < wanted)
            RemoteView->setColumnWidth(column, wanted);
    }
}

QTreeWidgetItem* TFTPExplorerForm::AddListingRow(const TFTPListItem& entry)
{
    // The signals of the view are blocked while the row is built, so filling its cells does not
    // reach RemoteViewEdited. The view becomes the row's parent and owns it.
    const QSignalBlocker block(RemoteView);
    auto* row = new TFTPListingRow(entry, RemoteView);
    return row;
}

void TFTPExplorerForm::Sort()
{
    // The rows compare by the explorer's own column and direction (TFTPListingRow).
    RemoteView->sortItems(FSortColumn, Qt::AscendingOrder);
}

void TFTPExplorerForm::RemoteViewColumnClick(int column)
{
    // The direction flips on every click, even on a different column. Sorted ascending by name, a
    // click on Size sorts by size with FSortAscending false.
    FSortAscending = !FSortAscending;
    FSortColumn = column;
    Sort();
}

void TFTPExplorerForm::ViewListExecute()
{
    // Only the name column stays; the header goes as well, because one column needs no heading.
    RemoteView->setHeaderHidden(true);
    for (int column = fcSize; column < fcColumnCount; ++column)
        RemoteView->setColumnHidden(column, true);
}

void TFTPExplorerForm::ViewReportExecute()
{
    RemoteView->setHeaderHidden(false);
    for (int column = fcSize; column < fcColumnCount; ++column)
        RemoteView->setColumnHidden(column, false);
    // Columns shown again may be too narrow for rows listed while they were hidden.
    FitColumns();
}

std::vector<std::string> TFTPExplorerForm::RowNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < RemoteView->topLevelItemCount(); ++i)
        names.push_back(StdStr(RemoteView->topLevelItem(i)->text(fcFilename)));
    return names;
}

// Returns the first row whose name matches exactly, or nullptr; each call is a linear scan.
QTreeWidgetItem* TFTPExplorerForm::Row(const std::string& name) const
{
    for (int i = 0; i < RemoteView->topLevelItemCount(); ++i)
        if (StdStr(RemoteView->topLevelItem(i)->text(fcFilename)) == name)
            return RemoteView->topLevelItem(i);
    return nullptr;
}

void TFTPExplorerForm::SelectRows(const std::vector<std::string>& names)
{
    RemoteView->clearSelection();
    // Names with no matching row are skipped.
    for (const std::string& name : names)
        if (QTreeWidgetItem* row = Row(name))
            row->setSelected(true);
}

std::vector<QTreeWidgetItem*> TFTPExplorerForm::SelectedRows() const
{
    std::vector<QTreeWidgetItem*> rows;
    // Rows come out in view order, not in the order they were selected.
    for (int i = 0; i < RemoteView->topLevelItemCount(); ++i)
        if (RemoteView->topLevelItem(i)->isSelected())
            rows.push_back(RemoteView->topLevelItem(i));
    return rows;
}

void TFTPExplorerForm::RemoteViewSelectItem()
{
    const std::vector<QTreeWidgetItem*> rows = SelectedRows();
    std::vector<std::string> files;
    for (QTreeWidgetItem* row : rows)
        if (TFTPListingRow::Of(row).ItemType == TFTPItemType::ditFile)
            files.push_back(TFTPListingRow::Of(row).FileName);
    // One file sets its plain name. Several rows set the quoted names of their files only, so
    // a.txt, b.txt and a folder give the quoted a.txt and b.txt. A single folder leaves the box as
    // it was.
    if (rows.size() == 1 && files.size() == 1)
        SetFileName(files.front());
    else if (rows.size() > 1)
        SetFileName(QuotedFileNames(files));
}

std::vector<std::string> TFTPExplorerForm::LogLines() const
{
    std::vector<std::string> lines;
    // Lines() is not const, hence the cast. The lines are copied so the caller gets a snapshot.
    const TStrings& log = const_cast<TExMemo*>(TransferLog)->Lines();
    for (int i = 0; i < log.Count(); ++i)
        lines.push_back(log[i]);
    return lines;
}

std::string TFTPExplorerForm::FileName() const
{
    return StdStr(FileNameEdit->text());
}

void TFTPExplorerForm::SetFileName(const std::string& name)
{
    FileNameEdit->setText(QStr(name));
}
