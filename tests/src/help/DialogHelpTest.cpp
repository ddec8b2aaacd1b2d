// F1 in the program's dialogs: every dialog has a help context whose page the program's help
// book holds, and the key shows that page (not the PHP manual) while other keys and other
// windows are left alone.

#include "help/zuDialogHelp.h"
#include "help/zuHelpBook.h"
#include "help/zuHelpRouter.h"
#include "help/zuHelpWindow.h"

#include "app/zuFolders.h"
#include "experts/zuGotoForm.h"
#include "experts/zuTagCaseForm.h"
#include "search/zuReplaceForm.h"

#include "Platform/core/Application.h"

#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// The test binary reaches the program's own sources two folders above its source folder, and the
// help book the program ships sits in their data folder, so these tests read the real book, not a
// copy.
const std::string SourceFolder = ZENTU_TEST_SOURCE_DIR "/../../src/";
const std::string ShippedBook = SourceFolder + "data/help/";

// The classes in src/ that derive from QDialog, directly or through other dialogs, each with
// its base class.
std::map<std::string, std::string> DialogClassesInSource()
{
    std::map<std::string, std::string> bases;
    // Takes only classes whose names start with T, and only the first public base after the colon;
    // for example "class TFoo final : public QDialog" records TFoo with QDialog, while a class
    // with no public base is not matched at all.
    const QRegularExpression declaration(QStringLiteral(R"(class\s+(T\w+)\s*(?:final\s*)?:\s*public\s+(\w+)\b)"));
    // Every header under src/, in all subfolders, is scanned; a name declared twice keeps the base
    // of the last header read.
    QDirIterator it(QString::fromStdString(SourceFolder), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        std::ifstream file(it.next().toStdString());
        std::stringstream text;
        text << file.rdbuf();
        auto matches = declaration.globalMatch(QString::fromStdString(text.str()));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            bases[match.captured(1).toStdString()] = match.captured(2).toStdString();
        }
    }
    std::map<std::string, std::string> dialogs;
    for (const auto& [name, base] : bases) {
        // Follows the recorded bases upward until it reaches QDialog or a base that no header
        // declares; with TA on TB and TB on QDialog, the first step already gives QDialog. The
        // ten-step bound ends the walk even if the bases form a cycle.
        std::string ancestor = base;
        for (int depth = 0; depth < 10 && ancestor != "QDialog" && bases.count(ancestor); ++depth)
            ancestor = bases[ancestor];
        // The direct base, not QDialog, is kept so the test can walk from a derived dialog to the
        // dialog it inherits its help from.
        if (ancestor == "QDialog")
            dialogs[name] = base;
    }
    return dialogs;
}

// A viewer that records only the file name of each page it is asked to show, so expectations name
// pages without their folder; pop-ups and closing are ignored.
class TPageLog : public THelpViewer {
public:
    explicit TPageLog(std::vector<std::string>& pages) : FPages(pages) {}
    bool ShowPage(const QUrl& page) override
    {
        FPages.push_back(QFileInfo(page.toLocalFile()).fileName().toStdString());
        return true;
    }
    void ShowPopup(const std::string&, QPoint) override {}
    void CloseAll() override {}

private:
    // Refers to the fixture's vector, which outlives the viewer because the router that owns the
    // viewer is destroyed first.
    std::vector<std::string>& FPages;
};

struct DialogHelp : ::testing::Test {
    void SetUp() override
    {
        // The program looks for its help book under DataFolder, so it is pointed at the source
        // data for the test and put back in TearDown.
        SavedDataFolder = DataFolder;
        DataFolder = SourceFolder + "data/";
        Router = std::make_unique<THelpRouter>(nullptr);
        Router->HelpType = THelpType::htHTMLhelp;
        // Each viewer the router makes writes into this fixture's Pages.
        Router->ViewerFactory = [this] { return std::make_unique<TPageLog>(Pages); };
    }
    void TearDown() override
    {
        // Only one router may exist at a time, so it is destroyed here, before the next test's
        // SetUp makes a new one.
        Router.reset();
        DataFolder = SavedDataFolder;
    }

    std::string SavedDataFolder;
    std::vector<std::string> Pages;
    std::unique_ptr<THelpRouter> Router;
};

} // namespace

