/*
 * The Table Designer dialog. Rows and columns from two number fields shape a QTableWidget whose
 * cells the user types into. ResizeGrid is called after each count change and each resize of the
 * grid's viewport, and it stretches the cells to fill that viewport. Apply gathers the grid and
 * the property fields through Values into a TTableValues, turns it into HTML with BuildTableHtml,
 * and puts it in place of the selection of the editor that TargetEditor returns. MakeColorButton
 * stores the automatic colour in FAutomatic, and Values compares each button's choice against it.
 */
#include "experts/zuTableExpertForm.h"
#include "experts/zuExpertButtons.h"

#include "common/zuFunctions.h"
#include "settings/zuSettings.h"

#include "options/zuOptionsControls.h"

#include "ExLib/run/colors/ExOfficeColorButton.h"
#include "ExLib/run/edits/ExSpinEdit.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shared by the delegate, which draws lines this wide, and ResizeGrid, which leaves room for them;
// the two must agree or lines overlap cell text.
constexpr int GridLineWidth = 2;

// why: the view's own grid lines are one pixel wide; each cell is drawn with a line of the grid's
// width at its right and lower edges instead, inside the column's and the row's size.
class TGridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell is painted in the rect CellOption shrinks, then two strips in the palette's Mid
    // colour fill what was cut off. For a cell from x 0 to 49, the right strip starts at 49 - 2 +
    // 1 = 48 and covers x 48 and 49.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, CellOption(option), index);
        const QColor line = option.palette.color(QPalette::Mid);
        const QRect& r = option.rect;
        painter->fillRect(QRect(r.right() - GridLineWidth + 1, r.top(), GridLineWidth, r.height()), line);
        painter->fillRect(QRect(r.left(), r.bottom() - GridLineWidth + 1, r.width(), GridLineWidth), line);
    }

    // The in-place editor gets the same shrunk rect, so it leaves the cell's lines visible while
    // typing.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, CellOption(option), index);
    }

private:
    // A copy of the option whose rect loses GridLineWidth at the right and bottom, so a 50x30 cell
    // gives 48x28.
    static QStyleOptionViewItem CellOption(const QStyleOptionViewItem& option)
    {
        QStyleOptionViewItem cell(option);
        cell.rect.adjust(0, 0, -GridLineWidth, -GridLineWidth);
        return cell;
    }
};

// Each attribute is preceded by one blank, so the tag reads `<table ... width="50%">` without
// trailing spaces.
void AddAttribute(std::string& tag, const char* format, std::initializer_list<TVarRec> args)
{
    tag += ' ';
    tag += Format(format, args);
}

} // namespace

// cellspacing, cellpadding and border are written even at 0. Width and height appear only above 0,
// with the unit attached, so 50 and "%" give width="50%". Empty texts and clNone colours are left
// out. Every line ends in CRLF, and the tag case is changed last, over the whole text.
std::string BuildTableHtml(const TTableValues& values, bool lowerCase)
{
    std::string text = Format("<table cellspacing=\"%d\" cellpadding=\"%d\" border=\"%d\"",
                              {values.CellSpacing, values.CellPadding, values.BorderSize});
    if (values.Width > 0)
        AddAttribute(text, "width=\"%d%s\"", {values.Width, values.WidthUnit});
    if (values.Height > 0)
        AddAttribute(text, "height=\"%d%s\"", {values.Height, values.HeightUnit});
    if (!values.Alignment.empty())
        AddAttribute(text, "align=\"%s\"", {values.Alignment});
    if (!values.Frame.empty())
        AddAttribute(text, "frame=\"%s\"", {values.Frame});
    if (!values.Rules.empty())
        AddAttribute(text, "rules=\"%s\"", {values.Rules});
    if (values.Background != clNone)
        AddAttribute(text, "bgcolor=\"%s\"", {ColorToHtml(values.Background)});
    if (values.BorderColor != clNone)
        AddAttribute(text, "bordercolor=\"%s\"", {ColorToHtml(values.BorderColor)});
    text += ">\r\n";
    // Rows and Columns fix the table's shape. A cell missing from Cells, or a row that is too
    // short, gives an empty td.
    for (int r = 0; r < values.Rows; ++r) {
        text += "<tr>\r\n";
        for (int c = 0; c < values.Columns; ++c) {
            std::string cell;
            if (r < static_cast<int>(values.Cells.size()) && c < static_cast<int>(values.Cells[r].size()))
                cell = values.Cells[r][c];
            text += "\t<td>" + cell + "</td>\r\n";
        }
        text += "</tr>\r\n";
    }
    text += "</table>\r\n";
    return ChangeTagCase(text, lowerCase);
}

