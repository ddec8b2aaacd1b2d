// Escape leaves the views that fill the main window as their Close does: the print preview and
// full screen; elsewhere it stays the key of whatever has the focus.

#include "src/run/ShellTestSupport.h"

#include "print/zuPrintPreviewForm.h"

#include "SrcEdit/Source/print/SrcEditPrintPreview.h"

#include <QMenuBar>

namespace {

struct EscapeLeavesViews : ShellTest {};

} // namespace

TEST_F(EscapeLeavesViews, EscapeClosesThePrintPreview)
{
    Start();
    Open(WriteWork("page.php", "<?php\necho 1;\n"));
    Form->acPrintPreview->trigger();
    TPrintPreviewForm* preview = Form->PrintPreviewForm;
    ASSERT_NE(preview, nullptr);
    preview->PreviewPanel->setFocus();
    QTest::keyClick(preview->PreviewPanel, Qt::Key_Escape);
    Flush();
    EXPECT_EQ(Form->PrintPreviewForm, nullptr);
    EXPECT_FALSE(Form->PreviewMode());
    EXPECT_TRUE(Form->menuBar()->isVisible()) << "the window is as before the preview";
}

TEST_F(EscapeLeavesViews, EscapeLeavesFullScreenAndOnlyThen)
{
    Start();
    Open(WriteWork("page.php", "<?php echo 1;"));
    Form->ActiveEditor()->setFocus();
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_Escape);
    EXPECT_FALSE(Form->isFullScreen()) << "without full screen Escape changes nothing";

    Form->acFullScreen->Execute();
    ASSERT_TRUE(Form->isFullScreen());
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_Escape);
    EXPECT_FALSE(Form->isFullScreen());
    EXPECT_FALSE(Form->acFullScreen->Checked());
    EXPECT_EQ(Form->ActiveEditor()->GetAllText(), "<?php echo 1;") << "the key was the window's, not the text's";

    // In full screen, a preview takes Escape first; the next one leaves full screen.
    Form->acFullScreen->Execute();
    Form->acPrintPreview->trigger();
    ASSERT_NE(Form->PrintPreviewForm, nullptr);
    QTest::keyClick(Form->PrintPreviewForm->PreviewPanel, Qt::Key_Escape);
    Flush();
    EXPECT_EQ(Form->PrintPreviewForm, nullptr);
    EXPECT_TRUE(Form->isFullScreen());
    Form->ActiveEditor()->setFocus();
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_Escape);
    EXPECT_FALSE(Form->isFullScreen());
}
