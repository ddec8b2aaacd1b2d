#pragma once
// The server logs window: the last part of the error log or the access log of the other web
// server whose log paths the environment options name, read when a tool button asks for it. The
// shown log keeps following its file while the window shows it: lines written to it meanwhile
// are added at the end. Only a regular file is read (a named pipe or a device is refused with the
// reason, as everywhere else), and never more than its last MaxReadBytes at a time; the list keeps
// at most MaxShownLines lines of the log.

#include "windows/zuToolWindowForm.h"

#include <QFileSystemWatcher>
#include <memory>
#include <string>
#include <vector>

class QToolBar;
class TExTextListBox;
class TIniFileEx;

class TLogForm : public TToolWindowForm {
public:
    // `settings` is the main settings file, read at each click (null: no paths are known).
    TLogForm(TExDockBasicStyle* style, const TIniFileEx* settings,
             TContentsTime contents = TContentsTime::ctAtOnce);
    ~TLogForm() override;

    // Null until the contents are made.
    TExTextListBox* LogListBox = nullptr;
    QToolBar* ToolBar = nullptr;
    // The two tool buttons; they make the contents when the window has none yet.
    void ErrorLogClick();
    void AccessLogClick();
    // The file now followed, or "".
    const std::string& ShownFile() const { return FPath; }

    // How many bytes of the log's end are shown at first.
    static constexpr long long TailBytes = 10240;
    // The most one look at a growing log reads: a log that grew by more shows only its newest part.
    static constexpr long long MaxReadBytes = 1 << 20;
    // The most log lines the list keeps while it follows the log; the oldest go first.
    static constexpr int MaxShownLines = 20000;

protected:
    void CreateContents() override;
    void DoClose(TCloseAction& action) override;

private:
    void ShowLog(const std::string& path, const std::string& name, const std::string& heading);
    void ReadMore();
    // Adds `lines` and then the unfinished `rest` to the list, dropping the oldest log lines
    // beyond MaxShownLines.
    void AddLines(const std::vector<std::string>& lines, const std::string& rest);
    void StopFollowing();

    const TIniFileEx* FSettings;
    std::string FPath;
    long long FOffset = 0;
    std::string FPending;
    std::unique_ptr<QFileSystemWatcher> FWatcher;
};
