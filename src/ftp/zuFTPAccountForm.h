#pragma once
// TFTPAccountForm: the modal dialog that edits one FTP account of "ftp.dat". Apply refuses
// empty text fields (painted red, no message) and writes the account, credentials enciphered.

#include "common/zuGuid.h"

#include <QDialog>

class QCheckBox;
class QIcon;
class TExgWizardHeader;
class QLineEdit;
class QPushButton;
class TExSpinEdit;
class TIniFileEx;

// The picture of an FTP account in the account lists and the account dialogs' headers.
QIcon AccountIcon();

class TFTPAccountForm : public QDialog {
public:
    explicit TFTPAccountForm(TIniFileEx& accounts, QWidget* parent = nullptr);
    ~TFTPAccountForm() override;

    // Remembers the account and fills the fields from its section (the defaults without one).
    void LoadAccount(const TGUID& account);
    TGUID Account() const { return FAccount; }

    // "&Apply": false, with the empty fields painted red, when a text field is empty; else
    // writes the account and closes with OK.
    bool DoApply();
    // A field got the focus: a red field gets its normal colour back.
    void DoEnter(QWidget* field);

    TExgWizardHeader* HeaderPanel;
    QLineEdit* AccName;
    QLineEdit* AccHost;
    QLineEdit* AccRdir;
    QLineEdit* AccUser;
    QLineEdit* AccPass;
    TExSpinEdit* AccPort;
    QCheckBox* AccPasv;
    QCheckBox* AccPrxy;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TIniFileEx& FAccounts;
    TGUID FAccount;
};
