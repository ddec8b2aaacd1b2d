/*
 * Turns highlighted lines into one output buffer. ExportLineRange clamps the requested range, runs
 * the highlighter token by token, escapes each token's text and writes it through output hooks
 * that open and close style runs, end lines and supply a preamble and trailer. ApplyTokenAttri
 * keeps the last resolved background, foreground and style so that only a change closes one run
 * and opens another. The finished buffer goes to a file with WriteToFile or to the clipboard with
 * PutOnClipboard; ResetOutput empties it and the run state whenever the highlighter or document
 * mode changes.
 */
#include "SrcEdit/Source/export/SrcEditExport.h"

#include "SrcEdit/Source/highlighters/SrcEditContrast.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighter.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/text/Strings.h"
#include "Platform/text/TextChars.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <climits>
#include <new>

// clNone means "use the fallback"; the result is converted to RGB so system colours such as
// clWindowText compare by their actual value.
TColor ResolvedColor(TColor color, TColor none)
{
    return ColorToRGB(color == clNone ? none : color);
}

// SetFont(nullptr) installs the default Courier New, size 10 font.
TSrcCustomExporter::TSrcCustomExporter(TComponent* AOwner) : TComponent(AOwner)
{
    SetFont(nullptr);
    ResetOutput();
}

// Clearing the highlighter also removes the free notification registered on it.
TSrcCustomExporter::~TSrcCustomExporter()
{
    SetHighlighter(nullptr);
}

void TSrcCustomExporter::SetFont(const TFont* value)
{
    if (value) {
        FFont.Assign(*value);
        return;
    }
    TFont font;
    font.SetName("Courier New");
    font.SetSize(10);
    font.SetColor(clWindowText);
    FFont.Assign(font);
}

// FreeNotification lets Notification clear FHighlighter when the highlighter is destroyed; a new
// highlighter discards buffered output and may reload Color.
void TSrcCustomExporter::SetHighlighter(TSrcCustomHighlighter* value)
{
    if (value == FHighlighter)
        return;
    if (FHighlighter)
        RemoveFreeNotification(FHighlighter);
    FHighlighter = value;
    if (FHighlighter)
        FreeNotification(FHighlighter);
    ResetOutput();
    ApplyBackgroundFromHighlighter();
}

void TSrcCustomExporter::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FHighlighter)
        FHighlighter = nullptr;
}

void TSrcCustomExporter::ApplyBackgroundFromHighlighter()
{
    if (!FUseBackground || !FHighlighter)
        return;
    // A whitespace background of clNone is taken too: the page then has no colour of its own.
    if (const TSrcHighlighterAttributes* space = FHighlighter->RoleAttri(arWhitespace))
        Color = space->Background();
}

void TSrcCustomExporter::SetUseBackground(bool value)
{
    FUseBackground = value;
    ApplyBackgroundFromHighlighter();
}

void TSrcCustomExporter::SetTitle(const std::string& value)
{
    // An empty title is stored as "Untitled".
    FTitle = value.empty() ? "Untitled" : value;
}

// Output is only discarded when the mode really changes.
void TSrcCustomExporter::SetDocumentMode(bool on)
{
    if (on != FDocumentMode) {
        FDocumentMode = on;
        ResetOutput();
    }
}

void TSrcCustomExporter::ResetOutput()
{
    FBuffer.clear();
    FLastStyle = {};
    FLastBackground = clWindow;
    FLastForeground = clWindowText;
    FFirstToken = true;
}

std::string TSrcCustomExporter::EscapeText(std::string_view text) const
{
    // Fast path: text with no byte of 0x80 or above and no replaced byte is returned unchanged.
    const bool plain = std::none_of(text.begin(), text.end(), [this](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || !Replacements[static_cast<unsigned char>(c)].empty();
    });
    if (plain)
        return std::string(text);
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size();) {
        // Multi-byte characters go through EncodeMultiByteChar, single bytes through Replacements
        // indexed by their unsigned value.
        const int length = TextChars::CharLength(text, i);
        if (length > 1) {
            result += EncodeMultiByteChar(text.substr(i, static_cast<size_t>(length)));
        } else {
            const std::string& replacement = Replacements[static_cast<unsigned char>(text[i])];
            if (replacement.empty())
                result += text[i];
            else
                result += replacement;
        }
        // max(1, length) keeps the loop moving even if CharLength reports zero or less.
        i += static_cast<size_t>(std::max(1, length));
    }
    return result;
}

void TSrcCustomExporter::ExportLines(const TStrings& lines)
{
    // The INT_MAX stop is clamped to the last line and one past its end, so every line is exported
    // whole.
    ExportLineRange(lines, MakeBufferCoord(1, 1), MakeBufferCoord(INT_MAX, INT_MAX));
}

