/*
 * Keeps header or footer text items, each with its own font, band number and alignment, and saves
 * them to a slash-separated text that can be loaded back. PrepareForJob sets the job's date, time,
 * page count, title and shared margins. It also sorts the items by band, numbers the bands 1..n
 * and measures each band's height and baseline into FLineInfo and the frame's extent.
 * PrintHeaderFooter depends on those results. For each page it draws the optional frame or rule,
 * expands the macros in each item and places the item left, right or centred between the text
 * indents.
 */
#include "SrcEdit/Source/print/SrcEditPrintHeaderFooter.h"

#include "SrcEdit/Source/print/SrcEditPrintText.h"
#include "SrcEdit/Source/text/SrcEditTextRoutines.h"

#include "Platform/core/QtBridge.h"
#include "Platform/graphics/Canvas.h"
#include "Platform/text/TextUtils.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>

namespace {

// A decimal number, or 0 for anything else.
int DecimalOrZero(std::string_view text)
{
    // The whole text must parse: "12a", "" and " 5" all give 0.
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

// Cuts the part before the first "/" (all of it when there is none) from `rest`.
std::string_view CutField(std::string_view& rest)
{
    // "a/b" gives "a" and leaves "b"; "a" gives "a" and leaves nothing; fields read after the text
    // runs out come back empty.
    const size_t slash = rest.find('/');
    const std::string_view field = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    return field;
}

int FontStyleBits(TFontStyles style)
{
    // Bold is 1, italic 2, underline 4 and strike-out 8, so bold plus underline is 5;
    // FontStyleFromBits reads the same bits back and ignores any others.
    return (style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0) |
           (style.Contains(fsUnderline) ? 4 : 0) | (style.Contains(fsStrikeOut) ? 8 : 0);
}

TFontStyles FontStyleFromBits(int bits)
{
    TFontStyles style;
    if (bits & 1)
        style.Include(fsBold);
    if (bits & 2)
        style.Include(fsItalic);
    if (bits & 4)
        style.Include(fsUnderline);
    if (bits & 8)
        style.Include(fsStrikeOut);
    return style;
}

} // namespace

// Greedy subtraction from the largest step down, e.g. 1994 gives M, CM, XC, IV = "MCMXCIV"; zero
// or a negative number gives an empty string.
std::string RomanNumeral(int number)
{
    static const struct {
        int Value;
        const char* Text;
    } steps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string result;
    for (const auto& step : steps)
        while (number >= step.Value) {
            result += step.Text;
            number -= step.Value;
        }
    return result;
}

// FDefaultFont is the font an item gets when AddTextItem is called without one.
THeaderFooter::THeaderFooter(TPlacement placement) : FPlacement(placement)
{
    FDefaultFont.SetName("Arial");
    FDefaultFont.SetSize(10);
    FDefaultFont.SetColor(clBlack);
}

THeaderFooter::~THeaderFooter() = default;

// The item keeps its own copy of the font; the returned index and ItemIndex are its position at
// the time it is added.
int THeaderFooter::AddTextItem(const std::string& text, const TFont* font, int lineNumber, TAlignment alignment)
{
    auto item = std::make_unique<THeaderFooterItem>();
    item->ItemText = text;
    item->ItemFont.Assign(font ? *font : FDefaultFont);
    item->LineNo = lineNumber;
    item->ItemAlignment = alignment;
    item->ItemIndex = static_cast<int>(FItems.size());
    FItems.push_back(std::move(item));
    return static_cast<int>(FItems.size()) - 1;
}

void THeaderFooter::ClearTextItems()
{
    FItems.clear();
}

void THeaderFooter::Assign(const TPersistent& source)
{
    if (auto other = dynamic_cast<const THeaderFooter*>(&source)) {
        // Without this check ClearTextItems would empty the list that is about to be copied.
        if (other == this)
            return;
        ClearTextItems();
        FPlacement = other->FPlacement;
        FFrameTypes = other->FFrameTypes;
        FShadedColor = other->FShadedColor;
        FLineColor = other->FLineColor;
        // Each item is rebuilt through AddTextItem, so this object owns its own items and fonts.
        for (const auto& item : other->FItems)
            AddTextItem(item->ItemText, &item->ItemFont, item->LineNo, item->ItemAlignment);
        FDefaultFont.Assign(other->FDefaultFont);
        FRomanNumbers = other->FRomanNumbers;
        FMirrorPosition = other->FMirrorPosition;
        return;
    }
    TPersistent::Assign(source);
}

void THeaderFooter::SetItemsPixelsPerInch(int value)
{
    // The point size is read before the resolution changes and set again afterwards, so each item
    // keeps its point size at the new pixels per inch.
    for (auto& item : FItems) {
        const int size = item->ItemFont.Size();
        item->ItemFont.SetPixelsPerInch(value);
        item->ItemFont.SetSize(size);
    }
}

// Runs of equal LineNo become bands 1, 2, 3…, with one fresh FLineInfo entry per run. For example
// LineNo 3,3,7,2 becomes 1,1,2,3. Runs are grouped by order, not value, so unsorted items with a
// repeated number get two bands.
void THeaderFooter::RenumberLines()
{
    FLineInfo.clear();
    int previous = 0;
    bool first = true;
    for (auto& item : FItems) {
        if (first || item->LineNo != previous) {
            FLineInfo.emplace_back();
            previous = item->LineNo;
            first = false;
        }
        item->LineNo = static_cast<int>(FLineInfo.size());
    }
}

std::string THeaderFooter::ItemsAsText()
{
    RenumberLines();
    std::string result;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const THeaderFooterItem& item = *FItems[i];
        const TFont& f = item.ItemFont;
        // The field order must match the order LoadItemsFromText cuts them in.
        const std::string fields[] = {EscapeSlashes(item.ItemText),
                                      std::to_string(f.Charset()),
                                      std::to_string(f.Color()),
                                      std::to_string(f.Height()),
                                      EscapeSlashes(f.Name()),
                                      std::to_string(static_cast<int>(f.Pitch())),
                                      std::to_string(f.PixelsPerInch()),
                                      std::to_string(f.Size()),
                                      std::to_string(FontStyleBits(f.Style())),
                                      std::to_string(item.LineNo),
                                      std::to_string(static_cast<int>(item.ItemAlignment))};
        std::string itemText;
        for (const std::string& field : fields) {
            if (&field != &fields[0])
                itemText += '/';
            itemText += field;
        }
        if (i > 0)
            result += '/';
        // The joined item is escaped once more, so the slashes between its fields do not split
        // items when loading.
        result += EscapeSlashes(itemText);
    }
    return result;
}

