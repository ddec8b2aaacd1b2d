// Opening several files at once (a drop, a multi-file Open): every file that can be opened
// opens, in order, and the ones that cannot are named once, each with its reason. The file given
// last, the one left in front, is drawn before the others are made.

#include "src/run/ShellTestSupport.h"

#include "support/WaitFor.h"

#include <QBackingStore>
#include <QMdiSubWindow>
#include <QPaintDevice>

#include <algorithm>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Fixture for opening several files through DropFiles, OpenFiles and the Open command; its helpers
// read document order, the active document and the screen's picture of the document area.
struct OpenSeveralFiles : ShellTest {
    // A file-system entry that exists, is no folder, and cannot be read, even by root.
    void MakeUnreadable(const std::string& path)
    {
        // A bound Unix socket leaves a socket entry at the path, and opening a socket entry as a
        // file fails whatever the caller's privileges; the descriptor is kept so that TearDown can
        // close it.
        SocketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most sizeof(sun_path) - 1 bytes are copied, and the zero-initialised address keeps
        // the last byte as the terminator, so the work path must fit in that space.
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(SocketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    void TearDown() override
    {
        // SocketFd stays -1 in tests that never call MakeUnreadable, so nothing is closed for
        // them.
        if (SocketFd >= 0)
            ::close(SocketFd);
        ShellTest::TearDown();
    }
    int SocketFd = -1;

    // The names come from the form's document list rather than the tabs, so comparing them with
    // TabTexts checks that both orders agree.
    std::vector<std::string> DocumentNames() const
    {
        std::vector<std::string> names;
        for (const TCodeEditorForm* document : Form->Documents())
            names.push_back(ExtractFileName(document->FileName()));
        return names;
    }
    std::string ActiveName() const
    {
        const TCodeEditorForm* document = Form->ActiveEditorForm();
        // Gives an empty string when no editor form is active, for example after CloseAll.
        return document ? ExtractFileName(document->FileName()) : "";
    }
    // The share of clearly coloured pixels (highlighted text, not the greys of an empty editor)
    // that the window's picture on the screen has over the document area; -1 when it cannot be
    // read.
    double ColouredShareOnScreen() const
    {
        QBackingStore* store = Form->backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        // Only a backing store that paints into a QImage can be read pixel by pixel; any other
        // device gives -1, which the first check of the drawing test turns into a failure.
        if (!device || device->devType() != QInternal::Image)
            return -1;
        const QImage& screen = *static_cast<QImage*>(device);
        // The viewport's corner is mapped into the form's coordinates, the ones the backing-store
        // image uses.
        const QRect area(Form->MDIArea->viewport()->mapTo(Form.get(), QPoint(0, 0)), Form->MDIArea->viewport()->size());
        long coloured = 0, all = 0;
        // Both loops also stop at the image's edge, in case the area reaches past it.
        for (int y = area.top(); y <= area.bottom() && y < screen.height(); ++y)
            for (int x = area.left(); x <= area.right() && x < screen.width(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                // A pixel counts as coloured when its brightest and darkest channels differ by
                // more than 80: (200,60,60) differs by 140 and counts, while a grey like
                // (128,128,128) differs by 0 and does not.
                const int high = std::max({c.red(), c.green(), c.blue()});
                const int low = std::min({c.red(), c.green(), c.blue()});
                coloured += high - low > 80;
                ++all;
            }
        // all stays zero when the area lies wholly outside the image, so that case also gives -1.
        return all > 0 ? static_cast<double>(coloured) / all : -1;
    }
    void CloseAll()
    {
        // Each close must succeed; where a document is unsaved, the caller queues the answer
        // first, as the typed-into test does with IDNO.
        for (TCodeEditorForm* document : Form->Documents())
            ASSERT_TRUE(Close(document));
        ASSERT_TRUE(Form->Documents().empty());
    }
    // A file whose first lines are long highlighted strings.
    std::string WriteShown(const std::string& name) const
    {
        // Twenty assignments of a 120-character quoted string give enough highlighted text for the
        // coloured share to pass 0.01.
        std::string text = "<?php\n";
        for (int i = 0; i < 20; ++i)
            text += "$v" + std::to_string(i) + " = '" + std::string(120, 'M') + "';\n";
        return WriteWork(name, text);
    }
};

} // namespace

TEST_F(OpenSeveralFiles, ARefusedFileDoesNotStopTheOthersAndAllRefusalsAreNamedOnce)
{
    Start();
    MakeUnreadable(Work("socket.php"));
    Dir.Write("work/folder/.keep", "");
    // Three openable files alternate with a socket entry, a folder and a missing file, so each
    // kind of refusal comes between files that do open.
    const std::vector<std::string> dropped = {WriteWork("a.php", "a"), Work("socket.php"), Work("folder"),
                                              WriteWork("b.php", "b"), Work("missing.php"), WriteWork("c.php", "c")};
    // A single IDOK is queued because all refusals are expected in one warning box.
    Answers = {IDOK};
    Form->DropFiles(dropped);
    // The warning is shown only after the openings, so the test waits for it before checking the
    // tabs.
    ASSERT_TRUE(WaitFor([&] { return !Questions.empty(); }, 10000));
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "b.php", "c.php"}));
    ASSERT_EQ(Questions.size(), 1u) << "one message for all refused files";
    const std::string& text = Questions[0].Text;
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_NE(text.find(Work("socket.php")), std::string::npos) << text;
    EXPECT_NE(text.find(Work("folder") + " is a folder"), std::string::npos) << text;
    EXPECT_NE(text.find("Document " + Work("missing.php") + " not found"), std::string::npos) << text;
    EXPECT_EQ(text.find("a.php"), std::string::npos) << "opened files are not named: " << text;
}

