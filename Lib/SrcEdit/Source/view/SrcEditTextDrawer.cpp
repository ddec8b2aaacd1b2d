// The font cache, the font stock and the fixed-grid text drawer of the editor.

#include "SrcEdit/Source/view/SrcEditTextDrawer.h"

#include "SrcEdit/Source/text/SrcEditTypes.h"

#include "Platform/core/QtBridge.h"
#include "Platform/text/TextChars.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Throws EAssertionFailed with the message; the manager and the drawer call it when calls arrive
// in a wrong order or unbalanced.
[[noreturn]] void AssertionFailed(const char* message)
{
    throw EAssertionFailed(message);
}

bool ReportsDoubleByteSupport(const TFont& font)
{
    // Resolves the face name to the family Qt knows, then asks the font database whether that
    // family lists the Japanese writing system; the answer is kept once per record as IsDBCSFont.
    const QString family = QStr(ResolveFontFamily(font.Name()));
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

// Rows below the baseline that a row must hold: the font's descent rounded up, or more where a
// glyph reaches lower. why: the rounded descent can end a row above a glyph's lowest pixels
// (DejaVu Sans Mono's underscore at 14 pt), and the next row paints over them.
int InkDescent(const QFont& font, const QFontMetrics& metrics)
{
    int descent = std::max(metrics.descent(), static_cast<int>(std::ceil(QFontMetricsF(font).descent())));
    // Only printable Latin-1 is probed: 0x7F to 0xA0 are skipped. boundingRect's bottom is the
    // lowest inked row below the baseline, so a bottom of 3 needs 4 rows.
    for (char32_t ch = 0x21; ch <= 0xFF; ++ch)
        if (ch < 0x7F || ch > 0xA0)
            if (metrics.inFontUcs4(ch))
                descent = std::max(descent, metrics.boundingRect(QChar(ch)).bottom() + 1);
    return descent;
}

// Counts characters, not bytes, stepping by each character's encoded length; hasWide turns true
// when any character takes more than one column. Empty text gives 0 and false.
int CharsIn(std::string_view text, bool& hasWide)
{
    int count = 0;
    hasWide = false;
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(TextChars::CharLength(text, i))) {
        if (TextChars::CharColumns(text, i) > 1)
            hasWide = true;
        ++count;
    }
    return count;
}

} // namespace

int FontStyleIndex(TFontStyles style)
{
    // The low four style bits give an index from 0 to 15 into a record's FontsData.
    return static_cast<int>(style.Bits() & 15);
}

TFontKey FontKeyOf(const TFont& font)
{
    TFontKey key;
    key.FaceName = font.Name();
    key.Height = font.Height();
    // Only bold goes into the key; fonts differing only in other styles share one record, and
    // their styled variants live in its FontsData slots.
    key.Bold = font.Style().Contains(fsBold);
    key.Charset = font.Charset();
    key.Pitch = font.Pitch();
    return key;
}

// ---- TheFontsInfoManager

TheFontsInfoManager::~TheFontsInfoManager() = default;

TFontsInfo* TheFontsInfoManager::AcquireFontsInfo(const TFont& font)
{
    const TFontKey key = FontKeyOf(font);
    // A linear search; an equal key adds a reference and returns the same record, so every stock
    // with that font shares its handles and sizes.
    for (const auto& record : FRecords)
        if (record->BaseLogFont == key) {
            ++record->RefCount;
            return record.get();
        }
    auto record = std::make_unique<TFontsInfo>();
    record->BaseFont.Assign(font);
    record->BaseLogFont = key;
    record->IsDBCSFont = ReportsDoubleByteSupport(font);
    record->RefCount = 1;
    FRecords.push_back(std::move(record));
    return FRecords.back().get();
}

