// The code explorer in the running shell: documents are scanned when opened and again a second
// after typing stops, an activated document shows its page without a new scan, and closing a
// document, Close All or the program's end during a scan is safe and leaves nothing behind. A
// large page fills the tree in turns of the event loop and ends as the tree built at once would.

#include "code/zuCodeExplorerForm.h"
#include "code/zuPHPParser.h"
#include "search/zuConfirmationForm.h"
#include "search/zuReplaceForm.h"

#include "src/run/ShellTestSupport.h"
#include "support/WaitFor.h"

#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>

namespace {

// Builds a PHP page of `count` one-line functions named f0 up to f(count - 1), each with one
// parameter. Functions(2) gives "<?php\n" followed by the lines for f0 and f1. The tests use it
// for pages large enough that scanning them takes time.
std::string Functions(int count)
{
    std::string text = "<?php\n";
    for (int i = 0; i < count; ++i)
        text += "function f" + std::to_string(i) + "($a) { return $a; }\n";
    return text;
}

// The processor time, in clock ticks, that this process's thread named `name` has used; -1
// when no thread has that name.
long ThreadCpuTicks(const std::string& name)
{
    // Walks every thread of this process through the Linux /proc task folders. The first thread
    // whose name matches wins.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        // getline drops the newline that ends the comm file, so the name can be compared as it
        // stands.
        std::getline(comm, threadName);
        if (threadName != name)
            continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        // After the name in brackets: state, then ten fields, then user and system time.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        // Eleven reads skip the state and the ten fields after it. What remains starts with user
        // time and then system time.
        for (int i = 0; i < 11; ++i)
            fields >> field;
        long user = 0, system = 0;
        fields >> user >> system;
        return user + system;
    }
    // Reached only when no thread has the name. Callers assert on the -1 to tell a missing thread
    // from an idle one.
    return -1;
}

// Collects the texts of the page's top-level items in page order, not in tree order. A null page
// gives an empty list, because the loop tests the page before each read.
std::vector<std::string> Names(const TPHPPageRef& page)
{
    std::vector<std::string> names;
    for (int i = 0; page && i < page->Count(); ++i)
        names.push_back(NodeText(*page->Items(i)));
    return names;
}

// Each test starts the shell, takes its code explorer and makes the explorer's contents, so its
// tree exists before any document opens.
struct CodeExplorerTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        Explorer = Form->CodeExplorerForm();
        ASSERT_NE(Explorer, nullptr);
        // The explorer in use, as once it has shown.
        Explorer->MakeContents();
    }
    // Waits until every request has come back.
    bool Settled(int ms = 5000)
    {
        // Polls until no parse request is outstanding. It returns false once `ms` passes, so
        // callers wrap it in ASSERT_TRUE and stop rather than read a half-finished state.
        return WaitFor([&] { return Explorer->PendingRequests() == 0; }, ms);
    }
    TCodeEditorForm* OpenPHP(const std::string& name, const std::string& text)
    {
        // Writes the text into the work folder and opens it in the shell. EXPECT rather than
        // ASSERT lets the helper return the document, or null, to the caller.
        TCodeEditorForm* document = Open(WriteWork(name, text));
        EXPECT_NE(document, nullptr);
        return document;
    }

    // The tree as text: each node's text, children indented by two blanks, "+" before an
    // expanded node with children.
    std::vector<std::string> Tree() const
    {
        // Starts below the hidden root, so the root itself never appears. An empty tree gives an
        // empty list.
        std::vector<std::string> lines;
        Walk(Explorer->Tree1->HiddenRoot(), "", lines);
        return lines;
    }
    void Walk(PLazyNode parent, const std::string& indent, std::vector<std::string>& lines) const
    {
        for (PLazyNode node = parent->ChildHead; node; node = node->NextLink) {
            // "+" needs both children and the expanded state. A collapsed class and a childless
            // node both show their text alone.
            const bool open = node->ChildHead && Explorer->Tree1->GetNodeExpanded(node);
            lines.push_back(indent + (open ? "+" : "") + Explorer->Tree1->GetCellText(node, NoColumn).toStdString());
            // Depth-first recursion, so each node's children follow it directly, two blanks
            // further in than their parent.
            Walk(node, indent + "  ", lines);
        }
    }
    PLazyNode Node(const std::string& text, PLazyNode parent = nullptr) const
    {
        // Searches only the direct children of `parent`, or the top level when it is null, and
        // returns the first match. With duplicate texts, such as two "f()", this is the one higher
        // in the tree.
        for (PLazyNode node = (parent ? parent : Explorer->Tree1->HiddenRoot())->ChildHead; node; node = node->NextLink)
            if (Explorer->Tree1->GetCellText(node, NoColumn).toStdString() == text)
                return node;
        return nullptr;
    }
    QPoint Centre(PLazyNode node) const
    {
        // Scrolls the node into view first, so the point lies inside the viewport when a mouse
        // event is sent there.
        Explorer->Tree1->MakeNodeVisible(node);
        return Explorer->Tree1->NodeDisplayRect(node, NoColumn, true).ToQt().center();
    }
    void Reparse(TCodeEditorForm* document, const std::string& text)
    {
        // Replaces the whole text and asks for a scan at once instead of waiting for the code
        // timer. It then waits for the result, so the tree is up to date when the helper returns.
        document->Editor()->SetAllText(text);
        Explorer->RequestParse(document, TCodeExplorerForm::prkParse);
        ASSERT_TRUE(Settled());
    }
    // Shows the explorer as a floating window large enough for the trees of the tests.
    void ShowExplorer()
    {
        Explorer->resize(300, 400);
        Explorer->Show();
        // Lets the window lay itself out before any clicks are aimed at node rectangles.
        QApplication::processEvents();
    }

    // Set in SetUp from the shell's form. The fixture never deletes it.
    TCodeExplorerForm* Explorer = nullptr;
};

} // namespace

