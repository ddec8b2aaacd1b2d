#include "windows/zuLogForm.h"

#include "app/zuActionImages.h"
#include "app/zuConstants.h"
#include "settings/zuSettings.h"

#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/ExtCtrls.h"
#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolBar>

#include <functional>
#include <sys/stat.h>

namespace {

// Splits bytes into lines at LF, CR LF or CR; a last piece without a line end is left in
// `rest`.
std::vector<std::string> SplitLines(const std::string& bytes, std::string& rest)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    rest = line;
    return lines;
}

// At most `limit` bytes of the file from `from` on.
std::string ReadPart(TFileStream& file, std::int64_t from, std::int64_t limit)
{
    std::string bytes(static_cast<size_t>(limit), '\0');
    file.SetPosition(from);
    bytes.resize(static_cast<size_t>(std::max<std::int64_t>(file.Read(bytes.data(), limit), 0)));
    return bytes;
}

// What the list shows of a line: its start, cut between two characters, when it is long.
std::string ShownText(const std::string& line)
{
    if (line.size() <= TLogForm::MaxShownLineBytes)
        return line;
    size_t cut = TLogForm::MaxShownLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    return line.substr(0, cut) + "\xE2\x80\xA6";
}

// Ctrl+C on the list copies whole lines, not the shown starts.
class TCopyKeyFilter : public QObject {
public:
    TCopyKeyFilter(QObject* parent, std::function<void()> copy) : QObject(parent), FCopy(std::move(copy)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress)
                FCopy();
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FCopy;
};

bool IdentityOf(const std::string& path, unsigned long long& device, unsigned long long& inode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

} // namespace

TLogForm::TLogForm(TExDockBasicStyle* style, const TIniFileEx* settings, TContentsTime contents)
    : TToolWindowForm("LogForm", "Server Logs", style), FSettings(settings)
{
    ContentsAt(contents);
}

void TLogForm::CreateContents()
{
    auto* bar = new TCustomPanel(this, this); // owned by the form
    bar->SetBevelOuter(TPanelBevel::bvNone);
    bar->resize(bar->width(), 28);
    SetAlign(*bar, TAlign::alTop);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(bar);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(ToolBar);
    QAction* errorLog = ToolBar->addAction(ActionImage("dialog-error"), QStringLiteral("Error Log"));
    QAction* accessLog = ToolBar->addAction(ActionImage("text-x-generic"), QStringLiteral("Access Log"));
    QObject::connect(errorLog, &QAction::triggered, this, [this] {
        try {
            ErrorLogClick();
        } catch (...) {
            HandleCurrentException();
        }
    });
    QObject::connect(accessLog, &QAction::triggered, this, [this] {
        try {
            AccessLogClick();
        } catch (...) {
            HandleCurrentException();
        }
    });
    LogListBox = new TExTextListBox(this, this); // owned by the form
    LogListBox->SetName("LogListBox");
    // why: with rows of one height the list never measures every row's text to lay them out.
    LogListBox->setUniformItemSizes(true);
    LogListBox->SetItemHeight(13);
    SetAlign(*LogListBox, TAlign::alClient);
    LogListBox->installEventFilter(new TCopyKeyFilter(LogListBox, [this] { CopySelection(); })); // owned by the list
}

