// The project explorer over temporary folders and pyftpdlib on 127.0.0.1: the local view shows
// the current project's folder through the filter box and follows a change of project, files
// open as documents from both views, the remote view lists the project's remote folder over a
// connection of its own, and a project without an FTP account asks for its options instead.

#include "src/common/FolderBrowserAnswer.h"
#include "src/explorers/ExplorerTestSupport.h"
#include "src/ftp/FtpTestSupport.h"

#include "explorers/zuProjectExplorerForm.h"
#include "ftp/explorer/zuFTPExplorerForm.h"
#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPModule.h"
#include "ftp/zuProgressForm.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"
#include "settings/zentuIniFiles.h"

#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "ExLib/run/dialogs/ExBrowseForFolder.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/lists/ExImageComboBox.h"
#include "ExLib/run/panels/ExPageControl.h"
#include "Platform/controls/FilterComboBox.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// One record for each call of the OpenRemoteFile service. Bytes is read from the local copy inside
// the callback, so it holds what that copy contained at the moment the form asked to open it.
struct TRemoteOpen {
    std::string RemotePath;
    std::string Bytes;
    TGUID Account;
};

// Runs one FTP server fixture whose Dir holds the project, account and settings files as well as
// the project folders. Every test opens a project through Current, drives Form and reads back what
// the service callbacks recorded.
class ProjectExplorerTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order. Server comes first because Projects, Accounts
    // and Settings take their paths from Server.Dir. Module needs Accounts and Settings, and
    // Current needs Projects and Settings.
    ProjectExplorerTest()
        : Projects(Server.Dir.File("projects.dat")), Accounts(Server.Dir.File("ftp.dat")),
          Settings(Server.Dir.File("Zentupad.dat")), Module(Accounts, Settings),
          Current(Projects, Settings, Server.Dir.File("default") + "/")
    {
        // The global FTPModule points at this fixture's Module for the life of the test; the
        // destructor clears it.
        FTPModule = &Module;
        Server.Dir.Write("one/index.php", "<?php");
        Server.Dir.Write("one/lib.inc", "<?php");
        Server.Dir.Write("one/notes.txt", "notes");
        Server.Dir.Write("one/css/site.css", "p {}");
        Server.Dir.Write("two/other.php", "<?php");
        // alias.php is a symbolic link to index.php, so the tests can check that a link opens
        // nothing.
        QFile::link(QString::fromStdString(Server.Dir.File("one/index.php")),
                    QString::fromStdString(Server.Dir.File("one/alias.php")));
        // With NullGUID no FTP keys are written, so these two projects have no remote side; the
        // options test relies on that.
        ProjectOne = AddProject("one", NullGUID);
        ProjectTwo = AddProject("two", NullGUID);
        Style = new TExDockVSNetStyle(&Owner);
        TProjectExplorerServices services;
        services.Project = &Current;
        services.Projects = &Projects;
        services.FTPAccounts = &Accounts;
        services.Settings = &Settings;
        // Each service only records its call, so a test can check whether a file was opened, and
        // which one, without an editor.
        services.OpenFile = [this](const std::string& path) { Opened.push_back(path); };
        services.OpenRemoteFile = [this](const std::string& copy, const std::string& remotePath, const TGUID& account) {
            RemoteOpened.push_back({remotePath, ReadWholeFile(copy), account});
        };
        // Counts how often the form asks for the project's options in place of connecting.
        services.ProjectOptions = [this] { ++OptionsShown; };
        Form = std::make_unique<TProjectExplorerForm>(Style, services);
        Form->resize(300, 600);
    }

    // The destructor body runs before any member is destroyed. Resetting Form here therefore
    // removes the form while FTPModule, Current, Projects and the other objects it was given still
    // exist.
    ~ProjectExplorerTest() override
    {
        Form.reset();
        FTPModule = nullptr;
    }

    // Writes a project whose local folder is Server.Dir.File(folder), with the HTTP server off.
    // For example, AddProject("one", account) stores LocalPath Server.Dir.File("one") and, because
    // the account is not NullGUID, FTPAccount as the GUID's string and RemotePath "/www".
    TGUID AddProject(const std::string& folder, const TGUID& account)
    {
        const TGUID id = CreateGUID();
        WriteProjectString(Projects, id, ProjectKeys::ProjectName, folder);
        WriteProjectString(Projects, id, ProjectKeys::LocalPath, Server.Dir.File(folder));
        WriteProjectString(Projects, id, ProjectKeys::HTTPServer, "0");
        if (account != NullGUID) {
            WriteProjectString(Projects, id, ProjectKeys::FTPAccount, GUIDToString(account));
            WriteProjectString(Projects, id, ProjectKeys::RemotePath, "/www");
        }
        return id;
    }

    // Rdir is "/elsewhere", while every project made with an account uses RemotePath "/www". The
    // remote test puts wrong.php under elsewhere, so a listing of /www shows that the project's
    // path wins. The port comes from the running server.
    TGUID AddAccount()
    {
        const TGUID id = CreateGUID();
        TFTPAccount account;
        account.Name = "Test site";
        account.Host = "127.0.0.1";
        account.Rdir = "/elsewhere";
        account.User = "user";
        account.Pass = "secret";
        account.Port = Server.Peer->Port();
        WriteFTPAccount(Accounts, id, account);
        return id;
    }

    // Must stay the first member: the initialisers of the next ones read Server.Dir.
    TFtpServerFixture Server;
    TIniFileEx Projects;
    TIniFileEx Accounts;
    TIniFileEx Settings;
    TFTPModule Module;
    TCurrentProject Current;
    TGUID ProjectOne;
    TGUID ProjectTwo;
    TExForm Owner{nullptr};
    TExDockVSNetStyle* Style;
    std::unique_ptr<TProjectExplorerForm> Form;
    std::vector<std::string> Opened;
    std::vector<TRemoteOpen> RemoteOpened;
    int OptionsShown = 0;
};

