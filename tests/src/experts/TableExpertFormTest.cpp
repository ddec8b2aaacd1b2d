// The Table Designer: the table text for the settings that change it, the grid that follows the
// counts, and the insertion into the document in the letter case of the settings.

#include "experts/zuTableExpertForm.h"

#include "src/run/ShellTestSupport.h"

#include "ExLib/run/colors/ExOfficeColorButton.h"
#include "ExLib/run/edits/ExSpinEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTableWidget>

namespace {

// Builds the two rows of the default 2 by 2 table plus the closing tag, each cell holding `cell`.
// Rows end in CR LF and cells are indented by a tab, so the expected texts below differ only in
// their opening tag.
std::string TwoByTwoBody(const std::string& cell = "")
{
    const std::string row = "<tr>\r\n\t<td>" + cell + "</td>\r\n\t<td>" + cell + "</td>\r\n</tr>\r\n";
    return row + row + "</table>\r\n";
}

// One case of the table-driven test: the settings given to BuildTableHtml, whether tags come out
// in lower case, and the exact text expected. Name labels a failing case.
struct TTableCase {
    const char* Name;
    TTableValues Values;
    bool Lower;
    std::string Expected;
};

// Default settings with only the border changed; the cases rely on the other defaults for a 2 by 2
// grid with zero spacing and padding.
TTableValues WithBorder(int border)
{
    TTableValues values;
    values.BorderSize = border;
    return values;
}

} // namespace

TEST(TableExpert, TableText)
{
    // Width is given in percent while Height keeps its default unit, so the expected tag shows
    // "50%" next to "120px".
    TTableValues sized = WithBorder(0);
    sized.Width = 50;
    sized.WidthUnit = "%";
    sized.Height = 120;
    TTableValues styled;
    styled.CellSpacing = 3;
    styled.CellPadding = 4;
    styled.Alignment = "center";
    styled.Frame = "hsides";
    // The trailing blank is kept on purpose: the expected text repeats it inside the quotes, so
    // the generated text must not trim it.
    styled.Rules = "all ";
    styled.Background = 0x0080FF;   // BGR: orange
    styled.BorderColor = 0x000000;  // black is a colour, not "automatic"
    TTableValues oneCell;
    oneCell.Rows = 1;
    oneCell.Columns = 1;
    oneCell.Cells = {{"<b>x</b> & y"}};
    // Only the first cell of a 2 by 3 grid is given; the expected text fills the other five with
    // empty td elements.
    TTableValues ragged;
    ragged.Rows = 2;
    ragged.Columns = 3;
    ragged.Cells = {{"a"}};
    // The cases also fix the attribute order: cellspacing, cellpadding and border come first, then
    // width, height, align, frame, rules, bgcolor and bordercolor, each only in the cases that set
    // it.
    const TTableCase cases[] = {
        {"TwoByTwoBorderOne", WithBorder(1), true,
         "<table cellspacing=\"0\" cellpadding=\"0\" border=\"1\">\r\n" + TwoByTwoBody()},
        {"UpperCaseTags", WithBorder(1), false,
         "<TABLE CELLSPACING=\"0\" CELLPADDING=\"0\" BORDER=\"1\">\r\n"
         "<TR>\r\n\t<TD></TD>\r\n\t<TD></TD>\r\n</TR>\r\n<TR>\r\n\t<TD></TD>\r\n\t<TD></TD>\r\n</TR>\r\n</TABLE>\r\n"},
        {"WidthInPercentHeightInPixels", sized, true,
         "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" width=\"50%\" height=\"120px\">\r\n" + TwoByTwoBody()},
        {"EveryAttributeInOrder", styled, true,
         "<table cellspacing=\"3\" cellpadding=\"4\" border=\"0\" align=\"center\" frame=\"hsides\" rules=\"all \" "
         "bgcolor=\"#FF8000\" bordercolor=\"#000000\">\r\n" + TwoByTwoBody()},
        // the cells are the user's own markup and go in as typed
        {"CellTextAsTyped", oneCell, true,
         "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\">\r\n<tr>\r\n\t<td><b>x</b> & y</td>\r\n</tr>\r\n"
         "</table>\r\n"},
        {"MissingCellsAreEmpty", ragged, true,
         "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\">\r\n"
         "<tr>\r\n\t<td>a</td>\r\n\t<td></td>\r\n\t<td></td>\r\n</tr>\r\n"
         "<tr>\r\n\t<td></td>\r\n\t<td></td>\r\n\t<td></td>\r\n</tr>\r\n</table>\r\n"},
    };
    // Streaming the case name into the assertion tells which case failed, since every case reports
    // at the same place.
    for (const TTableCase& c : cases)
        EXPECT_EQ(BuildTableHtml(c.Values, c.Lower), c.Expected) << c.Name;
}

