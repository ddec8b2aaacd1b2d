// The compare text view: construction, properties, metrics, scrolling and painting.

#include "compare/CodeEditor.h"

#include "Platform/text/TextChars.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// The gutter is painted in this colour while the view has the focus, otherwise in the next one;
// the third draws its outer edge line.
constexpr TColor GutterFocusedColor = 11202286; // AAEEEE
constexpr TColor GutterColor = 13684944;        // D0D0D0
constexpr TColor GutterEdgeColor = 8421504;     // 808080
// The largest vertical range the scroll bar is given; longer texts are scaled down by
// FVScrollShift.
constexpr int VScrollLimit = 32766;

// Counts decimal digits: 0 and 9 give 1, 10 gives 2, 1234 gives 4; negative values give 1.
int DecimalDigits(int value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

} // namespace

TCodeEdit::TCodeEdit(TComponent* AOwner, QWidget* parent) : TQtScrollControl<QAbstractScrollArea>(AOwner, parent)
{
    FLines = std::make_unique<TLines>(*this);
    FFont.SetName("Courier New");
    FFont.SetSize(10);
    FFont.SetPitch(TFontPitch::fpFixed);
    // The initial colour and the current colour both start as clWindow, which SetColor later
    // compares lines against.
    SetInitialColor(clWindow);
    TWinControlCore::SetColor(clWindow);
    SetCustomPaint(true);
    // Paint covers every pixel of the viewport, so no background erase is needed before it.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    // Both bars are always shown, so the viewport's size never depends on the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Bar actions are handled rather than value changes, so steps and pages are counted in rows
    // and columns and not in the shifted bar units.
    QObject::connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, viewport(),
                     [this](int action) { ScrollBarAction(true, action); });
    QObject::connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, viewport(),
                     [this](int action) { ScrollBarAction(false, action); });
    // Each tick toggles FCaretShown, so the caret is on for 500 ms and off for 500 ms.
    FCaretTimer.setInterval(500);
    QObject::connect(&FCaretTimer, &QTimer::timeout, viewport(), [this] { BlinkCaret(); });
    // The font is measured first because the scroll bars need the line height and character width.
    MeasureFont();
    UpdateScrollBars();
}

TCodeEdit::~TCodeEdit() = default;

// ---- properties

void TCodeEdit::SetColor(TColor color)
{
    // Lines painted in the old background follow the new one; lines with a colour of their own
    // keep it.
    const TColor old = Color();
    for (int i = 0; i < FLines->Count(); ++i)
        if (TLineObj& line = FLines->GetLineObj(i); line.Color == old)
            line.Color = color;
    TWinControlCore::SetColor(color);
    Invalidate();
}

void TCodeEdit::SetModifiedLineColor(TColor color)
{
    FModifiedLineColor = color;
    Invalidate();
}

// Order matters: the new character width sets the automatic gutter, and both set the visible
// counts the bars use.
void TCodeEdit::SetFont(const TFont& font)
{
    FFont.Assign(font);
    MeasureFont();
    if (FAutoLineNum)
        AutoGutterWidth();
    UpdateScrollBars();
    Invalidate();
}

void TCodeEdit::SetAutoLineNum(bool value)
{
    // Turning numbering off keeps whatever gutter width was last computed.
    FAutoLineNum = value;
    if (value)
        AutoGutterWidth();
    Invalidate();
}

void TCodeEdit::SetGutterWidth(int width)
{
    // A negative width becomes 0, which hides the gutter in Paint.
    FGutterWidth = std::max(0, width);
    Resize();
    Invalidate();
}

void TCodeEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    Invalidate();
}

void TCodeEdit::MeasureFont()
{
    const QFont font = FFont.ToQFont();
    const QFontMetrics metrics(font);
    // Proportional fonts use the average width; the floor of 1 keeps the divisions in Resize and
    // ColumnAt valid.
    FCharWidth = std::max(1, metrics.averageCharWidth());
    // why: a fixed-pitch font's text is drawn at its cell advance; an average from the font's
    // tables that differs from it would make the caret and clicks drift along the line.
    if (QFontInfo(font).fixedPitch())
        FCharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('x')));
    // Line height includes the font's leading and is at least 1 pixel.
    FLineHeight = std::max(1, metrics.height() + metrics.leading());
    Resize();
}