TEST(CodeExplorerText, NodeTextsOfEachKind)
{
    // One object of each node kind. TPHPParameter has no text of its own in the tree, so it falls
    // to the "unknown type" case.
    TPHPClass plain("A", "");
    TPHPClass derived("A", "B");
    TPHPFunction function("connect", "$host, $port = 80");
    TPHPVar var("$a = 1");
    TPHPInclude include("'x.php'", "include");
    TPHPParameter other("$p", "");
    EXPECT_EQ(NodeText(plain), "A");
    EXPECT_EQ(NodeText(derived), "A extends B");
    EXPECT_EQ(NodeText(function), "connect($host, $port = 80)");
    // A function without a name still shows its parameter list in brackets.
    EXPECT_EQ(NodeText(TPHPFunction("", "$x")), "($x)");
    EXPECT_EQ(NodeText(var), "$a = 1");
    EXPECT_EQ(NodeText(include), "x.php");
    EXPECT_EQ(NodeText(other), "unknown type");
}

TEST(CodeOutline, EachLevelIsSortedByTextWithoutCaseEqualTextsInPageOrder)
{
    // The page uses \r\n breaks, so the item lines checked below also test line counting for that
    // break. Three functions share the text "b()" when case is ignored.
    const TPHPPageRef page = ScanPHPText("<?php\r\nfunction b() {}\r\nclass A extends Z { function y() {} function X() {} }\r\n"
                                         "function B() {}\r\ninclude 'a.php';\r\nfunction b() {}\r\nclass C {}",
                                         nullptr);
    const TCodeOutline outline(*page);
    // Each line shows the entry text, its kind number and its line, read through the caret of the
    // item the entry stands for.
    const auto listing = [&](std::span<const TCodeOutline::TEntry> level) {
        std::vector<std::string> lines;
        for (const TCodeOutline::TEntry& entry : level)
            lines.push_back(std::string(entry.Text()) + " k" + std::to_string(entry.Kind) + " @" +
                            std::to_string(dynamic_cast<const TPHPCaret&>(*outline.Item(entry)).Line));
        return lines;
    };
    // Sorting ignores case, so b() @2, B() @4 and b() @6 keep their page order. "a.php" sorts
    // between "A extends Z" and "b()". The kinds are 0 for a class, 1 for a function and 3 for an
    // include.
    EXPECT_EQ(listing(outline.TopLevel()), (std::vector<std::string>{"A extends Z k0 @3", "a.php k3 @5", "b() k1 @2",
                                                                     "B() k1 @4", "b() k1 @6", "C k0 @7"}));
    // Members are sorted too, so X() comes before y() although y() is written first.
    EXPECT_EQ(listing(outline.Members(outline.TopLevel()[0])), (std::vector<std::string>{"X() k1 @3", "y() k1 @3"}));
    // Entry 5 is class C, which has no members. Entry 2 is the function b(), which has none by its
    // kind.
    EXPECT_TRUE(outline.Members(outline.TopLevel()[5]).empty());
    EXPECT_TRUE(outline.Members(outline.TopLevel()[2]).empty());
    // Eight entries: six at the top level plus the two members of A.
    EXPECT_EQ(outline.Size(), 8u);
}

TEST(CodeOutline, EachClassAndOnlyAClassListsItsOwnMembers)
{
    // Classes with members, without, and functions between them in the sorted order.
    const TPHPPageRef page = ScanPHPText("<?php\nclass B { function b1() {} var $b2; }\nfunction a() {}\nclass D {}\n"
                                         "function c() {}\nclass E { function e1() {} }\nfunction d() {}\n",
                                         nullptr);
    const TCodeOutline outline(*page);
    std::vector<std::string> listing;
    for (const TCodeOutline::TEntry& entry : outline.TopLevel()) {
        std::string line(entry.Text());
        for (const TCodeOutline::TEntry& member : outline.Members(entry))
            line += " " + std::string(member.Text());
        listing.push_back(line);
    }
    // Within B, "$b2" sorts before "b1()". D lists nothing, and no function line gains members.
    EXPECT_EQ(listing, (std::vector<std::string>{"a()", "B $b2 b1()", "c()", "D", "d()", "E e1()"}));
}

TEST_F(CodeExplorerTest, AnOpenedDocumentIsScannedAndShown)
{
    // Opening alone queues the scan. The test only waits for it and then checks both the
    // document's page and what the explorer shows.
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\nclass A { function m() {} }\nfunction f($x) {}\n");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Names(a->CodePage()), (std::vector<std::string>{"A", "f($x)"}));
    EXPECT_EQ(Explorer->ShownDocument(), a);
    EXPECT_EQ(Explorer->ShownPage(), a->CodePage());
}

TEST_F(CodeExplorerTest, ItemsKeepTheirLinesWhateverBreaksTheFileUses)
{
    // Scanned first from the bytes of the file as loaded, then, once typed in, from the
    // editor's own lines.
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\r\rfunction f() {}\nclass A {\r\n  function m() {}\r}\n");
    ASSERT_TRUE(Settled());
    const auto places = [&] {
        std::vector<std::string> found;
        for (int i = 0; i < a->CodePage()->Count(); ++i) {
            const auto* item = dynamic_cast<TPHPCaret*>(a->CodePage()->Items(i));
            found.push_back(item->Name + "@" + std::to_string(item->Line));
            if (const auto* phpClass = dynamic_cast<const TPHPClass*>(item))
                for (int j = 0; j < phpClass->Members.Count(); ++j) {
                    const auto* member = dynamic_cast<TPHPCaret*>(phpClass->Members.Items(j));
                    found.push_back(member->Name + "@" + std::to_string(member->Line));
                }
        }
        return found;
    };
    // Lines count from 1, and each of \r, \n and \r\n counts as one break.
    EXPECT_EQ(places(), (std::vector<std::string>{"f@3", "A@4", "m@5"}));
    a->Editor()->SetCaretCoord(MakeBufferCoord(1, 2));
    a->Editor()->SetSelectedText("// new\n");
    Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(places(), (std::vector<std::string>{"f@4", "A@5", "m@6"}));
}

