// The FTP account dialog and the account manager with its proxy page.

#include "ftp/zuFTPAccountForm.h"
#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPManagerForm.h"
#include "ftp/zuSecurity.h"

#include "common/zuDialogParts.h"
#include "settings/zentuIniFiles.h"

#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"
#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/controls/ComCtrls.h"

#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

namespace {

class FTPDialogsTest : public ::testing::Test {
protected:
    // Dir is declared before the two ini files, so it exists when they take their paths from it
    // and is destroyed after them.
    FTPDialogsTest() : Accounts(Dir.File("ftp.dat")), Settings(Dir.File("Zentupad.dat")) {}

    // Each call writes a section under a new GUID, with Host set to name + ".test" and a fixed
    // user and password. The tests expect "First.test" by this rule.
    TGUID AddAccount(const std::string& name)
    {
        const TGUID id = CreateGUID();
        TFTPAccount account;
        account.Name = name;
        account.Host = name + ".test";
        account.User = "u";
        account.Pass = "p";
        WriteFTPAccount(Accounts, id, account);
        return id;
    }

    TempDir Dir;
    TIniFileEx Accounts;
    TIniFileEx Settings;
};

TEST_F(FTPDialogsTest, AccountDialogRefusesEmptyFieldsAndMarksThem)
{
    TFTPAccountForm form(Accounts);
    const TGUID id = CreateGUID();
    // An id with no section loads the defaults checked below: remote folder "/", port 21, passive
    // on, proxy off and a hidden password.
    form.LoadAccount(id);
    EXPECT_EQ(form.HeaderPanel->Captions()[0], "FTP Account:");
    EXPECT_EQ(StdStr(form.AccRdir->text()), "/");
    EXPECT_EQ(form.AccPort->IntValue(), 21);
    EXPECT_TRUE(form.AccPasv->isChecked());
    EXPECT_FALSE(form.AccPrxy->isChecked());
    EXPECT_EQ(form.AccPass->echoMode(), QLineEdit::Password);
    form.AccName->setText(QStringLiteral("Site"));
    form.AccRdir->clear();
    // Host, user and password were never filled and the remote folder was cleared, so these four
    // are marked while the filled name keeps the window colour. Nothing is written, and the dialog
    // is not accepted.
    EXPECT_FALSE(form.DoApply());
    EXPECT_EQ(FieldColor(form.AccName), clWindow);
    for (QLineEdit* field : {form.AccHost, form.AccRdir, form.AccUser, form.AccPass})
        EXPECT_EQ(FieldColor(field), InvalidFieldColor) << StdStr(field->objectName());
    EXPECT_FALSE(Accounts.SectionExists(GUIDToString(id)));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Entering a field gives it its normal colour back.
    form.DoEnter(form.AccHost);
    EXPECT_EQ(FieldColor(form.AccHost), clWindow);
}

TEST_F(FTPDialogsTest, AccountDialogWritesAndLoadsTheAccount)
{
    const TGUID id = CreateGUID();
    {
        // Scoped so that the form is gone before the file is checked and the account is loaded
        // again.
        TFTPAccountForm form(Accounts);
        form.LoadAccount(id);
        form.AccName->setText(QStringLiteral("Live site"));
        form.AccHost->setText(QStringLiteral("127.0.0.1"));
        form.AccRdir->setText(QStringLiteral("/www"));
        form.AccUser->setText(QStringLiteral("user"));
        form.AccPass->setText(QStringLiteral("secret"));
        form.AccPort->SetIntValue(2121);
        form.AccPasv->setChecked(false);
        form.AccPrxy->setChecked(true);
        EXPECT_TRUE(form.DoApply());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // After a write, the accounts file must have mode 0600.
    struct stat st {};
    ASSERT_EQ(::stat(Dir.File("ftp.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The stored Pass must equal what EncryptCredential gives for "secret", and loading below must
    // give "secret" back.
    EXPECT_EQ(Accounts.ReadString(GUIDToString(id), "Pass", ""), EncryptCredential("secret"));
    TFTPAccountForm again(Accounts);
    again.LoadAccount(id);
    EXPECT_EQ(StdStr(again.AccName->text()), "Live site");
    EXPECT_EQ(StdStr(again.AccUser->text()), "user");
    EXPECT_EQ(StdStr(again.AccPass->text()), "secret");
    EXPECT_EQ(again.AccPort->IntValue(), 2121);
    EXPECT_FALSE(again.AccPasv->isChecked());
    EXPECT_TRUE(again.AccPrxy->isChecked());
}

TEST_F(FTPDialogsTest, ManagerLeavesOutSectionsNotNamedByAGuidAndTellsOnce)
{
    std::vector<TMessageBoxRequest> boxes;
    // The hook records each message box and answers OK, so no box is shown. The saved hook is put
    // back at the end.
    const auto savedHook = Application()->MessageBoxHook;
    Application()->MessageBoxHook = [&](const TMessageBoxRequest& request) {
        boxes.push_back(request);
        return int(IDOK);
    };
    // This section's name is not a GUID, so the manager leaves it out of its accounts but must
    // keep it in the file.
    Accounts.WriteString("Old account", "Name", "Kept");
    const TGUID first = AddAccount("First");
    {
        TFTPManagerForm manager(Accounts, Settings);
        EXPECT_EQ(manager.AccountIDs(), std::vector<TGUID>{first});
        // Filling the list reports the left-out section once, naming it in brackets.
        manager.FillAccountList(false);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Zentu");
        EXPECT_NE(boxes[0].Text.find("[Old account]"), std::string::npos) << boxes[0].Text;
    }
    EXPECT_EQ(Accounts.ReadString("Old account", "Name", ""), "Kept");
    Application()->MessageBoxHook = savedHook;
}

TEST_F(FTPDialogsTest, ManagerListsAddsEditsAndDeletes)
{
    const TGUID first = AddAccount("First");
    const TGUID unnamed = CreateGUID();
    // A section with a host but no Name is listed as "Untitled", in the order the sections were
    // written.
    Accounts.WriteString(GUIDToString(unnamed), "Host", "nameless.test");
    TFTPManagerForm manager(Accounts, Settings);
    EXPECT_EQ(StdStr(manager.windowTitle()), "FTP Accounts");
    EXPECT_EQ(StdStr(manager.EditButton->text()), "&Edit Account ");
    EXPECT_EQ(manager.AccountNames(), (std::vector<std::string>{"First", "Untitled"}));
    EXPECT_EQ(manager.AccountIDs(), (std::vector<TGUID>{first, unnamed}));

    // Add: the dialog gets a new GUID with the defaults; OK refills the list.
    TGUID added;
    // ExecuteAccount replaces showing the dialog; its return value is taken as the dialog's
    // result.
    manager.ExecuteAccount = [&](TFTPAccountForm& dialog) {
        added = dialog.Account();
        EXPECT_NE(added, NullGUID);
        EXPECT_EQ(dialog.AccName->text(), QString());
        dialog.AccName->setText(QStringLiteral("Added"));
        for (QLineEdit* field : {dialog.AccHost, dialog.AccUser, dialog.AccPass})
            field->setText(QStringLiteral("x"));
        dialog.DoApply();
        return dialog.result();
    };
    manager.DoAddSession();
    EXPECT_EQ(manager.AccountNames(), (std::vector<std::string>{"First", "Untitled", "Added"}));

    // Edit without a selection does nothing; with one it edits that account.
    manager.ExecuteAccount = [&](TFTPAccountForm& dialog) {
        EXPECT_EQ(dialog.Account(), first);
        EXPECT_EQ(StdStr(dialog.AccHost->text()), "First.test");
        dialog.AccName->setText(QStringLiteral("Renamed"));
        dialog.DoApply();
        return dialog.result();
    };
    // No row is selected yet, so this call must not reach the handler above.
    manager.DoEditAccount();
    manager.SelectRow(0);
    manager.DoEditAccount();
    EXPECT_EQ(manager.AccountNames()[0], "Renamed");

    // Delete: at once, without a question.
    manager.SelectRow(1);
    // Row 1 is the unnamed account, and its section leaves the file at once.
    manager.DoDeleteAccount();
    EXPECT_EQ(manager.AccountIDs(), (std::vector<TGUID>{first, added}));
    EXPECT_FALSE(Accounts.SectionExists(GUIDToString(unnamed)));
}

TEST_F(FTPDialogsTest, ProxyPageWritesTheSharedSettings)
{
    TFTPManagerForm manager(Accounts, Settings);
    ASSERT_EQ(manager.ProxyTypeBox->count(), 6);
    // The item text is checked as the box shows it, trailing apostrophe included.
    EXPECT_EQ(StdStr(manager.ProxyTypeBox->itemText(3)), "Open (Send command OPEN)'");
    // Switches to the proxy page, filled from Settings. With nothing stored yet, it shows type 0
    // and port 21.
    manager.DoFTPoptions();
    EXPECT_TRUE(manager.ProxyPageShown());
    EXPECT_EQ(manager.ProxyTypeBox->currentIndex(), 0);
    EXPECT_EQ(manager.ProxyPort->IntValue(), 21);
    manager.ProxyTypeBox->setCurrentIndex(2);
    manager.ProxyHostEdit->setText(QStringLiteral("proxy.test"));
    manager.ProxyUserEdit->setText(QStringLiteral("pu"));
    manager.ProxyPassEdit->setText(QStringLiteral("pp"));
    manager.ProxyPort->SetIntValue(8021);
    // On the proxy page, OnApply writes the settings and shows the list again without closing the
    // dialog, so the result stays 0.
    manager.OnApply();
    // Apply on the proxy page writes and goes back to the list; Cancel there closes.
    EXPECT_FALSE(manager.ProxyPageShown());
    EXPECT_EQ(manager.result(), 0);
    const TFTPProxyConfig proxy = ReadFTPProxy(Settings);
    EXPECT_EQ(proxy.ProxyType, 2);
    EXPECT_EQ(proxy.Host, "proxy.test");
    EXPECT_EQ(proxy.User, "pu");
    EXPECT_EQ(proxy.Pass, "pp");
    EXPECT_EQ(proxy.Port, 8021);
    // The raw settings file must not hold the proxy password as plain "pp" at the end of a line.
    EXPECT_EQ(ReadWholeFile(Dir.File("Zentupad.dat")).find("pp\r"), std::string::npos);

    // Cancel on the proxy page goes back without writing.
    manager.DoFTPoptions();
    // Opening the page again reloads what was written, password included.
    EXPECT_EQ(manager.ProxyTypeBox->currentIndex(), 2);
    EXPECT_EQ(StdStr(manager.ProxyPassEdit->text()), "pp");
    manager.ProxyHostEdit->setText(QStringLiteral("other.test"));
    manager.OnCancel();
    EXPECT_FALSE(manager.ProxyPageShown());
    EXPECT_EQ(ReadFTPProxy(Settings).Host, "proxy.test");
    // A second Cancel, now on the list page, closes the dialog as rejected.
    manager.OnCancel();
    EXPECT_EQ(manager.result(), QDialog::Rejected);
}

// The list page and the proxy page are the library's page control with every tab hidden and
// the control's own border; the buttons switch between them.
TEST_F(FTPDialogsTest, ManagerPagesAreAPageControlWithoutTabs)
{
    AddAccount("one");
    TFTPManagerForm manager(Accounts, Settings);
    manager.show();
    // The window is shown, activated and waited on until exposed, so that isVisible reflects which
    // page is active.
    QApplication::setActiveWindow(&manager);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
    TExPageControl& pages = *manager.PageControl;
    EXPECT_TRUE(pages.HideAllTabs());
    EXPECT_EQ(pages.ClientBorderWidth(), 4);
    EXPECT_EQ(pages.Style(), TTabStyle::tsButtons);
    EXPECT_EQ(pages.TabHeight(), 10);
    EXPECT_EQ(pages.TabWidth(), 40);
    EXPECT_FALSE(pages.HotTrack());
    EXPECT_FALSE(pages.tabBar()->isVisible());
    ASSERT_EQ(pages.PageCount(), 2);
    EXPECT_TRUE(pages.Pages(0)->isAncestorOf(manager.AccountList));
    EXPECT_TRUE(pages.Pages(1)->isAncestorOf(manager.ProxyTypeBox));
    EXPECT_EQ(pages.ActivePage(), pages.Pages(0));
    EXPECT_TRUE(manager.AccountList->isVisible());
    EXPECT_FALSE(manager.ProxyTypeBox->isVisible());

    QTest::mouseClick(manager.OptionsButton, Qt::LeftButton);
    EXPECT_EQ(pages.ActivePage(), pages.Pages(1));
    EXPECT_TRUE(manager.ProxyPageShown());
    EXPECT_TRUE(manager.ProxyTypeBox->isVisible());
    EXPECT_FALSE(manager.AccountList->isVisible());
    // When ZENTU_SHOTS names a folder, a picture of each page is saved there.
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        manager.grab().save(QString::fromUtf8(folder) + QStringLiteral("/ftp-manager-proxy.png"));
    // Cancel on the proxy page only returns to the list, and the dialog stays open.
    QTest::mouseClick(manager.CancelButton, Qt::LeftButton);
    EXPECT_EQ(pages.ActivePage(), pages.Pages(0));
    EXPECT_TRUE(manager.AccountList->isVisible());
    EXPECT_TRUE(manager.isVisible());
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        manager.grab().save(QString::fromUtf8(folder) + QStringLiteral("/ftp-manager-list.png"));
}

} // namespace
