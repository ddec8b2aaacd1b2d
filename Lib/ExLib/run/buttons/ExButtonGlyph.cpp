/*
 * Builds, caches and draws the pictures of a speed button. A TExxButtonGlyph cuts its strip into
 * per-state pictures the first time StatePicture asks for one. It stores each in a slot of the
 * TExGlyphList for that picture size, shared through the process-wide TExGlyphCache.
 * ReleaseStatePictures frees those slots again, and each setter that changes the strip or its
 * greying calls it before the change. Draw runs ComputeContentLayout, then draws the picture (from
 * an image list or the cached state picture), the fitted caption and the drop-down mark. The first
 * picture object creates the cache, and the last one destroys it if the cache holds no lists.
 */
#include "ExLib/run/buttons/ExButtonGlyph.h"

#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExDrawUtils.h"
#include "ExLib/run/controls/ExTextDraw.h"

#include "Platform/controls/Control.h"

namespace {

// The one cache of the process, kept in a function-local static so constructors, destructors and
// StatePicture all reach the same slot.
std::unique_ptr<TExGlyphCache>& CacheSlot()
{
    static std::unique_ptr<TExGlyphCache> cache;
    return cache;
}

// The number of live TExxButtonGlyph objects; the destructor drops the cache only when this falls
// to zero.
int& PictureObjects()
{
    static int count = 0;
    return count;
}

QRgb Rgb(TColor color)
{
    return ToQColor(ColorToRGB(color)).rgb();
}

unsigned TextAlignmentFlags(TAlignment alignment)
{
    // Centre, and any value not listed here, falls through to DT_CENTER.
    switch (alignment) {
    case TAlignment::taLeftJustify: return DT_LEFT;
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: break;
    }
    return DT_CENTER;
}

// The caption cut to 255 characters and, without word wrap, each line shortened to `width`.
std::string FitCaption(TCanvas& canvas, const std::string& caption, int width, bool wordWrap)
{
    std::string text = caption.substr(0, 255);
    if (wordWrap)
        return text;
    std::string result;
    size_t start = 0;
    // Splits on CR, LF or CRLF. `<=` lets a caption that ends in a break yield a final empty line.
    // Example: "ab\r\ncd" gives "ab", skips the LF, then gives "cd", and the two are joined as
    // "ab\ncd".
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A newline goes before every line but the first; `start > 0` also covers a first line
        // that came out empty.
        if (!result.empty() || start > 0)
            result += '\n';
        // Each line is shortened to the room on this canvas's font, then its trailing spaces are
        // dropped.
        result += TrimTrailingSpaces(ShortenTextToWidth(line, canvas, width));
        if (end == std::string::npos)
            break;
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return result;
}

} // namespace

// ---- lists and cache

int TExGlyphList::ClaimSlot()
{
    // Reuses the lowest free slot. A claimed slot is neither marked used nor counted until Store
    // runs, so a slot claimed but never stored is handed out again.
    for (size_t i = 0; i < FUsed.size(); ++i)
        if (!FUsed[i])
            return static_cast<int>(i);
    FSlots.emplace_back();
    FUsed.push_back(false);
    return static_cast<int>(FSlots.size() - 1);
}

void TExGlyphList::Store(int slot, const QImage& picture)
{
    const auto i = static_cast<size_t>(slot);
    FSlots[i] = picture;
    // Count rises only when a free slot is first filled, so storing into a used slot replaces the
    // picture without inflating Count.
    if (!FUsed[i]) {
        FUsed[i] = true;
        ++FCount;
    }
}

void TExGlyphList::FreeSlot(int slot)
{
    const auto i = static_cast<size_t>(slot);
    // Out-of-range and already-free slots are ignored, so freeing twice leaves Count unchanged.
    if (slot < 0 || i >= FUsed.size() || !FUsed[i])
        return;
    FUsed[i] = false;
    FSlots[i] = QImage();
    --FCount;
}

TExGlyphList* TExGlyphCache::ListForSize(int width, int height)
{
    // A list is added only when no list of that size exists, so each size has at most one list.
    for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height)
            return it->get();
    FLists.push_back(std::make_unique<TExGlyphList>(width, height));
    return FLists.back().get();
}