void THeaderFooter::LoadItemsFromText(std::string_view text)
{
    // Reverses ItemsAsText: cut one item at an unescaped slash, unescape it, then cut its fields
    // in order. Missing or non-numeric fields become 0.
    ClearTextItems();
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string itemString = UnescapeSlashes(CutField(rest));
        std::string_view fields = itemString;
        const std::string itemText = UnescapeSlashes(CutField(fields));
        TFont font;
        font.SetCharset(static_cast<TFontCharset>(DecimalOrZero(CutField(fields))));
        font.SetColor(DecimalOrZero(CutField(fields)));
        font.SetHeight(DecimalOrZero(CutField(fields)));
        font.SetName(UnescapeSlashes(CutField(fields)));
        const int pitch = DecimalOrZero(CutField(fields));
        // 1 gives variable pitch and 2 fixed; any other value gives the default.
        font.SetPitch(pitch == 1 ? TFontPitch::fpVariable : pitch == 2 ? TFontPitch::fpFixed : TFontPitch::fpDefault);
        font.SetPixelsPerInch(DecimalOrZero(CutField(fields)));
        font.SetSize(DecimalOrZero(CutField(fields)));
        font.SetStyle(FontStyleFromBits(DecimalOrZero(CutField(fields))));
        const int line = DecimalOrZero(CutField(fields));
        const int alignment = DecimalOrZero(CutField(fields));
        // Alignment 1 is right and 2 is centre; any other value is left.
        AddTextItem(itemText, &font, line,
                    alignment == 1 ? taRightJustify : alignment == 2 ? taCenter : taLeftJustify);
    }
}

namespace {

// The system's time format, with its seconds. why: Qt's long format ends with the time zone ("t"),
// which a time of day in the system's format does not show.
QString ClockTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drops each standalone run of "t" together with the whitespace before it, e.g. "HH:mm:ss t"
    // becomes "HH:mm:ss".
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return format.trimmed();
}

} // namespace

