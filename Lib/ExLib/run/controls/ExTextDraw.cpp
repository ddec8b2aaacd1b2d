/*
 * Implements the canvas text helpers with Qt: shortening plain text and paths to a pixel width,
 * formatted drawing that turns DT_* flags into Qt alignment and text flags, right-to-left flag
 * adjustment, and bit-block copies with raster operations. Shortening cuts only at the character
 * starts given by TextChars.
 */
#include "ExLib/run/controls/ExTextDraw.h"

#include "Platform/controls/Control.h"
#include "Platform/core/Exceptions.h"
#include "Platform/graphics/PainterState.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/TextChars.h"

#include <QFontMetrics>
#include <QPainter>
#include <vector>

namespace {

// Byte offsets at which the characters of `text` start.
std::vector<size_t> CharStarts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); i = TextChars::NextCharStart(text, i))
        starts.push_back(i);
    return starts;
}

int Width(const QFontMetrics& metrics, std::string_view text)
{
    return metrics.horizontalAdvance(QStr(text));
}

std::string ElidePath(std::string_view path, const QFontMetrics& metrics, int maxWidth)
{
    if (Width(metrics, path) <= maxWidth)
        return std::string(path);
    // The tail keeps the last "/" and everything after it; a path without "/" has an empty tail
    // and is shortened from its end.
    const size_t slash = path.rfind('/');
    const std::string_view head = slash == std::string_view::npos ? path : path.substr(0, slash);
    const std::string_view tail = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    const std::vector<size_t> starts = CharStarts(head);
    // Tries the longest head prefix first and drops one more character each step; for
    // "/usr/local/lib/a.txt" the first candidate is "/usr/local/li.../a.txt". The k = 0 candidate
    // is the same as the fallback below.
    for (size_t k = starts.size(); k-- > 0;) {
        std::string candidate = std::string(head.substr(0, starts[k])) + "..." + std::string(tail);
        if (Width(metrics, candidate) <= maxWidth)
            return candidate;
    }
    // Returned even when it is still wider than maxWidth.
    return "..." + std::string(tail);
}

int QtTextFlags(unsigned format)
{
    // why: left and right are the rectangle's, whatever the reading order.
    int flags = Qt::AlignAbsolute;
    // Centring wins over right; DT_LEFT is 0, so left is what remains.
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical alignment is honoured only for single-line text; multi-line text always starts at
    // the top.
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    // By default "&" marks an underlined mnemonic, and DT_NOPREFIX leaves the marks as literal
    // text.
    if (!(format & DT_NOPREFIX))
        flags |= (format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    return flags;
}

} // namespace

std::string ShortenTextToWidth(std::string_view text, const TCanvas& canvas, int maxWidth)
{
    const std::vector<size_t> starts = CharStarts(text);
    const int length = static_cast<int>(starts.size());
    std::string result(text);
    // The first try keeps length - 2 characters plus "...", then one fewer each step. "Hello" goes
    // "Hel...", "He...", "H...", "..." and stops at the first result that fits; text that already
    // fits is returned unchanged.
    for (int i = 2; i - 1 <= length && canvas.TextWidth(result) > maxWidth; ++i) {
        const int keep = std::max(0, length - i);
        result = std::string(text.substr(0, keep < length ? starts[static_cast<size_t>(keep)] : text.size())) + "...";
    }
    return result;
}

std::string ShortenPathToWidth(std::string_view path, TCanvas& canvas, int maxWidth)
{
    const QFontMetrics metrics(canvas.Font().ToQFont());
    // A font without height gives no usable widths, so the path is returned as it is.
    if (metrics.height() <= 0)
        return std::string(path);
    return ElidePath(path, metrics, maxWidth);
}

int DrawTextOnCanvas(TCanvas& canvas, std::string_view text, int length, unsigned format, TRect& rect)
{
    // The shown text is a local copy, so the caller's text is not rewritten.
    format &= ~static_cast<unsigned>(DT_MODIFYSTRING);
    // A negative or too-large length keeps all of the text; the cut counts bytes.
    if (length >= 0 && static_cast<size_t>(length) < text.size())
        text = text.substr(0, static_cast<size_t>(length));
    const QFont font = canvas.Font().ToQFont();
    const QFontMetrics metrics(font);
    std::string shown(text);
    // Path ellipsis wins over end and word ellipsis, which both cut at the right edge.
    if (format & DT_PATH_ELLIPSIS)
        shown = ElidePath(shown, metrics, rect.Width());
    else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
        shown = StdStr(metrics.elidedText(QStr(shown), Qt::ElideRight, rect.Width()));
    const int flags = QtTextFlags(format);
    const bool wraps = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    // Only wrapping text is bounded by the rectangle's width, at least 1 pixel; otherwise width
    // and height are left very large, so the bounding rectangle measures the text's natural
    // extent.
    const QRect area(rect.Left, rect.Top, wraps ? std::max(1, rect.Width()) : std::max(rect.Width(), 0x3FFFFFF),
                     0x3FFFFFF);
    const QRect extent = metrics.boundingRect(area, flags, QStr(shown));
    // Measuring needs only the font metrics, so it works without a painter.
    if (format & DT_CALCRECT) {
        rect.Right = rect.Left + extent.width();
        rect.Bottom = rect.Top + extent.height();
        return extent.height();
    }
    QPainter* painter = canvas.Handle();
    if (!painter)
        throw EInvalidOperation("Canvas does not allow drawing");
    // The guard restores the painter's settings after drawing.
    const TPainterStateGuard state(*painter);
    painter->setFont(font);
    painter->setPen(ToQColor(canvas.Font().Color()));
    painter->setLayoutDirection((format & DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    painter->drawText(rect.ToQt(), flags, QStr(shown));
    return extent.height();
}

unsigned DrawTextBiDiModeFlags(const TWinControlCore& control, unsigned flags)
{
    // DT_LEFT is 0, so the toggle turns left into right and right into left.
    if (control.UseRightToLeftAlignment() && !(flags & DT_CENTER))
        flags = (flags & DT_RIGHT) ? flags & ~static_cast<unsigned>(DT_RIGHT) : flags | DT_RIGHT;
    if (control.UseRightToLeftReading())
        flags |= DT_RTLREADING;
    return flags;
}

bool CopyBits(QPainter& dest, int x, int y, int width, int height, const QImage& source, int sourceX, int sourceY,
              unsigned rasterOp)
{
    const QRect target(x, y, width, height);
    // Black and white fills need no source image.
    switch (rasterOp) {
    case BLACKNESS:
        dest.fillRect(target, Qt::black);
        return true;
    case WHITENESS:
        dest.fillRect(target, Qt::white);
        return true;
    default:
        break;
    }
    QPainter::CompositionMode mode;
    switch (rasterOp) {
    case SRCCOPY: mode = QPainter::CompositionMode_Source; break;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case SRCERASE: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
    case NOTSRCERASE: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case MERGEPAINT: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case DSTINVERT: mode = QPainter::RasterOp_NotDestination; break;
    // An unknown operation returns before the painter's composition mode is changed.
    default: return false;
    }
    const QPainter::CompositionMode previous = dest.compositionMode();
    dest.setCompositionMode(mode);
    // DSTINVERT ignores the source: filling in NotDestination mode inverts the target area.
    if (rasterOp == DSTINVERT)
        dest.fillRect(target, Qt::black);
    else
        dest.drawImage(target, source, QRect(sourceX, sourceY, width, height));
    // The previous composition mode is put back for later drawing.
    dest.setCompositionMode(previous);
    return true;
}
