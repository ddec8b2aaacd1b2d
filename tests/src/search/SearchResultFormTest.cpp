// The Search Results window on its own: each scope, the dialog's parameters and the repeat,
// the hits grouped by file, expanding, the keys and the mouse, opening a hit, Esc during a
// search, and files that could not be searched.

#include "search/zuExFindForm.h"
#include "search/zuSearchResultForm.h"
#include "search/zuSearchResultTree.h"

#include "settings/zentuIniFiles.h"

#include "ExLib/run/edits/ExFileDirEdit.h"

#include "Platform/controls/ActnList.h"
#include "Platform/core/Application.h"
#include "support/TempDir.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

// Implements TSearchResultHost from plain fields that each test sets. It records each opened file
// and counts dialogs and showings of the window.
class FakeHost : public TSearchResultHost {
public:
    // With no active document set, the result is false and document is left untouched.
    bool ActiveDocument(TDocument& document) const override
    {
        if (!Active)
            return false;
        document = *Active;
        return true;
    }
    std::vector<TDocument> OpenDocuments() const override { return Documents; }
    std::string WordAtCaret() const override { return Word; }
    std::string ProjectFolder() const override { return Project; }
    std::string DefaultSearchFolder() const override { return DefaultFolder; }
    TIniFileEx* Settings() const override { return Ini; }
    void OpenFileAtLine(const std::string& fileName, int line) override { Opened.emplace_back(fileName, line); }
    // Every dialog is counted. Without a Modal answer, a dialog is a test failure and is reported
    // as rejected, so the form treats it as cancelled.
    int ShowModal(QDialog& dialog) override
    {
        ++Dialogs;
        if (!Modal) {
            ADD_FAILURE() << "unexpected dialog";
            return QDialog::Rejected;
        }
        return Modal(dialog);
    }
    void ShowResultWindow(TSearchResultForm& window) override
    {
        // The window is really shown so that mouse clicks, keys and rendering reach it.
        ++Shown;
        window.show();
    }

    std::optional<TDocument> Active;
    std::vector<TDocument> Documents;
    std::string Word;
    std::string Project;
    std::string DefaultFolder;
    TIniFileEx* Ini = nullptr;
    // The answer to every later dialog until it is replaced; one Answer serves several searches.
    std::function<int(QDialog&)> Modal;
    // Each OpenFileAtLine call, in order, with the file name and line as passed.
    std::vector<std::pair<std::string, int>> Opened;
    int Dialogs = 0;
    int Shown = 0;
};

class SearchResultFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wide enough for RowPoint's x of 100 and for the highlight scan that starts at x 60. The
        // default search folder is the temporary folder.
        Form.resize(600, 300);
        Host.DefaultFolder = Dir.Path();
    }

    // The next dialogs answer with these choices; `accept` false cancels.
    void Answer(std::function<void(TExFindForm&)> fill, bool accept = true)
    {
        // fill and accept are captured by value because the lambda runs long after Answer returns.
        // The dialog's result code after accept or reject goes back to the form.
        Host.Modal = [fill, accept](QDialog& dialog) {
            // A reference dynamic_cast throws std::bad_cast if the form ever opens a different
            // kind of dialog.
            auto& form = dynamic_cast<TExFindForm&>(dialog);
            fill(form);
            if (accept)
                form.accept();
            else
                form.reject();
            return form.result();
        };
    }
    // A folder search for `text` in the temporary folder.
    void AnswerFolder(const std::string& text, const std::string& masks = "*.php", bool recurse = true)
    {
        // text, masks and recurse are copied; Dir is reached through this when the dialog opens.
        Answer([=, this](TExFindForm& form) {
            form.cmPattern->setEditText(QString::fromStdString(text));
            form.cmPath->setText(QString::fromStdString(Dir.Path()));
            form.cmExtensions->setText(QString::fromStdString(masks));
            form.ckbxSubDirs->setChecked(recurse);
        });
    }
    void AnswerScope(const std::string& text, int scope)
    {
        // Only the text and the scope are set; path and masks stay as the dialog opened them.
        Answer([=](TExFindForm& form) {
            form.cmPattern->setEditText(QString::fromStdString(text));
            form.SetScope(scope);
        });
    }

    // The rows as the list shows them: a file row by its path relative to the temporary folder
    // ("+" or "-" before it), a hit row by its line number and line.
    std::vector<std::string> RowTexts()
    {
        std::vector<std::string> texts;
        // Rows() gives the rows currently listed, so hits of a collapsed file are absent.
        for (PLazyNode node : Form.ResultList->Rows()) {
            if (Form.ResultList->IsFileRow(node)) {
                const TSearchResults* file = Form.ResultList->FileOf(node);
                std::string name = file->FileName;
                // rfind with position 0 is a prefix test; the temporary folder and its slash are
                // cut off.
                if (name.rfind(Dir.Path() + "/", 0) == 0)
                    name = name.substr(Dir.Path().size() + 1);
                texts.push_back((file->Expanded ? "- " : "+ ") + name);
            } else {
                const TSearchResult* hit = Form.ResultList->HitOf(node);
                texts.push_back(std::to_string(hit->LineNo) + ": " + hit->Line);
            }
        }
        return texts;
    }

    PLazyNode Row(size_t index)
    {
        const std::vector<PLazyNode> rows = Form.ResultList->Rows();
        // nullptr past the end, so tests can ask for a row that may not exist.
        return index < rows.size() ? rows[index] : nullptr;
    }
    QPoint RowPoint(size_t index)
    {
        const TRect r = Form.ResultList->NodeDisplayRect(Row(index), NoColumn, false);
        // 100 pixels in from the left, at the row's vertical middle, so clicks land on the row's
        // text.
        return QPoint(r.Left + 100, (r.Top + r.Bottom) / 2);
    }

    TempDir Dir;
    FakeHost Host;
    // Declared after Host, so Host is already constructed when the form receives its address.
    TSearchResultForm Form{nullptr, &Host};
};

} // namespace