TEST_F(CodeExplorerTest, EachLoadOfADocumentsTextIsScannedOnce)
{
    const std::string a = WriteWork("a.php", "<?php function a1() {}");
    const std::string b = WriteWork("b.php", "<?php function b() {}");
    // Turns the shell's General/Reload setting on before any step runs.
    Setting("General", "Reload", "1");
    // Makes the document differ from its file, so reopening or reloading it asks a question first.
    // An ASSERT inside the lambda only returns from the lambda.
    const auto change = [this](TCodeEditorForm* document) {
        document->Editor()->SetSelectedText("// unsaved\n");
        ASSERT_TRUE(document->Editor()->ContentModified());
    };
    TCodeEditorForm* first = nullptr;
    struct Step {
        const char* What;
        std::function<void()> Run;
        std::uint64_t Scans;
        std::vector<std::string> Names;
    };
    // The steps share the shell's state and run in order. Each row gives the scans it may queue
    // and the names the active document's page must then hold.
    const std::vector<Step> steps = {
        {"open", [&] { first = Open(a); }, 1, {"a1()"}},
        {"open another", [&] { Open(b); }, 1, {"b()"}},
        {"activate a scanned one", [&] { Form->MDIArea->setActiveSubWindow(first); }, 0, {"a1()"}},
        {"open an open file", [&] { Open(a); }, 0, {"a1()"}},
        {"open a modified open file, reloading it",
         [&] {
             change(first);
             WriteWork("a.php", "<?php function a2() {}");
             // The Yes answers the question about dropping the unsaved change, so the file's new
             // text is loaded.
             Answers = {IDYES};
             Open(a);
         },
         1, {"a2()"}},
        {"Reload",
         [&] {
             change(first);
             WriteWork("a.php", "<?php function a3() {}");
             Answers = {IDYES};
             Form->ReloadExecute();
         },
         1, {"a3()"}},
        {"changed on disk", [&] { Touch(a, "<?php function a4() {}", 10); Form->ApplicationActivate(); }, 1, {"a4()"}},
        {"new from a template", [&] { Form->OpenFile(WriteWork("t.php", "<?php function t() {}"), true, 0); }, 1, {"t()"}},
    };
    // For each step, the scan counter is read before it runs. Pending events are then delivered
    // and every request is awaited, so the difference counts exactly the scans this step queued.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        const std::uint64_t before = Explorer->ScansQueued();
        step.Run();
        QApplication::processEvents();
        ASSERT_TRUE(Settled());
        // Activating a scanned document and opening an already open file must queue none. Each
        // real load of new text must queue exactly one.
        EXPECT_EQ(Explorer->ScansQueued() - before, step.Scans);
        TCodeEditorForm* active = Form->ActiveEditorForm();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(Names(active->CodePage()), step.Names);
        // The explorer follows whichever document ended up active.
        EXPECT_EQ(Explorer->ShownPage(), active->CodePage());
    }
}

TEST_F(CodeExplorerTest, TypingIsScannedASecondAfterItStops)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\n");
    ASSERT_TRUE(Settled());
    // The page from the opening scan. A later scan gives a different page object, so a changed
    // pointer marks the typed text's scan.
    const TPHPPageRef before = a->CodePage();
    ASSERT_TRUE(before);
    a->Editor()->SetCaretCoord(MakeBufferCoord(1, 2));
    QElapsedTimer typing;
    typing.start();
    Type("function g() ");
    // Typing marks the document as changed since its last scan. The scan clears the mark again.
    EXPECT_TRUE(a->TypedSinceParse);
    ASSERT_TRUE(WaitFor([&] { return a->CodePage() != before; }, 4000));
    // 900 ms rather than 1000 leaves room for timer slack while still failing a scan that came
    // right after typing.
    EXPECT_GE(typing.elapsed(), 900) << "not before the code timer's second";
    EXPECT_FALSE(a->TypedSinceParse);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Names(a->CodePage()), (std::vector<std::string>{"g()"}));
    EXPECT_EQ(Explorer->ShownPage(), a->CodePage());
}

// Any change of the text is scanned once the code timer runs out, not only typed keys: a
// method renamed by Replace (Yes to All), a paste over its name, the undo of the paste and a cut.
TEST_F(CodeExplorerTest, EveryChangeOfTheTextIsScannedAfterTheCodeTimer)
{
    // Plain, whole-text search settings, so Replace finds every "oldName" however earlier tests
    // left the options.
    SearchCaseSensitive = SearchWholeWords = SearchSelectedOnly = SearchFromCaret = SearchRegExp =
        SearchBackwards = false;
    const auto replaceAll = [this](const std::string& search, const std::string& replace) {
        // Answers each modal dialog Replace opens. The confirmation gets Yes to All, and the
        // replace form is filled in and accepted. The hook is cleared afterwards so later dialogs
        // are not answered.
        Form->ModalHook = [=](QDialog& dialog) {
            if (dynamic_cast<TConfirmationForm*>(&dialog))
                return int(TConfirmationForm::caYesToAll);
            auto& form = dynamic_cast<TReplaceForm&>(dialog);
            form.cmbSearchText->setEditText(QString::fromStdString(search));
            form.cmbReplaceText->setEditText(QString::fromStdString(replace));
            form.accept();
            return form.result();
        };
        Form->acReplace->trigger();
        Form->ModalHook = nullptr;
    };
    const auto selectName = [this](int from, int to) {
        TSrcEdit* editor = Form->ActiveEditor();
        editor->SetSelectionStart(MakeBufferCoord(from, 3));
        editor->SetSelectionEnd(MakeBufferCoord(to, 3));
    };
    struct Step {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Tree;
    };
    // The steps build on each other. "newName" spans columns 12 to 18, so 12..19 covers it for the
    // paste. Undo restores "newName", and cutting 12..15 removes "new" to leave "Name()".
    const std::vector<Step> steps = {
        {"Replace, Yes to All", [&] { replaceAll("oldName", "newName"); }, {"A", "  newName()"}},
        {"Paste over the name",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
             selectName(12, 19);
             Form->acPaste->trigger();
         },
         {"A", "  pasted()"}},
        {"Undo", [&] { Form->acUndo->trigger(); }, {"A", "  newName()"}},
        {"Cut", [&] { selectName(12, 15); Form->acCut->trigger(); }, {"A", "  Name()"}},
    };
    OpenPHP("a.php", "<?php\nclass A {\n  function oldName() {}\n}\n");
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Tree(), (std::vector<std::string>{"A", "  oldName()"}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        // WaitFor gives the code timer time to fire. The EXPECT_EQ after it prints both trees if
        // the wait ran out.
        EXPECT_TRUE(WaitFor([&] { return Tree() == step.Tree; }, 4000));
        EXPECT_EQ(Tree(), step.Tree);
    }
}

