// Pretty text: parsing, drawing, measuring, stripping and parameter lists.

#include "SrcEdit/Source/completion/SrcEditPrettyText.h"

#include "Platform/graphics/Colors.h"
#include "Platform/text/TextUtils.h"

#include <climits>

// Copies the three column fields when the source is another column; any other source goes to the
// base class Assign.
void TProposalColumn::Assign(const TPersistent& source)
{
    if (const auto* column = dynamic_cast<const TProposalColumn*>(&source)) {
        BiggestWord = column->BiggestWord;
        DefaultFontStyle = column->DefaultFontStyle;
        InternalWidth = column->InternalWidth;
        return;
    }
    TPersistent::Assign(source);
}

// Each column sits behind its own unique_ptr, so the returned reference stays valid while later
// Adds grow the vector, until Clear.
TProposalColumn& TProposalColumns::Add()
{
    FColumns.push_back(std::make_unique<TProposalColumn>());
    return *FColumns.back();
}

// Self-assignment returns early because Clear would otherwise destroy the columns about to be
// copied; otherwise the source columns are copied into fresh ones in order.
void TProposalColumns::Assign(const TPersistent& source)
{
    if (const auto* columns = dynamic_cast<const TProposalColumns*>(&source)) {
        if (columns == this)
            return;
        Clear();
        for (int i = 0; i < columns->Count(); ++i)
            Add().Assign(columns->Items(i));
        return;
    }
    TPersistent::Assign(source);
}

namespace {

// Accepts exactly two characters, a sign then a style letter in either case, so "+b" gives
// StyleAction 1 and Style fsBold. Any other length, sign or letter gives false.
bool ParseStyle(const std::string& parameter, TFormatChunk& chunk)
{
    if (parameter.size() != 2)
        return false;
    switch (parameter[0]) {
    case '+':
        chunk.StyleAction = 1;
        break;
    case '-':
        chunk.StyleAction = -1;
        break;
    case '~':
        chunk.StyleAction = 0;
        break;
    default:
        return false;
    }
    switch (UpCase(parameter[1])) {
    case 'B':
        chunk.Style = fsBold;
        return true;
    case 'I':
        chunk.Style = fsItalic;
        return true;
    case 'U':
        chunk.Style = fsUnderline;
        return true;
    case 'S':
        chunk.Style = fsStrikeOut;
        return true;
    default:
        return false;
    }
}

// Fills the chunk for one command; false for an unknown name or a bad parameter.
bool ParseCommand(const std::string& name, const std::string& parameter, TFormatChunk& chunk)
{
    // Names arrive upper-cased, so "\Color{...}" matches too; a colour parameter is tried as a
    // colour identifier first, then as an integer.
    if (name == "COLOR") {
        chunk.Kind = pcColor;
        return IdentToColor(parameter, chunk.Color) || TryStrToInt(parameter, chunk.Color);
    }
    if (name == "COLUMN") {
        chunk.Kind = pcColumn;
        // A column jump takes no parameter: "\column{}" is valid, "\column{1}" is reported as bad.
        return parameter.empty();
    }
    if (name == "HSPACE" || name == "IMAGE") {
        chunk.Kind = name == "HSPACE" ? pcHSpace : pcImage;
        return TryStrToInt(parameter, chunk.Value);
    }
    if (name == "STYLE") {
        chunk.Kind = pcStyle;
        return ParseStyle(parameter, chunk);
    }
    return false;
}

// +1 includes the style and -1 excludes it; 0 flips it against the font's current styles, so two
// toggles in a row leave the font as it was.
void ApplyStyle(TFont& font, const TFormatChunk& chunk)
{
    TFontStyles style = font.Style();
    const bool add = chunk.StyleAction > 0 || (chunk.StyleAction == 0 && !style.Contains(chunk.Style));
    if (add)
        style.Include(chunk.Style);
    else
        style.Exclude(chunk.Style);
    font.SetStyle(style);
}

} // namespace