TEST_F(SearchResultFormTest, HitsOfOneFileAreShownAtOnce)
{
    // Only one file has hits, so it is listed expanded with its hits; a file without hits gets no
    // row.
    Dir.Write("sub/one.php", "<?php\n  $needle = 1;\n\techo $needle;\n");
    Dir.Write("other.php", "nothing here\n");
    AnswerFolder("needle");
    Form.StartSearch(false);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"- sub/one.php", "2:   $needle = 1;", "3: \techo $needle;"}));
    // The first row is selected once the search ends.
    EXPECT_EQ(Form.ResultList->SelectedRow(), Row(0));
    EXPECT_FALSE(Form.Busy());
    EXPECT_EQ(Host.Shown, 1);
}

TEST_F(SearchResultFormTest, FilesWithHitsAreListedCollapsedAndOrderedByPath)
{
    Dir.Write("b.php", "needle");
    Dir.Write("A/z.php", "Needle\nneedle");
    Dir.Write("c.php", "no");
    Dir.Write("a.inc", "needle");
    // Masks are separated by ';'. a.inc matches neither mask, and c.php has no hit.
    AnswerFolder("needle", "*.php;*.PHP");
    Form.StartSearch(false);
    // More than one file, so each is listed collapsed; A/z.php comes before b.php.
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ A/z.php", "+ b.php"}));
    const std::vector<TSearchResults*> files = Form.ResultList->Files();
    ASSERT_EQ(files.size(), 2u);
    // The default ignores case, so "Needle" and "needle" are both hits.
    EXPECT_EQ(files[0]->Hits.size(), 2u);
    // Case-insensitive: the line as the file holds it, not folded.
    EXPECT_EQ(files[0]->Hits[0].Line, "Needle");
}