TEST_F(CodeExplorerTest, ActivatingAScannedDocumentShowsItsPageWithoutANewScan)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php function a() {}");
    TCodeEditorForm* b = OpenPHP("b.php", "<?php function b() {}");
    ASSERT_TRUE(Settled());
    const TPHPPageRef pageA = a->CodePage();
    ASSERT_TRUE(pageA);
    // The document opened last is the one shown.
    EXPECT_EQ(Explorer->ShownDocument(), b);
    Form->MDIArea->setActiveSubWindow(a);
    QApplication::processEvents();
    ASSERT_TRUE(Settled());
    // The same page object means activation reused the stored page and did not scan again.
    EXPECT_EQ(a->CodePage(), pageA) << "no new scan";
    EXPECT_EQ(Explorer->ShownDocument(), a);
    EXPECT_EQ(Explorer->ShownPage(), pageA);
    // The shown document again: nothing is queued.
    Explorer->RequestParse(a, TCodeExplorerForm::prkIfNoPage);
    EXPECT_EQ(Explorer->PendingRequests(), 0);
}

TEST_F(CodeExplorerTest, ARequestWhileSwitchedOffIsDropped)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php function a() {}");
    ASSERT_TRUE(Settled());
    const TPHPPageRef page = a->CodePage();
    // While switched off, the request is dropped rather than kept for later. Switching back on
    // does not replay it.
    Explorer->SetEnabled(false);
    Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    EXPECT_EQ(Explorer->PendingRequests(), 0);
    Explorer->SetEnabled(true);
    EXPECT_EQ(a->CodePage(), page);
}

TEST_F(CodeExplorerTest, ClosingADocumentWhileItIsScannedIsSafe)
{
    TCodeEditorForm* small = OpenPHP("small.php", "<?php function s() {}");
    ASSERT_TRUE(Settled());
    // Forty thousand functions keep the scan running long enough for the close to land in the
    // middle of it.
    TCodeEditorForm* big = OpenPHP("big.php", Functions(40000));
    Explorer->RequestParse(big, TCodeExplorerForm::prkParse);
    ASSERT_TRUE(Close(big));
    // Checked right after Close, with no wait, so the big document's queued requests must be gone
    // synchronously.
    EXPECT_EQ(Explorer->PendingRequests(), 0) << "its requests are forgotten at once";
    // With big closed, small becomes active and its stored page is shown.
    ASSERT_TRUE(WaitFor([&] { return Explorer->ShownDocument() == small; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Names(Explorer->ShownPage()), (std::vector<std::string>{"s()"}));
}

TEST_F(CodeExplorerTest, CloseAllEmptiesTheTreeAndScansNothing)
{
    OpenPHP("a.php", "<?php function a() {}");
    OpenPHP("b.php", "<?php function b() {}");
    // The large third document makes it likely a scan is still running when Close All happens.
    OpenPHP("c.php", Functions(20000));
    Form->CloseAllExecute();
    // Flush lets the closes finish before anything is checked.
    ShellTest::Flush();
    EXPECT_TRUE(Form->Documents().empty());
    // Close All leaves the explorer switched on but showing no document and no page.
    EXPECT_TRUE(Explorer->Enabled());
    EXPECT_EQ(Explorer->ShownDocument(), nullptr);
    EXPECT_FALSE(Explorer->ShownPage());
    // Checked again after the queue drains, so no late result from a closed document refills the
    // tree.
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(Explorer->ShownPage());
    EXPECT_TRUE(Tree().empty());
}

TEST_F(CodeExplorerTest, TheCodeTimerWithoutDocumentsEmptiesTheTree)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php function a() {}");
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Explorer->ShownPage());
    // Simulates a key press having started the timer just before the last document closes.
    Module->CodeTimer.start(); // as a key press would, then the document closes
    ASSERT_TRUE(Close(a));
    // Firing the handler directly with no documents must stop the timer and clear the shown page
    // instead of scanning.
    Module->CodeTimerTimer();
    EXPECT_FALSE(Module->CodeTimer.isActive());
    EXPECT_FALSE(Explorer->ShownPage());
}

TEST_F(CodeExplorerTest, AReplacedPageIsFreedOnceTheTreeShowsTheNewOne)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php function a() {}");
    ASSERT_TRUE(Settled());
    // A weak_ptr watches the old page without keeping it alive.
    std::weak_ptr<TPHPPage> old = a->CodePage();
    Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    ASSERT_TRUE(Settled());
    // The rescan swaps in a new page object even though the text is unchanged.
    EXPECT_NE(a->CodePage(), old.lock());
    // Let go of on the scanning thread, which frees a large page at no cost to the window.
    EXPECT_TRUE(WaitFor([&] { return old.expired(); }));
}

TEST_F(CodeExplorerTest, TheProgramEndsPromptlyWhileAScanRuns)
{
    // A hundred thousand functions give a scan long enough to time. The opening scan is timed to
    // measure it.
    TCodeEditorForm* big = OpenPHP("big.php", Functions(100000));
    // The scan that opening the document asked for, timed.
    QElapsedTimer scan;
    scan.start();
    ASSERT_TRUE(Settled(120000));
    const qint64 scanMs = scan.elapsed();

    // Scans under way and queued: an end that waited for the running one would take about a
    // whole scan, one that worked through the queue several.
    const long idleTicks = ThreadCpuTicks("PHP parser");
    ASSERT_GE(idleTicks, 0) << "the parser thread is found";
    // Three requests for the same document: one runs and two wait.
    for (int i = 0; i < 3; ++i)
        Explorer->RequestParse(big, TCodeExplorerForm::prkParse);
    // A scan has begun: the parser thread works, and no result has come back yet.
    ASSERT_TRUE(WaitFor([&] { return ThreadCpuTicks("PHP parser") >= idleTicks + 2; }, 30000));
    ASSERT_EQ(Explorer->PendingRequests(), 3);
    QElapsedTimer end;
    end.start();
    // Stop ends the shell while that scan is running and the other two are still queued.
    Stop();
    // Half of one measured scan is below what waiting for the running scan would cost.
    EXPECT_LT(end.elapsed(), scanMs / 2) << "one scan takes " << scanMs << " ms";
    // Stop has torn the form down.
    EXPECT_FALSE(Form);
}