struct TableExpertForm : ShellTest {};

TEST_F(TableExpertForm, StartsAsATwoByTwoTableWithoutColoursInPixels)
{
    // Values() reads the controls back, so this checks the controls' own defaults: clNone for both
    // colours and an empty Alignment.
    TTableExpertForm dialog;
    const TTableValues values = dialog.Values();
    EXPECT_EQ(values.Rows, 2);
    EXPECT_EQ(values.Columns, 2);
    EXPECT_EQ(values.WidthUnit, "px");
    EXPECT_EQ(values.HeightUnit, "px");
    EXPECT_EQ(values.Background, clNone);
    EXPECT_EQ(values.BorderColor, clNone);
    EXPECT_EQ(values.Alignment, "");
    EXPECT_EQ(dialog.Rules->itemText(1).toStdString(), "all ") << "entries keep their trailing blanks";
}

TEST_F(TableExpertForm, TheColourButtonsOfferAutomaticAndOtherColoursWithAFoldedColourDialog)
{
    TTableExpertForm dialog;
    // The same four checks run for the background and the border button; the folded colour dialog
    // is the absence of cdFullOpen.
    for (TExOfficeColorButton* button : {dialog.BackgroundColor, dialog.BorderColor}) {
        EXPECT_FALSE(button->Options().Contains(cdFullOpen));
        EXPECT_TRUE(button->Properties().ShowAutoButton());
        EXPECT_EQ(button->Properties().OtherCaption(), "Other Colors...");
        EXPECT_EQ(button->Properties().DragBarHint(), "Drag to floating");
    }
}

TEST_F(TableExpertForm, TheGridFollowsTheCountsAndFillsItsArea)
{
    TTableExpertForm dialog;
    // The dialog is shown and its events processed first, so that the grid has its real viewport
    // width when it is measured below.
    dialog.show();
    QApplication::processEvents();
    dialog.RowCount->SetIntValue(4);
    dialog.ColCount->SetIntValue(3);
    dialog.ResizeGrid();
    EXPECT_EQ(dialog.Grid->rowCount(), 4);
    EXPECT_EQ(dialog.Grid->columnCount(), 3);
    // Worked example: a viewport 308 pixels wide leaves 300 after four 2-pixel lines, so each of
    // the three cells gets 100 pixels and the first column, with its line, is 102.
    const int width = dialog.Grid->viewport()->width();
    // a column is its cell and the 2-pixel line at its right
    EXPECT_EQ(dialog.Grid->columnWidth(0), (width - 4 * 2) / 3 + 2);
    // Asking for 500 rows must leave the grid at 100 rows or fewer.
    dialog.RowCount->SetIntValue(500);
    dialog.ResizeGrid();
    EXPECT_LE(dialog.Grid->rowCount(), 100);
}