void TExGlyphCache::GiveBackList(TExGlyphList* list)
{
    // A list that still holds pictures, possibly of other glyph objects, stays. Removing a list
    // destroys it, so the caller must drop its pointer after this call, as ReleaseStatePictures
    // does.
    if (!list || list->Count() > 0)
        return;
    FLists.erase(std::remove_if(FLists.begin(), FLists.end(), [&](const auto& l) { return l.get() == list; }),
                 FLists.end());
}

TExGlyphCache* GlyphCache()
{
    return CacheSlot().get();
}

QRgb InactiveShade(QRgb color)
{
    // The weights sum to 256, so the shift by 8 keeps the grey in 0..255. Example: pure green
    // (0,255,0) gives 150*255>>8 = 149. Alpha is kept.
    const int gray = (77 * qRed(color) + 150 * qGreen(color) + 29 * qBlue(color)) >> 8;
    return qRgba(gray, gray, gray, qAlpha(color));
}

// ---- layout

TExContentLayout ComputeContentLayout(TCanvas& canvas, const TRect& client, TPoint offset, bool offsetText,
                                      const std::string& caption, TButtonLayout layout, int margin, int spacing,
                                      TSize glyph, bool dropDownMark, bool wordWrap, std::string* fitted)
{
    TExContentLayout result;
    result.GlyphSize = glyph;
    const int cx = client.Width(), cy = client.Height();
    const bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    // -1 means automatic for margin and spacing; while measuring the room left for text, it counts
    // as 0.
    const int marginUsed = margin != -1 ? margin : 0;
    const int spacingUsed = spacing != -1 ? spacing : 0;
    // Text room is measured beside the picture for horizontal layouts and above or below it
    // otherwise; horizontal layouts keep 9 more pixels for the mark. Example: cx 75, glyph 16,
    // margin 4, spacing 4 and a mark give 75-16-4-4-9 = 42.
    const int roomX = horizontal ? std::max(0, cx - glyph.cx - marginUsed - spacingUsed - (dropDownMark ? 9 : 0)) : cx;
    const int roomY = horizontal ? cy : std::max(0, cy - glyph.cy - marginUsed - spacingUsed);

    const std::string text = caption.empty() ? std::string() : FitCaption(canvas, caption, roomX, wordWrap);
    if (fitted)
        *fitted = text;
    TSize t{0, 0};
    if (!text.empty()) {
        TRect r = Rect(0, 0, roomX, 0);
        // DT_CALCRECT measures without drawing; the measured size is then clipped to the room.
        DrawTextOnCanvas(canvas, text, -1, DT_CALCRECT | DT_CENTER | (wordWrap ? unsigned(DT_WORDBREAK) : 0u), r);
        t = {std::min(r.Width(), roomX), std::min(r.Height(), roomY)};
    }
    // The text rectangle keeps the measured width even though room for the mark may be added
    // below, so the mark lands beyond the text, not inside it.
    const int textWidth = t.cx;
    TSize g = glyph;
    // Without a picture, or with the picture on the left, the mark follows the text (9 more
    // pixels). Otherwise the picture grows by 6 and the mark sits to its right.
    if (dropDownMark) {
        if (g.cx == 0 || layout == TButtonLayout::blGlyphLeft)
            t.cx += 9;
        else
            g.cx += 6;
    }
    TPoint glyphPos, textPos;
    // Across the layout axis, picture and text are each centred on their own size.
    if (horizontal) {
        glyphPos.Y = cy / 2 - g.cy / 2;
        textPos.Y = cy / 2 - t.cy / 2;
    } else {
        glyphPos.X = cx / 2 - g.cx / 2;
        textPos.X = cx / 2 - t.cx / 2;
    }
    const int extent = horizontal ? cx : cy;
    const int gs = horizontal ? g.cx : g.cy;
    const int ts = horizontal ? t.cx : t.cy;
    // With no picture or no text, a fixed gap between them collapses to zero; an automatic gap
    // stays automatic.
    if ((ts == 0 || gs == 0) && spacing != -1)
        spacing = 0;
    // When both are automatic, the free space is split into three equal parts. An automatic margin
    // alone centres the whole block. An automatic spacing alone centres the text in what is left
    // after margin and picture. Example: extent 75, gs 16 and ts 30 give (75-46)/3 = 9 for both.
    if (margin == -1) {
        if (spacing == -1) {
            margin = (extent - (gs + ts)) / 3;
            spacing = margin;
        } else {
            margin = extent / 2 - (gs + spacing + ts) / 2;
        }
    } else if (spacing == -1) {
        spacing = (extent - (margin + gs)) / 2 - ts / 2;
    }
    int glyphAlong = margin;
    int textAlong = margin + gs + spacing;
    // Right and bottom layouts measure from the far edge: the picture ends `margin` before it, and
    // the text ends `spacing` before the picture.
    if (layout == TButtonLayout::blGlyphRight || layout == TButtonLayout::blGlyphBottom) {
        glyphAlong = extent - margin - gs;
        textAlong = glyphAlong - spacing - ts;
    }
    (horizontal ? glyphPos.X : glyphPos.Y) = glyphAlong;
    (horizontal ? textPos.X : textPos.Y) = textAlong;

    result.GlyphPos = {glyphPos.X + client.Left + offset.X, glyphPos.Y + client.Top + offset.Y};
    // Draw callers pass offsetText false when themed, so a pressed themed button moves only its
    // picture.
    const TPoint textOffset = offsetText ? offset : TPoint{};
    result.TextRect = Bounds(textPos.X + client.Left + textOffset.X, textPos.Y + client.Top + textOffset.Y,
                             textWidth, t.cy);
    return result;
}