TEST_F(CodeExplorerTest, AnItemShowsItsPlaceInTheActiveDocument)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\n\nclass A {\n  function m($x) {}\n}\n");
    ASSERT_TRUE(Settled());
    const auto* phpClass = dynamic_cast<TPHPClass*>(a->CodePage()->Items(0));
    ASSERT_NE(phpClass, nullptr);
    Explorer->GoToItem(phpClass->Members.Items(0));
    EXPECT_EQ(a->Editor()->GetCaretCoord(), MakeBufferCoord(12, 4));
    EXPECT_EQ(a->MarkedLine(), 4);
    Explorer->GoToItem(phpClass);
    EXPECT_EQ(a->Editor()->GetCaretCoord(), MakeBufferCoord(7, 3));
    // A null item leaves the caret where it was.
    Explorer->GoToItem(nullptr);
    EXPECT_EQ(a->Editor()->GetCaretCoord(), MakeBufferCoord(7, 3));
}

TEST_F(CodeExplorerTest, AnIncludeOpensItsFileRelativeToTheDocument)
{
    const std::string absolute = WriteWork("abs.php", "<?php function abs_f() {}");
    WriteWork("lib/inc.php", "<?php function inc() {}");
    // Items in page order: 0 is 'lib/inc.php', 1 is 'missing.php', 2 is the absolute path, 3 is a
    // path built from a variable, 4 is f().
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\ninclude 'lib/inc.php';\nrequire_once('missing.php');\n"
                                          "include '" + absolute + "';\ninclude $dir . '/x.php';\nfunction f() {}\n");
    ASSERT_TRUE(Settled());
    const TPHPPageRef page = a->CodePage();
    ASSERT_EQ(page->Count(), 5);
    // Neither a file that does not exist nor a path that is not a plain string opens anything.
    EXPECT_FALSE(Explorer->OpenIncludeFile(page->Items(1))) << "a missing file opens nothing";
    EXPECT_FALSE(Explorer->OpenIncludeFile(page->Items(3)));
    EXPECT_FALSE(Explorer->OpenIncludeFile(page->Items(4))) << "a function is no include";
    EXPECT_EQ(Form->Documents().size(), 1u);
    // No question or message was raised for the failed attempts.
    EXPECT_TRUE(Questions.empty()) << "and says nothing";
    ASSERT_TRUE(Explorer->OpenIncludeFile(page->Items(0)));
    // The relative path is taken from the document's own folder, the work folder.
    ASSERT_NE(Form->ActiveEditorForm(), a);
    EXPECT_EQ(Form->ActiveEditorForm()->FileName(), Work("lib/inc.php"));
    // The include opened in its own document and became active, so a is made active again before
    // the next item is opened.
    Form->MDIArea->setActiveSubWindow(a);
    ASSERT_TRUE(Explorer->OpenIncludeFile(page->Items(2)));
    EXPECT_EQ(Form->ActiveEditorForm()->FileName(), absolute);
}

TEST_F(CodeExplorerTest, TheTreeListsEveryLevelSortedByText)
{
    OpenPHP("a.php", "<?php\ninclude 'x.php';\nclass B extends Base {\n  function z($q) {}\n  var $a = 1;\n}\n"
                     "function a() {}\nclass c {}\nfunction f() {}\nfunction f() {}\n");
    ASSERT_TRUE(Settled());
    // Top-level entries sort without case: "a()", "B extends Base", "c", two "f()", then "x.php".
    // B's var and function are sorted under it. The var text carries two blanks as NodeText gives
    // it.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"a()", "B extends Base", "  $a =  1", "  z($q)", "c", "f()", "f()", "x.php"}));
    const auto kind = [&](PLazyNode node) { return Explorer->NodeEntry(node)->Kind; };
    // Kind numbers: 0 is a class, 1 a function, 2 a var and 3 an include.
    EXPECT_EQ(kind(Node("B extends Base")), 0u);
    EXPECT_EQ(kind(Node("a()")), 1u);
    EXPECT_EQ(kind(Node("$a =  1", Node("B extends Base"))), 2u);
    EXPECT_EQ(kind(Node("x.php")), 3u);
}

TEST_F(CodeExplorerTest, AReparseKeepsTheNodesSelectionAndFoldingOfUnchangedEntries)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\nclass K { function m() {} }\nclass L { function n() {} }\nfunction old() {}\nfunction g() {}\n");
    ASSERT_TRUE(Settled());
    TLazyStringTree* tree = Explorer->Tree1;
    PLazyNode k = Node("K");
    PLazyNode l = Node("L");
    PLazyNode g = Node("g()");
    ASSERT_TRUE(k && l && g);
    // K stays expanded. L is expanded and then collapsed, so only K should come back with "+". g
    // is selected.
    tree->SetNodeExpanded(k, true);
    tree->SetNodeExpanded(l, true);
    tree->SetNodeExpanded(l, false);
    tree->SetNodeSelected(g, true);
    // The reparse adds m2 to K, renames old() to renamed() and leaves L and g unchanged.
    Reparse(a, "<?php\nclass K { function m() {} function m2() {} }\nclass L { function n() {} }\nfunction renamed() {}\nfunction g() {}\n");
    // g() now sorts first, since "old()" is gone and "renamed()" sorts last.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"g()", "+K", "  m()", "  m2()", "L", "  n()", "renamed()"}));
    // The same node pointers show that unchanged entries kept their nodes instead of being
    // rebuilt.
    EXPECT_EQ(Node("K"), k);
    EXPECT_EQ(Node("L"), l);
    EXPECT_EQ(Node("g()"), g);
    EXPECT_TRUE(tree->GetNodeSelected(g));
    EXPECT_EQ(Node("old()"), nullptr);
    // Entries after a removed one and duplicate texts find their own nodes.
    Reparse(a, "<?php\nfunction g() {}\nfunction g() {}\n");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"g()", "g()"}));
    EXPECT_TRUE(Node("g()") == g || Node("g()")->NextLink == g);
}