void TLogForm::CopySelection() const
{
    if (!LogListBox)
        return;
    std::string text;
    for (int i = 0; i < LogListBox->count(); ++i)
        if (LogListBox->item(i)->isSelected() && static_cast<size_t>(i) < FWhole.size())
            text += (text.empty() ? "" : "\n") + FWhole[static_cast<size_t>(i)];
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TLogForm::AddRow(const std::string& line)
{
    LogListBox->Items().Add(ShownText(line));
    FWhole.push_back(line);
    FWholeBytes += line.size();
}

void TLogForm::InsertRow(int index, const std::string& line)
{
    LogListBox->Items().Insert(index, ShownText(line));
    FWhole.insert(FWhole.begin() + index, line);
    FWholeBytes += line.size();
}

void TLogForm::DeleteRow(int index)
{
    LogListBox->Items().Delete(index);
    FWholeBytes -= FWhole[static_cast<size_t>(index)].size();
    FWhole.erase(FWhole.begin() + index);
}

void TLogForm::ClearRows()
{
    LogListBox->Items().Clear();
    FWhole.clear();
    FWholeBytes = 0;
}

TLogForm::~TLogForm()
{
    StopFollowing();
}

void TLogForm::ErrorLogClick()
{
    const std::string path = FSettings ? Settings::HTTPServer::ErrorLog.Read(*FSettings) : std::string();
    ShowLog(path, "error log", "LAST PART OF ERROR LOG");
}

void TLogForm::AccessLogClick()
{
    const std::string path = FSettings ? Settings::HTTPServer::AccessLog.Read(*FSettings) : std::string();
    ShowLog(path, "access log", "LAST PART OF ACCESS LOG");
}

void TLogForm::ShowLog(const std::string& path, const std::string& name, const std::string& heading)
{
    MakeContents();
    StopFollowing();
    TStrings& items = LogListBox->Items();
    items.BeginUpdate();
    try {
        ClearRows();
        if (path.empty() || !FileExists(path)) {
            AddRow(Format(sUnableToFind, {name}));
        } else {
            std::string bytes;
            std::int64_t end = 0;
            try {
                // why: only a regular file is opened; a named pipe or a device never ends.
                TFileStream file(path, fmOpenRead | fmShareDenyNone);
                // The first line shown may start in the middle of a line of the log.
                const std::int64_t start = std::max<std::int64_t>(0, file.Size() - TailBytes);
                bytes = ReadPart(file, start, TailBytes);
                end = start + static_cast<std::int64_t>(bytes.size());
            } catch (const EStreamError& e) {
                AddRow(e.Message());
                items.EndUpdate();
                return;
            }
            FOffset = end;
            AddLines(SplitLines(bytes, FPending), FPending);
            InsertRow(0, heading);
            FPath = path;
            IdentityOf(path, FDevice, FInode);
            Watch();
        }
    } catch (...) {
        items.EndUpdate();
        throw;
    }
    items.EndUpdate();
}

void TLogForm::Watch()
{
    if (!FWatcher) {
        FWatcher = std::make_unique<QFileSystemWatcher>();
        const auto readMore = [this] {
            try {
                ReadMore();
            } catch (...) {
                HandleCurrentException();
            }
        };
        QObject::connect(FWatcher.get(), &QFileSystemWatcher::fileChanged, this, readMore);
        QObject::connect(FWatcher.get(), &QFileSystemWatcher::directoryChanged, this, readMore);
    }
    const QString file = QString::fromStdString(FPath);
    const QString folder = QString::fromStdString(ExtractFileDir(FPath));
    if (!folder.isEmpty() && !FWatcher->directories().contains(folder))
        FWatcher->addPath(folder);
    if (!FWatcher->files().contains(file) && FileExists(FPath))
        FWatcher->addPath(file);
}

void TLogForm::ReadMore()
{
    if (FPath.empty())
        return;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // why: a log renamed away (rotated) is gone from its name until the new one is made; the
    // folder's watch brings the new one.
    if (!IdentityOf(FPath, device, inode))
        return;
    if (device != FDevice || inode != FInode) {
        // A new file under the log's name: followed from its start.
        FDevice = device;
        FInode = inode;
        FOffset = 0;
        FPending.clear();
    }
    std::string bytes;
    try {
        TFileStream file(FPath, fmOpenRead | fmShareDenyNone);
        const std::int64_t size = file.Size();
        // A log written anew (rotated or emptied) is followed from its start.
        if (size < FOffset) {
            FOffset = 0;
            FPending.clear();
        }
        // why: a log that grew by more than one read shows only its newest part; what lies
        // between is skipped, so a line cut there starts the new part.
        if (size - FOffset > MaxReadBytes) {
            FOffset = size - MaxReadBytes;
            FPending.clear();
        }
        bytes = ReadPart(file, FOffset, MaxReadBytes);
    } catch (const EStreamError&) {
        // gone, or no longer a regular file: the window keeps what it shows
        return;
    }
    Watch();
    if (bytes.empty())
        return;
    FOffset += static_cast<std::int64_t>(bytes.size());
    TStrings& items = LogListBox->Items();
    const bool partialShown = !FPending.empty();
    std::string rest;
    const std::vector<std::string> lines = SplitLines(FPending + bytes, rest);
    // why: a log line without an end is held only up to one read's worth.
    if (rest.size() > static_cast<size_t>(MaxReadBytes))
        rest.erase(0, rest.size() - static_cast<size_t>(MaxReadBytes));
    items.BeginUpdate();
    if (partialShown && items.Count() > 1)
        DeleteRow(items.Count() - 1);
    AddLines(lines, rest);
    items.EndUpdate();
    FPending = rest;
}

void TLogForm::AddLines(const std::vector<std::string>& lines, const std::string& rest)
{
    TStrings& items = LogListBox->Items();
    // invariant: the heading, when shown, is the first item and stays.
    const int heading = FPath.empty() ? 0 : 1;
    // The rows to add: the newest lines within both bounds.
    std::vector<const std::string*> added;
    size_t addedBytes = 0;
    if (!rest.empty()) {
        added.push_back(&rest);
        addedBytes += rest.size();
    }
    for (auto line = lines.rbegin(); line != lines.rend() && static_cast<int>(added.size()) < MaxShownLines; ++line) {
        if (!added.empty() && addedBytes + line->size() > MaxKeptBytes)
            break;
        added.push_back(&*line);
        addedBytes += line->size();
    }
    // The oldest shown lines that must go to make room.
    const int shown = items.Count() - heading;
    int dropped = std::max(shown + static_cast<int>(added.size()) - MaxShownLines, 0);
    size_t bytes = FWholeBytes;
    for (int i = 0; i < dropped; ++i)
        bytes -= FWhole[static_cast<size_t>(heading + i)].size();
    while (dropped < shown && bytes + addedBytes > MaxKeptBytes)
        bytes -= FWhole[static_cast<size_t>(heading + dropped++)].size();
    if (dropped > 0) {
        // why: the kept lines are gathered and put back at once; deleting the oldest one by
        // one would move the whole list for each.
        std::vector<std::string> kept;
        for (int i = 0; i < heading; ++i)
            kept.push_back(FWhole[static_cast<size_t>(i)]);
        for (int i = heading + dropped; i < items.Count(); ++i)
            kept.push_back(std::move(FWhole[static_cast<size_t>(i)]));
        ClearRows();
        for (const std::string& line : kept)
            AddRow(line);
    }
    for (auto line = added.rbegin(); line != added.rend(); ++line)
        AddRow(**line);
}

void TLogForm::StopFollowing()
{
    FWatcher.reset();
    FPath.clear();
    FOffset = 0;
    FPending.clear();
}

void TLogForm::DoClose(TCloseAction& action)
{
    TToolWindowForm::DoClose(action);
    StopFollowing();
    if (LogListBox)
        ClearRows();
    action = TCloseAction::caHide;
}
