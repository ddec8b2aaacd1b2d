#include "windows/zuLogForm.h"

#include "app/zuActionImages.h"
#include "app/zuConstants.h"
#include "run/zuPHPErrorLog.h"
#include "settings/zuSettings.h"

#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/ExtCtrls.h"
#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

#include <QHBoxLayout>
#include <QToolBar>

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
    SetAlign(*LogListBox, TAlign::alClient);
}

TLogForm::~TLogForm()
{
    StopFollowing();
}

void TLogForm::ErrorLogClick()
{
    // why: without a log named in the options, the built-in server's PHP errors have their own.
    const std::string path = FSettings ? PHPErrorLogFile(*FSettings) : std::string();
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
        items.Clear();
        if (path.empty() || !FileExists(path)) {
            items.Add(Format(sUnableToFind, {name}));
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
                items.Add(e.Message());
                items.EndUpdate();
                return;
            }
            FOffset = end;
            AddLines(SplitLines(bytes, FPending), FPending);
            items.Insert(0, heading);
            FPath = path;
            FWatcher = std::make_unique<QFileSystemWatcher>(QStringList{QString::fromStdString(path)});
            QObject::connect(FWatcher.get(), &QFileSystemWatcher::fileChanged, this, [this] {
                try {
                    ReadMore();
                } catch (...) {
                    HandleCurrentException();
                }
            });
        }
    } catch (...) {
        items.EndUpdate();
        throw;
    }
    items.EndUpdate();
}

void TLogForm::ReadMore()
{
    if (FPath.empty())
        return;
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
        items.Delete(items.Count() - 1);
    AddLines(lines, rest);
    items.EndUpdate();
    FPending = rest;
    // why: a log that is replaced by a new file leaves the watch; the new one is watched again.
    if (FWatcher && !FWatcher->files().contains(QString::fromStdString(FPath)))
        FWatcher->addPath(QString::fromStdString(FPath));
}

void TLogForm::AddLines(const std::vector<std::string>& lines, const std::string& rest)
{
    TStrings& items = LogListBox->Items();
    // invariant: the heading, when shown, is the first item and stays.
    const int heading = FPath.empty() ? 0 : 1;
    const int shown = items.Count() - heading;
    const int added = static_cast<int>(lines.size()) + (rest.empty() ? 0 : 1);
    const int excess = std::max(shown + added - MaxShownLines, 0);
    const int dropped = std::min(excess, shown);
    if (dropped > 0) {
        // why: the kept lines are gathered and put back at once; deleting the oldest one by
        // one would move the whole list for each.
        std::vector<std::string> kept;
        for (int i = 0; i < heading; ++i)
            kept.push_back(items[i]);
        for (int i = heading + dropped; i < items.Count(); ++i)
            kept.push_back(items[i]);
        items.Clear();
        for (const std::string& line : kept)
            items.Add(line);
    }
    for (auto i = static_cast<size_t>(excess - dropped); i < lines.size(); ++i)
        items.Add(lines[i]);
    if (!rest.empty())
        items.Add(rest);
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
        LogListBox->Items().Clear();
    action = TCloseAction::caHide;
}