void TSrcCustomExporter::ExportLineRange(const TStrings& lines, TBufferCoord start, TBufferCoord stop)
{
    // why: a refused export must not leave an earlier one behind for the next write or copy.
    ResetOutput();
    const int count = lines.Count();
    const int requestedStopLine = stop.LineNumber;
    // Abort when there are no lines, no highlighter, the start lies past the last line, or the
    // range is reversed.
    if (count == 0 || !FHighlighter || start.LineNumber > count || stop.LineNumber < start.LineNumber)
        Abort();
    stop.LineNumber = std::clamp(stop.LineNumber, 1, count);
    const auto lengthOf = [&](int line) { return static_cast<int>(lines.Get(line - 1).size()); };
    stop.CharIndex = std::clamp(stop.CharIndex, 1, lengthOf(stop.LineNumber) + 1);
    start.LineNumber = std::max(start.LineNumber, 1);
    start.CharIndex = std::clamp(start.CharIndex, 1, lengthOf(start.LineNumber) + 1);
    // why: only a range asked for within one line can be empty; a whole one-line text with an
    // empty line still exports that line.
    if (start.LineNumber == requestedStopLine && start.CharIndex >= stop.CharIndex)
        Abort();

    FBuffer.reserve(static_cast<size_t>(std::max(4096, 128 * (stop.LineNumber - start.LineNumber))));
    // ClearRange resets the highlighter's carried state, so the first exported line is scanned
    // from a fresh start.
    FHighlighter->ClearRange();
    FFirstToken = true;
    StartExport();
    for (int line = start.LineNumber; line <= stop.LineNumber; ++line) {
        std::string text = lines.Get(line - 1);
        // The end is cut before the start is erased, so on one line both indices refer to the
        // original text: "abcdef" with start 2 and stop 5 gives "abcd", then "bcd".
        if (line == stop.LineNumber)
            text.resize(static_cast<size_t>(stop.CharIndex - 1));
        if (line == start.LineNumber)
            text.erase(0, static_cast<size_t>(start.CharIndex - 1));
        FHighlighter->StartLine(text, line);
        while (!FHighlighter->AtLineEnd()) {
            TSrcHighlighterAttributes* attribute = FHighlighter->TokenAttri();
            const std::string escaped = EscapeText(FHighlighter->TokenText());
            ApplyTokenAttri(attribute);
            EmitToken(escaped);
            FHighlighter->AdvanceToken();
        }
        // Every exported line, the last one included, gets a line break.
        EmitLineBreak();
    }
    // A style run is open only if at least one token was emitted.
    if (!FFirstToken)
        CloseLastStyleRun();
    // The preamble is asked for after the body is written and is inserted in front of it.
    const std::string preamble = PreambleText();
    FBuffer.insert(0, preamble);
    FBuffer += TrailerText();
}

bool TSrcCustomExporter::WritesBackground(const TSrcHighlighterAttributes& attribute) const
{
    if (attribute.Background() == clNone)
        return false;
    if (FUseBackground)
        return true;
    // why: the scheme markers are white on a coloured bar; on a white page without their bar
    // they would not be seen at all.
    const TColor foreground = ResolvedColor(attribute.Foreground(), FFont.Color());
    return !Legible(foreground, Color);
}

void TSrcCustomExporter::ApplyTokenAttri(TSrcHighlighterAttributes* attribute)
{
    // Null attributes resolve to the page colour, the font colour and no styles.
    FCurrentAttribute = attribute;
    const bool ownBackground = attribute && WritesBackground(*attribute);
    const TColor background = ResolvedColor(ownBackground ? attribute->Background() : clNone, Color);
    const TColor foreground = ResolvedColor(attribute ? attribute->Foreground() : clNone, FFont.Color());
    const TFontStyles style = attribute ? attribute->Style() : TFontStyles();
    if (FFirstToken) {
        FFirstToken = false;
        FLastBackground = background;
        FLastForeground = foreground;
        FLastStyle = style;
        // The first run flags a background only when it differs from the page Color, and a
        // foreground only when it differs from the font colour.
        OpenFirstStyleRun((FUseBackground || ownBackground) && background != Color, foreground != FFont.Color(),
                          style);
        return;
    }
    const bool backgroundChanged = background != FLastBackground;
    const bool foregroundChanged = foreground != FLastForeground;
    if (!backgroundChanged && !foregroundChanged && style == FLastStyle)
        return;
    // Example: bold to bold italic in the same colours closes with nothing removed and opens with
    // italic added.
    const TFontStyles removed = FLastStyle - style;
    const TFontStyles added = style - FLastStyle;
    CloseStyleRun(backgroundChanged, foregroundChanged, removed);
    FLastBackground = background;
    FLastForeground = foreground;
    FLastStyle = style;
    OpenStyleRun(backgroundChanged, foregroundChanged, added);
}

void TSrcCustomExporter::WriteToFile(const std::string& fileName) const
{
    SaveFileAtomically(fileName, FBuffer);
}

std::unique_ptr<QMimeData> TSrcCustomExporter::MakeClipboardData(const std::string& bytes,
                                                                 const std::string& mimeType) const
{
    auto data = std::make_unique<QMimeData>();
    // Plain text is handed over as a string; any other format as raw bytes under its MIME type.
    if (mimeType == "text/plain")
        data->setText(QStr(bytes));
    else
        data->setData(QStr(mimeType), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

void TSrcCustomExporter::PutOnClipboard() const
{
    std::unique_ptr<QMimeData> data;
    try {
        // Document mode copies plain text; otherwise the native clipboard format is used.
        data = MakeClipboardData(FBuffer, FDocumentMode ? std::string("text/plain") : NativeClipboardFormat());
    } catch (const std::bad_alloc&) {
        return; // no room for the copy: the clipboard keeps what it held
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A missing clipboard is reported as EOutOfResources.
    if (!clipboard)
        throw EOutOfResources("Out of memory");
    // The clipboard takes ownership of the data, hence the release.
    clipboard->setMimeData(data.release());
}