bool ParsePrettyText(std::string_view text, TFormatChunkList& chunks, TPrettyCommands excluded)
{
    bool valid = true;
    std::string buffer;
    // Turns the pending text into one pcText chunk, unless it is empty or text is excluded; the
    // buffer is cleared in every case, since a moved-from string need not be empty.
    auto flush = [&] {
        if (!buffer.empty() && !excluded.Contains(pcText)) {
            TFormatChunk chunk;
            chunk.Text = std::move(buffer);
            chunks.Add(std::move(chunk));
        }
        buffer.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const size_t slash = text.find('\\', i);
        if (slash == std::string_view::npos) {
            buffer.append(text.substr(i));
            break;
        }
        buffer.append(text.substr(i, slash - i));
        // A doubled backslash puts one backslash in the buffer and the scan resumes after both, so
        // "a\\b" becomes the single text "a\b".
        if (slash + 1 < text.size() && text[slash + 1] == '\\') {
            buffer += '\\';
            i = slash + 2;
            continue;
        }
        // Text before a command becomes its own chunk, so chunk order follows the text.
        flush();
        // The name is everything between the backslash and the next '{', and the parameter ends at
        // the first '}' after it, so braces do not nest. Example: "x\style{+B}y" gives name
        // "STYLE", parameter "+B", and scanning resumes at 'y'.
        const size_t open = text.find('{', slash + 1);
        const size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
        if (close == std::string_view::npos)
            return valid; // a command cut off by the end of the text is dropped
        TFormatChunk chunk;
        const std::string name = UpperCase(text.substr(slash + 1, open - slash - 1));
        const std::string parameter(text.substr(open + 1, close - open - 1));
        // A bad command only clears the result; parsing goes on with the text after its '}'.
        if (!ParseCommand(name, parameter, chunk))
            valid = false;
        else if (!excluded.Contains(chunk.Kind))
            chunks.Add(std::move(chunk));
        i = close + 1;
    }
    // Text after the last command.
    flush();
    return valid;
}

int DrawFormatChunks(TCanvas& canvas, const TRect& rect, const TFormatChunkList& chunks, bool measureOnly,
                     const TCustomImageList* images, const TProposalColumns* columns)
{
    // The font is saved because colour, style and column chunks change it while drawing.
    TFont saved;
    saved.Assign(canvas.Font());
    // Column 0 is active when columns are given; -1 means column jumps are ignored.
    int column = columns && columns->Count() > 0 ? 0 : -1;
    if (column >= 0)
        canvas.Font().SetStyle(columns->Items(0).DefaultFontStyle);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    int x = rect.Left;
    int columnStart = rect.Left;
    for (const TFormatChunk& chunk : chunks) {
        switch (chunk.Kind) {
        case pcText:
            if (!measureOnly)
                canvas.TextOut(x, rect.Top, chunk.Text);
            // Measured in the current font, so earlier style chunks change the width.
            x += canvas.TextWidth(chunk.Text);
            break;
        case pcColor:
            // When measuring, colours are skipped, as they do not change widths.
            if (!measureOnly)
                canvas.Font().SetColor(chunk.Color);
            break;
        case pcStyle:
            ApplyStyle(canvas.Font(), chunk);
            break;
        case pcColumn:
            if (column >= 0) {
                // Each jump moves the column start by the width of the current column's
                // BiggestWord plus a blank; if that is 90 pixels, x at Left+60 moves to Left+90,
                // while x at Left+120 stays. After the last column, column becomes -1 and later
                // jumps do nothing.
                columnStart += canvas.TextWidth(columns->Items(column).BiggestWord + " ");
                // why: a text wider than its column would be overdrawn by the next one
                x = std::max(x, columnStart);
                column = column + 1 < columns->Count() ? column + 1 : -1;
                if (column >= 0)
                    canvas.Font().SetStyle(columns->Items(column).DefaultFontStyle);
            }
            break;
        case pcHSpace:
            x += chunk.Value;
            break;
        case pcImage:
            // Without an image list, image chunks neither draw nor take space.
            if (images) {
                if (!measureOnly)
                    images->Draw(canvas, x, rect.Top, chunk.Value);
                x += images->Width();
            }
            break;
        }
        // Only chunks that move x end the loop, once x passes rect.Right; the returned x can
        // exceed Right by the last chunk's width.
        if (chunk.Kind != pcColor && chunk.Kind != pcStyle && chunk.Kind != pcColumn && x > rect.Right)
            break;
    }
    canvas.Font().Assign(saved);
    // The brush is set to bsSolid, not back to the style it had before.
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    return x;
}

