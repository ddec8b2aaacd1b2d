// The server logs window: the last 10240 bytes of the chosen log below its heading, the message for
// a log it cannot find, a list emptied by closing, and a shown log that follows its file as it
// grows, refused special files and bounded reads of huge or endless logs; and the output window's
// place rules and the line a double-clicked message names.

#include "windows/zuLogForm.h"
#include "windows/zuOutputForm.h"

#include "settings/zentuIniFiles.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"
#include "ExLib/run/lists/ExTextListBox.h"

#include "support/MutationFuzzer.h"
#include "support/TempDir.h"
#include "support/UnusualFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QScrollBar>
#include <QToolBar>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// Members are destroyed in reverse order, so the form goes first, before the settings object and
// the owner it was built with. The settings file is not created until a test writes to it.
struct LogWindow {
    LogWindow()
    {
        style = new TExDockVSNetStyle(&owner);
        settings = std::make_unique<TIniFileEx>(dir.File("Zentupad.dat"));
        form = std::make_unique<TLogForm>(style, settings.get());
    }
    // Copies the list box's items as strings, so tests compare exactly what the list holds.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < form->LogListBox->Items().Count(); ++i)
            rows.push_back(form->LogListBox->Items()[i]);
        return rows;
    }
    // QFile closes when it goes out of scope, so the bytes are in the file when this returns. The
    // ASSERT here returns only from this helper, not from the test.
    void Append(const std::string& path, const std::string& bytes) const
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    TempDir dir;
    TExForm owner{nullptr};
    TExDockVSNetStyle* style;
    std::unique_ptr<TIniFileEx> settings;
    std::unique_ptr<TLogForm> form;
};

} // namespace

TEST(LogForm, AMissingOrEmptySettingGivesTheMessageNamingTheLog)
{
    LogWindow w;
    // A log beside the settings file is no log the options name.
    w.dir.Write("php_errors.log", "an error of some run\n");
    w.form->ErrorLogClick();
    EXPECT_EQ(w.Rows(), std::vector<std::string>{"Unable to find error log! Please check environment options"});
    w.settings->WriteString("HTTPServer", "ErrorLog", "");
    w.form->ErrorLogClick();
    EXPECT_EQ(w.Rows(), std::vector<std::string>{"Unable to find error log! Please check environment options"});
    // Nothing is followed after the message is shown.
    EXPECT_TRUE(w.form->ShownFile().empty());
    w.settings->WriteString("HTTPServer", "AccessLog", w.dir.File("no-such.log"));
    w.form->AccessLogClick();
    EXPECT_EQ(w.Rows(), std::vector<std::string>{"Unable to find access log! Please check environment options"});
}

TEST(LogForm, ASmallLogShowsWholeAndALargeOneOnlyItsLastTenKilobytes)
{
    LogWindow w;
    std::string small;
    for (int i = 0; i < 100; ++i) {
        std::string line = "line " + std::to_string(1000 + i) + " of the error log, padded";
        // Pads with '.' or cuts, so each line is 49 characters plus its "\n": 100 lines make 5000
        // bytes, under 10240, and are shown whole below the heading (101 rows).
        line.resize(49, '.');
        small += line + "\n";
    }
    ASSERT_EQ(small.size(), 100u * 50);
    w.settings->WriteString("HTTPServer", "ErrorLog", w.dir.Write("error.log", small));
    w.form->ErrorLogClick();
    std::vector<std::string> rows = w.Rows();
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_EQ(rows[0], "LAST PART OF ERROR LOG");
    EXPECT_EQ(rows[1], small.substr(0, 49));

    std::string large;
    int n = 0;
    // More than 1 MiB of "\r\n" lines, so only a tail of it can be shown.
    while (large.size() < 1024 * 1024)
        large += "access " + std::to_string(n++) + " GET /index.php HTTP/1.1 200\r\n";
    w.settings->WriteString("HTTPServer", "AccessLog", w.dir.Write("access.log", large));
    w.form->AccessLogClick();
    rows = w.Rows();
    EXPECT_EQ(rows[0], "LAST PART OF ACCESS LOG");
    size_t shown = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        shown += rows[i].size() + 2;
    EXPECT_EQ(shown, 10240u) << "the last 10240 bytes";
    EXPECT_EQ(rows.back(), "access " + std::to_string(n - 1) + " GET /index.php HTTP/1.1 200");
    // The first row is the first bytes of the tail, which may begin in the middle of a line.
    EXPECT_EQ(large.substr(large.size() - 10240, rows[1].size()), rows[1]) << "the first line may start mid-line";
}