TEST_F(SearchResultFormTest, TheDialogSuppliesTheParametersAndRefreshRepeatsThem)
{
    Dir.Write("a.php", "needle");
    // Cancelled, or without a text or a folder: nothing is searched.
    AnswerFolder("needle");
    // Replaces the folder answer: the text is filled in and then the dialog is cancelled.
    Answer([](TExFindForm& form) { form.cmPattern->setEditText("needle"); }, false);
    Form.StartSearch(false);
    // An accepted dialog with an empty text searches nothing.
    Answer([](TExFindForm& form) { form.cmPattern->setEditText(""); });
    Form.StartSearch(false);
    Answer([](TExFindForm& form) {
        form.cmPattern->setEditText("needle");
        // An accepted dialog without a folder searches nothing either.
        form.cmPath->setText("");
    });
    Form.StartSearch(false);
    EXPECT_FALSE(Form.GrepSettings.HaveParameters);
    // Refresh without stored parameters asks as well.
    Form.StartSearch(true);
    // Four dialogs: three from StartSearch and one from the refresh, because no parameters were
    // stored.
    EXPECT_EQ(Host.Dialogs, 4);
    EXPECT_TRUE(RowTexts().empty());

    AnswerFolder("needle");
    Form.StartSearch(false);
    // A file row and one hit row, since the only file is expanded.
    EXPECT_EQ(RowTexts().size(), 2u);
    EXPECT_TRUE(Form.GrepSettings.HaveParameters);
    Dir.Write("b.php", "needle");
    Form.acRefresh->trigger();
    // The refresh reuses the stored parameters without a dialog, so the count stays at 5, and it
    // finds the new b.php.
    EXPECT_EQ(Host.Dialogs, 5);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ a.php", "+ b.php"}));
    // A cancelled search leaves the results as they were.
    Answer([](TExFindForm&) {}, false);
    // acSearch always opens the dialog; cancelling it keeps the two rows.
    Form.acSearch->trigger();
    EXPECT_EQ(RowTexts().size(), 2u);
}

TEST_F(SearchResultFormTest, EachScopeSearchesItsFiles)
{
    const std::string one = Dir.Write("docs/one.php", "needle one");
    const std::string two = Dir.Write("docs/two.css", "needle two");
    Dir.Write("project/p.txt", "needle");
    Dir.Write("project/q", "needle");
    Dir.Write("folder/f.php", "needle");
    Dir.Write("folder/g.txt", "needle");

    // The current-file scope searches the active document even though .css matches no mask.
    Host.Active = TSearchResultHost::TDocument{two, true};
    AnswerScope("needle", TGrepSettings::gsCurrentFile);
    Form.StartSearch(false);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"- docs/two.css", "1: needle two"}));

    // The document with false is not searched. It is counted in the status line and named in its
    // tooltip.
    Host.Documents = {{one, true}, {"Untitled1.php", false}, {two, true}};
    AnswerScope("needle", TGrepSettings::gsOpenDocuments);
    Form.StartSearch(false);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ docs/one.php", "+ docs/two.css"}));
    EXPECT_TRUE(Form.StatusLabel->isVisibleTo(&Form));
    EXPECT_EQ(Form.StatusLabel->text().toStdString(), "1 file(s) could not be searched");
    EXPECT_NE(Form.StatusLabel->toolTip().toStdString().find("Untitled1.php"), std::string::npos);

    // The project's folder with every file when no mask is given.
    Host.Project = Dir.File("project");
    Answer([](TExFindForm& form) {
        form.cmPattern->setEditText("needle");
        form.SetScope(TGrepSettings::gsActiveProject);
        // A mask of only a space counts as no mask, so the project scope searches every file,
        // including one without an extension.
        form.cmExtensions->setText(" ");
    });
    Form.StartSearch(false);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ project/p.txt", "+ project/q"}));
    // After a search in which every file could be read, the status line is hidden again.
    EXPECT_FALSE(Form.StatusLabel->isVisibleTo(&Form));

    // A folder with the PHP files when no mask is given (the dialog opens with the folder
    // scope again).
    Answer([this](TExFindForm& form) {
        // The scope is back to folder although the previous search chose the project.
        EXPECT_EQ(form.Scope(), TGrepSettings::gsFolder);
        form.cmPattern->setEditText("needle");
        form.cmPath->setText(QString::fromStdString(Dir.File("folder")));
        // An empty mask in the folder scope falls back to PHP files, so g.txt is not listed.
        form.cmExtensions->setText("");
    });
    Form.StartSearch(false);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"- folder/f.php", "1: needle"}));
}

