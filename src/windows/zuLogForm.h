#pragma once
// The server logs window: the last part of the error log or the access log of the other web
// server whose log paths the environment options name, read when a tool button asks for it. The
// shown log keeps following its file while the window shows it: lines written to it meanwhile
// are added at the end. Only a regular file is read (a named pipe or a device is refused with the
// reason, as everywhere else), and never more than its last MaxReadBytes at a time; the list keeps
// at most MaxShownLines lines of the log and MaxKeptBytes of their text. A line longer than
// MaxShownLineBytes shows only its start, with all rows of one height; Ctrl+C copies the selected
// lines whole. The log is followed by its name, as `tail -F` does: a log renamed away (rotated)
// and written anew under its name is followed in its new file from its start.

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
    // The most bytes of log lines the window keeps; the oldest lines go first.
    static constexpr size_t MaxKeptBytes = size_t{16} << 20;
    // How much of a line the list shows; the rest is kept for copying.
    static constexpr size_t MaxShownLineBytes = 4096;
    // The whole text of row `index` of the list.
    const std::string& WholeLine(int index) const { return FWhole.at(static_cast<size_t>(index)); }
    // Puts the selected rows' whole lines on the clipboard, one per line.
    void CopySelection() const;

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
    // Watches the log and its folder, so that a log made anew under its name is seen.
    void Watch();
    // The list's rows, kept with their whole lines.
    void AddRow(const std::string& line);
    void InsertRow(int index, const std::string& line);
    void DeleteRow(int index);
    void ClearRows();

    const TIniFileEx* FSettings;
    std::string FPath;
    long long FOffset = 0;
    std::string FPending;
    // The followed file's identity, to tell a log written anew under its name.
    unsigned long long FDevice = 0;
    unsigned long long FInode = 0;
    std::unique_ptr<QFileSystemWatcher> FWatcher;
    std::vector<std::string> FWhole; // each row's whole text
    size_t FWholeBytes = 0;
};