TEST_F(CodeExplorerTest, TypingRebuildsTheTreeAfterTheCodeTimer)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\nfunction a() {}\n");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Tree(), (std::vector<std::string>{"a()"}));
    a->Editor()->SetCaretCoord(MakeBufferCoord(1, 3));
    Type("class Z { function y($p) {} }");
    // Waits for the code timer's scan: the tree grows from one line to "a()", "Z" and its member.
    ASSERT_TRUE(WaitFor([&] { return Tree().size() == 3; }, 4000));
    EXPECT_EQ(Tree(), (std::vector<std::string>{"a()", "Z", "  y($p)"}));
}

TEST_F(CodeExplorerTest, ADoubleClickMovesTheCaretToTheEntry)
{
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\n\n\nfunction far($x) {}\nfunction near() {}\n");
    ASSERT_TRUE(Settled());
    ShowExplorer();
    PLazyNode far = Node("far($x)");
    ASSERT_NE(far, nullptr);
    // A single click first, so the double-click lands on the node that already has focus.
    QTest::mouseClick(Explorer->Tree1->viewport(), Qt::LeftButton, {}, Centre(far));
    QTest::mouseDClick(Explorer->Tree1->viewport(), Qt::LeftButton, {}, Centre(far));
    QApplication::processEvents();
    EXPECT_EQ(a->Editor()->GetCaretCoord(), MakeBufferCoord(10, 4));
    EXPECT_EQ(a->MarkedLine(), 4);
}

TEST_F(CodeExplorerTest, AClickOrDoubleClickOnALongEntryKeepsTheTreeWhereItIs)
{
    // The name is long enough that its entry is wider than the 300-pixel window.
    const std::string longName = "a_function_whose_name_is_far_wider_than_the_explorer_window_that_shows_it";
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\nfunction " + longName + "($x) {}\nfunction b() {}\n");
    ASSERT_TRUE(Settled());
    ShowExplorer();
    TLazyStringTree* tree = Explorer->Tree1;
    PLazyNode entry = Node(longName + "($x)");
    ASSERT_NE(entry, nullptr);
    const TRect text = tree->NodeDisplayRect(entry, NoColumn, true);
    // If the entry fit, a scroll sideways would never be needed and the test would prove nothing.
    ASSERT_GT(text.Right, tree->ClientWidth()) << "the entry is wider than the tree";
    // A point ten pixels into the text, halfway down the row.
    const QPoint onText(text.Left + 10, (text.Top + text.Bottom) / 2);
    // The strip of lines and buttons left of the icons, as drawn before the click: it moves
    // with the rows (and their background) when they scroll sideways.
    const QRect lines(0, 0, static_cast<int>(tree->Indent()), tree->viewport()->height());
    const auto otherRow = [&] { return tree->viewport()->grab(lines).toImage(); };
    const QImage before = otherRow();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onText);
    QApplication::processEvents();
    EXPECT_EQ(tree->FocusNode(), entry);
    // A click focuses the entry without scrolling the tree sideways.
    EXPECT_EQ(tree->OffsetX(), 0) << "a click";
    EXPECT_EQ(otherRow(), before) << "the rows are drawn where they were";
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, onText);
    QApplication::processEvents();
    EXPECT_EQ(tree->OffsetX(), 0) << "a double-click";
    EXPECT_EQ(otherRow(), before);
    // The double-click still moves the caret to the function's line, 2.
    EXPECT_EQ(a->Editor()->GetCaretCoord().LineNumber, 2) << "which still goes to the entry";
}

TEST_F(CodeExplorerTest, CtrlClickAndTheMenuOpenAnIncludeThatExists)
{
    WriteWork("inc.php", "<?php function inc() {}");
    TCodeEditorForm* a = OpenPHP("a.php", "<?php\ninclude 'inc.php';\ninclude 'gone.php';\nfunction f() {}\n");
    ASSERT_TRUE(Settled());
    ShowExplorer();
    TLazyStringTree* tree = Explorer->Tree1;
    // Ctrl+click on an include whose file is missing opens no document.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(Node("gone.php")));
    EXPECT_EQ(Form->Documents().size(), 1u) << "a missing file does nothing";
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, Centre(Node("f()")));
    // Emitting aboutToShow runs the menu's enabling code for the focused node without opening the
    // menu.
    emit Explorer->PopupMenu->aboutToShow();
    // f() is a function, so the menu item for opening an include is greyed out.
    EXPECT_FALSE(Explorer->mnuOpenIncludeFile->isEnabled());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, Centre(Node("inc.php")));
    emit Explorer->PopupMenu->aboutToShow();
    // An include whose file exists enables it.
    EXPECT_TRUE(Explorer->mnuOpenIncludeFile->isEnabled());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(Node("inc.php")));
    // Ctrl+click opens inc.php as a second document and makes it active.
    ASSERT_EQ(Form->Documents().size(), 2u);
    EXPECT_EQ(Form->ActiveEditorForm()->FileName(), Work("inc.php"));
    (void)a;
}

TEST_F(CodeExplorerTest, EachDocumentKeepsItsScrollOffset)
{
    TCodeEditorForm* a = OpenPHP("a.php", Functions(200));
    ASSERT_TRUE(Settled());
    ShowExplorer();
    // The tree may limit the offset to what its content allows. The value actually reached is read
    // back and used from here on.
    Explorer->Tree1->SetScrollOffset({0, -300});
    const TPoint scrolled = Explorer->Tree1->GetScrollOffset();
    ASSERT_LT(scrolled.Y, 0);
    TCodeEditorForm* b = OpenPHP("b.php", Functions(3));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Explorer->ShownDocument(), b);
    // Switching to b stored a's offset on a's page.
    EXPECT_EQ(a->CodePage()->ScrollOffset, scrolled);
    Form->MDIArea->setActiveSubWindow(a);
    QApplication::processEvents();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Explorer->ShownDocument(), a);
    // Activating a restores that offset from its page.
    EXPECT_EQ(Explorer->Tree1->GetScrollOffset(), scrolled);
    // A new scan of the same document keeps it too.
    Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    ASSERT_TRUE(Settled());
    // The new page from the rescan takes over the offset as well.
    EXPECT_EQ(Explorer->Tree1->GetScrollOffset(), scrolled);
}