TEST(DialogHelpContexts, EveryDialogHasAContextWhosePageTheBookHolds)
{
    std::set<std::string> withContext;
    const THelpBook book(ShippedBook);
    for (const TDialogHelpContext& dialog : DialogHelpContexts()) {
        SCOPED_TRACE(dialog.ClassName);
        withContext.insert(dialog.ClassName);
        // A context the help map does not name gives no value, which fails this dialog and moves
        // on to the next.
        const std::optional<QUrl> page = book.Context(dialog.Context);
        ASSERT_TRUE(page.has_value()) << "context " << dialog.Context << " is not in the help map";
        EXPECT_TRUE(QFileInfo(page->toLocalFile()).isFile());
    }
    const std::map<std::string, std::string> dialogs = DialogClassesInSource();
    // Without these checks a wrong source path would give an empty map, and the loop below would
    // pass without testing anything.
    ASSERT_GE(dialogs.size(), 15u) << "the sources were not read";
    // TReplaceForm reaches QDialog only through another dialog, so finding it shows that the walk
    // up the bases works.
    ASSERT_EQ(dialogs.count("TReplaceForm"), 1u) << "dialogs derived from other dialogs are found";
    for (const auto& [name, base] : dialogs) {
        // A derived dialog without an entry of its own has its base's context.
        std::string covered = name;
        // Stops at the first class that has a context, or at a base that is not itself a dialog,
        // such as QDialog.
        while (!withContext.count(covered) && dialogs.count(covered))
            covered = dialogs.at(covered);
        EXPECT_TRUE(withContext.count(covered)) << name << " has no help context";
    }
}

TEST(DialogHelpContexts, TheShippedBookHoldsItsPopupTopicsInTheRoutersTopicsFile)
{
    const THelpBook book(ShippedBook);
    // No fixture router is alive in a plain TEST, so a temporary one can be made just to read the
    // default name of the pop-up topics file.
    const std::string topics = THelpRouter(nullptr).CHMPopupTopics;
    EXPECT_EQ(book.PopupText(103, topics), "Type a line, line:column or :column; + and - move relative to the caret.");
    EXPECT_EQ(book.PopupText(107, topics), "Apply inserts the table at the caret.");
}

TEST(DialogHelpContexts, EveryPageOfTheHelpMapExistsAndIsListedInTheContents)
{
    // The help map pairs context numbers and keywords with pages; index.html is the contents the
    // pages must appear in.
    std::ifstream map(ShippedBook + "helpmap.dat");
    std::ifstream contents(ShippedBook + "index.html");
    std::stringstream index;
    index << contents.rdbuf();
    int pages = 0;
    for (std::string line; std::getline(map, line);) {
        const size_t equals = line.find('=');
        // Skips blank lines, section headers such as "[Contexts]", and lines without a page;
        // "103=dialog-goto.html" gives the page "dialog-goto.html".
        if (line.empty() || line[0] == '[' || equals == std::string::npos || line.find(".html") == std::string::npos)
            continue;
        const std::string page = line.substr(equals + 1);
        SCOPED_TRACE(line);
        EXPECT_TRUE(QFileInfo(QString::fromStdString(ShippedBook + page)).isFile());
        // The contents must link the page with exactly this href, quotes included.
        EXPECT_NE(index.str().find("href=\"" + page + "\""), std::string::npos);
        ++pages;
    }
    // A help map that was not read would give zero pages and pass the loop unnoticed.
    EXPECT_GT(pages, 20);
}

TEST_F(DialogHelp, F1InADialogShowsItsPageOfTheProgramsHelp)
{
    // The router's file points at a PHP manual, so the test proves a dialog's F1 uses the
    // program's book whatever Helpfile holds.
    Router->Helpfile = "/somewhere/php-manual/"; // the last F1 in a document showed the manual
    TTagCaseForm dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The key goes to a child button, not the dialog, so help is found from the focused widget's
    // dialog.
    QTest::keyClick(dialog.UpperCaseButton, Qt::Key_F1);
    EXPECT_EQ(Pages, std::vector<std::string>{"dialog-tagcase.html"});

    // Other keys and F1 with a modifier are the dialog's own.
    Pages.clear();
    QTest::keyClick(dialog.UpperCaseButton, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(dialog.UpperCaseButton, Qt::Key_F2);
    EXPECT_TRUE(Pages.empty());

    // A window without a context gets its F1 as any other key.
    QDialog plain;
    // A plain QDialog has no entry in the dialog help contexts.
    auto* edit = new QLineEdit(&plain);
    int seen = 0;
    // Counts key presses reaching the edit and returns false so each event goes on to the edit as
    // usual.
    struct TKeyCount : QObject {
        int& Seen;
        explicit TKeyCount(int& seen) : Seen(seen) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++Seen;
            return false;
        }
    } counter(seen);
    edit->installEventFilter(&counter);
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_TRUE(Pages.empty());
    // keyClick sends a press and a release; only the press is counted, so one means F1 reached the
    // edit once and was not taken.
    EXPECT_EQ(seen, 1);
}