TEST(LogForm, ClickingErrorLogWithoutOneAndThenAnAccessLogWiderThanThePanelShowsIt)
{
    LogWindow w;
    std::string log;
    for (int i = 0; i < 40; ++i)
        log += "127.0.0.1 - - [12/Dec/2026:10:00:" + std::to_string(10 + i) + " +0000] \"GET / HTTP/1.1\" 200 12\n";
    // The 41st line is over 600 characters, wider than the 320-pixel panel. With the heading that
    // makes 42 rows.
    log += "127.0.0.1 - - \"GET /" + std::string(600, 'w') + " HTTP/1.1\" 404 0\n";
    w.settings->WriteString("HTTPServer", "AccessLog", w.dir.Write("access.log", log));
    w.form->resize(320, 200);
    w.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
    ASSERT_NE(w.form->ToolBar, nullptr);
    // Exactly two actions: the first shows the error log, the second the access log.
    const QList<QAction*> buttons = w.form->ToolBar->actions();
    ASSERT_EQ(buttons.size(), 2);
    QTest::mouseClick(w.form->ToolBar->widgetForAction(buttons[0]), Qt::LeftButton);
    EXPECT_EQ(w.Rows(), std::vector<std::string>{"Unable to find error log! Please check environment options"});
    QTest::mouseClick(w.form->ToolBar->widgetForAction(buttons[1]), Qt::LeftButton);
    QCoreApplication::processEvents();
    const std::vector<std::string> rows = w.Rows();
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_EQ(rows[0], "LAST PART OF ACCESS LOG");
    EXPECT_TRUE(w.form->LogListBox->horizontalScrollBar()->maximum() > 0) << "the wide line can be scrolled to";
}

TEST(LogForm, TheLogRowsAre13PixelsHigh)
{
    LogWindow w;
    w.form->resize(320, 200);
    w.form->show();
    w.form->ErrorLogClick();
    QListWidget& list = *w.form->LogListBox;
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(w.form->LogListBox->ItemHeight(), 13);
    // The height is checked both as the list's setting and as the rectangle the view gives the
    // row.
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), 13);
}

TEST(LogForm, ClosingEmptiesTheListAndAShownLogFollowsItsFile)
{
    LogWindow w;
    const std::string path = w.dir.Write("error.log", "one\n");
    w.settings->WriteString("HTTPServer", "ErrorLog", path);
    w.form->ErrorLogClick();
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"LAST PART OF ERROR LOG", "one"}));

    // The second line arrives in two pieces. The first loop waits for four rows, which may end in
    // "thr"; the second waits for "three". The exact rows checked afterwards show that the half
    // line was completed in place, not added as a row of its own.
    w.Append(path, "two\nthr");
    w.Append(path, "ee\n");
    QElapsedTimer clock;
    clock.start();
    while (w.Rows().size() < 4 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    while (w.Rows().back() != "three" && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"LAST PART OF ERROR LOG", "one", "two", "three"}));

    // Closing a shown window empties the list, hides the window and stops following the file.
    w.form->show();
    w.form->close();
    EXPECT_TRUE(w.Rows().empty());
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_TRUE(w.form->ShownFile().empty()) << "a closed window follows no file";
}

TEST(LogForm, SpecialFilesAreRefusedAtOnceWithTheirReason)
{
    LogWindow w;
    const TSpecialFiles special(w.dir);
    std::vector<TSpecialFile> files = special.Files;
    // /dev/zero is added to the special files because a read of it never ends.
    files.push_back({"endless device", "/dev/zero", "Is a device"});
    for (const TSpecialFile& file : files) {
        SCOPED_TRACE(file.Kind);
        w.settings->WriteString("HTTPServer", "ErrorLog", file.Path);
        // Made before each click, so that Fired() reports whether the window waited on a pipe.
        TPipeWatchdog watchdog(special.Pipes());
        QElapsedTimer clock;
        clock.start();
        w.form->ErrorLogClick();
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_FALSE(watchdog.Fired()) << "the window waited on the file";
        const std::vector<std::string> rows = w.Rows();
        ASSERT_EQ(rows.size(), 1u);
        // A folder gives the not-found message. Every other refused file gives "Cannot open file"
        // with its path and reason.
        if (file.Kind == "folder")
            EXPECT_EQ(rows[0], "Unable to find error log! Please check environment options");
        else
            EXPECT_EQ(rows[0], "Cannot open file \"" + file.Path + "\". " + file.Reason);
        EXPECT_TRUE(w.form->ShownFile().empty()) << "a refused file is not followed";
    }
}

