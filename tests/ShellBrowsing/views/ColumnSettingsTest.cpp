// The column settings dialog over a file list's header, driven without its modal loop: the rows
// it shows, reordering by dropping rows, live updates, OK and Cancel, the width edit's keys,
// and what it looks like.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/views/ColumnLayout.h"
#include "ShellBrowsing/Source/views/ColumnSettingsDialog.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"
#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Application.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <set>

namespace {

// Collects the row titles in the dialog's current order. The drop test compares these.
std::vector<QString> Titles(const TFormColumnSettings& dialog)
{
    std::vector<QString> titles;
    for (const TColumnData& row : dialog.Rows())
        titles.push_back(row.ColumnTitle);
    return titles;
}

class ColumnSettings : public TExplorerTest {
protected:
    void SetUp() override
    {
        TExplorerTest::SetUp();
        // The folder holds one file, so the list has an item. The tests index header columns by
        // number under cdVETColumns.
        MakeFile("site/index.php", "<?php echo 1;");
        List = MakeList(PathOf("site"));
        List->SetColumnDetails(TColumnDetailType::cdVETColumns);
    }
    TLazyTreeColumns& Columns() { return List->Header().Columns(); }
    std::unique_ptr<TTestListview> List;
};

} // namespace

TEST_F(ColumnSettings, RowsFollowTheHeaderInDisplayOrderOncePerCaption)
{
    // Column 2 is moved to the front, column 8 is given column 0's caption, and column 7 loses its
    // caption. Row 1 "Name" still carries column 0's width, so the caption's row belongs to that
    // column.
    Columns()[2]->SetPosition(0);
    Columns()[8]->SetText(QStringLiteral("Name"));
    Columns()[7]->SetText(QString());
    TColumnSettingsSession session(*List);
    const std::vector<TColumnData> rows = session.Dialog().Rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].ColumnTitle, QStringLiteral("Type"));
    EXPECT_EQ(rows[0].HeaderIndex, 2);
    EXPECT_EQ(rows[1].ColumnTitle, QStringLiteral("Name"));
    EXPECT_EQ(rows[1].ColumnWidth, Columns()[0]->Width());
    EXPECT_TRUE(rows[1].ColumnVisible);
    EXPECT_EQ(rows[6].ColumnTitle, QStringLiteral("Created"));
    EXPECT_FALSE(rows[6].ColumnVisible);
    // The list's check marks mirror ColumnVisible, and cell 0 of each row shows its title.
    TCustomLazyStringTree& list = session.Dialog().VSTColumnNames();
    EXPECT_EQ(list.GetNodeCheckMark(session.Dialog().RowNode(1)), csCheckedNormal);
    EXPECT_EQ(list.GetNodeCheckMark(session.Dialog().RowNode(6)), csUncheckedNormal);
    EXPECT_EQ(list.GetCellText(session.Dialog().RowNode(0), 0), QStringLiteral("Type"));
}

TEST_F(ColumnSettings, ADroppedRowGoesAfterALaterTargetAndBeforeAnEarlierOne)
{
    struct Case {
        int Dragged;
        int Target;
        std::vector<QString> Order;
    };
    const QString name = QStringLiteral("Name"), size = QStringLiteral("Size"), type = QStringLiteral("Type"),
                  modified = QStringLiteral("Modified");
    // A later target puts the dragged row after it: 0 dropped on 2 puts Name after Type. An
    // earlier target puts it before: 2 dropped on 0 puts Type before Name. Dropping on itself
    // changes nothing. Each case opens a fresh session, so the order starts from the header again.
    const Case cases[] = {
        {0, 2, {size, type, name, modified}},
        {2, 0, {type, name, size, modified}},
        {1, 1, {name, size, type, modified}},
    };
    for (const Case& c : cases) {
        // The trace value encodes the pair, for example 2 for 0 to 2 and 20 for 2 to 0.
        SCOPED_TRACE(c.Dragged * 10 + c.Target);
        TColumnSettingsSession session(*List);
        TFormColumnSettings& dialog = session.Dialog();
        dialog.SetDraggedNode(dialog.RowNode(c.Dragged));
        dialog.DropDraggedOn(dialog.RowNode(c.Target));
        const std::vector<QString> titles = Titles(dialog);
        EXPECT_EQ(std::vector<QString>(titles.begin(), titles.begin() + 4), c.Order);
    }
}