void TheFontsInfoManager::ReleaseFontsInfo(TFontsInfo* info)
{
    const auto it = std::find_if(FRecords.begin(), FRecords.end(), [info](const auto& r) { return r.get() == info; });
    if (it == FRecords.end())
        AssertionFailed("Releasing a fonts info record that the manager does not hold.");
    // A record must have more references than locks; a holder still using handles must call
    // DeactivateFontsInfo first. A count of 1 erases and destroys the record, so the pointer is
    // dead afterwards.
    if (info->RefCount <= info->LockCount)
        AssertionFailed("Call DeactivateFontsInfo before calling this.");
    if (info->RefCount < 2)
        FRecords.erase(it);
    else
        --info->RefCount;
}

void TheFontsInfoManager::ActivateFontsInfo(TFontsInfo* info)
{
    ++info->LockCount;
}

void TheFontsInfoManager::DeactivateFontsInfo(TFontsInfo* info)
{
    if (info->LockCount <= 0)
        AssertionFailed("Unbalanced DeactivateFontsInfo.");
    // When the last lock goes, the handles of all style slots are dropped; the measured sizes
    // stay, so SetStyle re-creates a handle without measuring again.
    if (--info->LockCount == 0)
        for (auto& data : info->FontsData)
            data.Handle.reset();
}

TheFontsInfoManager& FontsInfoManager()
{
    // One manager for every stock in the process, made on the first call.
    static TheFontsInfoManager manager;
    return manager;
}

// ---- TheFontStock

TheFontStock::TheFontStock(const TFont* font)
{
    SetBaseFont(font);
}

TheFontStock::~TheFontStock()
{
    ReleaseRecord();
}

void TheFontStock::ReleaseRecord()
{
    if (!FInfo)
        return;
    // Handles are given up first: ReleaseFontsInfo asserts while this stock's lock is still
    // counted.
    ReleaseFontHandles();
    FontsInfoManager().ReleaseFontsInfo(FInfo);
    FInfo = nullptr;
    FCurrentData = nullptr;
}

const TFontData& TheFontStock::FontData(TFontStyles style) const
{
    return FInfo->FontsData[static_cast<size_t>(FontStyleIndex(style))];
}

void TheFontStock::SetBaseFont(const TFont* font)
{
    if (!font)
        throw EheFontStockException("SetBaseFont: 'Value' must be specified.");
    TFontsInfo* info = FontsInfoManager().AcquireFontsInfo(*font);
    // The same key hands back the record already held with one more reference; that reference is
    // dropped and the stock keeps its record and current style.
    if (info == FInfo) {
        FontsInfoManager().ReleaseFontsInfo(info);
        return;
    }
    ReleaseRecord();
    FInfo = info;
    FBaseLF = info->BaseLogFont;
    SetStyle(font->Style());
}

void TheFontStock::SetStyle(TFontStyles style)
{
    // The first SetStyle after ReleaseFontHandles locks the record again, keeping the handles
    // alive while this stock draws.
    if (!FUsingFontHandles) {
        FontsInfoManager().ActivateFontsInfo(FInfo);
        FUsingFontHandles = true;
    }
    TFontData& data = FInfo->FontsData[static_cast<size_t>(FontStyleIndex(style))];
    // The slot already current with a live handle needs nothing more.
    if (&data == FCurrentData && data.Handle)
        return;
    if (!data.Handle) {
        // invariant: measuring happens once per style and key; a re-created handle keeps its sizes
        QFont font = CreateStyledFont(style);
        if (data.CharHeight == 0)
            MeasureFont(font, data);
        data.Style = style;
        data.Handle = std::make_unique<QFont>(std::move(font));
    }
    FCurrentData = &data;
    FCurrentFont = *data.Handle;
    FCurrentStyle = style;
}

void TheFontStock::ReleaseFontHandles()
{
    if (!FUsingFontHandles)
        return;
    FUsingFontHandles = false;
    FontsInfoManager().DeactivateFontsInfo(FInfo);
}