TEST_F(ProjectExplorerTest, TheLocalViewShowsTheCurrentProjectsFolderAndFollowsAChangeOfProject)
{
    Current.OpenProject(ProjectOne);
    // Opening a project fills both the path box and the folder the view lists.
    EXPECT_EQ(Form->LocalPath->text().toStdString(), Server.Dir.File("one"));
    EXPECT_EQ(Form->LocalFolder(), Server.Dir.File("one"));
    EXPECT_EQ(ListedNames(*Form->LocalView),
              (std::vector<std::string>{"alias.php", "css", "index.php", "lib.inc", "notes.txt"}));
    Current.OpenProject(ProjectTwo);
    EXPECT_EQ(Form->LocalPath->text().toStdString(), Server.Dir.File("two"));
    EXPECT_EQ(ListedNames(*Form->LocalView), std::vector<std::string>{"other.php"});

    // A folder typed into the box becomes the project's folder.
    Form->LocalPath->setText(QString::fromStdString(Server.Dir.File("one/css")));
    emit Form->LocalPath->editingFinished();
    EXPECT_EQ(ListedNames(*Form->LocalView), std::vector<std::string>{"site.css"});
    EXPECT_EQ(ReadProjectString(Projects, ProjectTwo, ProjectKeys::LocalPath, ""), Server.Dir.File("one/css"));
}

TEST_F(ProjectExplorerTest, TheFilterKeepsFoldersAndTheFilesOfItsTypes)
{
    Current.OpenProject(ProjectOne);
    // The first mask ends in ";". css stays listed although it matches neither *.php nor *.inc, so
    // folders pass the filter and only notes.txt drops out.
    Form->SetFileFilter("All Supported Formats|*.php;*.inc;|All Formats|*.*");
    EXPECT_EQ(ListedNames(*Form->LocalView), (std::vector<std::string>{"alias.php", "css", "index.php", "lib.inc"}));
    // Index 1 is "All Formats" (*.*), which brings back all five entries.
    Form->FilterEdit->setCurrentIndex(1);
    EXPECT_EQ(ListedNames(*Form->LocalView).size(), 5u);
}

// Refresh and a new filter list the folder again keeping the expanded folders, the selection and
// the focus; the focused row comes to the top, where the row that stood there before does not.
TEST_F(ProjectExplorerTest, RefreshAndANewFilterBringTheFocusedRowToTheTop)
{
    // Zero-padded names (i = 5 gives "f05.php") make the sorted order match the numbers, so
    // f10.php and f20.php sit ten rows apart.
    for (int i = 0; i < 60; ++i)
        Server.Dir.Write("many/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".php", "<?php");
    Current.OpenProject(AddProject("many", NullGUID));
    Form->SetFileFilter("All Supported Formats|*.php;|All Formats|*.*");
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    TShellExplorerTreeview& view = *Form->LocalView;
    ASSERT_EQ(ListedNames(view).size(), 60u);
    // Both commands go through the same checks; SCOPED_TRACE names the one that failed.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Refresh", [this] { Form->acRefresh->trigger(); }},
        {"another filter", [this] { Form->FilterEdit->setCurrentIndex(1); }},
    };
    for (const auto& [what, command] : commands) {
        SCOPED_TRACE(what);
        // Called again on each pass to restore the starting state: f10.php on top and f20.php
        // focused. The command must then move f20.php to the top and keep it focused and selected.
        ScrollAndFocus(view, "f10.php", "f20.php");
        ASSERT_EQ(TopRowName(view), "f10.php");
        command();
        EXPECT_EQ(TopRowName(view), "f20.php");
        ASSERT_NE(view.FocusNode(), nullptr);
        EXPECT_EQ(view.NodeNamespace(view.FocusNode())->ParsingNameInFolder().toStdString(), "f20.php");
        EXPECT_TRUE(view.GetNodeSelected(view.FocusNode()));
    }
}