TEST_F(DialogHelp, F1InADerivedDialogShowsThePageOfItsBase)
{
    TReplaceForm dialog(nullptr, "word");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(dialog.cmbReplaceText, Qt::Key_F1);
    // TReplaceForm has no page of its own and shows the page of the dialog it derives from.
    EXPECT_EQ(Pages, std::vector<std::string>{"dialog-find.html"});
}

TEST_F(DialogHelp, TheRouterIsTheApplicationsHelpWhileItExists)
{
    // While the router exists the application's help requests go through it; context 103 names
    // dialog-goto.html in the shipped map.
    ASSERT_TRUE(Application()->HelpContext(103));
    EXPECT_EQ(Pages, std::vector<std::string>{"dialog-goto.html"});
    Router.reset();
    EXPECT_FALSE(Application()->HelpContext(103)) << "the application's help is what it was before";
    TTagCaseForm dialog;
    QTest::keyClick(dialog.UpperCaseButton, Qt::Key_F1); // nobody to ask; nothing happens
    // The single entry is the one from context 103; the F1 after the reset added nothing.
    EXPECT_EQ(Pages.size(), 1u);
}

TEST_F(DialogHelp, HelpFromAModalDialogOpensAboveItInsideTheScreenAndTakesClicksWhileItIsOpen)
{
    // A real program viewer is used here; the factory keeps a raw pointer to it so the test can
    // reach its window.
    TProgramHelpViewer* viewer = nullptr;
    Router->ViewerFactory = [&viewer] {
        auto made = std::make_unique<TProgramHelpViewer>([](const QUrl&) {});
        viewer = made.get();
        return made;
    };
    // A QPointer becomes null if the help window is deleted, so the checks after the dialog is
    // gone stay valid.
    QPointer<THelpWindow> help;
    bool blockedClick = true;
    bool stillOpen = false;
    bool ownedByDialog = false;
    {
        TGotoForm dialog(nullptr);
        // A zero timer runs inside the event loop of exec below, while the dialog is the active
        // modal widget.
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
            QTest::keyClick(dialog.PositionEdit, Qt::Key_F1);
            help = viewer ? viewer->Window() : nullptr;
            if (!help) {
                // Rejecting ends exec; without it the test would wait on the modal dialog forever.
                dialog.reject();
                return;
            }
            // It stands on the dialog: the window manager keeps it above, the dialog lets it work.
            ownedByDialog = help->Owner() == &dialog && help->windowHandle() &&
                            help->windowHandle()->transientParent() == dialog.windowHandle();
            // A real click on the help window's "Contents" reaches it while the dialog is open.
            help->Browser->setSource(QUrl(QStringLiteral("about:blank")));
            QPushButton* contents = nullptr;
            for (QPushButton* button : help->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("&Contents"))
                    contents = button;
            if (contents) {
                QTest::mouseClick(contents, Qt::LeftButton);
                // If no "&Contents" button exists, blockedClick keeps its initial true and the
                // test fails below.
                blockedClick = help->Browser->source() == QUrl(QStringLiteral("about:blank"));
            }
            dialog.reject();
        });
        dialog.exec();
        // Read after exec returns but while the dialog still exists, so this is the state right
        // after the dialog closed.
        stillOpen = help && help->isVisible();
    }
    ASSERT_NE(help, nullptr) << "F1 showed no help window";
    EXPECT_TRUE(ownedByDialog) << "the help window is not the open dialog's";
    EXPECT_FALSE(blockedClick) << "the open dialog kept the click from the help window";
    EXPECT_TRUE(stillOpen) << "closing the dialog closed its help";
    ASSERT_FALSE(help.isNull());
    // The dialog has been destroyed by now, and the help window no longer names an owner.
    EXPECT_EQ(help->Owner(), nullptr);
    const QRect screen = help->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(help->geometry())) << "inside the screen";
    help->close();
    // Flushes deferred deletions so the closed window is freed before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