TEST_F(TableExpertForm, TheGridDrawsTwoPixelLinesBetweenItsCells)
{
    TTableExpertForm dialog;
    dialog.show();
    QApplication::processEvents();
    dialog.ResizeGrid();
    QTableWidget& grid = *dialog.Grid;
    const QImage image = grid.viewport()->grab().toImage();
    const QString line = grid.palette().color(QPalette::Mid).name();
    const QString cell = grid.palette().color(QPalette::Base).name();
    ASSERT_NE(line, cell);
    // Across the second row (the first holds the current cell): the column's last two pixels
    // are the line, the pixel before them is the cell.
    const int y = grid.rowViewportPosition(1) + grid.rowHeight(1) / 2;
    // columnEnd is one past the last pixel of column 0, so columnEnd-1 and columnEnd-2 are the
    // line and columnEnd-3 is the cell.
    const int columnEnd = grid.columnViewportPosition(0) + grid.columnWidth(0);
    EXPECT_EQ(image.pixelColor(columnEnd - 1, y).name(), line);
    EXPECT_EQ(image.pixelColor(columnEnd - 2, y).name(), line);
    EXPECT_EQ(image.pixelColor(columnEnd - 3, y).name(), cell);
    // Down the second column: the same for the line below the first row.
    const int x = grid.columnViewportPosition(1) + grid.columnWidth(1) / 2;
    const int rowEnd = grid.rowViewportPosition(0) + grid.rowHeight(0);
    EXPECT_EQ(image.pixelColor(x, rowEnd - 1).name(), line);
    EXPECT_EQ(image.pixelColor(x, rowEnd - 2).name(), line);
    EXPECT_EQ(image.pixelColor(x, rowEnd - 3).name(), cell);
}

TEST_F(TableExpertForm, PercentLimitsTheWidthTo100)
{
    TTableExpertForm dialog;
    // 640 is entered in pixels. Index 1 (percent) must lower the maximum to 100 and clamp the
    // value, and index 0 must lift the limit again so that 640 sticks.
    dialog.WidthEdit->SetIntValue(640);
    dialog.WidthType->setCurrentIndex(1);
    EXPECT_EQ(dialog.WidthEdit->MaxValue(), 100);
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 100);
    dialog.WidthType->setCurrentIndex(0);
    dialog.WidthEdit->SetIntValue(640);
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 640);
}

TEST_F(TableExpertForm, ApplyInsertsTheGridsTextInTheSettingsTagCase)
{
    // TagCase "1" gives upper-case tags, as the expected text shows; it is written before Start so
    // that the program reads it when it starts.
    Setting("General", "TagCase", "1");
    Start();
    TCodeEditorForm* document = Open(WriteWork("a.html", "<body>\n</body>\n"));
    // The caret goes to the start of the second line, which puts the table between the two body
    // tags in the expected text.
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 2));
    TTableExpertForm dialog;
    dialog.TargetEditor = [this] { return Form->ActiveEditor(); };
    dialog.BorderSize->SetIntValue(1);
    // One row of the default two columns; the item is set at (0, 1) only after ResizeGrid has made
    // that row.
    dialog.RowCount->SetIntValue(1);
    dialog.ResizeGrid();
    dialog.Grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("cell")));
    // 0x00FF00 reads the same in BGR and RGB order, so the expected bgcolor is #00FF00.
    dialog.BackgroundColor->SetSelectedColor(0x00FF00);
    dialog.ApplyClick();
    EXPECT_EQ(document->Editor()->GetAllText(),
              "<body>\r\n<TABLE CELLSPACING=\"0\" CELLPADDING=\"0\" BORDER=\"1\" BGCOLOR=\"#00FF00\">\r\n<TR>\r\n"
              "\t<TD></TD>\r\n\t<TD>cell</TD>\r\n</TR>\r\n</TABLE>\r\n</body>\r\n");
    EXPECT_TRUE(document->Editor()->ContentModified());
    // A single undo must remove the whole insertion.
    document->Editor()->UndoLastChange();
    EXPECT_EQ(document->Editor()->GetAllText(), "<body>\r\n</body>\r\n") << "one undo step";
}