void PrettyTextOut(TCanvas& canvas, const TRect& rect, std::string_view text, bool selected,
                   const TCustomImageList* images, const TProposalColumns* columns)
{
    TFormatChunkList chunks;
    // On the selected line colour chunks are dropped at parse time.
    ParsePrettyText(text, chunks, selected ? TPrettyCommands{pcColor} : TPrettyCommands{});
    DrawFormatChunks(canvas, rect, chunks, false, images, columns);
}

int PrettyTextWidth(TCanvas& canvas, std::string_view text, const TCustomImageList* images,
                    const TProposalColumns* columns)
{
    TFormatChunkList chunks;
    ParsePrettyText(text, chunks, {pcColor});
    // With a right edge of INT_MAX the early stop never cuts the measurement short.
    return DrawFormatChunks(canvas, TRect{0, 0, INT_MAX, 0}, chunks, true, images, columns);
}

std::string StripPrettyText(std::string_view text)
{
    TFormatChunkList chunks;
    // Excluding every command kind leaves only text chunks: doubled backslashes come out single,
    // bad commands vanish.
    ParsePrettyText(text, chunks, {pcColor, pcStyle, pcColumn, pcHSpace, pcImage});
    std::string out;
    for (const TFormatChunk& chunk : chunks)
        out += chunk.Text;
    return out;
}

namespace {

std::vector<std::string> SplitParamList(std::string_view item)
{
    // Any character code up to the space counts as a blank, control characters included.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string> elements;
    size_t p = 0;
    while (p < item.size() && blank(item[p]))
        ++p;
    // Each pass reads one element and then consumes at most one comma with the blanks around it,
    // so "a,,b" yields "a", "" and "b", and " a,b  c" yields "a", "b", "c".
    while (p < item.size()) {
        std::string element;
        if (item[p] == '"') {
            element = AnsiExtractQuotedStr(item, p, '"');
        } else {
            const size_t start = p;
            while (p < item.size() && !blank(item[p]) && item[p] != ',')
                ++p;
            element = std::string(item.substr(start, p - start));
        }
        while (p < item.size() && blank(item[p]))
            ++p;
        if (p < item.size() && item[p] == ',') {
            ++p;
            while (p < item.size() && blank(item[p]))
                ++p;
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

} // namespace

std::string FormatParamList(std::string_view item, int currentIndex)
{
    const std::vector<std::string> elements = SplitParamList(item);
    std::string out;
    // Elements are rejoined with single blanks, so commas vanish: "a, b" with currentIndex 1 gives
    // "a \style{~B}b\style{~B}". A negative or too large index marks no element.
    for (size_t i = 0; i < elements.size(); ++i) {
        if (static_cast<int>(i) == currentIndex)
            out += "\\style{~B}" + elements[i] + "\\style{~B}";
        else
            out += elements[i];
        if (i + 1 < elements.size())
            out += ' ';
    }
    return out;
}

int ParamListCount(std::string_view item)
{
    // Counts exactly the elements FormatParamList would join, empty ones between commas included.
    return static_cast<int>(SplitParamList(item).size());
}