// The grid is sized once at the end and again on each resize of its viewport, through the filter
// installed just before that call.
TTableExpertForm::TTableExpertForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Table Designer"));
    // This is read only when Apply is pressed. With no settings file, tags are written in lower
    // case.
    LowerCaseTags = [] { return !SettingsFile || Settings::General::TagCase.Read(*SettingsFile) == 0; };

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Without headers or scroll bars, the viewport is exactly the area that ResizeGrid divides
    // among the cells.
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    // A minimum section size of 1 keeps small computed sizes from being raised by the header's
    // default minimum.
    Grid->horizontalHeader()->setMinimumSectionSize(1);
    Grid->verticalHeader()->setMinimumSectionSize(1);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The delegate draws lines GridLineWidth wide in place of the view's own grid.
    Grid->setShowGrid(false);
    Grid->setItemDelegate(new TGridLineDelegate(Grid));
    Grid->setMinimumHeight(140);

    // The range 1 to 100 matches the clamp in ResizeGrid. A new dialog shows a 2x2 table.
    RowCount = MakeSpinEdit(1, 100, 2);
    ColCount = MakeSpinEdit(1, 100, 2);
    CellPadding = MakeSpinEdit(0, 65535, 0);
    CellSpacing = MakeSpinEdit(0, 65535, 0);
    BorderSize = MakeSpinEdit(0, 65535, 0);
    WidthEdit = MakeSpinEdit(0, 65535, 0);
    HeightEdit = MakeSpinEdit(0, 65535, 0);
    // UnitChanged compares against the "%" text, so these texts and that check must stay alike.
    const QStringList units{QStringLiteral("px"), QStringLiteral("%")};
    WidthType = new QComboBox(this);
    WidthType->addItems(units);
    HeightType = new QComboBox(this);
    HeightType->addItems(units);
    Alignment = new QComboBox(this);
    // An empty first entry means no attribute; BuildTableHtml skips empty texts.
    Alignment->addItems({QString(), QStringLiteral("center"), QStringLiteral("left"), QStringLiteral("right")});
    Frame = new QComboBox(this);
    Frame->addItems({QString(), QStringLiteral("above"), QStringLiteral("below"), QStringLiteral("border"),
                     QStringLiteral("box"), QStringLiteral("hsides"), QStringLiteral("lhs"), QStringLiteral("rhs"),
                     QStringLiteral("void"), QStringLiteral("vsides")});
    Rules = new QComboBox(this);
    Rules->addItems({QString(), QStringLiteral("all "), QStringLiteral("cols "), QStringLiteral("groups"),
                     QStringLiteral("none"), QStringLiteral("rows")});
    // Both buttons set FAutomatic to the same value, taken from the same properties.
    BackgroundColor = MakeColorButton();
    BorderColor = MakeColorButton();

    RowCount->OnChange = [this](TObject*) { ResizeGrid(); };
    ColCount->OnChange = [this](TObject*) { ResizeGrid(); };
    connect(WidthType, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(WidthType, WidthEdit); });
    connect(HeightType, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(HeightType, HeightEdit); });

    auto* properties = new QGroupBox(QStringLiteral("Table Properties"), this);
    auto* grid = new QGridLayout(properties);
    // Each logical column takes three layout columns: label, field and an optional unit. So
    // logical column 1 starts at layout column 3.
    const auto add = [&](int row, int column, const char* caption, QWidget* field, QWidget* unit = nullptr) {
        auto* label = new QLabel(QString::fromUtf8(caption), properties);
        label->setBuddy(field);
        grid->addWidget(label, row, column * 3);
        grid->addWidget(field, row, column * 3 + 1);
        if (unit)
            grid->addWidget(unit, row, column * 3 + 2);
    };
    add(0, 0, "&Rows", RowCount);
    add(1, 0, "&Columns", ColCount);
    add(2, 0, "Cell Padding", CellPadding);
    add(3, 0, "Cell Spacing", CellSpacing);
    add(4, 0, "Border Size", BorderSize);
    add(0, 1, "Width", WidthEdit, WidthType);
    add(1, 1, "Height", HeightEdit, HeightType);
    add(2, 1, "Alignment", Alignment);
    add(3, 1, "Frame", Frame);
    add(4, 1, "Rules", Rules);
    add(5, 0, "Background Color", BackgroundColor);
    add(5, 1, "Border Color", BorderColor);
    // Layout column 2 is the empty unit column of the left half, and it serves as a 12-pixel gap
    // between the halves.
    grid->setColumnMinimumWidth(2, 12);

    QDialogButtonBox* buttons = MakeApplyCancelButtons(*this, "&Apply", "&Cancel", [this] { ApplyClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addWidget(properties);
    layout->addWidget(buttons);
    resize(520, 460);
    Grid->viewport()->installEventFilter(this);
    ResizeGrid();
}

TTableExpertForm::~TTableExpertForm() = default;

TExSpinEdit* TTableExpertForm::MakeSpinEdit(int minimum, int maximum, int value)
{
    auto* edit = new TExSpinEdit(nullptr, this);
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    edit->SetIntValue(value);
    UseDialogNumberField(*edit);
    ReportOutOfRange(*edit);
    return edit;
}

// The button starts on the automatic colour, clNone, which Values turns back into "no colour", so
// no attribute is written until the user picks one.
TExOfficeColorButton* TTableExpertForm::MakeColorButton()
{
    auto* button = new TExOfficeColorButton(nullptr, this);
    button->SetFaceColor(clBtnFace);
    TExOfficeColorButtonProperties& p = button->Properties();
    p.SetShowDragBar(false);
    p.SetAutoColor(clNone);
    p.SetShowAutoButton(true);
    p.SetAutoCaption("Automatic");
    p.SetShowOtherButton(true);
    p.SetOtherCaption("Other Colors...");
    p.SetDragBarHint("Drag to floating");
    // why: the colour dialog opens with its custom part folded, unlike the option dialog's.
    FAutomatic = p.AutoColor();
    button->SetSelectedColor(FAutomatic);
    button->setFixedSize(75, 22);
    return button;
}

// Choosing "%" caps the field at 100 and lowers a larger value, so 640 becomes 100. Going back to
// "px" raises only the maximum and does not restore 640.
void TTableExpertForm::UnitChanged(QComboBox* unit, TExSpinEdit* edit)
{
    edit->SetMaxValue(unit->currentText() == QStringLiteral("%") ? 100 : 65535);
    if (edit->IntValue() > edit->MaxValue())
        edit->SetIntValue(static_cast<int>(edit->MaxValue()));
}

// The counts are clamped again here, so a field value out of range never sizes the grid.
// setRowCount and setColumnCount keep the items of cells that remain.
void TTableExpertForm::ResizeGrid()
{
    const int rows = std::clamp(RowCount->IntValue(), 1, 100);
    const int columns = std::clamp(ColCount->IntValue(), 1, 100);
    Grid->setRowCount(rows);
    Grid->setColumnCount(columns);
    const QRect area = Grid->viewport()->rect();
    // With a viewport 400 wide and 4 columns, (400 - 5 * 2) / 4 = 97. Each column is then set to
    // 99, which holds the cell and its line.
    const int width = std::max(1, (area.width() - (columns + 1) * GridLineWidth) / columns);
    const int height = std::max(1, (area.height() - (rows + 1) * GridLineWidth) / rows);
    // A column holds its cell and the line at its right, a row its cell and the line below it.
    for (int c = 0; c < columns; ++c)
        Grid->setColumnWidth(c, width + GridLineWidth);
    for (int r = 0; r < rows; ++r)
        Grid->setRowHeight(r, height + GridLineWidth);
}

// Only resize events of the grid's viewport are acted on. The event still passes on, since false
// is returned unless the base class says otherwise.
bool TTableExpertForm::eventFilter(QObject* watched, QEvent* event)
{
    // why: the cells fill the grid, whose size the layout settles after the dialog's own.
    if (watched == Grid->viewport() && event->type() == QEvent::Resize)
        ResizeGrid();
    return QDialog::eventFilter(watched, event);
}

// Rows and columns come from the grid, which holds the clamped counts, not from the fields. A cell
// never typed into has no item and gives an empty text.
TTableValues TTableExpertForm::Values() const
{
    TTableValues values;
    values.Rows = Grid->rowCount();
    values.Columns = Grid->columnCount();
    values.CellPadding = CellPadding->IntValue();
    values.CellSpacing = CellSpacing->IntValue();
    values.BorderSize = BorderSize->IntValue();
    values.Width = WidthEdit->IntValue();
    values.Height = HeightEdit->IntValue();
    values.WidthUnit = StdStr(WidthType->currentText());
    values.HeightUnit = StdStr(HeightType->currentText());
    values.Alignment = StdStr(Alignment->currentText());
    values.Frame = StdStr(Frame->currentText());
    values.Rules = StdStr(Rules->currentText());
    const auto chosen = [this](const TExOfficeColorButton* button) {
        const TColor color = button->SelectedColor();
        return color == FAutomatic ? clNone : color;
    };
    values.Background = chosen(BackgroundColor);
    values.BorderColor = chosen(BorderColor);
    values.Cells.resize(static_cast<size_t>(values.Rows));
    for (int r = 0; r < values.Rows; ++r)
        for (int c = 0; c < values.Columns; ++c) {
            const QTableWidgetItem* item = Grid->item(r, c);
            values.Cells[static_cast<size_t>(r)].push_back(item ? StdStr(item->text()) : std::string());
        }
    return values;
}

// Without a TargetEditor, or when it returns null, nothing is inserted but the dialog still closes
// as accepted.
void TTableExpertForm::ApplyClick()
{
    TSrcEdit* editor = TargetEditor ? TargetEditor() : nullptr;
    if (editor)
        editor->SetSelectedText(BuildTableHtml(Values(), LowerCaseTags()));
    accept();
}