// Recursing is the dialog's choice for the project as for a folder, and every opening starts
// from the defaults, whatever the search before chose.
TEST_F(SearchResultFormTest, AProjectSearchRecursesByTheBoxAndTheNextDialogStartsFromTheDefaults)
{
    Dir.Write("project/index.php", "$TEXT = cleanText($INPUT);");
    // clean.php is two levels down and other.php has no hit, so the listed files show how deep the
    // search went.
    Dir.Write("project/lib/text/clean.php", "function cleanText($s) {}");
    Dir.Write("project/lib/other.php", "nothing here");
    Host.Project = Dir.File("project");
    // Chooses the project scope, checks both option boxes, sets recursion from the argument, and
    // records whether the subfolder box is enabled once the project scope is chosen.
    const auto projectSearch = [this](bool recurse) {
        bool recurseOffered = false;
        Answer([&recurseOffered, recurse](TExFindForm& form) {
            form.cmPattern->setEditText("cleanText(");
            form.SetScope(TGrepSettings::gsActiveProject);
            recurseOffered = form.ckbxSubDirs->isEnabled();
            form.ckbxWholeWords->setChecked(true);
            form.ckbxNoCase->setChecked(true);
            form.ckbxSubDirs->setChecked(recurse);
        });
        Form.StartSearch(false);
        EXPECT_TRUE(recurseOffered) << "the box is offered for the project";
    };
    // Without recursion, only the file at the project's top is searched, and it is listed
    // expanded.
    projectSearch(false);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"- project/index.php", "1: $TEXT = cleanText($INPUT);"}));
    projectSearch(true);
    // With recursion, clean.php is found too, and both files are listed collapsed.
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ project/index.php", "+ project/lib/text/clean.php"}));

    // The next opening shows the defaults, not the scope and options of this search.
    int scope = -1;
    // Start values opposite to the expected defaults, so the assertions prove that the dialog set
    // them; -1 is no scope.
    bool wholeWords = true, caseSensitive = true, recurse = true;
    Answer(
        [&](TExFindForm& form) {
            scope = form.Scope();
            wholeWords = form.ckbxWholeWords->isChecked();
            caseSensitive = form.ckbxNoCase->isChecked();
            recurse = form.ckbxSubDirs->isChecked();
        },
        false);
    // The dialog is only read, then cancelled.
    Form.StartSearch(false);
    EXPECT_EQ(scope, TGrepSettings::gsFolder);
    EXPECT_FALSE(wholeWords);
    EXPECT_FALSE(caseSensitive);
    EXPECT_FALSE(recurse);
}

TEST_F(SearchResultFormTest, ACurrentDocumentWithoutAFileIsReported)
{
    Host.Active = TSearchResultHost::TDocument{"Untitled2.php", false};
    std::vector<std::string> messages;
    // The hook is saved and restored so later tests get message boxes as before. Meanwhile each
    // message is recorded and answered with IDOK.
    auto saved = Application()->MessageBoxHook;
    Application()->MessageBoxHook = [&messages](const TMessageBoxRequest& request) {
        messages.push_back(request.Text);
        return IDOK;
    };
    AnswerScope("needle", TGrepSettings::gsCurrentFile);
    Form.StartSearch(false);
    Application()->MessageBoxHook = saved;
    // Exactly one message, naming the document; no search runs.
    EXPECT_EQ(messages, (std::vector<std::string>{"Document Untitled2.php not found"}));
    EXPECT_TRUE(RowTexts().empty());
}

TEST_F(SearchResultFormTest, RowsExpandAndCollapseByMouseKeysAndCommands)
{
    // Two files with hits, so both are listed collapsed.
    Dir.Write("a.php", "needle\nneedle");
    Dir.Write("b.php", "x\nneedle");
    AnswerFolder("needle");
    Form.StartSearch(false);
    QWidget* viewport = Form.ResultList->viewport();
    // A click on a file row toggles it when the button is released.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, RowPoint(1));
    // Row 1 is b.php; the click expands it and selects it.
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ a.php", "- b.php", "2: needle"}));
    EXPECT_EQ(Form.ResultList->SelectedRow(), Row(1));
    // "+", "-" and "=" toggle the selected row.
    QTest::keyClick(Form.ResultList, Qt::Key_Minus);
    // Minus collapses the selected b.php.
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ a.php", "+ b.php"}));
    QTest::keyClick(Form.ResultList, Qt::Key_Up);
    // Up moves to a.php, and "=" toggles it open.
    QTest::keyClick(Form.ResultList, Qt::Key_Equal);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"- a.php", "1: needle", "2: needle", "+ b.php"}));
    // Return on a file row toggles it closed, leaving two file rows.
    QTest::keyClick(Form.ResultList, Qt::Key_Return);
    EXPECT_EQ(RowTexts().size(), 2u);
    // acExpand opens every file, and acContract closes every file.
    Form.acExpand->trigger();
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"- a.php", "1: needle", "2: needle", "- b.php", "2: needle"}));
    Form.acContract->trigger();
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ a.php", "+ b.php"}));
    EXPECT_TRUE(Form.ResultList->isEnabled());
}