TEST_F(ProjectExplorerTest, DoubleClickingALocalFileOpensItAndALinkOrFolderOpensNothing)
{
    Current.OpenProject(ProjectOne);
    Form->show();
    TShellExplorerTreeview& view = *Form->LocalView;
    // why: the desktop would otherwise run the file as well.
    EXPECT_FALSE(view.Has(toExecuteOnDblClk));
    // Refuses every context menu for as long as the test runs.
    view.OnContextMenuShow = [](TCustomShellExplorerTree*, TNamespace*, QMenu*, bool& allow) { allow = false; };
    // In order: a link, a folder and a plain file. Only the plain file may reach Opened.
    for (const char* name : {"alias.php", "css", "index.php"}) {
        PLazyNode node = NodeNamed(view, name);
        ASSERT_TRUE(node) << name;
        DoubleClickRow(view, node);
    }
    EXPECT_EQ(Opened, std::vector<std::string>{Server.Dir.File("one/index.php")});
    // The folder produced no Opened entry but was expanded in the tree.
    EXPECT_TRUE(NodeNamed(view, "css")->Has(nsOpen)) << "a double-click opens a folder in place";
}

// Typed letters move to the next shown name that starts with them, whatever their case; Enter
// does what a double-click does: a file opens, a folder opens in place, a link opens nothing.
TEST_F(ProjectExplorerTest, TypedLettersFindANameAndEnterDoesWhatADoubleClickDoes)
{
    Current.OpenProject(ProjectOne);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    TShellExplorerTreeview& view = *Form->LocalView;
    view.OnContextMenuShow = [](TCustomShellExplorerTree*, TNamespace*, QMenu*, bool& allow) { allow = false; };
    ASSERT_TRUE(NodeNamed(view, "index.php"));
    view.setFocus();
    // Each case gives the typed letters, the row they should reach and the paths Enter should
    // open. "IN" finds index.php regardless of case, while "al" (a link) and "c" (a folder) open
    // no document.
    const std::vector<TypeAheadCase> cases = {
        {"IN", "index.php", {Server.Dir.File("one/index.php")}},
        {"no", "notes.txt", {Server.Dir.File("one/notes.txt")}},
        {"al", "alias.php", {}},
        {"c", "css", {}},
    };
    CheckTypeAheadAndEnter(view, cases, Opened);
    EXPECT_TRUE(NodeNamed(view, "css")->Has(nsOpen)) << "Enter opens a folder in place";
    // Focus is still on css from the last case, so a second Enter collapses it.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(NodeNamed(view, "css")->Has(nsOpen)) << "and closes it again";
}

