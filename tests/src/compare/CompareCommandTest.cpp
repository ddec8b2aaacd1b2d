// The main window's Compare Files command: a new compare window each time, shown without
// blocking, freed when closed; its dialogs start beside the active document, and what it saves
// reaches the documents that hold the file.

#include "src/run/ShellTestSupport.h"

#include "compare/CodeEditor.h"
#include "compare/zuCompareMainForm.h"
#include "compare/zuCompareSelectForm.h"

#include "ExLib/run/edits/ExFileDirEdit.h"

#include "Platform/files/FileNames.h"

#include <QFileDialog>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

TEST_F(ShellTest, CompareFilesOpensANewCompareWindowEachTime)
{
    Start();
    int selects = 0;
    Form->ModalHook = [&selects](QDialog& dialog) {
        selects += dynamic_cast<TCompareSelectForm*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    QAction* entry = nullptr;
    for (QAction* menu : Form->menuBar()->actions())
        if (menu->text() == QStringLiteral("&Tools"))
            for (QAction* item : menu->menu()->actions())
                if (item->text() == QStringLiteral("Compare Files..."))
                    entry = item;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    Form->acCompareFile->trigger();
    QApplication::processEvents();
    const QList<TCompareMainForm*> windows = Form->findChildren<TCompareMainForm*>();
    ASSERT_EQ(windows.size(), 2);
    // Each asks for the two files when it first shows.
    EXPECT_EQ(selects, 2);
    QPointer<TCompareMainForm> first = windows[0];
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Compare"));
    EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
    first->close();
    Flush();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Form->findChildren<TCompareMainForm*>().size(), 1);
}

namespace {

// The main window with a Compare window over two files, as the user makes one: Compare Files,
// then the two names in "Select Files".
struct CompareBesideDocuments : ShellTest {
    TCompareMainForm* OpenCompare(const std::string& file1, const std::string& file2)
    {
        Form->ModalHook = [file1, file2](QDialog& dialog) {
            auto* select = dynamic_cast<TCompareSelectForm*>(&dialog);
            if (!select)
                return int(QDialog::Rejected);
            select->SetFile1(file1);
            select->SetFile2(file2);
            return int(QDialog::Accepted);
        };
        Form->acCompareFile->trigger();
        QApplication::processEvents();
        auto* window = Form->findChild<TCompareMainForm*>();
        EXPECT_NE(window, nullptr);
        return window;
    }
    // A click on the row of a pane, in its text.
    static void ClickRow(TCodeEdit& pane, int row)
    {
        const int y = TCodeEdit::UpperMargin + row * pane.LineHeight() + pane.LineHeight() / 2;
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, QPoint(pane.GutterWidth() + 20, y));
    }
    // The directory a real file dialog opened by `open` shows; the dialog is cancelled.
    static std::string BrowsedFolder(const std::function<void()>& open)
    {
        std::string folder = "(no dialog)";
        QTimer::singleShot(0, [&folder] {
            if (auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                folder = box->directory().absolutePath().toStdString();
                box->reject();
            }
        });
        open();
        return folder;
    }
};

} // namespace

// A merge saved by the Compare window reaches the document that holds the file as a change on
// disk does: back in the main window the document is offered for reloading, and its next save
// writes the merged text, not the old one over it.
TEST_F(CompareBesideDocuments, ASideSavedInCompareIsOfferedToTheDocumentThatHoldsTheFile)
{
    Start();
    const std::string mine = WriteWork("page.php", "<?php\necho 'old';\n?>\n");
    const std::string theirs = WriteWork("other.php", "<?php\necho 'merged';\n?>\n");
    const std::string untouched = WriteWork("untouched.php", "<?php ?>\n");
    Open(untouched);
    TCodeEditorForm* document = Open(mine);
    TCompareMainForm* window = OpenCompare(mine, theirs);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->ComparisonShown());
    window->SaveDialog.ExecuteHook = [mine](TFileDialog& dialog) {
        dialog.FileName = mine;
        return true;
    };

    // Copy Block Left from the right pane's changed row, then Save 1, with keys and mouse.
    TCodeEdit& right = *window->Pane(1);
    ClickRow(right, 1);
    ASSERT_EQ(right.CaretRow(), 1);
    QTest::keyClick(&right, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    QToolButton* save1 = nullptr;
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("Save 1"))
            save1 = button;
    ASSERT_NE(save1, nullptr);
    ASSERT_TRUE(save1->isEnabled()) << "the copy edited the left side";
    QTest::mouseClick(save1, Qt::LeftButton);
    ASSERT_EQ(ReadWholeFile(mine), "<?php\necho 'merged';\n?>\n");
    EXPECT_TRUE(Questions.empty()) << "nothing is asked while the Compare window is in front";

    // Back in the main window.
    Answers = {IDYES};
    window->close();
    Form->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QuestionTexts(),
              std::vector<std::string>{mine + " has been modified by another application.\r\nDo you want to reload this file ?"});
    EXPECT_EQ(document->Editor()->GetAllText(), "<?php\r\necho 'merged';\r\n?>\r\n");

    // The next save keeps the merge.
    Form->ActiveEditor()->SetCaretCoord(MakeBufferCoord(1, 3));
    Type("// mine");
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_Return);
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadWholeFile(mine), "<?php\necho 'merged';\n// mine\n?>\n");
    EXPECT_EQ(Questions.size(), 1u) << "the other document's file did not change";
}

// The file boxes of "Select Files" and Open 1 browse beside the active document while a side
// has no file of its own, not in the folder the program was started from; without a document,
// in the project's folder.
TEST_F(CompareBesideDocuments, TheFileDialogsStartBesideTheActiveDocument)
{
    Start();
    const std::string page = WriteWork("site/page.php", "<?php ?>\n");
    Open(page);
    std::string selectFolder;
    Form->ModalHook = [&selectFolder](QDialog& dialog) {
        if (auto* select = dynamic_cast<TCompareSelectForm*>(&dialog)) {
            select->show();
            selectFolder = BrowsedFolder([select] { QTest::mouseClick(select->edFile1->Button(), Qt::LeftButton); });
        }
        return int(QDialog::Rejected);
    };
    Form->acCompareFile->trigger();
    QApplication::processEvents();
    EXPECT_EQ(selectFolder, Work("site"));
    auto* window = Form->findChild<TCompareMainForm*>();
    ASSERT_NE(window, nullptr);
    std::string openFolder;
    window->OpenDialog.ExecuteHook = [&openFolder](TFileDialog& dialog) {
        openFolder = dialog.InitialDir;
        return false;
    };
    window->acOpen2->trigger();
    EXPECT_EQ(ExcludeTrailingPathDelimiter(openFolder), Work("site"));
    window->close();
    Flush();

    Form->CloseAllExecute();
    Form->acCompareFile->trigger();
    QApplication::processEvents();
    EXPECT_EQ(selectFolder, ExcludeTrailingPathDelimiter(Form->ProjectLocalPath()));
    for (TCompareMainForm* w : Form->findChildren<TCompareMainForm*>())
        w->close();
    Flush();
}