TEST_F(SearchResultFormTest, AHitRowOpensItsFileAtTheLine)
{
    const std::string file = Dir.Write("a.php", "x\ny\nneedle");
    AnswerFolder("needle");
    Form.StartSearch(false);
    ASSERT_EQ(RowTexts().size(), 2u);
    QTest::mouseDClick(Form.ResultList->viewport(), Qt::LeftButton, {}, RowPoint(1));
    // The file is opened with its full path, at the hit's line.
    EXPECT_EQ(Host.Opened, (std::vector<std::pair<std::string, int>>{{file, 3}}));
    // Return on the selected hit row opens the file again.
    QTest::keyClick(Form.ResultList, Qt::Key_Return);
    EXPECT_EQ(Host.Opened.size(), 2u);
    // A double click on a file row toggles it and opens nothing.
    QTest::mouseDClick(Form.ResultList->viewport(), Qt::LeftButton, {}, RowPoint(0));
    // Still two entries: the file row was toggled, not opened.
    EXPECT_EQ(Host.Opened.size(), 2u);
}

TEST_F(SearchResultFormTest, HitRowsShowTheLineWithTheHitHighlighted)
{
    Dir.Write("a.php", "\t  say needle now");
    AnswerFolder("needle");
    Form.StartSearch(false);
    // Selecting the file row leaves the hit row unselected, so it is drawn in its normal colours.
    Form.ResultList->SelectRow(Row(0));
    QImage image(Form.ResultList->viewport()->size(), QImage::Format_RGB32);
    Form.ResultList->viewport()->render(&image);
    const int fileRowY = RowPoint(0).y();
    const int hitRowY = RowPoint(1).y();
    // The middle of a file row is drawn in the button face colour.
    EXPECT_EQ(image.pixelColor(image.width() / 2, fileRowY), ToQColor(clBtnFace));
    // The hit stands right of the text before it, on the highlight colour; the row's start is
    // the window colour.
    int highlighted = 0;
    for (int x = 60; x < image.width(); ++x)
        highlighted += image.pixelColor(x, hitRowY) == ToQColor(clHighlight);
    // More than ten highlight pixels from x 60 onward show a drawn hit, and the pixel at x 2 shows
    // that the highlight does not cover the row's start.
    EXPECT_GT(highlighted, 10);
    EXPECT_EQ(image.pixelColor(2, hitRowY), ToQColor(clWindow));
    const TSearchResult::TShownLine shown = Form.ResultList->HitOf(Row(1))->Shown();
    // The leading tab and spaces are dropped from the shown text. HitStart and HitEnd are a
    // half-open byte range into it, 4 to 10 here.
    EXPECT_EQ(shown.Text, "say needle now");
    EXPECT_EQ(std::string(shown.Text.substr(shown.HitStart, shown.HitEnd - shown.HitStart)), "needle");
}

TEST_F(SearchResultFormTest, HitRowsOfAnEightBitFileShowItsLetters)
{
    // The same line in Latin-1 and in UTF-8: found by the same letters, drawn the same.
    Dir.Write("a.php", "caf\xE9 needle \x93x\x94");
    // b.php holds in UTF-8 what a.php holds in 8-bit form; the pattern is given in UTF-8.
    Dir.Write("b.php", "caf\xC3\xA9 needle \xE2\x80\x9Cx\xE2\x80\x9D");
    AnswerFolder("caf\xC3\xA9 needle");
    Form.StartSearch(false);
    Form.acExpand->trigger();
    const std::string line = "1: caf\xC3\xA9 needle \xE2\x80\x9Cx\xE2\x80\x9D";
    // Both hit rows show the same UTF-8 text, so the 8-bit line is reported converted.
    ASSERT_EQ(RowTexts(), (std::vector<std::string>{"- a.php", line, "- b.php", line}));
    QImage image(Form.ResultList->viewport()->size(), QImage::Format_RGB32);
    Form.ResultList->viewport()->render(&image);
    // Cuts out one row's band across the full width, so the two hit rows can be compared pixel for
    // pixel.
    const auto rowImage = [&](size_t row) {
        const TRect r = Form.ResultList->NodeDisplayRect(Row(row), NoColumn, false);
        return image.copy(0, r.Top, image.width(), r.Bottom - r.Top);
    };
    EXPECT_EQ(rowImage(1), rowImage(3));
}