TEST_F(ColumnSettings, LiveUpdatesShowAtOnceAndCancelPutsTheHeaderBackExactly)
{
    const TColumnLayout before = TakeColumnLayout(List->Header().Columns());
    int userChanges = 0;
    List->OnColumnUserChangedVisiblility = [&](TCustomShellExplorerTree*) { ++userChanges; };
    {
        TColumnSettingsSession session(*List);
        TFormColumnSettings& dialog = session.Dialog();
        dialog.CheckBoxLiveUpdate().setChecked(true);
        // With Live Update checked, unchecking row 1 hides column 1 at once.
        dialog.VSTColumnNames().SetNodeCheckMark(dialog.RowNode(1), csUncheckedNormal);
        EXPECT_FALSE(Columns()[1]->Options().Contains(coVisible));
        dialog.SetDraggedNode(dialog.RowNode(0));
        dialog.DropDraggedOn(dialog.RowNode(2));
        EXPECT_EQ(Columns()[0]->Position(), 2);
        // After Name was dropped after Type, row 0 is Size, which is column 1. That is why the
        // width of 55 lands on Columns()[1].
        dialog.VSTColumnNames().AssignFocusedNode(dialog.RowNode(0));
        dialog.EditPixelWidth().setText(QStringLiteral("55"));
        dialog.StoreEditedWidth();
        EXPECT_EQ(Columns()[1]->Width(), 55);
        // Cancelling restores the whole layout. The user-visibility callback never fires for the
        // cancelled live changes.
        session.Finish(false);
    }
    EXPECT_EQ(TakeColumnLayout(List->Header().Columns()), before);
    EXPECT_EQ(userChanges, 0);

    // Without Live Update nothing reaches the header before OK.
    TColumnSettingsSession session(*List);
    session.Dialog().VSTColumnNames().SetNodeCheckMark(session.Dialog().RowNode(1), csUncheckedNormal);
    EXPECT_TRUE(Columns()[1]->Options().Contains(coVisible));
}

TEST_F(ColumnSettings, OkAppliesOrderVisibilityAndWidthsAndStoresTheFoldersLayout)
{
    // Shell columns plus persistent columns make OK store the layout in the node storage under the
    // root's PIDL.
    List->SetColumnDetails(TColumnDetailType::cdShellColumns);
    List->SetVETMiscOptions(List->VETMiscOptions() + toPersistentColumns);
    int userChanges = 0;
    List->OnColumnUserChangedVisiblility = [&](TCustomShellExplorerTree*) { ++userChanges; };
    TColumnSettingsSession session(*List);
    TFormColumnSettings& dialog = session.Dialog();
    dialog.VSTColumnNames().SetNodeCheckMark(dialog.RowNode(2), csUncheckedNormal);
    // Row 3 dropped on the earlier row 0 goes before it, so column 3 takes position 0 and column 0
    // moves to position 1. Row 1 is then column 0.
    dialog.SetDraggedNode(dialog.RowNode(3));
    dialog.DropDraggedOn(dialog.RowNode(0));
    dialog.VSTColumnNames().AssignFocusedNode(dialog.RowNode(1));
    dialog.EditPixelWidth().setText(QStringLiteral("222"));
    // Moving the focus to another row stores the typed 222 without any explicit StoreEditedWidth
    // call.
    dialog.VSTColumnNames().AssignFocusedNode(dialog.RowNode(2));
    session.Finish(true);

    EXPECT_EQ(Columns()[3]->Position(), 0);
    EXPECT_EQ(Columns()[0]->Position(), 1);
    EXPECT_EQ(Columns()[0]->Width(), 222);
    EXPECT_FALSE(Columns()[2]->Options().Contains(coVisible));
    EXPECT_EQ(userChanges, 1);
    TNodeStorage* stored =
        List->ViewState().NodeStorage().FindStored(List->RootNamespace()->AbsolutePIDL(), stColumns);
    ASSERT_NE(stored, nullptr);
    // The stored arrays are indexed by column, not by row.
    EXPECT_EQ(stored->Storage.Columns.Positions[3], 0);
    EXPECT_EQ(stored->Storage.Columns.Widths[0], 222);
    EXPECT_EQ(stored->Storage.Columns.Visible[2], 0);
}