TEST_F(OpenSeveralFiles, TheOpenCommandOpensEveryChosenFileItCan)
{
    Start();
    MakeUnreadable(Work("socket.php"));
    const std::vector<std::string> chosen = {Work("socket.php"), WriteWork("x.php", "x"), WriteWork("y.css", "y")};
    // The hook accepts the dialog with the refused socket first in Files, so a refusal at the head
    // of the list must not stop x.php and y.css.
    Form->OpenDialog.ExecuteHook = [&](TFileDialog& dialog) {
        dialog.FileName = chosen.front();
        dialog.Files = chosen;
        return true;
    };
    Answers = {IDOK};
    Form->acOpenFile->Execute();
    ASSERT_TRUE(WaitFor([&] { return !Questions.empty(); }, 10000));
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"x.php", "y.css"}));
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_NE(Questions[0].Text.find(Work("socket.php")), std::string::npos) << Questions[0].Text;
}

TEST_F(OpenSeveralFiles, AFolderGivenToOpenIsCalledAFolder)
{
    Start();
    Dir.Write("work/site/.keep", "");
    Answers = {IDOK};
    // The folder message is checked right after the call, without waiting, so OpenFile shows it
    // before returning.
    EXPECT_EQ(Form->OpenFile(Work("site"), false, 0), nullptr);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{Work("site") + " is a folder, not a document"});
    EXPECT_TRUE(Form->Documents().empty());
}

TEST_F(OpenSeveralFiles, TheFileGivenLastIsOnTheScreenBeforeTheOthersAreMade)
{
    Start();
    // The window must be exposed before its backing store holds a picture that can be read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const std::vector<std::string> given = {WriteWork("a.php", "<?php\n$a = 1;\n"), WriteWork("b.css", "b {}\n"),
                                            WriteWork("c.js", "var c;\n"), WriteShown("shown.php")};
    ASSERT_GE(ColouredShareOnScreen(), 0.0) << "the screen's picture cannot be read here";
    // Before the drop there is no document, so fewer than 0.1% of the viewport's pixels may be
    // coloured.
    EXPECT_LT(ColouredShareOnScreen(), 0.001) << "nothing coloured before the open";

    // What the screen showed as the first of the other files was made.
    double colouredThen = -1;
    std::vector<std::string> tabsThen;
    // The picture and the tabs are recorded only at the first activation of a document other than
    // shown.php; if the picture could not be read then (-1), a later activation tries again.
    const QMetaObject::Connection watch =
        QObject::connect(Form->MDIArea, &QMdiArea::subWindowActivated, [&](QMdiSubWindow* window) {
            auto* document = dynamic_cast<TCodeEditorForm*>(window);
            if (colouredThen < 0 && document && ExtractFileName(document->FileName()) != "shown.php") {
                colouredThen = ColouredShareOnScreen();
                tabsThen = TabTexts();
            }
        });
    Form->DropFiles(given);
    ASSERT_TRUE(WaitFor([&] { return TabTexts().size() == 4; }, 10000));
    Flush();
    // Disconnected before colouredThen and tabsThen, which the lambda captures by reference, go
    // out of scope.
    QObject::disconnect(watch);

    EXPECT_GT(colouredThen, 0.01) << "the last file's text was drawn first";
    // At that moment shown.php is the first tab, so the other files are placed before it
    // afterwards.
    EXPECT_EQ(tabsThen.front(), "shown.php");
    // The others open behind it in the order given, and it stays in front, last.
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "b.css", "c.js", "shown.php"}));
    EXPECT_EQ(DocumentNames(), TabTexts());
    EXPECT_EQ(ActiveName(), "shown.php");
    EXPECT_EQ(Form->FileTabs->currentIndex(), 3);
    EXPECT_GT(ColouredShareOnScreen(), 0.01);
    const TCodeEditorForm* shown = Form->ActiveEditorForm();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isMaximized());
    EXPECT_TRUE(shown->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Next Window goes round in the order given: from the last to the first.
    Form->acWndNext->Execute();
    QApplication::processEvents();
    EXPECT_EQ(ActiveName(), "a.php");
    Form->acWndPrevious->Execute();
    QApplication::processEvents();
    EXPECT_EQ(ActiveName(), "shown.php");
}

