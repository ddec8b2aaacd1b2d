/*
 * Picks a folder with a directories-only file dialog. The accept override lets a missing folder
 * through only with sdAllowCreate, asking first with sdPrompt. SelectDirectory runs the dialog,
 * cleans the chosen path and, with sdPerformCreate, makes the folder.
 */
#include "ExLib/run/dialogs/ExSelectDirectory.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr const char* ConfirmCreateDir = "The specified directory does not exist. Create it?";

} // namespace

TExSelectDirectoryDialog::TExSelectDirectoryDialog(QWidget* parent, const std::string& title,
                                                   const std::string& directory, TSelectDirOpts options)
    : QFileDialog(parent, QStr(title), QStr(directory)), FOptions(options)
{
    // Only folders are shown and chosen, in Qt's own widget dialog rather than the platform one.
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::DontUseNativeDialog);
    // why: without sdAllowCreate only folders that exist can be chosen, so none is made here either.
    setOption(QFileDialog::ReadOnly, !options.Contains(sdAllowCreate));
}

void TExSelectDirectoryDialog::accept()
{
    const QStringList chosen = selectedFiles();
    // Existing folders, an empty selection or a run without sdAllowCreate go through QFileDialog's
    // normal acceptance; a missing name with sdAllowCreate skips it and closes through
    // QDialog::accept.
    if (chosen.isEmpty() || QFileInfo(chosen.first()).exists() || !FOptions.Contains(sdAllowCreate)) {
        QFileDialog::accept();
        return;
    }
    if (FOptions.Contains(sdPrompt) && ShowMessageBox(ConfirmCreateDir, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QDialog::accept();
}

bool SelectDirectory(QWidget* parent, const std::string& title, std::string& directory, TSelectDirOpts options)
{
    TExSelectDirectoryDialog dialog(parent, title, directory, options);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // cleanPath drops redundant parts, so "/tmp/a/../b/" becomes "/tmp/b"; mkpath also makes any
    // missing parent folders.
    const QString chosen = QDir::cleanPath(dialog.selectedFiles().first());
    if (options.Contains(sdPerformCreate) && !QFileInfo(chosen).exists() && !QDir().mkpath(chosen))
        throw Exception(Format("Unable to create directory %s", {StdStr(chosen)}));
    directory = StdStr(chosen);
    return true;
}