TEST(LogForm, AHugeLogAndOneThatGrowsByMuchAreReadOnlyInPart)
{
    LogWindow w;
    // A sparse log of 3 GB: only its last 10240 bytes are read.
    const std::string path = w.dir.Write("access.log", "");
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Truncating to 6 bytes short of 3 GiB and writing 6 bytes there makes a 3 GiB file that
        // is almost all unwritten zeros. Its last TailBytes are TailBytes-6 zeros and then
        // "\nlast\n", which make the three rows.
        ASSERT_EQ(::ftruncate(fd, (3LL << 30) - 6), 0);
        ASSERT_EQ(::pwrite(fd, "\nlast\n", 6, (3LL << 30) - 6), 6);
        ::close(fd);
    }
    w.settings->WriteString("HTTPServer", "AccessLog", path);
    w.form->AccessLogClick();
    std::vector<std::string> rows = w.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "LAST PART OF ACCESS LOG");
    // WholeLine keeps the whole line, while the row itself shows only its first MaxShownLineBytes.
    EXPECT_EQ(w.form->WholeLine(1), std::string(TLogForm::TailBytes - 6, '\0'));
    EXPECT_EQ(rows[1].substr(0, TLogForm::MaxShownLineBytes), std::string(TLogForm::MaxShownLineBytes, '\0'))
        << "a line longer than the list shows is cut";
    EXPECT_EQ(rows[2], "last");

    // The log grows by 200 MB at once: one look reads only its newest MaxReadBytes.
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The file grows by 200 MiB plus 8 bytes in one step. The form must read only its newest
        // MaxReadBytes, yet still reach "newest".
        const off_t end = (3LL << 30) + (200LL << 20);
        ASSERT_EQ(::ftruncate(fd, end), 0);
        ASSERT_EQ(::pwrite(fd, "\nnewest\n", 8, end), 8);
        ::close(fd);
    }
    QElapsedTimer clock;
    clock.start();
    while (w.Rows().back() != "newest" && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    rows = w.Rows();
    EXPECT_EQ(rows.back(), "newest");
    EXPECT_EQ(rows[0], "LAST PART OF ACCESS LOG");
    // Counts the kept bytes of every row, the heading included, against the first tail plus one
    // read, with an allowance of 64 bytes.
    size_t held = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        held += w.form->WholeLine(static_cast<int>(i)).size();
    EXPECT_LE(held, static_cast<size_t>(TLogForm::TailBytes + TLogForm::MaxReadBytes) + 64) << "the heading and the newest part";
}

TEST(LogForm, AFollowedLogKeepsOnlyItsNewestLinesBelowTheHeading)
{
    LogWindow w;
    const std::string path = w.dir.Write("error.log", "first\n");
    w.settings->WriteString("HTTPServer", "ErrorLog", path);
    w.form->ErrorLogClick();
    std::string more;
    // "first" and the lines e0 to e499 are pushed out. The newest MaxShownLines lines remain, from
    // e500 to the last.
    const int added = TLogForm::MaxShownLines + 500;
    for (int i = 0; i < added; ++i)
        more += "e" + std::to_string(i) + "\n";
    w.Append(path, more);
    const std::string last = "e" + std::to_string(added - 1);
    QElapsedTimer clock;
    clock.start();
    while (w.Rows().back() != last && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const std::vector<std::string> rows = w.Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(TLogForm::MaxShownLines) + 1);
    EXPECT_EQ(rows[0], "LAST PART OF ERROR LOG");
    EXPECT_EQ(rows[1], "e500");
    EXPECT_EQ(rows.back(), last);
}

