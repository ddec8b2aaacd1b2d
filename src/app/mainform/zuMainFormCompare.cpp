// The main window's Compare Files command.

#include "app/mainform/zuMainForm.h"

#include "compare/zuCompareMainForm.h"
#include "documents/zuCodeEditorForm.h"

#include "Platform/files/FileNames.h"

void TMainForm::CompareFileExecute()
{
    // The window frees itself when closed; it goes with the main window at the latest.
    auto* form = new TCompareMainForm(this);
    form->ModalHook = ModalHook;
    // why: the file compared is mostly the one being edited; its folder is where to look.
    const TCodeEditorForm* document = ActiveEditorForm();
    form->StartFolder =
        document && !document->IsRemote() && document->HasFile() ? ExtractFilePath(document->FileName()) : ProjectLocalPath();
    form->showMaximized();
}
