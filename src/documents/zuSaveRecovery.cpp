#include "documents/zuSaveRecovery.h"

#include "Platform/core/Application.h"
#include "Platform/files/LeftoverSweeper.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/files/SaveLeftovers.h"
#include "Platform/text/Format.h"

#include <QCoreApplication>

#include <string_view>

namespace {

constexpr std::string_view sRestoreInterruptedSave =
    "Saving \"%s\" was interrupted, and the file may hold part of the new text and part of the old."
    "\n\nRestore the text it had before that save? (No keeps the file as it is now.)";

} // namespace

TLeftoverSweeper* ProgramLeftoverSweeper()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    for (QObject* child : app->children())
        if (auto* sweeper = dynamic_cast<TLeftoverSweeper*>(child))
            return sweeper;
    return new TLeftoverSweeper(app); // owned by the application object
}

void OfferInterruptedSave(const std::string& fileName)
{
    if (TLeftoverSweeper* sweeper = ProgramLeftoverSweeper())
        sweeper->SweepFolderOf(fileName);
    // why: the copy stays held while the question is open, so that no other process offers it
    // meanwhile, and what is restored or removed is the copy that was offered.
    TInterruptedSaveCopy copy(fileName);
    if (!copy.Found())
        return;
    if (ShowMessageBox(Format(sRestoreInterruptedSave, {fileName}), MB_YESNO | MB_ICONWARNING) == IDYES)
        RestoreInterruptedSave(fileName, copy);
    else
        copy.Remove();
}