QFont TheFontStock::CreateStyledFont(TFontStyles style) const
{
    TFont font;
    // Built from the stored key alone; the key's bold flag is not used, the style argument decides
    // every style bit.
    font.SetName(FBaseLF.FaceName);
    font.SetHeight(FBaseLF.Height);
    font.SetCharset(FBaseLF.Charset);
    font.SetPitch(FBaseLF.Pitch);
    font.SetStyle(style);
    return font.ToQFont();
}

bool TheFontStock::CharABCWidths(const QFontMetrics& metrics, char32_t ch, int& a, int& b, int& c) const
{
    if (!metrics.inFontUcs4(ch))
        return false;
    const QString text = QString::fromUcs4(&ch, 1);
    const int advance = metrics.horizontalAdvance(text);
    // Bearings are read for one UTF-16 unit only; a character outside the basic plane gets zero
    // bearings and its whole advance in b. Example: advance 8, bearings 1 and 1 give b = 6.
    a = text.size() == 1 ? metrics.leftBearing(text[0]) : 0;
    c = text.size() == 1 ? metrics.rightBearing(text[0]) : 0;
    b = advance - a - c;
    return true;
}

void TheFontStock::MeasureFont(const QFont& font, TFontData& data) const
{
    const QFontMetrics metrics(font);
    int a = 0, b = 0, c = 0;
    const bool measuredM = CharABCWidths(metrics, U'M', a, b, c);
    if (!measuredM) {
        a = 0;
        // Without an 'M' the cell is the average character width, and no double-byte width is
        // measured.
        b = metrics.averageCharWidth();
        c = 0;
    }
    data.CharAdvance = a + b + c;
    data.CharHeight = metrics.ascent() + InkDescent(font, metrics);
    data.DBCharAdvance = NoDBCharAdvance;
    constexpr TFontCharset SHIFTJIS_CHARSET = 128;
    int a1 = 0, b1 = 0, c1 = 0, a2 = 0, b2 = 0, c2 = 0;
    // why: the ideographic comma and hiragana "a" stand for the double-byte cells of the font
    if (FInfo && FInfo->IsDBCSFont && FBaseLF.Charset == SHIFTJIS_CHARSET && measuredM &&
        CharABCWidths(metrics, U'\u3001', a1, b1, c1) && CharABCWidths(metrics, U'\u3042', a2, b2, c2)) {
        const int w1 = a1 + b1 + c1;
        // The comma's width must exceed one and a half cells and equal the hiragana's. Example:
        // cell 8, width 16 gives 32 > 24 and is taken; width 12 gives 24, not more, and
        // NoDBCharAdvance stays.
        if (w1 * 2 > data.CharAdvance * 3 && w1 == a2 + b2 + c2)
            data.DBCharAdvance = w1;
    }
}

// ---- TheTextDrawer

TheTextDrawer::TheTextDrawer(TFontStyles baseStyle, const TFont* font) : FBaseStyle(baseStyle)
{
    if (!font)
        throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
    FFontStock = std::make_unique<TheFontStock>(font);
    // The stock already holds this font's record, so SetBaseFont keeps it and only sets the styles
    // and cell size.
    SetBaseFont(font);
}

TheTextDrawer::~TheTextDrawer()
{
    // A drawer destroyed between BeginDrawing and EndDrawing still gives the canvas its saved
    // state back.
    if (FDC && FDC->HandleAllocated())
        FDC->Restore();
}

void TheTextDrawer::ReleaseETODist()
{
    FETODist.clear();
    // The spacing table holds the old cell width; emptied, the next DrawTextSpaced refills it with
    // the current one.
    FETODist.shrink_to_fit();
}

int TheTextDrawer::CharWidth() const
{
    return FBaseCharWidth + FCharExtra;
}

int TheTextDrawer::CharHeight() const
{
    return FBaseCharHeight;
}

void TheTextDrawer::TakeBaseCellSize()
{
    // Called while the stock is on the base style, so the grid cell comes from the base style, not
    // the style drawn with.
    FBaseCharWidth = FFontStock->CharAdvance();
    FBaseCharHeight = FFontStock->CharHeight();
}

