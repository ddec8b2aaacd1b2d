// The main window's options commands.

#include "app/mainform/zuMainForm.h"

#include "options/zuApplicationOptionsForm.h"
#include "options/zuEnvironmentOptionsForm.h"

void TMainForm::EnvironmentOptionsExecute()
{
    // Each dialog lives on the stack only until ShowModal returns, so nothing of it outlives the
    // command.
    TEnvironmentOptionsForm dialog(this);
    ShowModal(dialog);
}

void TMainForm::ApplicationOptionsExecute()
{
    TApplicationOptionsForm dialog(this);
    ShowModal(dialog);
}