TEST_F(ProjectExplorerTest, TheRemoteViewListsAndOpensTheProjectsRemoteFolder)
{
    const TGUID account = AddAccount();
    const TGUID project = AddProject("one", account);
    Server.WriteHome("www/page.php", "<?php echo 'remote';");
    Server.WriteHome("www/img/logo.txt", "logo");
    // Sits in the account's Rdir; it must not show, because the project's RemotePath "/www"
    // decides the folder.
    Server.WriteHome("elsewhere/wrong.php", "");
    Current.OpenProject(project);

    // FTPConnectExecute toggles. This first call connects and turns to the remote view; the call
    // at the end disconnects, turns back to local and empties the rows.
    Form->FTPConnectExecute();
    TFTPExplorerForm& remote = *Form->RemoteView;
    // On failure, prints the connection log to show why.
    ASSERT_TRUE(remote.Connected()) << ::testing::PrintToString(remote.LogLines());
    EXPECT_EQ(Form->ViewPort(), TProjectExplorerForm::vpRemote);
    EXPECT_EQ(Form->cmViewPort->currentText().toStdString(), "Remote View");
    EXPECT_EQ(remote.CurrentFolder(), "/www");
    std::vector<std::string> names = remote.RowNames();
    // Sorted because the order of the remote rows is not part of what is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"img", "page.php"}));

    remote.SelectRows({"page.php"});
    remote.RemoteViewDblClick(remote.Row("page.php"));
    ASSERT_EQ(RemoteOpened.size(), 1u);
    EXPECT_EQ(RemoteOpened[0].RemotePath, "/www/page.php");
    EXPECT_EQ(RemoteOpened[0].Bytes, "<?php echo 'remote';");
    // The account's GUID travels with the opened file, next to its remote path and its downloaded
    // bytes.
    EXPECT_EQ(RemoteOpened[0].Account, account);

    // Double-clicking a remote folder enters it instead of opening anything.
    remote.RemoteViewDblClick(remote.Row("img"));
    EXPECT_EQ(remote.RowNames(), std::vector<std::string>{"logo.txt"});

    Form->FTPConnectExecute();
    EXPECT_FALSE(remote.Connected());
    EXPECT_EQ(Form->ViewPort(), TProjectExplorerForm::vpLocal);
    EXPECT_TRUE(remote.RowNames().empty());
    // The project has an account, so connecting never fell back to the options.
    EXPECT_EQ(OptionsShown, 0);
}

// The remote view's transfers show their progress window over the middle of the main window,
// wherever the explorer stands.
TEST_F(ProjectExplorerTest, TheRemoteViewsProgressWindowIsCentredOnTheMainWindow)
{
    QWidget mainWindow;
    mainWindow.setGeometry(500, 300, 800, 600);
    mainWindow.show();
    TProjectExplorerServices services;
    services.Project = &Current;
    services.Projects = &Projects;
    services.FTPAccounts = &Accounts;
    services.Settings = &Settings;
    std::optional<QPoint> progressCentre;
    // The geometry is read while the file is being opened, when the progress window is expected to
    // still exist.
    services.OpenRemoteFile = [&](const std::string&, const std::string&, const TGUID&) {
        if (ProgressForm)
            progressCentre = ProgressForm->geometry().center();
    };
    services.ProgressOwner = &mainWindow;
    // Rebuilds the form with these services, which replace the fixture's; the reset happens first,
    // so only one form exists at a time.
    Form.reset();
    Form = std::make_unique<TProjectExplorerForm>(Style, services);
    // The explorer is put at the screen's corner, far from the main window's middle. Its centre is
    // about (150, 300), while the main window's client centre is near (900, 600), so a window
    // centred on the explorer would fail.
    Form->setGeometry(0, 0, 300, 600);
    Form->show();

    const TGUID project = AddProject("one", AddAccount());
    Server.WriteHome("www/page.php", "<?php");
    Current.OpenProject(project);
    Form->FTPConnectExecute();
    TFTPExplorerForm& remote = *Form->RemoteView;
    ASSERT_TRUE(remote.Connected()) << ::testing::PrintToString(remote.LogLines());
    remote.SelectRows({"page.php"});
    remote.RemoteViewDblClick(remote.Row("page.php"));
    ASSERT_TRUE(progressCentre.has_value()) << "the file opened while its progress window stood";
    // The main window's frame geometry is compared, so its title bar and borders count towards the
    // centre.
    EXPECT_EQ(*progressCentre, mainWindow.frameGeometry().center());
}

// The remote view's Open shows what it downloads and how much, but no position; the FTP
// explorer's own Open moves the bar as the bytes arrive.
TEST_F(ProjectExplorerTest, TheRemoteViewsOpenShowsTheStatusAndTheSizeButNoPosition)
{
    std::optional<int> barValue;
    std::string status;
    TProjectExplorerServices services;
    services.Project = &Current;
    services.Projects = &Projects;
    services.FTPAccounts = &Accounts;
    services.Settings = &Settings;
    services.OpenRemoteFile = [&](const std::string&, const std::string&, const TGUID&) {
        if (ProgressForm) {
            barValue = ProgressForm->ProgressBar->value();
            status = ProgressForm->StatusText();
        }
    };
    Form.reset();
    Form = std::make_unique<TProjectExplorerForm>(Style, services);
    Form->show();

    const TGUID project = AddProject("one", AddAccount());
    // 256 * 1024 = 262144 bytes of 'x'.
    Server.WriteHome("www/big.php", std::string(256 * 1024, 'x'));
    Current.OpenProject(project);
    Form->FTPConnectExecute();
    TFTPExplorerForm& remote = *Form->RemoteView;
    ASSERT_TRUE(remote.Connected()) << ::testing::PrintToString(remote.LogLines());
    remote.SelectRows({"big.php"});
    remote.RemoteViewDblClick(remote.Row("big.php"));
    ASSERT_TRUE(barValue.has_value()) << "the file opened while its progress window stood";
    // Read when the file is opened, after the download; the bar still reads 0.
    EXPECT_EQ(*barValue, 0) << "the bar kept no position";
    EXPECT_EQ(status, "Downloading /www/big.php");
}