void TheTextDrawer::SetBaseFont(const TFont* font)
{
    if (!font)
        throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
    ReleaseETODist();
    FFontStock->SetBaseFont(font);
    // The base style is measured first; the font's own style is then only drawn with and never
    // changes the cell size.
    FFontStock->SetStyle(FBaseStyle);
    TakeBaseCellSize();
    SetStyle(font->Style());
}

void TheTextDrawer::SetBaseStyle(TFontStyles style)
{
    if (style == FBaseStyle)
        return;
    FBaseStyle = style;
    ReleaseETODist();
    FFontStock->SetStyle(style);
    TakeBaseCellSize();
}

void TheTextDrawer::SetStyle(TFontStyles style)
{
    FFontStock->SetStyle(style);
}

void TheTextDrawer::BeginDrawing(TCanvas& canvas)
{
    // Calls nest: only the first saves the canvas state, and a second canvas while one is attached
    // asserts.
    if (FDC && FDC != &canvas)
        AssertionFailed("BeginDrawing: another canvas is attached.");
    if (!FDC) {
        canvas.Save();
        FDC = &canvas;
    }
    ++FDrawingCount;
}

void TheTextDrawer::EndDrawing()
{
    if (FDrawingCount <= 0)
        AssertionFailed("EndDrawing without BeginDrawing.");
    if (--FDrawingCount == 0) {
        TCanvas* canvas = FDC;
        // FDC is cleared before Restore, so a throwing Restore still leaves the drawer detached.
        FDC = nullptr;
        canvas->Restore();
    }
}

QFont TheTextDrawer::DrawingFont() const
{
    QFont font = FFontStock->FontHandle();
    // The extra spacing becomes absolute letter spacing, matching the cell width CharWidth
    // reports.
    if (FCharExtra != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, FCharExtra);
    return font;
}

void TheTextDrawer::DrawText(int X, int Y, std::string_view text)
{
    if (!FDC)
        AssertionFailed("DrawText: no canvas is attached.");
    FDC->ExtTextOut(DrawingFont(), FColor, FBkColor, X, Y, 0, nullptr, text);
}

void TheTextDrawer::DrawTextSpaced(int X, int Y, unsigned options, const TRect& rect, std::string_view text)
{
    if (!FDC)
        AssertionFailed("DrawTextSpaced: no canvas is attached.");
    bool hasWide = false;
    const int count = CharsIn(text, hasWide);
    if (static_cast<int>(FETODist.size()) < count)
        FETODist.resize(static_cast<size_t>(count / 64 * 64 + 64), CharWidth());
    const int* dx = FETODist.data();
    if (hasWide) {
        FWideDist.assign(static_cast<size_t>(count), 0);
        size_t n = 0;
        for (size_t i = 0; i < text.size(); i += static_cast<size_t>(TextChars::CharLength(text, i)))
            FWideDist[n++] = FETODist[0] * TextChars::CharColumns(text, i);
        dx = FWideDist.data();
    }
    FDC->ExtTextOut(DrawingFont(), FColor, FBkColor, X, Y, options, &rect, text, count > 0 ? dx : nullptr);
}

void TheTextDrawer::SetForeColor(TColor color)
{
    FColor = color;
}

void TheTextDrawer::SetBackColor(TColor color)
{
    FBkColor = color;
}

void TheTextDrawer::SetCharExtra(int extra)
{
    if (extra == FCharExtra)
        return;
    FCharExtra = extra;
    // why: every entry of the spacing table must stay equal to the cell width, which includes
    // the extra
    ReleaseETODist();
}

void TheTextDrawer::ReleaseTemporaryResources()
{
    // Lets the shared handles go between paints; the next SetStyle locks and re-creates them from
    // the kept sizes.
    FFontStock->ReleaseFontHandles();
}