void THeaderFooter::PrepareForJob(TCanvas&, int pageCount, TSrcEditPrintMargins* margins, const std::string& title)
{
    // Date and time are fixed once per job, so every page shows the same values.
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    FJobDate = StdStr(locale.toString(now.date(), QLocale::ShortFormat));
    FJobTime = StdStr(locale.toString(now.time(), ClockTimeFormat(locale)));
    FJobPageCount = pageCount;
    // The margins are kept as a pointer and not owned. MeasureFrame, DrawFrame and
    // PrintHeaderFooter all read them, and without them nothing is drawn.
    FMargins = margins;
    FJobTitle = title;
    // why: a stable sort; an unstable one could reorder the items of one line, and
    // ItemsAsText would then write them back reordered.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto& a, const auto& b) { return a->LineNo < b->LineNo; });
    // Renumbering after the sort makes the bands consecutive. MeasureFrame and PrintHeaderFooter
    // index FLineInfo by LineNo - 1.
    RenumberLines();
    MeasureFrame();
}

void THeaderFooter::MeasureFrame()
{
    if (FItems.empty()) {
        // An extent of -1 makes PrintHeaderFooter draw nothing.
        FFrameExtent = -1;
        return;
    }
    FFrameExtent = 0;
    int offset = 0;
    int previousLine = 1;
    for (const auto& item : FItems) {
        if (item->LineNo != previousLine)
            offset = FFrameExtent;
        previousLine = item->LineNo;
        const TPrintFontMetrics m = PrintFontMetrics(item->ItemFont);
        TLineInfo& line = FLineInfo.at(static_cast<size_t>(item->LineNo - 1));
        line.BandHeight = std::max(line.BandHeight, m.Height);
        // The baseline is the font height minus its descent. Keeping the largest one puts the
        // items of a band on one shared baseline.
        line.MaxBaseline = std::max(line.MaxBaseline, m.Height - m.Descent);
        FFrameExtent = std::max(FFrameExtent, offset + m.Height);
    }
    // The internal margin is added above and below the bands.
    FFrameExtent += 2 * (FMargins ? FMargins->PixHFInternalMargin : 0);
}

std::string THeaderFooter::NumberText(int number) const
{
    return FRomanNumbers ? RomanNumeral(number) : std::to_string(number);
}

std::string THeaderFooter::ExpandMacros(std::string_view text, int pageNumber) const
{
    // Text made only of spaces, or empty, prints as nothing.
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return {};
    const auto replacement = [&](std::string_view macro, std::string& out) {
        if (SameText(macro, "$PAGENUM$"))
            out = NumberText(pageNumber);
        else if (SameText(macro, "$PAGECOUNT$"))
            out = NumberText(FJobPageCount);
        else if (SameText(macro, "$TITLE$"))
            out = FJobTitle;
        else if (SameText(macro, "$DATE$"))
            out = FJobDate;
        else if (SameText(macro, "$TIME$"))
            out = FJobTime;
        else if (SameText(macro, "$DATETIME$"))
            out = FJobDate + " " + FJobTime;
        else if (SameText(macro, "$TIMEDATE$"))
            out = FJobTime + " " + FJobDate;
        else
            return false;
        return true;
    };
    std::string result;
    size_t i = 0;
    // Text between macros is copied as it is. Macro names are matched ignoring case, and a "$"
    // with no closing "$" is copied unchanged.
    while (i < text.size()) {
        size_t start = text.find('$', i);
        if (start == std::string_view::npos) {
            result.append(text.substr(i));
            break;
        }
        result.append(text.substr(i, start - i));
        for (;;) {
            const size_t close = text.find('$', start + 1);
            if (close == std::string_view::npos) {
                result.append(text.substr(start));
                return result;
            }
            std::string value;
            if (replacement(text.substr(start, close - start + 1), value)) {
                result += value;
                i = close + 1;
                break;
            }
            // The closing "$" may open the next macro.
            result.append(text.substr(start, close - start));
            start = close;
        }
    }
    return result;
}