TEST_F(OpenSeveralFiles, WhatIsDoneToTheShownFileBeforeTheOthersOpenStays)
{
    Start();
    const std::string a = WriteWork("a.php", "a"), b = WriteWork("b.php", "b"), shown = WriteShown("shown.php");

    // Typed into: the text and its unsaved state stay when it moves behind the others.
    Form->DropFiles({a, b, shown});
    ASSERT_EQ(ActiveName(), "shown.php");
    // The typing happens right after DropFiles returns, before the other two tabs exist, which the
    // wait below confirms.
    Type("x");
    ASSERT_TRUE(WaitFor([&] { return TabTexts().size() == 3; }, 10000));
    Flush();
    // The trailing asterisk marks the unsaved document.
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "b.php", "shown.php*"}));
    TCodeEditorForm* document = Form->ActiveEditorForm();
    ASSERT_NE(document, nullptr);
    // The x was typed at the start of the text, before "<?php".
    EXPECT_EQ(document->Editor()->GetAllText().substr(0, 6), "x<?php");
    EXPECT_TRUE(document->Editor()->ContentModified());
    // IDNO is queued for the save question that CloseAll raises for the modified document.
    Answers = {IDNO};
    CloseAll();

    // Closed: the others open all the same, and the closed one is among the recent files.
    Form->DropFiles({a, b, shown});
    ASSERT_EQ(ActiveName(), "shown.php");
    // The shown document is closed before the waiting files have opened.
    ASSERT_TRUE(Close(Form->ActiveEditorForm()));
    ASSERT_TRUE(WaitFor([&] { return TabTexts().size() == 2; }, 10000));
    Flush();
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"a.php", "b.php"}));
    // b.php, the last of the remaining files, becomes active.
    EXPECT_EQ(ActiveName(), "b.php");
    ASSERT_GT(Form->RecentFileList.Count(), 0);
    // The document closed last heads the recent list.
    EXPECT_EQ(Form->RecentFileList[0], shown);
}

TEST_F(OpenSeveralFiles, AnOpenBeforeTheOthersHaveOpenedComesAfterThem)
{
    // Each case is an open made right after a drop, with the document order and active name
    // expected once everything has opened.
    struct Case {
        const char* Name;
        std::function<void(OpenSeveralFiles& test)> OpenInBetween;
        std::vector<std::string> Documents;
        const char* Active;
    };
    const std::vector<Case> cases = {
        {"a new file", [](OpenSeveralFiles& t) { t.Form->OpenFile(t.Work("d.php"), false, 0); },
         {"a.php", "b.php", "c.php", "d.php"}, "d.php"},
        {"a file given before", [](OpenSeveralFiles& t) { t.Form->OpenFile(t.Work("a.php"), false, 0); },
         {"a.php", "b.php", "c.php"}, "a.php"},
        {"the file shown", [](OpenSeveralFiles& t) { t.Form->OpenFile(t.Work("c.php"), false, 0); },
         {"a.php", "b.php", "c.php"}, "c.php"},
        {"several files (a second start's)",
         [](OpenSeveralFiles& t) { t.Form->OpenFiles({t.Work("d.php"), t.Work("e.php")}); },
         {"a.php", "b.php", "c.php", "d.php", "e.php"}, "e.php"},
    };
    Start();
    for (const char* name : {"a.php", "b.php", "d.php", "e.php"})
        WriteWork(name, name);
    // c.php is the last file dropped, the one shown first, so it gets the long highlighted text.
    WriteShown("c.php");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->DropFiles({Work("a.php"), Work("b.php"), Work("c.php")});
        // Runs right after DropFiles returns, while a.php and b.php are still waiting to open.
        c.OpenInBetween(*this);
        ASSERT_TRUE(WaitFor([&] { return DocumentNames() == c.Documents && ActiveName() == c.Active; }, 10000))
            << ::testing::PrintToString(DocumentNames()) << " " << ActiveName();
        // Nothing that waited changes the order afterwards.
        QTest::qWait(50);
        Flush();
        EXPECT_EQ(DocumentNames(), c.Documents);
        EXPECT_EQ(TabTexts(), c.Documents);
        EXPECT_EQ(ActiveName(), c.Active);
        // Every case drops the same three files again, so the previous case's documents must be
        // gone first.
        CloseAll();
    }
}

TEST_F(OpenSeveralFiles, FilesWaitingToOpenAreNotOpenedOnceTheWindowHasClosed)
{
    Start();
    Form->DropFiles({WriteWork("a.php", "a"), WriteWork("b.php", "b"), WriteShown("shown.php")});
    // The window closes right after the drop, when only shown.php, the one made first, exists.
    ASSERT_TRUE(Form->close());
    // 1.5 seconds give any queued openings time to run before the check that none did.
    QTest::qWait(1500);
    Flush();
    EXPECT_EQ(DocumentNames(), std::vector<std::string>{"shown.php"});
}