void TCodeEdit::AutoGutterWidth()
{
    // One spare digit's width is added: 1234 lines at 8 pixels per character give (4 + 1) * 8 =
    // 40.
    FGutterWidth = (DecimalDigits(FLines->Count()) + 1) * FCharWidth;
}

// ---- the line store's changes

void TCodeEdit::LineMeasured(const std::string& text)
{
    // Cheap for most lines: a line is at least as wide as its bytes are many, beyond its tabs.
    if (static_cast<int>(text.size()) <= FLongestLine && text.find('\t') == std::string::npos)
        return;
    // Tabs count TabWidth cells and wide characters their own column count; FLongestLine only
    // grows until LinesCleared resets it.
    int columns = 0;
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(TextChars::CharLength(text, i)))
        columns += text[i] == '\t' ? TabWidth : TextChars::CharColumns(text, i);
    FLongestLine = std::max(FLongestLine, columns);
}

void TCodeEdit::LinesCleared()
{
    const bool scrolled = FFirstRow != 0 || FLeftCol != 0;
    // After clearing, the horizontal range assumes a 60-column line and an automatic gutter is 20
    // pixels wide.
    FLongestLine = 60;
    if (FAutoLineNum)
        FGutterWidth = 20;
    FFirstRow = 0;
    FLeftCol = 0;
    FCaretCol = 0;
    FCaretRow = 0;
    FRememberedCol = 0;
    FAnchor = 0;
    FCaretOffset = 0;
    // OnScroll is raised only when the view had actually been scrolled.
    if (scrolled && OnScroll)
        OnScroll(this);
}

void TCodeEdit::LinesChanged()
{
    if (FAutoLineNum)
        AutoGutterWidth();
    Resize();
    // The caret stays on a character boundary inside the text.
    const int total = FLines->TextLength();
    // Offsets are pulled back into the new text before the caret's row and column are derived from
    // them.
    FCaretOffset = std::clamp(FCaretOffset, 0, total);
    FAnchor = std::clamp(FAnchor, 0, total);
    const TPoint caret = OffsetToPoint(FCaretOffset);
    const bool moved = caret.X != FCaretCol || caret.Y != FCaretRow;
    FCaretCol = caret.X;
    FCaretRow = caret.Y;
    Invalidate();
    // CaretMoved is called only when the row or column really changed.
    if (moved)
        CaretMoved();
}

// ---- metrics and scrolling

void TCodeEdit::Resize()
{
    TQtScrollControl<QAbstractScrollArea>::Resize();
    const TRect client = ClientRect();
    // With 16-pixel lines and 402 pixels below the upper margin, 25 rows fit; both counts are at
    // least 1.
    FVisibleRows = std::max(1, (client.Height() - UpperMargin) / FLineHeight);
    FVisibleCols = std::max(1, (client.Width() - TextLeft()) / FCharWidth);
    UpdateScrollBars();
    // Through the setters: the owner keeps its other views in step by OnScroll, so a row or
    // column that moves to keep the view filled is told like any other scroll.
    SetFirstRow(FFirstRow);
    SetLeftCol(FLeftCol);
}

int TCodeEdit::MaxFirstRow() const
{
    // The last line may scroll up to leave one blank row: 100 lines and 25 rows allow up to row
    // 76.
    return std::max(0, FLines->Count() - FVisibleRows + 1);
}

int TCodeEdit::MaxLeftCol() const
{
    // Three spare columns: a 120-column longest line in 80 visible columns allows up to column 43.
    return std::max(0, FLongestLine - FVisibleCols + 3);
}

void TCodeEdit::UpdateScrollBars()
{
    // Bar actions are ignored while ranges and values are being set.
    FUpdatingBars = true;
    FVScrollShift = 0;
    // Halves until the line count fits: 100000 lines go to 50000 and then 25000, so the shift is 2
    // and each bar unit stands for 4 rows.
    for (int range = FLines->Count(); range > VScrollLimit; range >>= 1)
        ++FVScrollShift;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, MaxFirstRow() >> FVScrollShift);
    vertical->setPageStep(std::max(1, FVisibleRows >> FVScrollShift));
    vertical->setValue(FFirstRow >> FVScrollShift);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, MaxLeftCol());
    horizontal->setPageStep(FVisibleCols);
    horizontal->setValue(FLeftCol);
    FUpdatingBars = false;
}