void THeaderFooter::DrawFrame(TCanvas& canvas) const
{
    if (FFrameTypes.Empty() || !FMargins)
        return;
    const TSrcEditPrintMargins& m = *FMargins;
    canvas.Pen().SetColor(FLineColor);
    canvas.Brush().SetColor(FShadedColor);
    // Shaded alone fills with no outline (clear pen); box alone outlines with no fill (clear
    // brush).
    canvas.Brush().SetStyle(FFrameTypes.Contains(ftShaded) ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
    canvas.Pen().SetStyle(FFrameTypes.Contains(ftBox) ? TPenStyle::psSolid : TPenStyle::psClear);
    const bool footer = FPlacement == TPlacement::Footer;
    if (FFrameTypes.Contains(ftBox) || FFrameTypes.Contains(ftShaded)) {
        // A footer frame runs down from PixFooter and a header frame runs up to PixHeader, both
        // FFrameExtent tall.
        if (footer)
            canvas.Rectangle(m.PixLeft, m.PixFooter, m.PixRight, m.PixFooter + FFrameExtent);
        else
            canvas.Rectangle(m.PixLeft, m.PixHeader - FFrameExtent, m.PixRight, m.PixHeader);
    }
    if (FFrameTypes.Contains(ftLine)) {
        canvas.Pen().SetStyle(TPenStyle::psSolid);
        const int y = footer ? m.PixFooter : m.PixHeader;
        QPainter& painter = *canvas.Handle();
        // Only the PDF paint engine counts as paper here.
        const bool onPaper = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
        if (onPaper && m.PixRight - m.PixLeft > 1 && canvas.Pen().Width() <= 1 && canvas.Pen().Mode() == TPenMode::pmCopy) {
            // why: the canvas sets a thin line dot by dot, which on paper prints dotted at any
            // resolution finer than the layout's; one hairline covers the same pixels.
            QPen pen = canvas.Pen().ToQPen();
            pen.setWidth(0);
            painter.setPen(pen);
            painter.drawLine(QPointF(m.PixLeft, y), QPointF(m.PixRight - 1, y));
            // Leaves the canvas pen position where the LineTo branch would have left it.
            canvas.MoveTo(m.PixRight, y);
        } else {
            canvas.MoveTo(m.PixLeft, y);
            canvas.LineTo(m.PixRight, y);
        }
    }
}

void THeaderFooter::PrintHeaderFooter(TCanvas& canvas, int pageNumber)
{
    // Skips when there are no items (extent -1) or PrepareForJob has not set margins.
    if (FFrameExtent <= 0 || !FMargins)
        return;
    QPainter& painter = *canvas.Handle();
    // DrawFrame changes the pen, brush and painter state, so all three are saved and restored
    // afterwards.
    painter.save();
    TPen savedPen;
    savedPen.Assign(canvas.Pen());
    TBrush savedBrush;
    savedBrush.Assign(canvas.Brush());
    DrawFrame(canvas);
    const TSrcEditPrintMargins& m = *FMargins;
    // y starts at the top of the frame area, inside its internal margin.
    int y = FPlacement == TPlacement::Footer ? m.PixFooter : m.PixHeader - FFrameExtent;
    y += m.PixHFInternalMargin;
    int currentLine = 1;
    for (const auto& item : FItems) {
        const QFont font = item->ItemFont.ToQFont();
        if (item->LineNo != currentLine) {
            // On a band change y moves down by the previous band's height. This moves one band per
            // change, so it relies on the consecutive numbering done in PrepareForJob.
            y += FLineInfo.at(static_cast<size_t>(currentLine - 1)).BandHeight;
            currentLine = item->LineNo;
        }
        const QString text = QStr(ExpandMacros(item->ItemText, pageNumber));
        TAlignment alignment = item->ItemAlignment;
        // With mirroring, even pages swap left and right; centred items stay in place.
        if (FMirrorPosition && pageNumber % 2 == 0 && alignment != taCenter)
            alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
        const int width = QFontMetrics(font).horizontalAdvance(text);
        int x = m.PixLeftHFTextIndent;
        // Right-aligned text ends at the right indent. Centred text sits midway: with indents 100
        // and 700 and a width of 200, x is 300.
        if (alignment == taRightJustify)
            x = m.PixRightHFTextIndent - width;
        else if (alignment == taCenter)
            x = (m.PixLeftHFTextIndent + m.PixRightHFTextIndent - width) / 2;
        painter.setFont(font);
        painter.setPen(ToQColor(item->ItemFont.Color()));
        painter.drawText(QPoint(x, y + FLineInfo.at(static_cast<size_t>(currentLine - 1)).MaxBaseline), text);
    }
    canvas.Pen().Assign(savedPen);
    canvas.Brush().Assign(savedBrush);
    painter.restore();
}
