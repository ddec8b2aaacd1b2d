#include "documents/zuSaveRecovery.h"

#include "Platform/core/Application.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/files/SaveLeftovers.h"
#include "Platform/text/Format.h"

#include <string_view>

namespace {

constexpr std::string_view sRestoreInterruptedSave =
    "Saving \"%s\" was interrupted, and the file may hold part of the new text and part of the old."
    "\n\nRestore the text it had before that save? (No keeps the file as it is now.)";

} // namespace

void OfferInterruptedSave(const std::string& fileName)
{
    if (!HasInterruptedSave(fileName))
        return;
    if (ShowMessageBox(Format(sRestoreInterruptedSave, {fileName}), MB_YESNO | MB_ICONWARNING) == IDYES)
        RestoreInterruptedSave(fileName);
    else
        DiscardInterruptedSave(fileName);
}