TEST_F(ProjectExplorerTest, AProjectWithoutAnAccountShowsItsOptionsInsteadOfConnecting)
{
    Current.OpenProject(ProjectOne);
    // ProjectOne has no account, so the first call asks for options and stays disconnected.
    Form->FTPConnectExecute();
    EXPECT_EQ(OptionsShown, 1);
    EXPECT_FALSE(Form->RemoteView->Connected());
    Form->SetViewPort(TProjectExplorerForm::vpRemote);
    // Refresh on the remote page of an account-less project asks for options too, which raises the
    // count to 2.
    Form->RefreshExecute();
    EXPECT_EQ(OptionsShown, 2);
}

TEST_F(ProjectExplorerTest, TheFolderBoxAppliesEveryFolderItIsGivenAtOnce)
{
    Current.OpenProject(ProjectTwo);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // Checks four places that must agree: the box's text, the open project's path, the LocalPath
    // stored for ProjectTwo, and the listing.
    const auto shows = [this](const std::string& folder, const std::vector<std::string>& names) {
        EXPECT_EQ(Form->LocalPath->text().toStdString(), folder);
        EXPECT_EQ(Current.LocalPath(), folder);
        EXPECT_EQ(ReadProjectString(Projects, ProjectTwo, ProjectKeys::LocalPath, ""), folder);
        EXPECT_EQ(ListedNames(*Form->LocalView), names);
    };

    // The box takes no typing: folders come through its button, a drop or the program.
    Form->LocalPath->setFocus();
    // Typing plus Return leaves everything on folder two.
    QTest::keyClicks(Form->LocalPath, "/x");
    QTest::keyClick(Form->LocalPath, Qt::Key_Return);
    shows(Server.Dir.File("two"), {"other.php"});

    // Answers the folder browser opened by the box's button. The browser must start on the current
    // folder, be moved to one/css and be confirmed. The returned flag tells whether it appeared at
    // all.
    const auto browsed = AnswerFolderBrowser([&](TExBrowseWindow& window) {
        EXPECT_EQ(window.TitleText(), "Select the document root for internal HTTP server");
        EXPECT_EQ(window.SelectedPath(), Server.Dir.File("two"));
        EXPECT_TRUE(window.SelectPath(Server.Dir.File("one/css")));
        window.Confirm();
    });
    QTest::mouseClick(Form->LocalPath->Button(), Qt::LeftButton);
    EXPECT_TRUE(*browsed) << "the folder browser opened";
    shows(Server.Dir.File("one/css"), {"site.css"});

    // A folder dropped from a file manager, then one set by the program: no Enter is needed.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Server.Dir.File("two")))});
    // A drag-enter goes before the drop, as a real drag sends it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->LocalPath, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->LocalPath, &drop);
    shows(Server.Dir.File("two"), {"other.php"});
    // setText alone applies the folder; no editingFinished or Enter is sent.
    Form->LocalPath->setText(QString::fromStdString(Server.Dir.File("one")));
    shows(Server.Dir.File("one"), {"alias.php", "css", "index.php", "lib.inc", "notes.txt"});
}

TEST_F(ProjectExplorerTest, ThePagesReachTheFrameWithButtonTabsOnePixelHigh)
{
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    TExPageControl& pages = *Form->Pages;
    EXPECT_EQ(pages.ClientBorderWidth(), 0);
    EXPECT_EQ(pages.Style(), TTabStyle::tsButtons);
    EXPECT_EQ(pages.TabHeight(), 1);
    EXPECT_EQ(pages.TabWidth(), 30);
    EXPECT_FALSE(pages.HotTrack());
    // A page control of the library's own border, same size and hidden tabs, shows its pages
    // four pixels further in on every side.
    TExPageControl standard(nullptr, nullptr);
    standard.SetHideAllTabs(true);
    auto* sheet = new TTabSheet(nullptr);
    sheet->SetPageControl(&standard);
    standard.resize(pages.size());
    standard.show();
    QApplication::processEvents();
    const TRect inner = standard.PageArea();
    const TRect wide = pages.PageArea();
    // Each edge of Pages' page area lies 4 pixels further out than the standard control's.
    EXPECT_EQ(wide.Left, inner.Left - 4);
    EXPECT_EQ(wide.Top, inner.Top - 4);
    EXPECT_EQ(wide.Right, inner.Right + 4);
    EXPECT_EQ(wide.Bottom, inner.Bottom + 4);
}