void TCodeEdit::ScrollBarAction(bool vertical, int action)
{
    if (FUpdatingBars)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // Only the vertical bar is scaled; the horizontal bar works in columns directly.
    const int current = vertical ? FFirstRow : FLeftCol;
    const int page = vertical ? FVisibleRows : FVisibleCols;
    const int shift = vertical ? FVScrollShift : 0;
    int target = current;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target = current + 1; break;
    case QAbstractSlider::SliderSingleStepSub: target = current - 1; break;
    case QAbstractSlider::SliderPageStepAdd: target = current + page; break;
    case QAbstractSlider::SliderPageStepSub: target = current - page; break;
    // Drags and jumps scale the bar position back to rows: with a shift of 2, slider 100 gives row
    // 400.
    default: target = bar->sliderPosition() << shift; break;
    }
    if (vertical)
        SetFirstRow(target);
    else
        SetLeftCol(target);
    // The slider is put back on the clamped position, since the setter may not have reached the
    // target.
    bar->setSliderPosition((vertical ? FFirstRow : FLeftCol) >> shift);
}

void TCodeEdit::SetFirstRow(int row)
{
    ScrollTo(FFirstRow, std::clamp(row, 0, MaxFirstRow()));
}

void TCodeEdit::SetLeftCol(int column)
{
    ScrollTo(FLeftCol, std::clamp(column, 0, MaxLeftCol()));
}

// `position` is FFirstRow or FLeftCol; an unchanged value returns early, so OnScroll is not raised
// for nothing.
void TCodeEdit::ScrollTo(int& position, int value)
{
    if (value == position)
        return;
    position = value;
    UpdateScrollBars();
    Invalidate();
    if (OnScroll)
        OnScroll(this);
}

void TCodeEdit::ScrollCaretIntoView()
{
    // The view scrolls as little as possible: a caret above goes to the top row, one below goes to
    // the last full row.
    if (FCaretRow < FFirstRow)
        SetFirstRow(FCaretRow);
    else if (FCaretRow >= FFirstRow + FVisibleRows)
        SetFirstRow(FCaretRow - FVisibleRows + 1);
    // The horizontal check uses display cells, since tabs and wide characters make them differ
    // from bytes.
    const int column = DisplayColumn(FCaretRow, FCaretCol);
    if (column < FLeftCol)
        SetLeftCol(column);
    else if (column >= FLeftCol + FVisibleCols)
        SetLeftCol(column - FVisibleCols + 1);
}

bool TCodeEdit::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TQtScrollControl<QAbstractScrollArea>::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    // Three rows per 120-unit notch: a delta of 120 scrolls up 3 rows, -240 scrolls down 6.
    SetFirstRow(FFirstRow - wheelDelta * 3 / 120);
    return true;
}

// ---- rows, columns and offsets

int TCodeEdit::DisplayColumn(int row, int column) const
{
    // Rows outside the text give column 0.
    if (row < 0 || row >= FLines->Count())
        return 0;
    const std::string& text = FLines->LineText(row);
    // `column` is a byte index into the line; the cells of the characters before it are summed.
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max(0, column)));
    int cells = 0;
    for (size_t i = 0; i < end; i += static_cast<size_t>(TextChars::CharLength(text, i)))
        cells += text[i] == '\t' ? TabWidth : TextChars::CharColumns(text, i);
    return cells;
}

int TCodeEdit::RowAt(int y) const
{
    // Division truncates toward zero, so a point above the margin is moved one row further up
    // before clamping to the existing lines.
    const int row = FFirstRow + (y - UpperMargin) / FLineHeight - (y < UpperMargin ? 1 : 0);
    return std::clamp(row, 0, std::max(0, FLines->Count() - 1));
}