TEST_F(CodeExplorerTest, UpdateWithoutADocumentChangesNothing)
{
    // With no document open, Update queues nothing and the tree stays empty.
    Explorer->UpdateMenu->trigger();
    EXPECT_EQ(Explorer->PendingRequests(), 0);
    EXPECT_TRUE(Tree().empty());
}

namespace {

// Functions whose texts sort as their numbers do, written in reverse, between a class and two
// functions of one text; `prefix` tells two versions apart.
std::string ManyFunctions(int count, const std::string& prefix)
{
    // Page order: class K with m_b written before M_a, then dup(), then the numbered functions,
    // then dup() again.
    std::string text = "<?php\nclass K { function m_b() {} function M_a() {} }\nfunction dup() {}\n";
    // Written from count - 1 down to 0. With six-digit zero padding, text order equals number
    // order, so the tree must reverse the page order.
    for (int i = count - 1; i >= 0; --i) {
        char name[16];
        // Six digits cover numbers up to 999999. The buffer also leaves room for any wider number.
        std::snprintf(name, sizeof name, "%06d", i);
        text += "function " + prefix + name + "($a) {}\n";
    }
    return text + "function dup() {}\n";
}

std::vector<std::string> ManyFunctionsTree(int count, const std::string& prefix)
{
    // "dup()" sorts before any prefix used here ("fn_", "gn_", "hn_"), and its two entries keep
    // page order.
    std::vector<std::string> lines{"dup()", "dup()"};
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d", i);
        lines.push_back(prefix + name + "($a)");
    }
    // K sorts last when case is ignored. Its members sort as M_a before m_b, and K shows no "+"
    // because a new node starts collapsed.
    lines.insert(lines.end(), {"K", "  M_a()", "  m_b()"});
    return lines;
}

// Runs `action` in the first turn of the event loop that finds the tree partly built.
bool DuringBuild(TCodeExplorerForm* explorer, const std::function<void()>& action)
{
    // The action runs once at most. `done` stays set after it has fired.
    bool done = false;
    QTimer probe;
    // A zero interval fires on each turn of the event loop. The tree is checked between the
    // build's turns.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // No request pending and the build still running: the page has arrived but the tree is
        // only partly filled.
        if (!done && explorer->PendingRequests() == 0 && explorer->BuildingTree()) {
            done = true;
            action();
        }
    });
    probe.start();
    // Up to two minutes, for large pages. The timer stops when `probe` goes out of scope on
    // return.
    return WaitFor([&] { return done; }, 120000);
}

} // namespace

// More nodes than one turn of the build places.
constexpr int ManyNodes = 25000;

TEST_F(CodeExplorerTest, ALargePageGoesIntoTheTreeInTurnsOfTheEventLoop)
{
    constexpr int Count = ManyNodes;
    // Count functions plus K and the two dup() entries make the final number of top-level nodes.
    const std::uint32_t roots = Count + 3;
    // Root counts the event loop sees while the tree fills.
    std::vector<std::uint32_t> seen;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Only changes of the count are recorded, so the list stays short however many turns pass.
        if (seen.empty() || seen.back() != Explorer->Tree1->RootNodeCount())
            seen.push_back(Explorer->Tree1->RootNodeCount());
    });
    probe.start();
    TCodeEditorForm* a = OpenPHP("a.php", ManyFunctions(Count, "fn_"));
    // The build is done once the page shown is the document's own.
    ASSERT_TRUE(WaitFor([&] { return a->CodePage() && Explorer->ShownPage() == a->CodePage(); }, 120000));
    probe.stop();
    // A count strictly between zero and the final number proves a turn of the loop saw the tree
    // half filled.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](std::uint32_t count) { return count > 0 && count < roots; }))
        << "the event loop ran while the tree was partly built";
    EXPECT_EQ(Tree(), ManyFunctionsTree(Count, "fn_"));
}

TEST_F(CodeExplorerTest, AReparseOfALargePageKeepsItsNodesWhileTheEventLoopGetsItsTurns)
{
    constexpr int Count = ManyNodes;
    TCodeEditorForm* a = OpenPHP("a.php", ManyFunctions(Count, "fn_"));
    ASSERT_TRUE(WaitFor([&] { return Explorer->PendingRequests() == 0 && !Explorer->BuildingTree(); }, 120000));
    // Near the top: the shown nodes are taken in from the last, so this one in a later turn.
    const PLazyNode kept = Node("fn_000010($a)");
    ASSERT_TRUE(kept);
    Explorer->Tree1->SetNodeSelected(kept, true);
    // The same functions plus one, so every old entry stays and only "added()" is new.
    a->Editor()->SetAllText(ManyFunctions(Count, "fn_") + "function added() {}\n");
    Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    // The empty action only waits until the rebuild is seen under way.
    ASSERT_TRUE(DuringBuild(Explorer, [] {})) << "the event loop ran while the tree was rebuilt";
    ASSERT_TRUE(WaitFor([&] { return Explorer->PendingRequests() == 0 && !Explorer->BuildingTree(); }, 120000));
    std::vector<std::string> expected = ManyFunctionsTree(Count, "fn_");
    // "added()" sorts before "dup()" and so comes first.
    expected.insert(expected.begin(), "added()");
    EXPECT_EQ(Tree(), expected);
    // The node kept its identity and its selection through a rebuild spread over several turns.
    EXPECT_EQ(Node("fn_000010($a)"), kept);
    EXPECT_TRUE(Explorer->Tree1->GetNodeSelected(kept));
}