TEST_F(SearchResultFormTest, EscapeDuringASearchEndsItAndKeepsTheFilesFound)
{
    constexpr size_t count = 3000;
    // 3000 files in 30 folders, so the search is still running when the first row appears.
    for (size_t i = 0; i < count; ++i)
        Dir.Write("tree/" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".php", "needle");
    AnswerFolder("needle");
    bool sent = false;
    QTimer watch;
    // A zero-interval timer fires whenever the event loop runs, which happens while StartSearch is
    // busy.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &Form, [&] {
        if (Form.ResultList->Rows().empty())
            return;
        watch.stop();
        sent = true;
        // A second search only shows the window meanwhile.
        Form.StartSearch(false);
        EXPECT_TRUE(Form.ResultList->Locked);
        QTest::keyClick(Form.ResultList, Qt::Key_Escape);
    });
    watch.start();
    Form.StartSearch(false);
    // The timer fired during the search, so Esc reached a running search.
    EXPECT_TRUE(sent);
    EXPECT_EQ(Host.Dialogs, 1);
    EXPECT_EQ(Host.Shown, 2);
    const size_t files = RowTexts().size();
    EXPECT_GT(files, 0u);
    // Each file is one collapsed row, so fewer rows than files means that Esc ended the search
    // early.
    EXPECT_LT(files, count);
    EXPECT_FALSE(Form.Busy());
    // Esc when no search runs hides the window.
    EXPECT_TRUE(Form.isVisible());
    // Esc when no search runs hides the window.
    QTest::keyClick(Form.ResultList, Qt::Key_Escape);
    EXPECT_FALSE(Form.isVisible());
}

TEST_F(SearchResultFormTest, HitsOfALongFileShowWhileItIsSearchedAndEscapeKeepsThem)
{
    // 400000 lines with one hit each, all in one file.
    constexpr size_t lines = 400000;
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "  $needle = 1;\n";
    Dir.Write("big.php", text);
    AnswerFolder("needle");
    size_t shownWhileBusy = 0;
    QTimer watch;
    watch.setInterval(0);
    // After 60 seconds the timer stops waiting, so a search that shows nothing fails the test
    // instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    QObject::connect(&watch, &QTimer::timeout, &Form, [&] {
        const std::vector<PLazyNode> rows = Form.ResultList->Rows();
        const TSearchResults* file = rows.empty() ? nullptr : Form.ResultList->FileOf(rows.front());
        // Waits until the first file row holds at least one hit, or until the deadline passes.
        if ((!file || file->Hits.empty()) && std::chrono::steady_clock::now() < deadline)
            return;
        watch.stop();
        // Esc is sent only if the search is still busy; otherwise shownWhileBusy stays 0 and the
        // check below fails.
        if (file && Form.Busy()) {
            shownWhileBusy = file->Hits.size();
            QTest::keyClick(Form.ResultList, Qt::Key_Escape);
        }
    });
    watch.start();
    Form.StartSearch(false);
    EXPECT_GT(shownWhileBusy, 0u) << "no hit was shown before the search ended";
    ASSERT_EQ(Form.ResultList->Files().size(), 1u) << "Abort keeps the hits found";
    const size_t kept = Form.ResultList->Files().front()->Hits.size();
    // The abort drops none of the hits already shown, and fewer than all lines shows that the
    // search stopped early.
    EXPECT_GE(kept, shownWhileBusy);
    EXPECT_LT(kept, lines);
    EXPECT_FALSE(Form.Busy());
}

TEST_F(SearchResultFormTest, TogglingIsRefusedWhileASearchRuns)
{
    Dir.Write("a.php", "needle");
    Dir.Write("b.php", "needle");
    AnswerFolder("needle");
    Form.StartSearch(false);
    // Locked is set directly, as a running search sets it; toggling one file and expanding all are
    // then both refused.
    Form.ResultList->Locked = true;
    Form.ResultList->ToggleFile(Row(0));
    Form.acExpand->trigger();
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"+ a.php", "+ b.php"}));
}

