// The FTP account dialog.

#include "ftp/zuFTPAccountForm.h"

#include "ftp/zuFTPAccounts.h"

#include "app/zuActionImages.h"
#include "common/zuDialogParts.h"
#include "options/zuOptionsControls.h"
#include "settings/zentuIniFiles.h"

#include "Platform/core/QtBridge.h"

#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QIcon AccountIcon()
{
    // Falls back to the style's network drive icon when the action image set has none.
    QIcon icon = ActionImage("network-server");
    return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon) : icon;
}

TFTPAccountForm::TFTPAccountForm(TIniFileEx& accounts, QWidget* parent) : QDialog(parent), FAccounts(accounts)
{
    setWindowTitle(QStringLiteral("FTP Account"));
    setModal(true);
    setMinimumWidth(380);
    HeaderPanel = MakeWizardHeader(this, "FTP Account:");
    HeaderPanel->SetGlyph(HeaderGlyph(AccountIcon()));
    QVBoxLayout* layout = LayoutUnderHeader(*this, *HeaderPanel);

    auto* form = new QFormLayout();
    // Each text field gets the dialog as its event filter, so gaining focus reaches DoEnter.
    const auto edit = [this](const char* name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        field->installEventFilter(this);
        return field;
    };
    AccName = edit("AccName");
    AccHost = edit("AccHost");
    AccRdir = edit("AccRdir");
    AccUser = edit("AccUser");
    AccPass = edit("AccPass");
    AccPass->setEchoMode(QLineEdit::Password);
    // The port is limited to 0..65535. The 21 set here holds only until LoadAccount below fills
    // the fields.
    AccPort = MakeSpinEdit(this, 0, 65535);
    AccPort->setObjectName(QStringLiteral("AccPort"));
    AccPort->SetIntValue(21);
    AccPasv = new QCheckBox(QStringLiteral("Passive Mode"), this);
    AccPasv->setObjectName(QStringLiteral("AccPasv"));
    AccPrxy = new QCheckBox(QStringLiteral("Use Proxy"), this);
    AccPrxy->setObjectName(QStringLiteral("AccPrxy"));
    form->addRow(QStringLiteral("Description"), AccName);
    form->addRow(QStringLiteral("Host Name"), AccHost);
    form->addRow(QStringLiteral("Remote Directory"), AccRdir);
    form->addRow(QStringLiteral("Login"), AccUser);
    form->addRow(QStringLiteral("User Password"), AccPass);
    form->addRow(QStringLiteral("Port"), AccPort);
    form->addRow(QString(), AccPasv);
    form->addRow(QString(), AccPrxy);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    ApplyButton->setDefault(true);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // Apply goes through DoApply rather than accept, so the dialog stays open while a field is
    // empty.
    connect(ApplyButton, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Starts with the null account, so the fields hold whatever ReadFTPAccount gives for it.
    LoadAccount(NullGUID);
}

TFTPAccountForm::~TFTPAccountForm() = default;

void TFTPAccountForm::LoadAccount(const TGUID& account)
{
    // DoApply later writes to the account remembered here.
    FAccount = account;
    const TFTPAccount values = ReadFTPAccount(FAccounts, account);
    AccName->setText(QStr(values.Name));
    AccHost->setText(QStr(values.Host));
    AccRdir->setText(QStr(values.Rdir));
    AccUser->setText(QStr(values.User));
    AccPass->setText(QStr(values.Pass));
    AccPort->SetIntValue(values.Port);
    AccPasv->setChecked(values.Passive);
    AccPrxy->setChecked(values.UseProxy);
}

bool TFTPAccountForm::DoApply()
{
    bool valid = true;
    // Every field is checked and painted, not just the first empty one, so all the missing fields
    // show at once. The port and the check boxes are not checked.
    for (QLineEdit* field : {AccName, AccHost, AccRdir, AccUser, AccPass})
        if (field->text().isEmpty()) {
            SetFieldColor(field, InvalidFieldColor);
            valid = false;
        }
    if (!valid)
        return false;
    TFTPAccount values;
    values.Name = StdStr(AccName->text());
    values.Host = StdStr(AccHost->text());
    values.Rdir = StdStr(AccRdir->text());
    values.User = StdStr(AccUser->text());
    values.Pass = StdStr(AccPass->text());
    values.Port = AccPort->IntValue();
    values.Passive = AccPasv->isChecked();
    values.UseProxy = AccPrxy->isChecked();
    // The accounts file is passed to MakeFilePrivate before the account is written to it.
    MakeFilePrivate(FAccounts.FileName());
    WriteFTPAccount(FAccounts, FAccount, values);
    accept();
    return true;
}

void TFTPAccountForm::DoEnter(QWidget* field)
{
    ClearFieldMark(field);
}

bool TFTPAccountForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only FocusIn is acted on; the event still goes on to the base filter, whose answer is
    // returned.
    if (event->type() == QEvent::FocusIn)
        DoEnter(static_cast<QWidget*>(watched));
    return QDialog::eventFilter(watched, event);
}