int TCodeEdit::ColumnAt(int x, int row) const
{
    if (row < 0 || row >= FLines->Count())
        return 0;
    const std::string& text = FLines->LineText(row);
    // The boundary nearest the pointer: a click on the right half of a cell is after it.
    const int target2 = 2 * (x - TextLeft()) / FCharWidth + 2 * FLeftCol;
    int cells = 0;
    size_t i = 0;
    while (i < text.size()) {
        const int width = text[i] == '\t' ? TabWidth : TextChars::CharColumns(text, i);
        if (2 * cells + width > target2)
            break;
        cells += width;
        i += static_cast<size_t>(TextChars::CharLength(text, i));
    }
    // The result is a byte index within the line, not a cell.
    return static_cast<int>(i);
}

int TCodeEdit::PointToOffset(int column, int row) const
{
    // An empty store or a negative row gives 0; a row past the end gives the text's length.
    if (FLines->Count() == 0 || row < 0)
        return 0;
    if (row >= FLines->Count())
        return FLines->TextLength();
    const TLineObj& line = FLines->GetLineObj(row);
    // Position is the line's offset in the whole text; the column is held within the line's
    // length.
    return line.Position + std::clamp(column, 0, line.Length);
}

TPoint TCodeEdit::OffsetToPoint(int offset) const
{
    if (FLines->Count() == 0)
        return {0, 0};
    // Binary search for the last line starting at or before the offset; rounding the middle up
    // ensures low always advances.
    int low = 0, high = FLines->Count() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (FLines->GetLineObj(middle).Position <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    const TLineObj& line = FLines->GetLineObj(low);
    // An offset past the line's end is held at its end.
    return {std::clamp(offset - line.Position, 0, line.Length), low};
}

// ---- painting

TRect TCodeEdit::CaretRect() const
{
    // The caret is 2 pixels wide, placed at the display column less FLeftCol and inset 1 pixel
    // from the top and bottom of its line.
    const int x = TextLeft() + (DisplayColumn(FCaretRow, FCaretCol) - FLeftCol) * FCharWidth;
    const int y = UpperMargin + (FCaretRow - FFirstRow) * FLineHeight + 1;
    return Bounds(x, y, 2, FLineHeight - 2);
}

void TCodeEdit::BlinkCaret()
{
    // Only the caret's rectangle is repainted on each blink.
    FCaretShown = !FCaretShown;
    InvalidateRect(CaretRect());
}

void TCodeEdit::Paint()
{
    TCanvas& canvas = Canvas();
    QPainter& painter = *canvas.Handle();
    const TRect client = ClientRect();
    const bool focused = Focused();

    // The gutter is filled, then a dark line is drawn on its last pixel and a silver one beside
    // it.
    if (FGutterWidth > 0) {
        canvas.Brush().SetColor(focused ? GutterFocusedColor : GutterColor);
        canvas.FillRect(Rect(0, 0, FGutterWidth, client.Bottom));
        canvas.Pen().SetColor(GutterEdgeColor);
        canvas.MoveTo(FGutterWidth - 1, 0);
        canvas.LineTo(FGutterWidth - 1, client.Bottom);
        canvas.Pen().SetColor(clSilver);
        canvas.MoveTo(FGutterWidth - 2, 0);
        canvas.LineTo(FGutterWidth - 2, client.Bottom);
    }
    // The strip above the first row takes the colour of the line just above it, so a scrolled view
    // shows no seam.
    const bool firstVisible = FFirstRow == 0 || FFirstRow > FLines->Count();
    canvas.Brush().SetColor(firstVisible ? Color() : FLines->GetLineObj(FFirstRow - 1).Color);
    canvas.FillRect(Rect(FGutterWidth, 0, client.Right, UpperMargin));

    painter.setFont(FFont.ToQFont());
    int y = UpperMargin;
    // Rows are painted until the lines or the viewport run out; y ends at the first unpainted
    // pixel.
    for (int row = FFirstRow; row < FLines->Count() && y < client.Bottom; ++row, y += FLineHeight)
        PaintRow(canvas, row, y);
    // Below the last line the background colour fills the rest.
    if (y < client.Bottom) {
        canvas.Brush().SetColor(Color());
        canvas.FillRect(Rect(FGutterWidth, y, client.Right, client.Bottom));
    }

    // The caret shows only while focused, editable and in its "on" phase, on a visible row or the
    // partial row after them.
    if (focused && !FReadOnly && FCaretShown && FCaretRow >= FFirstRow && FCaretRow < FFirstRow + FVisibleRows + 1) {
        const TRect caret = CaretRect();
        // A caret scrolled left of the text area or past the right edge is not drawn over the
        // gutter.
        if (caret.Left >= TextLeft() && caret.Left < client.Right) {
            canvas.Brush().SetColor(clWindowText);
            canvas.FillRect(caret);
        }
    }
}

void TCodeEdit::PaintRow(TCanvas& canvas, int row, int y)
{
    QPainter& painter = *canvas.Handle();
    const TLineObj& line = FLines->GetLineObj(row);
    const std::string& text = FLines->LineText(row);
    const TRect client = ClientRect();

    if (FGutterWidth > 0) {
        // The margin rectangle leaves out the gutter's two edge lines.
        const TRect margin = Rect(0, y, FGutterWidth - 2, y + FLineHeight);
        // Automatic numbering draws row + 1 right-aligned; otherwise the handler gets both that
        // and the line's own number.
        if (FAutoLineNum) {
            painter.setPen(ToQColor(clWindowText));
            painter.drawText(QRect(0, y, FGutterWidth - 4, FLineHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(row + 1));
        } else if (OnPaintLeftMargin) {
            OnPaintLeftMargin(this, canvas, margin, row + 1, line.LineNumber);
        }
    }

    // A modified line uses FModifiedLineColor instead of its own colour.
    const TColor background = line.Modified ? FModifiedLineColor : line.Color;
    canvas.Brush().SetColor(background);
    canvas.FillRect(Rect(FGutterWidth, y, client.Right, y + FLineHeight));
    painter.save();
    // Clipping keeps characters scrolled off to the left from painting over the gutter.
    painter.setClipRect(QRect(TextLeft(), y, std::max(0, client.Right - TextLeft()), FLineHeight));

    // The selection is turned into byte offsets within this line, which may be negative or past
    // its end.
    const int selStart = SelStart() - line.Position;
    const int selEnd = selStart + SelLength();
    const bool focused = Focused();
    const QColor textColor = ToQColor(FFont.Color());
    const QColor selText = ToQColor(clHighlightText);
    const QColor selBack = ToQColor(focused ? clHighlight : clSilver);
    const int ascent = QFontMetrics(painter.font()).ascent();
    // Painting stops one cell past the visible columns.
    const int lastCell = FLeftCol + FVisibleCols + 1;

    // Runs of one-cell characters with the same selection state are drawn at once; wide
    // characters each on their two cells. Tabs draw nothing but their background.
    QString run;
    int runCell = 0;
    bool runSelected = false;
    // A run is drawn from its first cell's x with its baseline at y + ascent.
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        painter.setPen(runSelected ? selText : textColor);
        painter.drawText(TextLeft() + (runCell - FLeftCol) * FCharWidth, y + ascent, run);
        run.clear();
    };
    int cell = 0;
    for (size_t i = 0; i < text.size() && cell < lastCell;) {
        int length = 1;
        // Decode sets `length` to the character's byte count, by which the loop advances.
        const char32_t code = TextChars::Decode(text, i, &length);
        const bool tab = text[i] == '\t';
        const int width = tab ? TabWidth : TextChars::CharColumns(text, i);
        const int offset = static_cast<int>(i);
        const bool selected = offset >= selStart && offset < selEnd;
        // Characters lying wholly left of FLeftCol are skipped; a partly visible one is drawn and
        // clipped.
        if (cell + width > FLeftCol) {
            const int x = TextLeft() + (cell - FLeftCol) * FCharWidth;
            if (selected)
                painter.fillRect(QRect(x, y, width * FCharWidth, FLineHeight), selBack);
            // A run is broken by a change of selection state, a wide character or a tab.
            if (!run.isEmpty() && (selected != runSelected || width != 1 || tab))
                flush();
            if (!tab) {
                if (run.isEmpty()) {
                    runCell = cell;
                    runSelected = selected;
                }
                run += QString::fromUcs4(&code, 1);
                // A wide character is drawn alone so it sits on its own cells whatever its advance
                // in the font.
                if (width != 1)
                    flush();
            }
        }
        cell += width;
        i += static_cast<size_t>(length);
    }
    // The last run has no following character to flush it.
    flush();
    painter.restore();
}
