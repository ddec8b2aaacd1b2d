/*
 * File-name and folder edits whose button opens a file or folder dialog, plus helpers that
 * normalize, quote and filter names and run a Qt file dialog from a TExFileDialogData. In
 * TExFileDirEdit, dropped local URLs become names that DropFiles sends as WM_DROPFILES to WndProc,
 * which hands each to the subclass's ReceiveFileName. The same class also builds a file-system
 * completion model and cuts the text at its first line break. Both subclasses run their dialog in
 * RunButtonAction between RaiseBeforeDialog, which may rewrite the path or cancel, and
 * RaiseAfterDialog, which sees the result and may still cancel or change it. Folder button
 * pictures are drawn once per open/closed and themed state and cached in the shared stock image
 * list.
 */
#include "ExLib/run/edits/ExFileDirEdit.h"

#include "ExLib/run/common/ExFileNameUtils.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExThemes.h"
#include "ExLib/run/dialogs/ExBrowseForFolder.h"
#include "ExLib/run/process/ExCommandLine.h"

#include "Platform/controls/FileDialogColumns.h"
#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/Picture.h"
#include "Platform/text/Format.h"

#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <exception>

namespace {

std::string FolderPart(const std::string& path)
{
    // The folder keeps its trailing slash: "/home/a/b.txt" gives "/home/a/", and a text with no
    // slash gives "".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path)
{
    // "/home/a/b.txt" gives "b.txt"; a path ending in "/" gives "".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
    // An empty text is rejected before asking the file system.
    return !path.empty() && QFileInfo(QStr(path)).isDir();
}

// The 14 x 12 folder pictures of the two edits, on magenta: open for files, closed for folders;
// the themed variant is lighter.
QImage FolderPicture(bool open, bool themed)
{
    QImage image(14, 12, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    const QColor body = themed ? QColor(240, 200, 80) : QColor(192, 160, 0);
    const QColor edge = themed ? QColor(170, 120, 20) : QColor(0, 0, 0);
    p.setPen(edge);
    p.setBrush(body);
    p.drawRect(0, 2, 12, 9);
    p.fillRect(1, 1, 5, 1, edge);
    if (open) {
        p.setBrush(themed ? QColor(255, 230, 140) : QColor(255, 255, 128));
        const QPoint flap[] = {{2, 5}, {13, 5}, {11, 11}, {0, 11}};
        p.drawPolygon(flap, 4);
    }
    return image;
}

int StockIndex(bool open)
{
    // One cached stock index per open/closed and unthemed/themed state; -1 means that picture has
    // not been added yet.
    static int indexes[2][2] = {{-1, -1}, {-1, -1}};
    // The theme is read on each call, so after a theme switch the other variant is added once and
    // then reused.
    const bool themed = CurrentThemeServices().ThemesEnabled();
    int& index = indexes[open ? 1 : 0][themed ? 1 : 0];
    if (index < 0)
        index = TExCustomComboEdit::StockImages().Add(FolderPicture(open, themed), clFuchsia);
    return index;
}

} // namespace

// ---- names

std::string NormalizeFileName(const std::string& text)
{
    const QFileInfo info(QStr(text));
    // An existing file is taken first, so such a name stays as typed even if it begins with a
    // double quote.
    if (!text.empty() && info.exists() && !info.isDir())
        return text;
    // "/tmp" as an existing folder gives "/tmp/"; a folder that already ends in "/" is unchanged.
    if (IsFolder(text))
        return text.ends_with('/') ? text : text + "/";
    if (TrimSpaces(text).empty())
        return {};
    // why: an unquoted path may hold blanks; only a quoted text is read as a command line.
    if (!text.starts_with('"'))
        return text;
    std::string program, arguments;
    // For a text like "\"/opt/my app\" -x", only the program part returned by SplitProgramAndArgs
    // is kept, and the arguments are dropped.
    SplitProgramAndArgs(text, program, arguments);
    return program;
}

std::string QuoteFileName(const std::string& name)
{
    // "my file.txt" becomes "\"my file.txt\""; "a.txt" and a name already starting with a quote
    // come back unchanged.
    if (name.find(' ') != std::string::npos && !name.starts_with('"'))
        return "\"" + name + "\"";
    return name;
}

QStringList NameFiltersOf(const std::string& filter)
{
    QStringList filters;
    const QStringList parts = QStr(filter).split(QLatin1Char('|'));
    // Parts are read in pairs. "Text|*.txt;*.log|All|*" gives "Text (*.txt *.log)" and "All (*)";
    // a trailing description with no pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

namespace {

constexpr int PreviewSize = 160;

// The file's picture, shrunk to fit `room`; a null image for anything that is not a picture.
QImage PreviewPicture(const std::string& fileName, QSize room)
{
    try {
        TPicture picture;
        picture.LoadFromFile(fileName);
        const TGraphic* graphic = picture.Graphic();
        if (!graphic || graphic->Empty())
            return {};
        const QImage image = graphic->ToQImage();
        // Pictures are only shrunk, never enlarged; one that already fits is shown at its own
        // size.
        if (image.width() <= room.width() && image.height() <= room.height())
            return image;
        return image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception&) {
        return {}; // a folder, an unknown extension or a damaged file shows no picture
    }
}

// Shows the picture of the current file beside the dialog's list.
void AddPicturePreview(QFileDialog& dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // The picture column is added only when the dialog's layout is a QGridLayout; otherwise no
    // preview appears.
    if (!grid)
        return;
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("picturePreview"));
    preview->setFixedSize(PreviewSize, PreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // The preview goes into a new column to the right of the dialog's widgets and spans all
    // existing rows.
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    // With the label as context, the connection goes away with the label.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        const QImage picture = PreviewPicture(StdStr(path), preview->contentsRect().size());
        preview->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    });
}

} // namespace

bool ExecuteFileDialog(TExFileDialogData& data, QWidget* parent)
{
    QFileDialog dialog(parent, QStr(data.Title), QStr(data.InitialDir));
    // The preview needs Qt's own widget dialog, whose layout AddPicturePreview can extend.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool save = data.Kind == TFileDialogKind::dkSave || data.Kind == TFileDialogKind::dkSavePicture;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Save dialogs take any name. Otherwise multi-select wins over ofFileMustExist, and with
    // neither option any name is accepted.
    dialog.setFileMode(save                                            ? QFileDialog::AnyFile
                       : data.Options.Contains(ofAllowMultiSelect)     ? QFileDialog::ExistingFiles
                       : data.Options.Contains(ofFileMustExist)        ? QFileDialog::ExistingFile
                                                                       : QFileDialog::AnyFile);
    // Qt confirms overwrites by default, so the prompt stays only when ofOverwritePrompt is set.
    if (save && !data.Options.Contains(ofOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = NameFiltersOf(data.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex is 1-based; a value outside the list leaves Qt's own choice of filter.
    if (data.FilterIndex >= 1 && data.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[data.FilterIndex - 1]);
    if (!data.DefaultExt.empty())
        dialog.setDefaultSuffix(QStr(data.DefaultExt));
    if (data.Kind == TFileDialogKind::dkOpenPicture || data.Kind == TFileDialogKind::dkSavePicture)
        AddPicturePreview(dialog);
    if (!data.FileName.empty())
        dialog.selectFile(QStr(data.FileName));
    ShowFileDetailsWhole(dialog);
    // On cancel or an empty selection, data is left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    data.Files.Clear();
    for (const QString& file : dialog.selectedFiles())
        data.Files.Add(StdStr(file));
    data.FileName = data.Files[0];
    // indexOf gives -1 for a filter not in the list, so FilterIndex becomes 0; the second filter
    // gives 2.
    data.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

// ---- TExFileDirEdit

TExFileDirEdit::TExFileDirEdit(TComponent* AOwner, QWidget* parent) : TExCustomComboEdit(AOwner, parent)
{
    setAcceptDrops(true);
    SetAutoCompleteOptions({acoAutoSuggest});
    SetConstructing(true);
    SetImageKind(TExImageKind::ikDefault);
    SetConstructing(false);
}

TExFileDirEdit::~TExFileDirEdit() = default;

void TExFileDirEdit::SetAcceptFiles(bool value)
{
    FAcceptFiles = value;
    // While designing, drops stay off, but FAcceptFiles still keeps the requested value.
    setAcceptDrops(value && !ComponentState().Contains(csDesigning));
}

void TExFileDirEdit::SetAutoCompleteFileOptions(TExAutoCompleteFileOptions options)
{
    // An unchanged set returns early, so the completion options are not reapplied.
    if (options == FFileOptions)
        return;
    FFileOptions = options;
    if (ComponentState().Contains(csDesigning))
        return;
    // The completion model follows the new options.
    const TExAutoCompleteOptions current = AutoCompleteOptions();
    SetAutoCompleteOptions({});
    SetAutoCompleteOptions(current);
}

QAbstractItemModel* TExFileDirEdit::CompletionSource()
{
    // why: acfURLMRU and acfURLHistory add nothing: the desktop keeps no typed-address or
    // browsing-history list that programs share, so only the file-system list is offered.
    if (!FFileOptions.Contains(acfFileSystem) && !FFileOptions.Contains(acfFileSysDirs))
        return TExCustomComboEdit::CompletionSource();
    // The model is parented to the completer, so it goes with it. acfFileSysDirs limits the list
    // to folders even when acfFileSystem is also set.
    auto* model = new QFileSystemModel(Completer());
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
    if (!FFileOptions.Contains(acfFileSysDirs))
        filters |= QDir::Files;
    model->setFilter(filters);
    // An empty root path lets the model list from the top of the file system.
    model->setRootPath(QString());
    return model;
}

void TExFileDirEdit::ApplyCompletionOptions()
{
    TExCustomComboEdit::ApplyCompletionOptions();
    if (QCompleter* completer = Completer())
        completer->setCaseSensitivity(Qt::CaseSensitive); // file names here are case-sensitive
}

void TExFileDirEdit::RaiseBeforeDialog(std::string& name, bool& action)
{
    if (OnBeforeDialog)
        OnBeforeDialog(this, name, action);
}

void TExFileDirEdit::RaiseAfterDialog(std::string& name, bool& action)
{
    if (OnAfterDialog)
        OnAfterDialog(this, name, action);
}

void TExFileDirEdit::Change()
{
    const std::string text = Text();
    // A line feed is looked for before a carriage return. "a\r\nb" is first cut to "a\r", and that
    // text's own change then cuts it to "a".
    size_t cut = text.find('\n');
    if (cut == std::string::npos)
        cut = text.find('\r');
    if (cut != std::string::npos) {
        // The shorter text comes back here as a change of its own.
        SetText(text.substr(0, cut));
        return;
    }
    TExCustomComboEdit::Change();
}

void TExFileDirEdit::DropFiles(const std::vector<std::string>& names)
{
    // The list lives on this stack frame, so its address in LParam is valid only while Perform
    // delivers the message.
    TDroppedFiles dropped{names};
    Perform(WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&dropped));
}

void TExFileDirEdit::WndProc(TMessage& message)
{
    if (message.Msg != WM_DROPFILES) {
        TExCustomComboEdit::WndProc(message);
        return;
    }
    message.Result = 0;
    const auto* dropped = reinterpret_cast<const TDroppedFiles*>(message.LParam);
    // An empty drop returns before ForgetSelectedFiles, so a previous selection survives it.
    if (!dropped || dropped->Names.empty())
        return;
    // Earlier selected files are forgotten first, so the list holds only this drop.
    ForgetSelectedFiles();
    // invariant: names arrive whole, whatever their length.
    for (const std::string& name : dropped->Names) {
        ReceiveFileName(name);
        // Without multi-select, only the first dropped name is taken.
        if (!FMultiSelect)
            break;
    }
    if (OnDropFiles)
        OnDropFiles(this);
}

void TExFileDirEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (FAcceptFiles && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        TExCustomComboEdit::dragEnterEvent(event);
}

void TExFileDirEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (FAcceptFiles && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        TExCustomComboEdit::dragMoveEvent(event);
}

void TExFileDirEdit::dropEvent(QDropEvent* event)
{
    if (!FAcceptFiles || !event->mimeData()->hasUrls()) {
        TExCustomComboEdit::dropEvent(event);
        return;
    }
    std::vector<std::string> names;
    // Non-local URLs are skipped. If none are local, the drop is still accepted, and WndProc
    // ignores the empty list.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names.push_back(StdStr(url.toLocalFile()));
    event->acceptProposedAction();
    // Errors from ReceiveFileName, such as an invalid name in SetFileName, go to
    // HandleCurrentException instead of leaving the Qt event handler.
    try {
        DropFiles(names);
    } catch (...) {
        HandleCurrentException();
    }
}

// ---- TExFilenameEdit

TExFilenameEdit::TExFilenameEdit(TComponent* AOwner, QWidget* parent) : TExFileDirEdit(AOwner, parent)
{
    SetConstructing(true);
    ApplyStockImage();
    SetConstructing(false);
}

int TExFilenameEdit::StockImageIndex()
{
    return StockIndex(true);
}

std::string TExFilenameEdit::FileName() const
{
    // With AddQuotes, the stored quoted text is normalized back; "\"/opt/my app\"" gives the
    // program part of that command line.
    return AddQuotes ? NormalizeFileName(Text()) : Text();
}

void TExFilenameEdit::SetFileName(const std::string& name)
{
    // The normalized form is checked, but the given name is stored, quoted when AddQuotes is on.
    // An empty name always passes and clears the text.
    if (!name.empty() && !IsValidFileNameText(NormalizeFileName(name)))
        throw EComboEditError(Format("Invalid file name - %s", {name}));
    SetText(AddQuotes ? QuoteFileName(name) : name);
    ForgetSelectedFiles();
}

void TExFilenameEdit::SetDialogOptions(TOpenOptions options)
{
    if (options == FDialog.Options)
        return;
    FDialog.Options = options;
    // Multi-select follows ofAllowMultiSelect; turning it off drops any collected list.
    SetMultiSelect(options.Contains(ofAllowMultiSelect));
    if (!MultiSelect())
        ForgetSelectedFiles();
}

std::string TExFilenameEdit::LongFormText()
{
    // Each form falls back to the other when its conversion gives an empty name.
    const std::string name = LongFileNameOf(FileName());
    return name.empty() ? ShortFileNameOf(FileName()) : name;
}

std::string TExFilenameEdit::ShortFormText()
{
    const std::string name = ShortFileNameOf(FileName());
    return name.empty() ? LongFileNameOf(FileName()) : name;
}

void TExFilenameEdit::ReceiveFileName(const std::string& name)
{
    if (!MultiSelect()) {
        SetFileName(name);
        return;
    }
    // SetFileName clears the list, so the first name must be taken before it is added. Later names
    // only join the list and leave the text alone.
    if (FDialog.Files.Count() == 0)
        SetFileName(name);
    FDialog.Files.Add(name);
}

void TExFilenameEdit::RunButtonAction(bool)
{
    std::string path = NormalizeFileName(Text());
    bool action = true;
    RaiseBeforeDialog(path, action);
    if (!action)
        return;
    // "/home/a/" gives folder "/home/a/" as InitialDir and an empty name, so the dialog gets no
    // file name and opens in that folder.
    if (IsValidFileNameText(path)) {
        const std::string folder = FolderPart(path);
        if (IsFolder(folder))
            FDialog.InitialDir = folder;
        const std::string name = NamePart(path);
        if (name.empty() || !IsValidFileNameText(name))
            path.clear();
    }
    FDialog.FileName = path;
    // The dialog is given no help context on any run.
    FDialog.HelpContext = 0;
    action = ExecuteFileDialog(FDialog, this);
    if (action)
        path = FDialog.FileName;
    if (CanFocus())
        SetFocus();
    RaiseAfterDialog(path, action);
    if (!action)
        return;
    SetText(AddQuotes ? QuoteFileName(path) : path);
    // InitialDir comes from the dialog's FileName, not from the path a handler may have rewritten.
    FDialog.InitialDir = FolderPart(FDialog.FileName);
}

// ---- TExDirectoryEdit

TExDirectoryEdit::TExDirectoryEdit(TComponent* AOwner, QWidget* parent) : TExFileDirEdit(AOwner, parent)
{
    SetConstructing(true);
    // Completion here lists folders only.
    SetAutoCompleteFileOptions({acfFileSystem, acfFileSysDirs});
    ApplyStockImage();
    SetConstructing(false);
}

int TExDirectoryEdit::StockImageIndex()
{
    return StockIndex(false);
}

namespace {

// Converts each ";"-separated folder of `text` (or the whole text).
std::string ConvertFolders(const std::string& text, bool multiple, std::string (*convert)(const std::string&))
{
    // NextDelimitedPart is used with a 1-based position that it moves past each part.
    if (!multiple)
        return convert(text);
    std::string result;
    int position = 1;
    while (position <= static_cast<int>(text.size())) {
        const std::string part = convert(NextDelimitedPart(text, position, ";"));
        // Parts that convert to "" are left out with no separator: if "/x" converts to "",
        // "/a;/x;/b" gives "/a;/b".
        if (!result.empty() && !part.empty())
            result += ';';
        result += part;
    }
    return result;
}

} // namespace

std::string TExDirectoryEdit::LongFormText()
{
    return ConvertFolders(Text(), MultipleDirs, &LongPathOf);
}

std::string TExDirectoryEdit::ShortFormText()
{
    return ConvertFolders(Text(), MultipleDirs, &ShortPathOf);
}

void TExDirectoryEdit::ReceiveFileName(const std::string& name)
{
    std::string folder = name;
    const QFileInfo info(QStr(name));
    // A dropped file stands for its folder, with a trailing slash: "/home/a/b.txt" gives
    // "/home/a/". Folders and names that do not exist are kept as given.
    if (info.exists() && !info.isDir())
        folder = StdStr(info.absolutePath()) + "/";
    SetText(!Text().empty() && MultipleDirs ? Text() + ";" + folder : folder);
}

void TExDirectoryEdit::RunButtonAction(bool)
{
    std::string path = Text();
    bool action = true;
    RaiseBeforeDialog(path, action);
    if (!action)
        return;
    // An empty text falls back to InitialDir, then "/". Any path that is not an existing folder,
    // such as "a;b" with MultipleDirs, becomes "/".
    if (path.empty())
        path = InitialDir.empty() ? "/" : InitialDir;
    if (!IsFolder(path))
        path = "/";
    // The dkWin32 picker gets only the allow-create option; the other dialog gets all
    // DialogOptions.
    if (DialogKind == TDirDialogKind::dkWin32) {
        action = PickFolder(DialogText, DialogOptions.Contains(sdAllowCreate), path, 0);
    } else {
        action = SelectDirectory(this, DialogText, path, DialogOptions);
    }
    if (CanFocus())
        SetFocus();
    RaiseAfterDialog(path, action);
    if (!action)
        return;
    // Selected text is deleted first. With MultipleDirs the chosen folder is then appended after
    // ";"; otherwise it replaces the whole text.
    if (hasSelectedText())
        del();
    SetText(!Text().empty() && MultipleDirs ? Text() + ";" + path : path);
    // Only a folder that exists becomes the next InitialDir.
    if (IsFolder(path))
        InitialDir = path;
}