void PaintDropDownMark(TCanvas& canvas, int x, int y, bool enabled)
{
    // Draws four rows, each one pixel shorter at both ends than the row above, starting one row
    // above y.
    const auto rows = [&](int dx, int dy, TColor color) {
        canvas.Pen().SetColor(color);
        for (int i = 0; i < 4; ++i) {
            canvas.MoveTo(x + dx + i, y + dy - 1 + i);
            canvas.LineTo(x + dx + 7 - i, y + dy - 1 + i);
        }
    };
    // A highlight copy one pixel down-right under a shadow copy gives the disabled mark its etched
    // look.
    if (!enabled) {
        rows(1, 1, clBtnHighlight);
        rows(0, 0, clBtnShadow);
        return;
    }
    rows(0, 0, clBtnText);
}

// ---- the picture object

TExxButtonGlyph::TExxButtonGlyph()
{
    // The first picture object creates the cache; StatePicture also recreates it if it is missing.
    if (!CacheSlot())
        CacheSlot() = std::make_unique<TExGlyphCache>();
    ++PictureObjects();
}

TExxButtonGlyph::~TExxButtonGlyph()
{
    ReleaseStatePictures();
    // ReleaseStatePictures has just given back this object's list, so the cache goes once the last
    // object is gone and no list remains.
    if (--PictureObjects() == 0 && CacheSlot() && CacheSlot()->ListCount() == 0)
        CacheSlot().reset();
}

void TExxButtonGlyph::SetGlyph(const QImage& glyph)
{
    ReleaseStatePictures();
    FGlyph = glyph;
    if (!glyph.isNull()) {
        // The bottom-left pixel, with its alpha bits masked off, becomes the transparent colour.
        FTransparentColor = FromQColor(QColor(glyph.pixel(0, glyph.height() - 1))) & 0x00FFFFFF;
        // The picture count is taken only when the width divides exactly by the height; more than
        // 5 falls back to 1, and otherwise the previous count stays. Example: 64x16 gives 4.
        if (glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
            const int count = glyph.width() / glyph.height();
            FNumGlyphs = count > 5 ? 1 : std::max(1, count);
        }
    }
    if (OnChange)
        OnChange(nullptr);
}

void TExxButtonGlyph::SetNumGlyphs(int value)
{
    // Values above 5 become 5; zero, negatives and the current count change nothing.
    value = std::min(value, 5);
    if (value <= 0 || value == FNumGlyphs)
        return;
    ReleaseStatePictures();
    FNumGlyphs = value;
    if (OnChange)
        OnChange(nullptr);
}

