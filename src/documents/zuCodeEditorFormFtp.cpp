// The document window over a file of an FTP account: its caption, and saving and reloading
// through the FTP module.

#include "documents/zuCodeEditorForm.h"

#include "app/zuScopeGuards.h"
#include "common/zuFunctions.h"
#include "ftp/client/zuFTPErrors.h"
#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPModule.h"
#include "settings/zuSettings.h"

#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

namespace {

TFTPModule& Module()
{
    if (!FTPModule)
        throw ENetFTPError("FTP transfers are not available");
    return *FTPModule;
}

} // namespace

void TCodeEditorForm::SetAccountID(const TGUID& account)
{
    if (account == FAccountID)
        return;
    FAccountID = account;
    UpdateCaption();
}

void TCodeEditorForm::SetRemotePath(const std::string& path)
{
    if (path == FRemotePath)
        return;
    FRemotePath = path;
    FFileName = SplitPathName(path);
    UpdateCaption();
}

std::string TCodeEditorForm::RemoteCaption() const
{
    const std::string host =
        FTPAccountsFile ? AccountCaptionHost(*FTPAccountsFile, FAccountID) : std::string(CaptionHostDefault);
    return Format("{%s}%s", {host, FRemotePath});
}

void TCodeEditorForm::UploadDocument()
{
    UploadTo(FAccountID, FRemotePath);
}

void TCodeEditorForm::UploadTo(const TGUID& account, const std::string& remotePath)
{
    TFTPModule& module = Module();
    // why: what goes to the server is byte for byte what a local save would write.
    TMemoryStream bytes(FileText());
    {
        TBusyFlag busy(FTransferring);
        module.UploadFromStream(account, remotePath, bytes);
    }
    BindRemote(account, remotePath);
}

void TCodeEditorForm::BindRemote(const TGUID& account, const std::string& remotePath)
{
    SetAccountID(account);
    SetRemotePath(remotePath);
    AfterSave();
}

void TCodeEditorForm::DownloadDocument()
{
    TFTPModule& module = Module();
    TMemoryStream bytes;
    {
        TBusyFlag busy(FTransferring);
        module.DownloadToStream(FAccountID, FRemotePath, bytes);
    }
    // why: only a complete download replaces the text; a broken one raised above.
    const TViewPlace place = ViewPlace();
    LoadText(bytes);
    RestoreViewPlace(place);
    UpdateCaption();
    EditorChange();
}

void TCodeEditorForm::CancelTransfer()
{
    if (FTPModule)
        FTPModule->Cancel();
}
