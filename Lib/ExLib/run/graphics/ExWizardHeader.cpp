/*
 * Lays out and paints a dialog header strip. ComputeLayout picks the caption and comment lines for
 * the current page and works out every rectangle from the control's size and fonts; PaintOn then
 * draws that layout onto a canvas. Paint uses the control's canvas directly or, with BufferedDraw,
 * paints into an image first. Every setter ends in Invalidate, so the next paint recomputes the
 * layout.
 */
#include "ExLib/run/graphics/ExWizardHeader.h"

#include "ExLib/run/controls/ExTextDraw.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/PainterState.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// The line of `list` a page shows, or `fallback` for an empty list.
std::string PageLine(const TStrings& list, int pageNo, const char* fallback)
{
    if (list.Count() == 0)
        return fallback;
    return list[std::clamp(std::min(list.Count() - 1, pageNo), 0, list.Count() - 1)];
}

} // namespace

TExgWizardHeader::TExgWizardHeader(TComponent* AOwner, QWidget* parent)
    : TExGraphicControl(AOwner, parent), FFont(*this)
{
    // PaintOn fills the whole client rectangle first, so the background need not be erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), 60);
    SetAlign(*this, TAlign::alTop);
    FFont.Font().SetStyle(FFont.Font().Style() + TFontStyles{fsBold});
    FSymbolFont.SetName("Wingdings");
    FSymbolFont.SetSize(26);
    FSymbolFont.SetColor(clHighlightText);
    FSymbolFont.SetStyle({fsBold});
    FGradient.SetActive(true);
    FGradient.SetFromColor(clHighlight);
    FGradient.SetToColor(clWindow);
    FGradient.SetOrientation(TglGradientDir::fgdVertical);
    // Caption font changes reach the control through TControlFont; the other two fonts repaint
    // through these handlers.
    FCommentFont.OnChange = [this](TObject*) { Invalidate(); };
    FSymbolFont.OnChange = [this](TObject*) { Invalidate(); };
}

TExgWizardHeader::~TExgWizardHeader() = default;

void TExgWizardHeader::SetCaptionFont(const TFont& font)
{
    if (&font != &FFont.Font())
        FFont.SetFont(font);
    Invalidate();
}

void TExgWizardHeader::SetCommentFont(const TFont& font)
{
    if (&font != &FCommentFont)
        FCommentFont.Assign(font);
    Invalidate();
}

void TExgWizardHeader::SetSymbolFont(const TFont& font)
{
    FSymbolFont.Assign(font);
    Invalidate();
}

void TExgWizardHeader::SetPageNo(int value)
{
    if (value == FPageNo)
        return;
    FPageNo = value;
    Invalidate();
}

void TExgWizardHeader::SetCaptions(const TStrings& captions)
{
    FCaptions.Assign(captions);
    Invalidate();
}

void TExgWizardHeader::SetComments(const TStrings& comments)
{
    FComments.Assign(comments);
    Invalidate();
}

void TExgWizardHeader::SetSymbol(const std::string& symbol)
{
    if (symbol == FSymbol)
        return;
    FSymbol = symbol;
    Invalidate();
}

TExgWizardHeader::Layout TExgWizardHeader::ComputeLayout()
{
    Layout l;
    // Only the first code point is kept; going through UCS-4 keeps a character outside the basic
    // plane whole.
    const QList<uint> symbol = QStr(FSymbol).toUcs4();
    if (!symbol.isEmpty()) {
        const char32_t first = symbol.front();
        l.Symbol = StdStr(QString::fromUcs4(&first, 1));
    }
    l.Caption = PageLine(FCaptions, FPageNo, "Caption");
    l.Comment = PageLine(FComments, FPageNo, "Some comment text");
    const int w = Width(), h = Height();
    l.CaptionRect = Rect(20, 8, w - 60, h - 5);
    TRect comment = l.CaptionRect;
    comment.Top += QFontMetrics(FFont.Font().ToQFont()).height();
    comment.Left += 20;
    TCanvas measure;
    measure.Font().Assign(FCommentFont);
    TRect measured = comment;
    // DT_CALCRECT only measures, resizing measured to fit the wrapped text.
    DrawTextOnCanvas(measure, l.Comment, -1, DT_WORDBREAK | DT_CALCRECT, measured);
    // Moves the text down by half the unused height, so it sits centred in the space below the
    // caption; bottoms of 55 and 35 shift it by 10.
    OffsetRect(measured, 0, (comment.Bottom - measured.Bottom) / 2);
    l.CommentRect = measured;
    l.ShowsGlyph = !FGlyph.isNull() && FGlyph.width() > 0;
    if (l.ShowsGlyph) {
        // The picture is centred vertically and kept the same distance from the right edge; h = 60
        // with a 32-pixel glyph gives a 14-pixel margin.
        const int m = (h - FGlyph.height()) / 2;
        l.GlyphPos = {w - FGlyph.width() - m, m};
    } else if (!l.Symbol.empty()) {
        // A picture takes precedence over the symbol. The symbol box is 45 pixels wide and ends 3
        // pixels higher when the gradient strip is shown.
        l.SymbolRect = Rect(w - 50, 5, w - 5, h - 5 - (FGradient.Active() ? 3 : 0));
    }
    return l;
}

void TExgWizardHeader::PaintOn(TCanvas& canvas)
{
    const Layout l = ComputeLayout();
    const int w = Width(), h = Height();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(ClientRect());
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().Assign(FFont.Font());
    TRect caption = l.CaptionRect;
    DrawTextOnCanvas(canvas, l.Caption, -1, DT_SINGLELINE | DT_NOPREFIX, caption);
    canvas.Font().Assign(FCommentFont);
    TRect comment = l.CommentRect;
    DrawTextOnCanvas(canvas, l.Comment, -1, DT_WORDBREAK | DT_NOPREFIX, comment);
    QPainter& painter = *canvas.Handle();
    if (l.ShowsGlyph) {
        // The picture's lower-left pixel serves as its transparent colour.
        PaintBitmapPlaced(painter, FGlyph, ClientRect(), l.GlyphPos.X, l.GlyphPos.Y, 0, 0, true,
                          CornerPixelColor(FGlyph, 2), 0);
    } else if (!l.Symbol.empty()) {
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(clHighlight);
        canvas.FillRect(l.SymbolRect);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.Font().Assign(FSymbolFont);
        TRect symbol = l.SymbolRect;
        DrawTextOnCanvas(canvas, l.Symbol, -1, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, symbol);
    }
    // The etched edge along the bottom.
    canvas.Pen().SetColor(clBtnShadow);
    canvas.MoveTo(0, h - 2);
    canvas.LineTo(w, h - 2);
    canvas.Pen().SetColor(clBtnHighlight);
    canvas.MoveTo(0, h - 1);
    canvas.LineTo(w, h - 1);
    if (FGradient.Active())
        DrawGradientBox(painter, Rect(0, h - 5, w, h - 1), FGradient, TPenStyle::psSolid, 1);
}

void TExgWizardHeader::Paint()
{
    if (!BufferedDraw) {
        PaintOn(Canvas());
        return;
    }
    // The image is not cleared because PaintOn covers all of it with the window colour first.
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&buffer);
        TCanvas canvas(&p);
        PaintOn(canvas);
        // The canvas lets go of the block's painter before both leave scope.
        canvas.SetHandle(nullptr);
    }
    Canvas().Draw(0, 0, buffer);
}