void TExxButtonGlyph::SetGrayNewStyle(bool value)
{
    if (value == FGrayNewStyle)
        return;
    ReleaseStatePictures();
    FGrayNewStyle = value;
}

TSize TExxButtonGlyph::PictureSize() const
{
    if (FGlyph.isNull())
        return {0, 0};
    // Each picture is an equal slice of the strip's width.
    return {FGlyph.width() / std::max(1, FNumGlyphs), FGlyph.height()};
}

void TExxButtonGlyph::ReleaseStatePictures()
{
    // Slots are freed before the list is given back, so its Count can reach zero and GiveBackList
    // can remove it.
    for (int& slot : FSlots) {
        if (slot >= 0 && FList)
            FList->FreeSlot(slot);
        slot = -1;
    }
    if (FList && GlyphCache())
        GlyphCache()->GiveBackList(FList);
    FList = nullptr;
    // The greyed image-list copy is dropped too, so it is rebuilt with current colours.
    FInactiveIndex = -1;
    FInactiveImage = QImage();
}

QImage TExxButtonGlyph::StatePicture(TExButtonState state)
{
    const TSize size = PictureSize();
    if (FGlyph.isNull() || size.cx <= 0 || size.cy <= 0)
        return {};
    // The state's value indexes FSlots, so the enum's five values must stay 0 to 4.
    const int s = static_cast<int>(state);
    if (FSlots[s] >= 0 && FList)
        return FList->Picture(FSlots[s]);
    // The list is chosen by picture size on the first build and kept until release, because every
    // stored slot index refers to it.
    if (!FList) {
        if (!CacheSlot())
            CacheSlot() = std::make_unique<TExGlyphCache>();
        FList = CacheSlot()->ListForSize(size.cx, size.cy);
    }
    const auto piece = [&](int i) {
        return FGlyph.copy(i * size.cx, 0, size.cx, size.cy).convertToFormat(QImage::Format_RGB32);
    };
    TColor transparent = FTransparentColor;
    QImage picture;
    // Strip order is 0 up, 1 disabled, 2 down, 3 exclusive, 4 inactive; a state whose picture is
    // missing is built from picture 0.
    switch (state) {
    case TExButtonState::bsDisabled:
        if (FNumGlyphs >= 2) {
            picture = piece(1);
        } else if (FGrayNewStyle) {
            picture = MakeEmbossedDisabledBitmap(piece(0), FTransparentColor);
        } else {
            // The old-style disabled picture is masked on clBtnFace rather than on the strip's
            // transparent colour.
            picture = MakeDisabledBitmap(piece(0), clBlack);
            transparent = clBtnFace;
        }
        break;
    case TExButtonState::bsInactive:
        if (FNumGlyphs >= 5) {
            picture = piece(4);
        } else {
            picture = piece(0);
            // Transparent and button-face pixels keep their colour so masking still finds them;
            // every other pixel is greyed.
            const QRgb keep1 = Rgb(FTransparentColor), keep2 = Rgb(clBtnFace);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    if (p != keep1 && p != keep2)
                        picture.setPixel(x, y, InactiveShade(p));
                }
        }
        break;
    case TExButtonState::bsDown:
        picture = piece(FNumGlyphs < 3 ? 0 : 2);
        break;
    default:
        picture = piece(s < FNumGlyphs ? s : 0);
        break;
    }
    // Each built picture is masked and stored once; later calls return the stored copy.
    const int slot = FList->ClaimSlot();
    FList->Store(slot, MaskedImage(picture, transparent));
    FSlots[s] = slot;
    return FList->Picture(slot);
}

