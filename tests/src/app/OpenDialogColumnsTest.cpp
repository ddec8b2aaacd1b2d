// The Open dialog's detail view: each column shows its texts whole (sizes, types, dates); names
// typed into it all come back, whatever its type filter shows.

#include "app/zuDialogs.h"

#include "support/FileDialogColumns.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(OpenDialogColumns, EveryColumnShowsItsTextsWhole)
{
    TempDir dir;
    // The sizes, 415000 and 405 bytes, give size texts of different lengths, and the long name
    // needs a wide name column.
    dir.Write("a-file-with-a-rather-long-name.php", std::string(415000, 'x'));
    dir.Write("small.css", std::string(405, 'x'));
    TFileDialog open(TFileDialog::TKind::dkOpen);
    open.Title = "Open";
    open.InitialDir = dir.Path();
    open.Filter = "All Formats|*.*";
    bool checked = false;
    // A zero-time shot runs once Execute's modal loop has begun, when the dialog is the active
    // modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The guard rejects the dialog even when an ASSERT leaves the lambda early, so Execute
        // returns and the test ends.
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        // The file model fills in the background, so the checks wait for both rows to appear.
        ASSERT_TRUE(WaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 10000));
        QApplication::processEvents();
        ExpectColumnsShowTextsWhole(*view, 2);
        checked = true;
    });
    // A rejected dialog yields false; checked shows that the lambda ran to its end.
    EXPECT_FALSE(open.Execute(nullptr));
    EXPECT_TRUE(checked);
}

TEST(OpenDialogTypedNames, EveryTypedNameComesBackInOrderWhateverTheTypeFilterShows)
{
    TempDir dir;
    const std::string php = dir.Write("index.php", "<?php");
    const std::string text = dir.Write("notes.txt", "n");
    const std::string style = dir.Write("site.css", "b");
    TFileDialog open(TFileDialog::TKind::dkOpen);
    open.Title = "Open";
    open.InitialDir = dir.Path();
    open.Filter = "PHP Files|*.php|All Formats|*.*";
    open.MultiSelect = true;
    bool typed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const auto close = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        // The PHP filter comes first, so only index.php is listed.
        ASSERT_TRUE(WaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 1; }, 10000));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("\"notes.txt\" \"index.php\" \"site.css\""));
        QTest::keyClick(name, Qt::Key_Return);
        typed = true;
    });
    ASSERT_TRUE(open.Execute(nullptr));
    EXPECT_TRUE(typed);
    // Files keep the typed order, not the view's, and the two names the filter hides come back
    // too; FileName is the first of them.
    EXPECT_EQ(open.Files, (std::vector<std::string>{text, php, style}));
    EXPECT_EQ(open.FileName, text);
}

TEST(OpenDialogTypedNames, QuotedNamesOrOneWholeName)
{
    // Quoted names come back without their quotes, with spaces inside kept. Without quotes, the
    // whole text, trimmed, is one name. An empty pair and an unclosed quote give nothing, and
    // spaces alone give no name.
    EXPECT_EQ(TypedFileNames("\"a b.php\" \"c.php\""), (std::vector<std::string>{"a b.php", "c.php"}));
    EXPECT_EQ(TypedFileNames("  one name.php "), std::vector<std::string>{"one name.php"});
    EXPECT_EQ(TypedFileNames("\"\" \"x\" \"unclosed"), std::vector<std::string>{"x"});
    EXPECT_TRUE(TypedFileNames("   ").empty());
}

} // namespace