TEST_F(CodeExplorerTest, ANewPageDuringABuildReplacesItAndFreesThePagesBetween)
{
    constexpr int Count = ManyNodes;
    TCodeEditorForm* a = OpenPHP("a.php", ManyFunctions(Count, "fn_"));
    ASSERT_TRUE(WaitFor([&] { return Explorer->PendingRequests() == 0 && !Explorer->BuildingTree(); }, 120000));
    // K is expanded, so the fold can be checked after two later pages.
    Explorer->Tree1->SetNodeExpanded(Node("K"), true);
    std::weak_ptr<TPHPPage> first = a->CodePage();
    // "gn_" changes every function text, so the second build has a great deal to place.
    a->Editor()->SetAllText(ManyFunctions(Count, "gn_"));
    Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    std::weak_ptr<TPHPPage> second;
    // In the middle of the second build, its page is caught and a third text is requested. The
    // third, half as long with "hn_", replaces it before it finishes.
    ASSERT_TRUE(DuringBuild(Explorer, [&] {
        second = a->CodePage();
        a->Editor()->SetAllText(ManyFunctions(Count / 2, "hn_"));
        Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    }));
    ASSERT_TRUE(WaitFor([&] { return Explorer->PendingRequests() == 0 && !Explorer->BuildingTree(); }, 120000));
    std::vector<std::string> expected = ManyFunctionsTree(Count / 2, "hn_");
    // K sits three lines from the end of the expected list. It must come back expanded.
    expected[expected.size() - 3] = "+K";
    EXPECT_EQ(Tree(), expected) << "the fold carried over both pages";
    EXPECT_EQ(Explorer->ShownPage(), a->CodePage());
    // Neither the first page nor the interrupted second one may be kept alive by the explorer.
    EXPECT_TRUE(WaitFor([&] { return first.expired() && second.expired(); }));
}

TEST_F(CodeExplorerTest, ClosingTheDocumentWhileItsTreeGoesInEmptiesTheTree)
{
    TCodeEditorForm* small = OpenPHP("small.php", "<?php function s() {}");
    ASSERT_TRUE(Settled());
    TCodeEditorForm* big = OpenPHP("big.php", ManyFunctions(ManyNodes, "fn_"));
    std::weak_ptr<TPHPPage> page;
    // Closes big while its tree is still being filled.
    ASSERT_TRUE(DuringBuild(Explorer, [&] {
        page = big->CodePage();
        ASSERT_TRUE(Close(big));
        // Closing stops the build at once, inside the same turn.
        EXPECT_FALSE(Explorer->BuildingTree());
    }));
    ASSERT_TRUE(WaitFor([&] { return Explorer->ShownDocument() == small && Explorer->PendingRequests() == 0; }));
    EXPECT_EQ(Tree(), (std::vector<std::string>{"s()"}));
    // Big's page is let go once nothing shows it any more.
    EXPECT_TRUE(WaitFor([&] { return page.expired(); }));
}

TEST_F(CodeExplorerTest, AReparseGivesEachKeptTextItsNodesInOrderAndLeavesNoNodeOnTheOldPage)
{
    // Pairs of texts equal but for case, enough to fill the build's table half, whose page order
    // (and with it their order in the tree) turns around; and a text several functions share.
    const auto page = [](int pairs, int skip, bool upperFirst, int sameAgain) {
        std::string text = "<?php\n";
        for (int k = 0; k < pairs; ++k)
            if (k != skip) {
                const std::string lower = "function d" + std::to_string(k) + "() {}\n";
                const std::string upper = "function D" + std::to_string(k) + "() {}\n";
                text += upperFirst ? upper + lower : lower + upper;
            }
        for (int i = 0; i < sameAgain; ++i)
            text += "function d0() {}\n";
        return text;
    };
    // At first the lower-case one of each pair comes first, and d0() appears twice: from pair 0
    // and once more.
    TCodeEditorForm* a = OpenPHP("a.php", page(2000, -1, false, 1));
    ASSERT_TRUE(WaitFor([&] { return Explorer->PendingRequests() == 0 && !Explorer->BuildingTree(); }, 60000));
    // Each old node by text, in tree order.
    std::map<std::string, std::vector<PLazyNode>> before;
    for (PLazyNode node = Explorer->Tree1->HiddenRoot()->ChildHead; node; node = node->NextLink)
        before[Explorer->Tree1->GetCellText(node, NoColumn).toStdString()].push_back(node);
    // One pair gone, one more of the shared text.
    a->Editor()->SetAllText(page(2000, 5, true, 2));
    Explorer->RequestParse(a, TCodeExplorerForm::prkParse);
    ASSERT_TRUE(WaitFor([&] { return Explorer->PendingRequests() == 0 && !Explorer->BuildingTree(); }, 60000));
    std::map<std::string, std::vector<PLazyNode>> after;
    const TCodeOutline& outline = *Explorer->ShownPage()->Outline;
    const TCodeOutline::TEntry* first = outline.TopLevel().data();
    for (PLazyNode node = Explorer->Tree1->HiddenRoot()->ChildHead; node; node = node->NextLink) {
        after[Explorer->Tree1->GetCellText(node, NoColumn).toStdString()].push_back(node);
        const TCodeOutline::TEntry* entry = Explorer->NodeEntry(node);
        // Each node's entry must lie among the shown outline's entries, from the first top-level
        // one and spanning Size() entries, never on the replaced page.
        EXPECT_TRUE(entry >= first && entry < first + outline.Size()) << "a node points into the shown page";
    }
    // 2000 pairs give 4000 texts; without pair 5, 3998 remain.
    EXPECT_EQ(after.size(), 3998u);
    EXPECT_EQ(after.count("d5()") + after.count("D5()"), 0u);
    EXPECT_EQ(after["d0()"].size(), 3u);
    // Equal texts without case follow page order, so D7() now comes before d7().
    EXPECT_EQ(Explorer->Tree1->GetCellText(Node("D7()")->NextLink, NoColumn).toStdString(), "d7()")
        << "the order turned";
    for (auto& [text, nodes] : after) {
        // operator[] gives an empty list for a text that did not exist before, so none of its
        // nodes has to match.
        std::vector<PLazyNode> expected = before[text];
        // For d0(), two old nodes and three new ones: the first two must be the old nodes in their
        // order, and the third is new.
        const std::size_t kept = std::min(expected.size(), nodes.size());
        // The first nodes of a text are the old ones, in their order; a new one follows them.
        EXPECT_EQ(std::vector<PLazyNode>(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(kept)),
                  std::vector<PLazyNode>(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(kept)))
            << text;
    }
}