void TExxButtonGlyph::DrawPicture(TCanvas& canvas, TPoint at, TExButtonState state, const TCustomImageList* images,
                                  int index)
{
    // An image-list picture takes precedence over the strip whenever its index is valid.
    if (images && images->ValidIndex(index)) {
        switch (state) {
        case TExButtonState::bsDisabled:
            if (FGrayNewStyle)
                images->Draw(canvas, at.X, at.Y, index, false);
            else
                DrawImageDisabled(images->Image(index), canvas, at.X, at.Y, true, clBtnShadow, clBtnHighlight);
            return;
        case TExButtonState::bsInactive:
            // The greyed copy is rebuilt only when the index differs from the one it was made
            // from.
            if (FInactiveIndex != index) {
                QImage copy = images->Image(index);
                const QRgb face = Rgb(clBtnFace);
                for (int y = 0; y < copy.height(); ++y)
                    for (int x = 0; x < copy.width(); ++x) {
                        const QRgb p = copy.pixel(x, y);
                        // Fully transparent pixels, and pixels equal to the button face once made
                        // opaque, keep their colour.
                        if (qAlpha(p) != 0 && (p | 0xFF000000u) != face)
                            copy.setPixel(x, y, InactiveShade(p));
                    }
                FInactiveImage = copy;
                FInactiveIndex = index;
            }
            canvas.Draw(at.X, at.Y, FInactiveImage);
            return;
        default: images->Draw(canvas, at.X, at.Y, index); return;
        }
    }
    const QImage picture = StatePicture(state);
    if (!picture.isNull())
        canvas.Draw(at.X, at.Y, picture);
}

void TExxButtonGlyph::DrawCaption(TCanvas& canvas, const std::string& caption, TRect r, TExButtonState state)
{
    if (caption.empty())
        return;
    unsigned flags = TextAlignmentFlags(Alignment) | (WordWrap ? DT_WORDBREAK : 0u);
    if (ReadingControl)
        flags = DrawTextBiDiModeFlags(*ReadingControl, flags);
    // Brush style and font colour are saved and restored, so the caller's canvas is left as it
    // was.
    const TBrushStyle brush = canvas.Brush().Style();
    const TColor color = canvas.Font().Color();
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // For a disabled caption, a highlight copy offset by (1,1) is drawn first, then the text in
    // the shadow colour over it.
    if (state == TExButtonState::bsDisabled) {
        TRect shadow = r;
        OffsetRect(shadow, 1, 1);
        canvas.Font().SetColor(clBtnHighlight);
        DrawTextOnCanvas(canvas, caption, -1, flags, shadow);
        canvas.Font().SetColor(clBtnShadow);
    }
    DrawTextOnCanvas(canvas, caption, -1, flags, r);
    canvas.Font().SetColor(color);
    canvas.Brush().SetStyle(brush);
}

TRect TExxButtonGlyph::Draw(TCanvas& canvas, const TRect& client, TPoint offset, bool offsetText,
                            const std::string& caption, TButtonLayout layout, int margin, int spacing,
                            TExButtonState state, bool dropDownMark, const TCustomImageList* images, int imageIndex)
{
    // The image list's size is used when the index is valid; otherwise the size of one strip
    // picture is used.
    const bool fromList = images && images->ValidIndex(imageIndex);
    const TSize glyph = fromList ? TSize{images->Width(), images->Height()} : PictureSize();
    std::string fitted;
    const TExContentLayout l = ComputeContentLayout(canvas, client, offset, offsetText, caption, layout, margin,
                                                    spacing, glyph, dropDownMark, WordWrap, &fitted);
    if (glyph.cx > 0 && glyph.cy > 0)
        DrawPicture(canvas, l.GlyphPos, state, images, imageIndex);
    DrawCaption(canvas, fitted, l.TextRect, state);
    if (dropDownMark) {
        const bool enabled = state != TExButtonState::bsDisabled;
        // The mark goes right of the picture, matching the 6 pixels ComputeContentLayout added to
        // it. Otherwise it goes 3 pixels right of the text, or is centred in the client when there
        // is neither.
        if (glyph.cx > 0 && layout != TButtonLayout::blGlyphLeft)
            PaintDropDownMark(canvas, l.GlyphPos.X + glyph.cx + 1, l.GlyphPos.Y + glyph.cy / 2, enabled);
        else if (!fitted.empty())
            PaintDropDownMark(canvas, l.TextRect.Right + 3, (l.TextRect.Top + l.TextRect.Bottom) / 2, enabled);
        else
            PaintDropDownMark(canvas, (client.Left + client.Right - 7) / 2, (client.Top + client.Bottom) / 2, enabled);
    }
    return l.TextRect;
}