TEST(LogForm, LongLinesShowTheirStartAndCopyWholeAndTheWindowKeepsBoundedBytes)
{
    LogWindow w;
    const std::string path = w.dir.Write("error.log", "first\n");
    w.settings->WriteString("HTTPServer", "ErrorLog", path);
    w.form->resize(400, 300);
    w.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
    w.form->ErrorLogClick();
    // 1 MB lines, each with its own end.
    const auto line = [](int i) { return "[error] " + std::to_string(i) + " " + std::string((1 << 20) - 64, 'x'); };
    // Four lines more than MaxKeptBytes holds, so the oldest lines must be dropped. Each append
    // waits until its line is shown, so every line arrives as its own growth of the file.
    const int count = static_cast<int>(TLogForm::MaxKeptBytes >> 20) + 4;
    for (int i = 0; i < count; ++i) {
        w.Append(path, line(i) + "\n");
        QElapsedTimer clock;
        clock.start();
        while (w.Rows().back().rfind("[error] " + std::to_string(i) + " ", 0) != 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const std::vector<std::string> rows = w.Rows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "LAST PART OF ERROR LOG");
    EXPECT_EQ(rows.back().rfind("[error] " + std::to_string(count - 1) + " ", 0), 0u);
    size_t kept = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LE(rows[i].size(), TLogForm::MaxShownLineBytes + 3) << "row " << i << " shows only the line's start";
        kept += w.form->WholeLine(static_cast<int>(i)).size();
    }
    // The whole lines held, not only the cut rows, stay within MaxKeptBytes.
    EXPECT_LE(kept, TLogForm::MaxKeptBytes) << "the window is bounded in bytes";
    EXPECT_NE(rows[1].rfind("first", 0), 0u) << "the oldest lines went first";
    EXPECT_TRUE(w.form->LogListBox->uniformItemSizes());

    // The last row, clicked and copied with Ctrl+C, gives the whole line.
    TExTextListBox& list = *w.form->LogListBox;
    // The last row is scrolled into view and clicked at its centre to select it. Ctrl+C must then
    // copy the whole 1 MiB line, not the cut start shown in the row.
    const int last = list.count() - 1;
    list.scrollToItem(list.item(last));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(last)).center());
    ASSERT_TRUE(list.item(last)->isSelected());
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().toStdString() == line(count - 1));
}

TEST(LogForm, ARotatedLogIsFollowedInItsNewFile)
{
    LogWindow w;
    const std::string path = w.dir.Write("access.log", "before rotation\n");
    w.settings->WriteString("HTTPServer", "AccessLog", path);
    w.form->AccessLogClick();
    ASSERT_EQ(w.Rows(), (std::vector<std::string>{"LAST PART OF ACCESS LOG", "before rotation"}));
    // The log is renamed away, and a moment later a new one is made under its name.
    ASSERT_EQ(std::rename(path.c_str(), (path + ".1").c_str()), 0);
    QTest::qWait(500);
    // The new line is longer than the 16 bytes already read from the old file, and it appears
    // whole, so the new file is read from its start.
    w.Append(path, "after rotation, a longer line than the first one\n");
    QElapsedTimer clock;
    clock.start();
    while (w.Rows().back() != "after rotation, a longer line than the first one" && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"LAST PART OF ACCESS LOG", "before rotation",
                                                 "after rotation, a longer line than the first one"}));
    // Following goes on in the new file after the rotation.
    w.Append(path, "and on\n");
    clock.restart();
    while (w.Rows().back() != "and on" && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(w.Rows().back(), "and on");
}

TEST(LogForm, AnyBytesOfALogShowAsAtMostItsLastTenKilobytes)
{
    LogWindow w;
    const std::string path = w.dir.File("error.log");
    w.settings->WriteString("HTTPServer", "ErrorLog", path);
    fuzz::TFuzzOptions options;
    options.Cases = 300;
    options.MaxInputSize = 64 << 10;
    // Line ends of each kind, NUL and a multi-byte sequence are spliced into the mutated inputs.
    options.Dictionary = {"\r\n", "\r", "\n", std::string(1, '\0'), "[error] ", "\xC3\xBC"};
    const std::vector<std::string> seeds = {
        "[Sat Dec 12 10:00:00 2026] [error] PHP Warning: x in /srv/a.php on line 3\n",
        "127.0.0.1 - - [12/Dec/2026:10:00:00 +0000] \"GET / HTTP/1.1\" 200 12\r\nlast without end",
    };
    fuzz::FuzzReader("server log", seeds, [&](const std::string& bytes) {
        {
            // The temporary stream is flushed and closed when this block ends, before the click
            // reads the file.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        w.form->ErrorLogClick();
        const std::vector<std::string> rows = w.Rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], "LAST PART OF ERROR LOG");
        size_t shown = 0;
        for (size_t i = 1; i < rows.size(); ++i)
            shown += rows[i].size();
        EXPECT_LE(shown, static_cast<size_t>(TLogForm::TailBytes));
    }, options);
}