TEST_F(SearchResultFormTest, ClosingTheProgramWindowEndsASearchAndWithoutAHostNothingIsSearched)
{
    constexpr size_t count = 3000;
    for (size_t i = 0; i < count; ++i)
        Dir.Write("tree/" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".php", "needle");
    QWidget program;
    program.show();
    // The second argument is the program window, whose closing must end the search.
    Form.SetHost(&Host, &program);
    AnswerFolder("needle");
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &Form, [&] {
        if (Form.ResultList->Rows().empty())
            return;
        watch.stop();
        // Closing the program window while rows are arriving ends the running search.
        program.close();
    });
    watch.start();
    Form.StartSearch(false);
    EXPECT_FALSE(Form.Busy());
    EXPECT_GT(RowTexts().size(), 0u);
    // Fewer than 1000 rows out of 3000 files shows that the search stopped early.
    EXPECT_LT(RowTexts().size(), 1000u);

    // Without a host (as the program is ending) neither command asks or searches.
    Form.SetHost(nullptr, nullptr);
    // The counts before the commands, so the commands' effect can be measured on its own.
    const int dialogs = Host.Dialogs;
    const int shown = Host.Shown;
    Form.acSearch->trigger();
    Form.acRefresh->trigger();
    // Without a host, neither acSearch nor acRefresh opens a dialog or shows the window.
    EXPECT_EQ(Host.Dialogs, dialogs);
    EXPECT_EQ(Host.Shown, shown);
}

TEST(ExFindForm, OpensWithDefaultsAndKeepsTheHistoryFolderAndMasksOnEveryClose)
{
    TempDir dir;
    TIniFileEx ini(dir.File("Zentupad.dat"));
    // One older history entry under key "0" of the "Find" section.
    ini.WriteString("Find", "0", "older");
    {
        // The arguments are the settings file, the word at the caret, the default folder and the
        // parent.
        TExFindForm form(&ini, "word", "/default/", nullptr);
        EXPECT_EQ(form.cmPattern->currentText(), "word");
        EXPECT_EQ(form.cmPattern->count(), 1);
        EXPECT_EQ(form.cmPath->text(), "/default/");
        EXPECT_EQ(form.cmExtensions->text(), "*.php");
        EXPECT_EQ(form.Scope(), TGrepSettings::gsFolder);
        EXPECT_FALSE(form.ckbxNoCase->isChecked());
        EXPECT_TRUE(form.cmPath->isEnabled());
        form.SetScope(TGrepSettings::gsActiveProject);
        // The project scope disables the folder box but keeps the masks, and the open-documents
        // scope disables the masks too.
        EXPECT_FALSE(form.cmPath->isEnabled());
        EXPECT_TRUE(form.cmExtensions->isEnabled());
        form.SetScope(TGrepSettings::gsOpenDocuments);
        EXPECT_FALSE(form.cmExtensions->isEnabled());
        form.cmPath->setText("/srv/www/");
        form.cmExtensions->setText("*.inc");
        form.ckbxNoCase->setChecked(true);
        // The dialog is rejected, yet history, folder and masks are still written below.
        form.reject();
    }
    // The new word goes first and the older entry moves to key "1".
    EXPECT_EQ(ini.ReadString("Find", "0", ""), "word");
    EXPECT_EQ(ini.ReadString("Find", "1", ""), "older");
    EXPECT_EQ(ini.ReadString("Find", "Path", ""), "/srv/www/");
    EXPECT_EQ(ini.ReadString("Find", "Filter", ""), "*.inc");
    TExFindForm again(&ini, "", "/default/", nullptr);
    EXPECT_EQ(again.cmPath->text(), "/srv/www/");
    EXPECT_EQ(again.cmExtensions->text(), "*.inc");
    // Folder and masks are kept, but the scope and the case box start from their defaults again.
    EXPECT_EQ(again.Scope(), TGrepSettings::gsFolder);
    EXPECT_FALSE(again.ckbxNoCase->isChecked());
    EXPECT_EQ(again.cmPattern->count(), 2);
    // The text box takes at most 500 characters, the same 500 that the searcher's too-long error
    // names.
    EXPECT_EQ(again.cmPattern->lineEdit()->maxLength(), 500);
}
