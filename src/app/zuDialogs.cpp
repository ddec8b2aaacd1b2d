// The Open and Save dialogs and the input box.

#include "app/zuDialogs.h"

#include "Platform/controls/FileDialogColumns.h"
#include "Platform/files/FileNames.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/TextUtils.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>

namespace {

// Keeps every piece, empty ones included: "a||b" gives "a", "", "b", and "a|" gives "a", "". An
// empty text gives one empty piece. The `<=` lets start reach text.size(), so that a trailing
// empty piece is still produced.
std::vector<std::string> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

} // namespace

QString QtFileFilter(std::string_view filter)
{
    const std::vector<std::string> parts = SplitAt(filter, '|');
    QStringList entries;
    // Pieces are read as description/masks pairs. A final piece without a partner fails the i + 1
    // test and is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const std::string& mask : SplitAt(parts[i + 1], ';')) {
            // Empty masks, from doubled or trailing ";", are left out.
            if (mask.empty())
                continue;
            // why: "*.*" would hide the many Linux files that have no extension.
            masks << (mask == "*.*" ? QStringLiteral("*") : QStr(mask));
        }
        // A description whose masks are all empty produces no entry at all.
        if (!masks.isEmpty())
            entries << QStr(parts[i]) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

std::vector<std::string> TypedFileNames(std::string_view text)
{
    std::vector<std::string> names;
    // Without any quote, the trimmed text is a single name; an all-blank text gives no name.
    if (text.find('"') == std::string_view::npos) {
        const std::string name = Trim(std::string(text));
        if (!name.empty())
            names.push_back(name);
        return names;
    }
    // With quotes, only the text between each pair of quotes counts, and anything outside them is
    // ignored. "\"a.php\" \"b.php\"" gives a.php and b.php; an unclosed quote ends the scan, and
    // "" adds nothing.
    for (size_t open = text.find('"'); open != std::string_view::npos;) {
        const size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        if (close > open + 1)
            names.emplace_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    return names;
}

bool TFileDialog::Execute(QWidget* parent)
{
    Files.clear();
    // The hook stands in for the dialog. If a confirmed hook set only FileName, that name becomes
    // the single entry of Files, and the default extension is added just as for the real dialog.
    if (ExecuteHook) {
        const bool confirmed = ExecuteHook(*this);
        if (confirmed && Files.empty() && !FileName.empty())
            Files.push_back(FileName);
        AddDefaultExt();
        if (confirmed && !Files.empty())
            FileName = Files.front();
        return confirmed && !Files.empty();
    }

    QFileDialog dialog(parent, QStr(Title));
    dialog.setNameFilter(QtFileFilter(Filter));
    // A folder taken from FileName below replaces this one.
    if (!InitialDir.empty() && DirectoryExists(InitialDir))
        dialog.setDirectory(QStr(InitialDir));
    if (FKind == TKind::dkSave) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStr(DefaultExt));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!FileName.empty()) {
        const std::string folder = ExtractFilePath(FileName);
        if (!folder.empty() && DirectoryExists(folder))
            dialog.setDirectory(QStr(folder));
        dialog.selectFile(QStr(ExtractFileName(FileName)));
    }
    ShowFileDetailsWhole(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // why: the dialog keeps only the typed names that its type filter shows; the others were
    // dropped without a word. Every typed name is given back, for the caller to open or refuse.
    const auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const std::vector<std::string> names =
        FKind == TKind::dkOpen && typed ? TypedFileNames(StdStr(typed->text())) : std::vector<std::string>();
    const std::string folder = IncludeTrailingPathDelimiter(StdStr(dialog.directory().absolutePath()));
    // TypedFileNames never returns an empty name, so front() is valid. A name starting with "/" is
    // kept as it is; any other name is joined to the folder the dialog shows.
    for (const std::string& name : names)
        Files.push_back(name.front() == '/' ? name : folder + name);
    // A single-select Open keeps only the first typed name.
    if (!Files.empty() && !MultiSelect)
        Files.resize(1);
    // Save dialogs, and Open dialogs with no usable typed text, fall back to the dialog's own
    // selection.
    if (Files.empty())
        for (const QString& file : dialog.selectedFiles())
            Files.push_back(StdStr(file));
    if (Files.empty())
        return false;
    AddDefaultExt();
    FileName = Files.front();
    return true;
}

void TFileDialog::AddDefaultExt()
{
    // Only the file-name part is checked, so a dot in a folder name does not count: with
    // DefaultExt "php", "/a.b/c" becomes "/a.b/c.php".
    if (FKind != TKind::dkSave || DefaultExt.empty())
        return;
    for (std::string& file : Files)
        if (ExtractFileExt(ExtractFileName(file)).empty())
            file += "." + DefaultExt;
}

bool TInputQuery::Execute(QWidget* parent)
{
    if (ExecuteHook)
        return ExecuteHook(*this);
    // Value changes only on confirmation; a cancelled box leaves it as it was.
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, QStr(Caption), QStr(Prompt), QLineEdit::Normal, QStr(Value), &ok);
    if (ok)
        Value = StdStr(text);
    return ok;
}