TEST(OutputForm, TheOutputWindowDocksAnywhereButAtTheTop)
{
    TExForm owner(nullptr);
    auto* style = new TExDockVSNetStyle(&owner);
    TOutputForm output(style);
    EXPECT_EQ(output.Name(), "OutputForm");
    EXPECT_EQ(output.Caption(), "Output");
    // Docking at the top is refused while docking at the bottom is allowed; the form also uses the
    // style it was given and starts hidden.
    EXPECT_FALSE(output.DockClient()->TopDock());
    EXPECT_TRUE(output.DockClient()->BottomDock());
    EXPECT_EQ(output.DockClient()->DockStyle(), style);
    EXPECT_FALSE(output.isVisible());
}

TEST(OutputForm, TheMessagesShowInCourierOf13PixelsOn13PixelRows)
{
    TExForm owner(nullptr);
    auto* style = new TExDockVSNetStyle(&owner);
    TOutputForm output(style);
    output.resize(600, 200);
    output.show();
    TExTextListBox& list = *output.OutputEdit;
    EXPECT_TRUE(QFontInfo(list.font()).fixedPitch()) << "Courier, or the fixed-pitch font standing in for it";
    EXPECT_EQ(QFontInfo(list.font()).pixelSize(), 13);
    list.Items().Add("PHP Parse error:  syntax error in /srv/www/a.php on line 12");
    list.Items().Add("Errors parsing /srv/www/a.php");
    EXPECT_EQ(list.ItemHeight(), 13);
    // The second row starts at 13, so rows follow each other with no gap.
    EXPECT_EQ(list.visualItemRect(list.item(1)).top(), 13);
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 13);
}

TEST(OutputForm, AMessageNamesItsFileAndLine)
{
    struct Case {
        std::string Message;
        bool Found;
        std::string File;
        int Line;
    };
    const std::vector<Case> cases = {
        {"PHP Parse error:  syntax error, unexpected end of file in /srv/www/a.php on line 12", true,
         "/srv/www/a.php", 12},
        {"Parse error: syntax error, unexpected token \"in\" in /srv/www/b~znt~.php on line 3", true,
         "/srv/www/b~znt~.php", 3},
        {"PHP Fatal error:  Cannot redeclare f() in /home/me/my files in here/c.php on line 7", true,
         "/home/me/my files in here/c.php", 7},
        {"Warning: something on line 40", true, "", 40},
        {"No syntax errors detected in /srv/www/a.php", false, "", 0},
        {"Errors parsing /srv/www/a.php", false, "", 0},
        {"an error in /srv/www/a.php on line ", false, "", 0},
        {"an error in /srv/www/a.php on line 0", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // These start as markers, and they are checked only when a location is found.
        std::string file = "unchanged";
        int line = -1;
        EXPECT_EQ(ParseMessageLocation(c.Message, file, line), c.Found);
        if (c.Found) {
            EXPECT_EQ(file, c.File);
            EXPECT_EQ(line, c.Line);
        }
    }
}

TEST(OutputForm, ADoubleClickOnAMessageWithALineAsksForThatLine)
{
    TExForm owner(nullptr);
    auto* style = new TExDockVSNetStyle(&owner);
    TOutputForm output(style);
    output.resize(600, 200);
    output.show();
    TStrings& items = output.OutputEdit->Items();
    items.Add("PHP Parse error:  syntax error, unexpected end of file in /srv/www/a.php on line 12");
    items.Add("Errors parsing /srv/www/a.php");
    std::vector<std::pair<std::string, int>> asked;
    output.OnShowLine = [&](const std::string& file, int line) { asked.emplace_back(file, line); };
    QListWidget& list = *output.OutputEdit;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&output));

    // Row 1 names no line, so the double-click must not call OnShowLine.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    EXPECT_TRUE(asked.empty()) << "a message without a line asks for nothing";
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"/srv/www/a.php", 12}}));
    // 3 pixels above the bottom of the 200-pixel viewport, far below the two 13-pixel rows, so no
    // row is hit.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 3));
    EXPECT_EQ(asked.size(), 1u) << "a double-click below the messages asks for nothing";
}