TEST_F(ColumnSettings, TheWidthEditTakesDigitsOnlyAndEnterStoresWithoutClosing)
{
    TColumnSettingsSession session(*List);
    TFormColumnSettings& dialog = session.Dialog();
    TCustomLazyStringTree& rows = dialog.VSTColumnNames();
    rows.AssignFocusedNode(dialog.RowNode(1));
    QLineEdit& edit = dialog.EditPixelWidth();
    EXPECT_EQ(edit.text(), QString::number(Columns()[1]->Width()));

    // Letters are refused; an empty edit is no number: the conversion error is shown and the width
    // kept; absurd numbers are held to a column's widest.
    struct Case {
        const char* Typed;
        const char* Shown;
        int Width;
        const char* Error;
    };
    // The cases run in order and share the edit. The empty case keeps 12 from the case before it,
    // and the huge number is held to 10000.
    const Case cases[] = {{"120", "120", 120, ""},
                          {"1x2", "12", 12, ""},
                          {"", "", 12, "'' is not a valid integer value."},
                          {"99999999999", "99999999999", 10000, ""}};
    TApplication& app = *Application();
    // Any box shown outside the collecting hook goes to the previous hook. The hook is restored
    // after each key press.
    const auto failOnBox = app.MessageBoxHook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        std::vector<std::string> boxes;
        app.MessageBoxHook = [&](const TMessageBoxRequest& request) {
            boxes.push_back(request.Text);
            return IDOK;
        };
        edit.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(c.Typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.Shown));
        QTest::keyClick(&edit, Qt::Key_Return);
        app.MessageBoxHook = failOnBox;
        EXPECT_EQ(boxes, *c.Error ? std::vector<std::string>{c.Error} : std::vector<std::string>{});
        EXPECT_EQ(dialog.Rows()[1].ColumnWidth, c.Width);
        // Enter in the edit stores the width without closing the dialog (result stays 0), and the
        // focus stays on row 1.
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_TRUE(rows.FocusNode() == dialog.RowNode(1));
    }

    // Leaving the empty edit for another row shows the error too; the focus stays and so does the width.
    std::vector<std::string> boxes;
    app.MessageBoxHook = [&](const TMessageBoxRequest& request) {
        boxes.push_back(request.Text);
        return IDOK;
    };
    edit.clear();
    rows.AssignFocusedNode(dialog.RowNode(2));
    app.MessageBoxHook = failOnBox;
    EXPECT_EQ(boxes, std::vector<std::string>{"'' is not a valid integer value."});
    EXPECT_TRUE(rows.FocusNode() == dialog.RowNode(1));
    // 10000 is the width left by the last case. The empty edit changed nothing.
    EXPECT_EQ(dialog.Rows()[1].ColumnWidth, 10000);
    // Valid digits are typed first so that Enter on the dialog itself finds a number to store and
    // accepts.
    QTest::keyClicks(&edit, QStringLiteral("40"));

    // Enter anywhere else closes the dialog with OK.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ColumnSettings, TheDialogShowsItsTextsRowsAndCheckBoxes)
{
    TColumnSettingsSession session(*List);
    TFormColumnSettings& dialog = session.Dialog();
    dialog.show();
    // Processing events lets the shown dialog lay itself out and paint before it is measured and
    // grabbed.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Column settings"));
    EXPECT_GE(dialog.width(), 295);
    EXPECT_GE(dialog.height(), 370);
    const QImage image = dialog.grab().toImage();
    // A screenshot is saved only when this environment variable names a file.
    if (const QByteArray shot = qgetenv("ZENTU_COLUMN_SETTINGS_SHOT"); !shot.isEmpty())
        image.save(QString::fromLocal8Bit(shot));
    // The list paints its rows: more than a handful of colours inside its frame.
    const QRect listArea = dialog.VSTColumnNames().geometry();
    // Sampling every second pixel inside the list's frame, more than four distinct colours means
    // the rows were painted, not just a plain background.
    std::set<QRgb> colours;
    for (int y = listArea.top(); y < listArea.bottom(); y += 2)
        for (int x = listArea.left(); x < listArea.right(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    // The width row stays inside the dialog and in order.
    EXPECT_LT(dialog.EditPixelWidth().geometry().right(), dialog.width());
    EXPECT_GT(dialog.EditPixelWidth().x(), dialog.VSTColumnNames().x());
    dialog.hide();
}
