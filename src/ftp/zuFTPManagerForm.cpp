// The FTP account manager.

#include "ftp/zuFTPManagerForm.h"

#include "ftp/zuFTPAccountForm.h"
#include "ftp/zuFTPAccounts.h"

#include "common/zuDialogParts.h"
#include "options/zuOptionsControls.h"
#include "projects/zuGuidList.h"
#include "projects/zuProjects.h"
#include "settings/zentuIniFiles.h"

#include "Platform/core/QtBridge.h"

#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"
#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/controls/ComCtrls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

// Builds two pages in one page control. The list page is attached first and the proxy page second,
// so they are pages 0 and 1; ProxyPageShown, OnApply, OnCancel and DoFTPoptions all depend on that
// order. The list is filled last, once every widget and connection exists.
TFTPManagerForm::TFTPManagerForm(TIniFileEx& accounts, TIniFileEx& settings, QWidget* parent)
    : QDialog(parent), FAccounts(accounts), FSettings(settings)
{
    setWindowTitle(QStringLiteral("FTP Accounts"));
    setModal(true);
    HeaderPanel = MakeWizardHeader(this, "FTP Account:");
    HeaderPanel->SetGlyph(HeaderGlyph(AccountIcon()));
    QVBoxLayout* layout = LayoutUnderHeader(*this, *HeaderPanel);
    PageControl = new TExPageControl(nullptr, this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // With the tabs hidden, the user cannot switch pages; only DoFTPoptions (to page 1) and
    // OnApply/OnCancel (back to page 0) change the page.
    PageControl->SetHideAllTabs(true);
    PageControl->SetStyle(TTabStyle::tsButtons);
    PageControl->SetTabHeight(10);
    PageControl->SetTabWidth(40);
    layout->addWidget(PageControl, 1);

    auto* listPage = new TTabSheet(nullptr);
    listPage->setObjectName(QStringLiteral("AccountsPage"));
    listPage->SetPageControl(PageControl);
    auto* listLayout = new QHBoxLayout(listPage);
    AccountList = new QListWidget(listPage);
    AccountList->setObjectName(QStringLiteral("AccountList"));
    AccountList->setUniformItemSizes(true);
    AccountList->setItemDelegate(new TListRowDelegate(AccountList, AccountIcon(), true));
    listLayout->addWidget(AccountList, 1);
    auto* listButtons = new QVBoxLayout();
    AddButton = new QPushButton(QStringLiteral("&Add Account"), listPage);
    EditButton = new QPushButton(QStringLiteral("&Edit Account "), listPage);
    DeleteButton = new QPushButton(QStringLiteral("&Delete"), listPage);
    OptionsButton = new QPushButton(QStringLiteral("&FTP Options"), listPage);
    // With auto-default off, pressing Enter in the dialog does not click Add, Edit, Delete or FTP
    // Options for whichever button has focus, which matters most for Delete because it asks
    // nothing.
    for (QPushButton* button : {AddButton, EditButton, DeleteButton, OptionsButton}) {
        button->setAutoDefault(false);
        listButtons->addWidget(button);
    }
    listButtons->addStretch();
    listLayout->addLayout(listButtons);

    auto* proxyPage = new TTabSheet(nullptr);
    proxyPage->setObjectName(QStringLiteral("ProxyPage"));
    proxyPage->SetPageControl(PageControl);
    auto* proxyForm = new QFormLayout(proxyPage);
    ProxyTypeBox = new QComboBox(proxyPage);
    ProxyTypeBox->setObjectName(QStringLiteral("ProxyTypeBox"));
    for (std::string_view name : ProxyTypeNames)
        ProxyTypeBox->addItem(QStr(name));
    ProxyHostEdit = new QLineEdit(proxyPage);
    ProxyUserEdit = new QLineEdit(proxyPage);
    ProxyPassEdit = new QLineEdit(proxyPage);
    ProxyPassEdit->setEchoMode(QLineEdit::Password);
    // The spin edit covers the whole TCP port range. The 21 shown here lasts only until
    // DoFTPoptions puts in the stored port.
    ProxyPort = MakeSpinEdit(proxyPage, 0, 65535);
    ProxyPort->setObjectName(QStringLiteral("ProxyPort"));
    ProxyPort->SetIntValue(21);
    proxyForm->addRow(QStringLiteral("Proxy Type"), ProxyTypeBox);
    proxyForm->addRow(QStringLiteral("Proxy Host"), ProxyHostEdit);
    proxyForm->addRow(QStringLiteral("Proxy User ID"), ProxyUserEdit);
    proxyForm->addRow(QStringLiteral("Proxy Password"), ProxyPassEdit);
    proxyForm->addRow(QStringLiteral("Proxy Port"), ProxyPort);
    // The dialog opens on the account list; the proxy page appears only through DoFTPoptions.
    PageControl->SetActivePage(listPage);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(480, 320);

    connect(AddButton, &QPushButton::clicked, this, [this] { DoAddSession(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { DoEditAccount(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DoDeleteAccount(); });
    connect(OptionsButton, &QPushButton::clicked, this, [this] { DoFTPoptions(); });
    connect(AccountList, &QListWidget::itemDoubleClicked, this, [this] { DoEditAccount(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    FillAccountList(false);
}

TFTPManagerForm::~TFTPManagerForm() = default;

// The list is emptied before it is refilled, so rows of accounts that were deleted or renamed
// never remain. Sections that cannot be listed are collected in `skipped` and passed to the notice
// instead of being added.
void TFTPManagerForm::FillAccountList(bool clearOnly)
{
    AccountList->clear();
    if (clearOnly)
        return;
    std::vector<std::string> skipped;
    FillGuidList(*AccountList, ReadAccountList(FAccounts, &skipped));
    FSkippedNotice.Report(FAccounts, skipped);
}

std::vector<TGUID> TFTPManagerForm::AccountIDs() const
{
    return GuidListIDs(*AccountList);
}

std::vector<std::string> TFTPManagerForm::AccountNames() const
{
    return GuidListNames(*AccountList);
}

void TFTPManagerForm::SelectRow(int row)
{
    AccountList->setCurrentRow(row);
}

// Index 1 is the proxy page, because it was the second page attached in the constructor.
bool TFTPManagerForm::ProxyPageShown() const
{
    return PageControl->ActivePageIndex() == 1;
}

void TFTPManagerForm::OnApply()
{
    // On the list page, Apply writes nothing itself and just closes the dialog with OK.
    if (!ProxyPageShown()) {
        accept();
        return;
    }
    TFTPProxyConfig proxy;
    // The combo index is stored as the proxy type number. ConfigureClient treats a number above
    // fpcmTransparent, or below 0, as no proxy.
    proxy.ProxyType = ProxyTypeBox->currentIndex();
    proxy.Host = StdStr(ProxyHostEdit->text());
    proxy.User = StdStr(ProxyUserEdit->text());
    proxy.Pass = StdStr(ProxyPassEdit->text());
    proxy.Port = ProxyPort->IntValue();
    WriteFTPProxy(FSettings, proxy);
    // After writing, the dialog goes back to the list and stays open, so a second Apply is needed
    // to close it.
    PageControl->SetActivePageIndex(0);
}

void TFTPManagerForm::OnCancel()
{
    if (ProxyPageShown())
        PageControl->SetActivePageIndex(0);
    else
        reject();
}

void TFTPManagerForm::ShowAccount(const TGUID& account)
{
    // The account dialog lives on the stack, parented to this form, and is gone when ShowAccount
    // returns.
    TFTPAccountForm dialog(FAccounts, this);
    dialog.LoadAccount(account);
    // An empty ExecuteAccount falls back to a real modal exec; tests set it to return a result
    // without showing anything.
    const int result = ExecuteAccount ? ExecuteAccount(dialog) : dialog.exec();
    // Only an accepted dialog refills the list; on Cancel the rows stay as they were.
    if (result == QDialog::Accepted)
        FillAccountList(false);
}

void TFTPManagerForm::DoAddSession()
{
    // Each click uses a fresh GUID, so adding never loads an existing account's section.
    ShowAccount(CreateGUID());
}

void TFTPManagerForm::DoEditAccount()
{
    TGUID account;
    // With no selected row, nothing happens.
    if (SelectedGuid(*AccountList, account))
        ShowAccount(account);
}

void TFTPManagerForm::DoDeleteAccount()
{
    TGUID account;
    if (!SelectedGuid(*AccountList, account))
        return;
    // The account is erased at once, and the list is refilled from the file so it shows what is
    // left.
    DeleteFTPAccount(FAccounts, account);
    FillAccountList(false);
}

void TFTPManagerForm::DoFTPoptions()
{
    const TFTPProxyConfig proxy = ReadFTPProxy(FSettings);
    // A stored type outside the combo's items falls back to the first item. For example, with 5
    // items, a stored 7 or -1 shows item 0.
    ProxyTypeBox->setCurrentIndex(proxy.ProxyType >= 0 && proxy.ProxyType < ProxyTypeBox->count() ? proxy.ProxyType : 0);
    ProxyPort->SetIntValue(proxy.Port);
    // The host is always replaced, even by an empty value; only user and password keep what the
    // fields hold.
    ProxyHostEdit->setText(QStr(proxy.Host));
    // An empty stored credential leaves what the field holds.
    if (!proxy.User.empty())
        ProxyUserEdit->setText(QStr(proxy.User));
    if (!proxy.Pass.empty())
        ProxyPassEdit->setText(QStr(proxy.Pass));
    // From here, Apply and Cancel act on the proxy page.
    PageControl->SetActivePageIndex(1);
}