// The switch starts on the local page it shows, draws each view's picture from the form's list
// and drops down a list wider than itself.
TEST_F(ProjectExplorerTest, TheViewSwitchStartsOnTheLocalViewWithTheListsPictures)
{
    TExImageComboBox& combo = *Form->cmViewPort;
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_EQ(combo.currentText().toStdString(), "Local View");
    EXPECT_EQ(Form->ViewPort(), TProjectExplorerForm::vpLocal);
    ASSERT_NE(combo.Images(), nullptr);
    EXPECT_EQ(combo.Images(), Form->ImageList.get());
    // The list holds 15 pictures; the two view items use indexes 13 and 14.
    ASSERT_EQ(combo.Images()->Count(), 15);
    ASSERT_EQ(combo.Items().Count(), 2);
    const char* const texts[] = {"Local View", "Remote View"};
    for (int i = 0; i < 2; ++i) {
        const TExImageItem& item = *combo.Items().Items(i);
        EXPECT_EQ(item.Text(), texts[i]);
        EXPECT_EQ(item.ImageIndex(), 13 + i);
        EXPECT_EQ(item.Indent(), 0);
    }
    EXPECT_EQ(combo.DroppedWidth(), 127);
    EXPECT_EQ(combo.ButtonStyle(), TExButtonColors::fsLighter);

    // The field shows the chosen view's picture from the list, two pixels in from its left edge.
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // Grabs the field and cuts a 16x16 square 2 pixels in from the left, centred vertically. For a
    // field 22 pixels high, the top is (22 - 16) / 2 = 3.
    const auto picture = [&] {
        const QImage field = combo.grab().toImage();
        return field.copy(QRect(2, (field.height() - 16) / 2, 16, 16)).convertToFormat(QImage::Format_ARGB32);
    };
    // Draws the list's picture over the field's Base colour, so transparent pixels compare against
    // the background the field shows.
    const auto expected = [&](int index) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(combo.palette().color(QPalette::Base));
        QPainter painter(&image);
        painter.drawImage(0, 0, Form->ImageList->Image(index));
        return image;
    };
    // The summed colour distance of two pictures of the same size.
    const auto distance = [](const QImage& a, const QImage& b) {
        long sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            }
        return sum;
    };
    const QImage local = picture();
    // The local field must look more like picture 13 than picture 14.
    EXPECT_LT(distance(local, expected(13)), distance(local, expected(14)));
    Form->SetViewPort(TProjectExplorerForm::vpRemote);
    const QImage remote = picture();
    EXPECT_LT(distance(remote, expected(14)), distance(remote, expected(13)));
}

TEST_F(ProjectExplorerTest, TheViewSwitchTurnsPagesThatShowNoTabs)
{
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // The tabs stay hidden; only the switch turns the pages.
    EXPECT_FALSE(Form->Pages->tabBar()->isVisible());
    EXPECT_TRUE(Form->LocalView->isVisible());
    Form->cmViewPort->setFocus();
    // Down moves the switch to item 1, which shows the remote page and hides the local one. Up
    // moves back.
    QTest::keyClick(Form->cmViewPort, Qt::Key_Down);
    EXPECT_EQ(Form->ViewPort(), TProjectExplorerForm::vpRemote);
    EXPECT_EQ(Form->cmViewPort->currentText().toStdString(), "Remote View");
    EXPECT_TRUE(Form->RemoteView->isVisible());
    EXPECT_FALSE(Form->LocalView->isVisible());
    QTest::keyClick(Form->cmViewPort, Qt::Key_Up);
    EXPECT_EQ(Form->ViewPort(), TProjectExplorerForm::vpLocal);
    EXPECT_TRUE(Form->LocalView->isVisible());
    // The commands turn the switch with the page.
    Form->SetViewPort(TProjectExplorerForm::vpRemote);
    EXPECT_EQ(Form->cmViewPort->ItemIndex(), 1);
    EXPECT_TRUE(Form->RemoteView->isVisible());
}

} // namespace
