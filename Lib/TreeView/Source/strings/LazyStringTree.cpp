// The string tree: cell texts from OnGetText, their painting and measuring, the static text,
// column spanning into empty cells, the default incremental search, caption chunks in tree
// streams and the cell font for the in-place editor.

#include "TreeView/Source/strings/LazyStringTree.h"

#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTDrawText.h"
#include "TreeView/Source/stream/LTStreamIO.h"
#include "TreeView/Source/strings/LTStringEditLink.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"
#include "Platform/graphics/Canvas.h"
#include "Platform/graphics/PainterState.h"

#include <QPainter>

namespace {

// Runs a clean-up step however the scope ends (the canvas font hook is always undone).
template <class F>
class TAtScopeEnd {
public:
    explicit TAtScopeEnd(F f) : FF(std::move(f)) {}
    // The stored step runs here, whether the scope ends normally or by an exception; the deleted
    // copy operations make sure it runs exactly once.
    ~TAtScopeEnd() { FF(); }
    TAtScopeEnd(const TAtScopeEnd&) = delete;
    TAtScopeEnd& operator=(const TAtScopeEnd&) = delete;

private:
    F FF;
};

// Maps an alignment to its draw flag; any alignment other than right-justified or centred, such as
// taLeftJustify, yields DT_LEFT.
unsigned AlignmentFlag(TAlignment alignment)
{
    return alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
}

} // namespace

// ---- options

void TCustomStringTreeOptions::SetStringOptions(TLTStringOptions value)
{
    // An unchanged set returns early, so nothing is repainted.
    if (value == FStringOptions)
        return;
    // The widget is updated only when toShowStaticText changes, and only when there is an owner
    // that is not loading; other option changes are just stored.
    const bool staticChanged = value.Contains(toShowStaticText) != FStringOptions.Contains(toShowStaticText);
    FStringOptions = value;
    if (staticChanged && Owner() && !Owner()->Loading())
        Owner()->update();
}

void TCustomStringTreeOptions::AssignTo(TPersistent& dest) const
{
    // A destination of another options class gets no string options but still receives the base
    // options below.
    if (auto* options = dynamic_cast<TCustomStringTreeOptions*>(&dest))
        options->SetStringOptions(FStringOptions);
    TCustomLazyTreeOptions::AssignTo(dest);
}

// ---- construction

TCustomLazyStringTree::TCustomLazyStringTree(TComponent* AOwner, QWidget* parent) : TBaseLazyTree(AOwner, parent)
{
    // Reserves four bytes in every node for the main-column text width cache; TextWidthCache reads
    // it at this offset.
    FTextWidthCacheOffset = ReserveInternalNodeData(4);
    // Measures the line height and ellipsis width before anything is painted, so FFontLineHeight
    // and FEllipsisExtent never stay 0.
    UpdateFontMetrics();
}

TCustomLazyStringTree::~TCustomLazyStringTree()
{
    // The clipboard data and the editor end while the string tree is whole: its text renderings
    // and its edit link still talk to this class.
    FlushClipboard();
    // The editor is aborted only if an edit is in progress.
    if (TreeStates().Contains(tsEditing))
        AbortNodeEdit();
}

std::unique_ptr<TCustomLazyTreeOptions> TCustomLazyStringTree::OptionsClassToUse()
{
    return std::make_unique<TCustomStringTreeOptions>(this);
}

TCustomStringTreeOptions& TCustomLazyStringTree::StringTreeOptions() const
{
    // The cast holds because OptionsClassToUse always creates a TCustomStringTreeOptions.
    return static_cast<TCustomStringTreeOptions&>(TreeOptions());
}

// Names other than the two known ones are ignored, and the resulting set replaces the current
// string options as a whole.
void TCustomLazyStringTree::ReadLegacyStringOptions(const std::vector<std::string>& names)
{
    NotifyFormDesigner();
    TLTStringOptions options;
    for (const std::string& name : names) {
        if (name == "soSaveCaptions")
            options.Include(toSaveCaptions);
        else if (name == "soShowStaticText")
            options.Include(toShowStaticText);
    }
    StringTreeOptions().SetStringOptions(options);
}

void TCustomLazyStringTree::WriteStreamedProperties(TWriter& writer) const
{
    TBaseLazyTree::WriteStreamedProperties(writer);
    // A default text of "Node" writes nothing, so it also reads back as "Node".
    if (!StoresDefaultText())
        return;
    writer.WritePropName("WideDefaultText");
    writer.WriteWideString(FDefaultText.toStdU16String());
}

bool TCustomLazyStringTree::ReadStreamedProperty(const std::string& name, TReader& reader)
{
    if (name == "WideDefaultText") {
        // why: older form data stored the text as an 8-bit string; it is widened on the way in.
        SetDefaultText(reader.NextValue() == TValueType::vaString ? QString::fromStdString(reader.ReadString())
                                                                   : QString::fromStdU16String(reader.ReadWideString()));
        return true;
    }
    if (name == "StringOptions") {
        // A set is converted into options; any other value is skipped, and the name still counts
        // as handled so the base tree never sees it.
        if (reader.NextValue() == TValueType::vaSet) {
            ReadLegacyStringOptions(reader.ReadSet());
        } else {
            NotifyFormDesigner();
            reader.SkipValue();
        }
        return true;
    }
    // Every other property name is left to the base tree.
    return TBaseLazyTree::ReadStreamedProperty(name, reader);
}

void TCustomLazyStringTree::SetDefaultText(const QString& value)
{
    if (value == FDefaultText)
        return;
    FDefaultText = value;
    // While loading, the text is stored without invalidating the client area.
    if (!Loading())
        InvalidateClient();
}

// ---- texts

QString TCustomLazyStringTree::GetCellText(PLazyNode node, TColumnIndex column)
{
    LTAssert(node != nullptr, "Node must not be nil.");
    // Reading a text prepares the node first, so a call on a node that is not yet ready
    // initialises it.
    if (!node->Has(nsReady))
        PrepareNode(node);
    // The handler starts from the default text, so with no OnGetText, or a handler that leaves the
    // text alone, the cell shows DefaultText.
    QString text = FDefaultText;
    FireGetText(node, column, TVSTTextType::ttNormal, text);
    return text;
}

void TCustomLazyStringTree::ApplyNewText(PLazyNode node, TColumnIndex column, const QString& text)
{
    FireNewText(node, column, text);
    // Repainting goes through the override below, which also clears the node's cached width and
    // known height, so the new text is measured again.
    RepaintNode(node);
}

void TCustomLazyStringTree::FireGetText(PLazyNode node, TColumnIndex column, TVSTTextType textType, QString& text)
{
    if (OnGetText)
        OnGetText(this, node, column, textType, text);
}

void TCustomLazyStringTree::FireNewText(PLazyNode node, TColumnIndex column, const QString& text)
{
    if (OnNewText)
        OnNewText(this, node, column, text);
    // Inside an update block (depth above 0) the horizontal scroll bar is not refreshed.
    if (UpdateDepth() == 0) {
        RefreshHorizontalScrollBar(true);
    }
}

void TCustomLazyStringTree::FirePaintText(PLazyNode node, TCanvas& canvas, TColumnIndex column, TVSTTextType textType)
{
    if (OnPaintText)
        OnPaintText(this, canvas, node, column, textType);
}

QString TCustomLazyStringTree::FireShortenString(TCanvas& canvas, PLazyNode node, TColumnIndex column,
                                                 const QString& s, int textSpace, bool rightToLeft, int ellipsisWidth)
{
    QString result;
    // Unless the handler sets done, its result is ignored and the built-in ellipsis shortening is
    // used.
    bool done = false;
    if (OnShortenString)
        OnShortenString(this, canvas, node, column, s, textSpace, rightToLeft, result, done);
    if (!done)
        result = ShortenWithEllipsis(MetricsOf(canvas.Font()), s, textSpace, rightToLeft, ellipsisWidth);
    return result;
}

int TCustomLazyStringTree::TextExtentOf(TCanvas& canvas, PLazyNode, TColumnIndex, const QString& text)
{
    // Node and column are unused here; they are passed so overrides can measure per cell.
    return MetricsOf(canvas.Font()).horizontalAdvance(text);
}

int TCustomLazyStringTree::MeasureCellText(TCanvas& canvas, PLazyNode node, TColumnIndex column, const QString& text)
{
    // Empty text still counts both margins: with TextMargin 4 the width is 8.
    if (text.isEmpty())
        return 2 * TextMargin();
    // The tree font is restored before OnPaintText, so the measured width uses the same font the
    // cell is painted with.
    canvas.Font().Assign(Font());
    FirePaintText(node, canvas, column, TVSTTextType::ttNormal);
    return 2 * TextMargin() + TextExtentOf(canvas, node, column, text);
}

std::uint32_t* TCustomLazyStringTree::TextWidthCache(PLazyNode node) const
{
    if (!node || node == HiddenRoot())
        return nullptr;
    return reinterpret_cast<std::uint32_t*>(node->Bytes() + FTextWidthCacheOffset);
}

int TCustomLazyStringTree::NodeContentWidth(PLazyNode node, TColumnIndex column, TCanvas* canvas)
{
    const bool useColumns = Header().Columns().Count() > 0;
    // A wrapped node inside a column is as wide as that column, without measuring its text.
    if (column >= 0 && useColumns && node->Has(nsWrapText))
        if (const TLazyTreeColumn* c = Header().Columns().ColumnAt(column))
            return c->Width();
    if (!canvas)
        canvas = &Canvas();
    // The main column is the only column when there are no columns, the header's main column, or
    // NoColumn.
    const bool mainColumn = !useColumns || column == Header().MainColumn() || column == NoColumn;
    // Cells outside the main column are measured on every call and never cached.
    if (!mainColumn)
        return MeasureCellText(*canvas, node, column, GetCellText(node, column));
    std::uint32_t* cache = TextWidthCache(node);
    // Nil and the hidden root have no cache and report width 0.
    if (!cache)
        return 0;
    // A cached 0 means not yet measured; an empty text with TextMargin 0 measures 0 and is
    // therefore measured again each time.
    if (*cache != 0)
        return static_cast<int>(*cache);
    const int width = MeasureCellText(*canvas, node, column, GetCellText(node, column));
    *cache = static_cast<std::uint32_t>(width);
    return width;
}

void TCustomLazyStringTree::ResetAllTextWidths()
{
    // Every existing node, without initialising any.
    for (PLazyNode node = FirstNodeRaw(); node; node = NextNodeRaw(node))
        *TextWidthCache(node) = 0;
}

void TCustomLazyStringTree::UpdateFontMetrics()
{
    const QFontMetrics& metrics = MetricsOf(Font());
    FFontLineHeight = metrics.height();
    FEllipsisExtent = metrics.horizontalAdvance(QStringLiteral("..."));
    // Every cached width was measured with the old font, so all of them are cleared.
    ResetAllTextWidths();
}

void TCustomLazyStringTree::WndProc(TMessage& message)
{
    // The base tree handles the message first, then a font change re-measures the metrics.
    TBaseLazyTree::WndProc(message);
    if (message.Msg == CM_FONTCHANGED || message.Msg == WM_SETFONT)
        UpdateFontMetrics();
}

void TCustomLazyStringTree::RepaintNode(PLazyNode node)
{
    // Nil and the hidden root have no cache; for other nodes both the width and the height are
    // marked stale before the repaint.
    if (std::uint32_t* cache = TextWidthCache(node)) {
        *cache = 0;
        node->StateBits.Exclude(nsHeightKnown);
    }
    TBaseLazyTree::RepaintNode(node);
}

void TCustomLazyStringTree::ReinitializeNode(PLazyNode node, bool recursive)
{
    TBaseLazyTree::ReinitializeNode(node, recursive);
    // Clears the cached width after the base has reinitialised the node, since its text may now
    // differ.
    if (std::uint32_t* cache = TextWidthCache(node))
        *cache = 0;
}

void TCustomLazyStringTree::MainColumnSwitched()
{
    TBaseLazyTree::MainColumnSwitched();
    // The cache holds only main-column widths, so a new main column makes every entry stale.
    ResetAllTextWidths();
}

int TCustomLazyStringTree::WrappedTextHeight(TCanvas& canvas, PLazyNode node, TColumnIndex column, const QString& text)
{
    // An empty text argument means the cell's own text is measured.
    const QString measured = text.isEmpty() ? GetCellText(node, column) : text;
    TRect r = NodeDisplayRect(node, column, false, true);
    TTreeCellPaintRecord record;
    record.Canvas = &canvas;
    record.Node = node;
    record.Column = column;
    record.CellRect = r;
    const TLazyTreeColumn* c = Header().Columns().ColumnAt(column);
    record.BidiMode = c ? c->BiDiMode() : TBiDiMode::bdLeftToRight;
    TColumnIndex next = InvalidColumn;
    // Fitting widens the rectangle across empty neighbour columns when auto-spanning is on, so
    // wrapping uses the spanned width; the next column is not needed here.
    FitPaintCell(record, next);
    r = record.CellRect;
    // DT_CALCRECT measures without drawing, which is why no painter is passed; the result is the
    // wrapped height.
    unsigned flags = DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK;
    if (record.RightToLeft())
        flags |= DT_RIGHT | DT_RTLREADING;
    return DrawTextInRect(nullptr, QtFontOf(canvas.Font()), measured, r, flags);
}

// ---- painting

void TCustomLazyStringTree::DrawNodeContent(TTreeCellPaintRecord& record)
{
    TCanvas& canvas = *record.Canvas;
    HookCanvasFontChange(canvas);
    // Unhooking runs even if a text or paint handler throws, so the canvas never keeps the hook.
    const TAtScopeEnd unhook([&] { UnhookCanvasFontChange(canvas); });
    const QString text = GetCellText(record.Node, record.Column);
    // An empty main text paints nothing, but the static text may still be painted.
    if (!text.isEmpty())
        PaintCellText(record, text);
    // The static text is painted only for non-centred, non-wrapped cells; its handler starts from
    // an empty string, not from DefaultText.
    if (Alignment() != taCenter && !record.Node->Has(nsWrapText) && StringOptions().Contains(toShowStaticText)) {
        QString staticText;
        FireGetText(record.Node, record.Column, TVSTTextType::ttStatic, staticText);
        if (!staticText.isEmpty())
            PaintCellStaticText(record, staticText);
    }
}

void TCustomLazyStringTree::PrepareCellFont(TTreeCellPaintRecord& record)
{
    TFont& font = record.Canvas->Font();
    font.Assign(Font());
    PLazyNode node = record.Node;
    // The hot node is underlined and coloured only when hot tracking is enabled.
    if (HasOption(toHotTrack) && node == HotNode()) {
        font.SetStyle(font.Style() + fsUnderline);
        font.SetColor(Colors().HotColor());
    }
    // Selection colours apply only to the focused column, or to every column under full-row
    // select.
    if (record.PaintFlags.Contains(tpSelection) && (record.Column == FocusedColumn() || HasOption(toFullRowSelect))) {
        // The drop target is highlighted when dropping onto the node itself or when the node is
        // picked.
        if (node == HoverDropNode()) {
            if (LastDropMode() == TDropMode::dmOnNode || node->Has(nsPicked))
                font.SetColor(clHighlightText);
        } else if (node->Has(nsPicked) && (hasFocus() || HasOption(toPopupMode))) {
            font.SetColor(clHighlightText);
        }
    }
}

void TCustomLazyStringTree::PaintCellText(TTreeCellPaintRecord& record, QString text)
{
    TCanvas& canvas = *record.Canvas;
    PrepareCellFont(record);
    TRect r = record.ContentRect;
    // Clearing the flags keeps ETO_OPAQUE from an earlier cell, so RenderCellText fills no
    // background unless a handler sets it again.
    canvas.SetTextFlags(0);
    // The text area is the content rectangle minus TextMargin on the left and on the right.
    InflateRect(r, -TextMargin(), 0);
    const bool rtl = record.RightToLeft();
    const bool disabled = record.Node->Has(nsInactive) || !isEnabled();
    unsigned flags;
    if (record.Node->Has(nsWrapText)) {
        FirePaintText(record.Node, canvas, record.Column, TVSTTextType::ttNormal);
        if (disabled)
            canvas.Font().SetColor(Colors().DisabledColor());
        flags = DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_WORDBREAK | AlignmentFlag(record.Alignment);
        if (rtl)
            flags |= DT_RTLREADING;
    } else {
        // The flag is cleared so that only a font change made by OnPaintText is detected below.
        ClearCanvasFontChanged();
        int ellipsisWidth = FEllipsisExtent;
        FirePaintText(record.Node, canvas, record.Column, TVSTTextType::ttNormal);
        // A font changed by the handler makes the cached ellipsis extent and the node width stale:
        // the width is measured again with the new font, and 0 is passed in place of the ellipsis
        // extent.
        if (CanvasFontChanged()) {
            ellipsisWidth = 0;
            record.NodeWidth = 2 * TextMargin() + TextExtentOf(canvas, record.Node, record.Column, text);
        }
        if (disabled)
            canvas.Font().SetColor(Colors().DisabledColor());
        flags = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
        if (rtl)
            flags |= DT_RTLREADING;
        // Without a column (index below 0) the text is aligned but never shortened.
        if (record.Column < 0) {
            flags |= AlignmentFlag(record.Alignment);
        } else if (record.NodeWidth - 2 * TextMargin() > r.Width()) {
            text = FireShortenString(canvas, record.Node, record.Column, text, r.Width(), rtl, ellipsisWidth);
            if (record.Alignment == taRightJustify)
                flags |= DT_RIGHT;
        } else {
            flags |= AlignmentFlag(record.Alignment);
        }
    }
    RenderCellText(record, text, r, flags);
}

void TCustomLazyStringTree::PaintCellStaticText(TTreeCellPaintRecord& record, const QString& text)
{
    TCanvas& canvas = *record.Canvas;
    TFont& font = canvas.Font();
    font.Assign(Font());
    PLazyNode node = record.Node;
    // Static text takes highlight colours only under full-row select.
    if (HasOption(toFullRowSelect)) {
        if (node == HoverDropNode()) {
            if (LastDropMode() == TDropMode::dmOnNode || node->Has(nsPicked))
                font.SetColor(clHighlightText);
        } else if (node->Has(nsPicked) && (hasFocus() || HasOption(toPopupMode))) {
            font.SetColor(clHighlightText);
        }
    }
    unsigned flags = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    canvas.SetTextFlags(0);
    FirePaintText(node, canvas, record.Column, TVSTTextType::ttStatic);
    if (node->Has(nsInactive) || !isEnabled())
        font.SetColor(Colors().DisabledColor());
    TRect r = record.ContentRect;
    // The static text sits beside the main text: with ContentRect.Left 20, NodeWidth 60 and
    // TextMargin 4 it starts at 84; for right-justified cells the right edge moves left by the
    // same amount.
    if (record.Alignment == taRightJustify)
        r.Right -= record.NodeWidth + TextMargin();
    else
        r.Left += record.NodeWidth + TextMargin();
    if (record.RightToLeft())
        flags |= DT_RTLREADING;
    RenderCellText(record, text, r, flags);
}

void TCustomLazyStringTree::RenderCellText(TTreeCellPaintRecord& record, const QString& text, TRect r,
                                           unsigned drawFormat)
{
    TCanvas& canvas = *record.Canvas;
    QPainter& painter = record.Painter();
    // The guard restores the painter's pen and other state when drawing ends.
    const TPainterStateGuard guard(painter);
    // The background is filled only when a handler has set ETO_OPAQUE in the canvas text flags.
    if (canvas.TextFlags() & ETO_OPAQUE)
        painter.fillRect(r.ToQt(), ToQColor(canvas.Brush().Color()));
    painter.setPen(ToQColor(canvas.Font().Color()));
    DrawTextInRect(&painter, QtFontOf(canvas.Font()), text, r, drawFormat);
}

void TCustomLazyStringTree::FitPaintCell(TTreeCellPaintRecord& record, TColumnIndex& nextNonEmpty)
{
    TLazyTreeColumns& columns = Header().Columns();
    // The base fitting is used when auto-spanning is off, there are no columns, or the cell is
    // right-to-left.
    if (!HasOption(toAutoSpanColumns) || columns.Count() == 0 || record.RightToLeft()) {
        TBaseLazyTree::FitPaintCell(record, nextNonEmpty);
        return;
    }
    TColumnIndex next = columns.NextShownColumn(record.Column);
    // Spanning stops at the first shown column that is right-to-left or not empty: if columns 1
    // and 2 are empty and column 3 is not, cell 0 grows by the widths of 1 and 2, and nextNonEmpty
    // becomes 3.
    while (next >= 0 && columns.ColumnAt(next)->BiDiMode() == TBiDiMode::bdLeftToRight &&
           FireGetCellIsEmpty(record.Node, next)) {
        record.CellRect.Right += columns.ColumnAt(next)->Width();
        next = columns.NextShownColumn(next);
    }
    // Running past the last shown column yields InvalidColumn.
    nextNonEmpty = next >= 0 ? next : InvalidColumn;
}

bool TCustomLazyStringTree::FireGetCellIsEmpty(PLazyNode node, TColumnIndex column)
{
    // A cell with text is not empty, and the base is not asked; an empty text still defers to the
    // base's answer.
    if (!GetCellText(node, column).isEmpty())
        return false;
    return TBaseLazyTree::FireGetCellIsEmpty(node, column);
}

// ---- hints, search, editor font

QString TCustomLazyStringTree::NodeHintText(PLazyNode node, TColumnIndex column, TLTTooltipLineBreakStyle& lineBreakStyle)
{
    // OnGetHint receives the base hint and may replace it or change the line-break style.
    QString text = TBaseLazyTree::NodeHintText(node, column, lineBreakStyle);
    if (OnGetHint)
        OnGetHint(this, node, column, lineBreakStyle, text);
    return text;
}

QString TCustomLazyStringTree::NodeTooltipText(PLazyNode node, TColumnIndex column,
                                               TLTTooltipLineBreakStyle& lineBreakStyle)
{
    // Without OnGetHint the tooltip is the cell's text, and lineBreakStyle is left unchanged.
    if (!OnGetHint)
        return GetCellText(node, column);
    QString text = TBaseLazyTree::NodeTooltipText(node, column, lineBreakStyle);
    OnGetHint(this, node, column, lineBreakStyle, text);
    return text;
}

int TCustomLazyStringTree::FireIncrementalSearch(PLazyNode node, const QString& searchText)
{
    if (OnIncrementalSearch)
        return TBaseLazyTree::FireIncrementalSearch(node, searchText);
    // The default search is a case-sensitive prefix match on the focused column: 0 means a match,
    // 1 means none, so "App" matches "Apple" but not "apple".
    return GetCellText(node, FocusedColumn()).startsWith(searchText, Qt::CaseSensitive) ? 0 : 1;
}

void TCustomLazyStringTree::CellTextInfo(PLazyNode node, TColumnIndex column, TFont& font, TRect& r, QString& text)
{
    TBaseLazyTree::CellTextInfo(node, column, font, r, text);
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(font);
    // The flag is cleared after the font is assigned, so only a change made by OnPaintText is
    // detected.
    ClearCanvasFontChanged();
    HookCanvasFontChange(canvas);
    int textHeight;
    {
        const TAtScopeEnd unhook([&] { UnhookCanvasFontChange(canvas); });
        FirePaintText(node, canvas, column, TVSTTextType::ttNormal);
        // A font changed by the handler is handed to the editor and its line height is measured;
        // otherwise the cached tree-font height is used.
        if (CanvasFontChanged()) {
            font.Assign(canvas.Font());
            textHeight = MetricsOf(canvas.Font()).height();
        } else {
            textHeight = FFontLineHeight;
        }
    }
    text = GetCellText(node, column);
    r = NodeDisplayRect(node, column, !node->Has(nsWrapText), true);
    if (HasOption(toShowHorzGridLines))
        --r.Bottom;
    // Centres the text line vertically: with Top 0, Bottom 20 and textHeight 14, delta is
    // (0+14-20)/2 = -3, shrinking the rectangle to 3..17, which is 14 high.
    const int delta = (r.Top + textHeight - r.Bottom) / 2;
    InflateRect(r, 0, delta);
}

void TCustomLazyStringTree::FireCreateEditor(PLazyNode node, TColumnIndex column, PLTEditLink& editLink)
{
    // The base and its handlers may supply an editor; the string edit link is created only when
    // none was given.
    TBaseLazyTree::FireCreateEditor(node, column, editLink);
    if (!editLink)
        editLink = std::make_shared<TStringEditLink>();
}

// ---- text walks

PLazyNode TCustomLazyStringTree::TextSourceWalk(TLTTextSource kind, TTextWalkStep& next)
{
    switch (kind) {
    case TLTTextSource::txsInitialized:
        next = [this](PLazyNode node) { return NextInitializedAfter(node); };
        return FirstInitializedNode();
    case TLTTextSource::txsSelected:
        next = [this](PLazyNode node) { return NextSelectedAfter(node); };
        return FirstSelectedNode();
    case TLTTextSource::txsMarked:
        // Marked nodes that are not ready are prepared before they are returned.
        next = [this](PLazyNode node) {
            PLazyNode found = NextCutCopyAfter(node);
            if (found && !found->Has(nsReady))
                PrepareNode(found);
            return found;
        };
        // The first marked node is found by the same step, started from nil.
        return next(nullptr);
    case TLTTextSource::txsVisible:
        next = [this](PLazyNode node) { return NextVisibleAfter(node); };
        return FirstVisibleNode();
    // Any other source, including txsAll, walks every node in order.
    default:
        next = [this](PLazyNode node) { return NextNodeInOrder(node); };
        return FirstNode();
    }
}

// ---- caption chunks

void TCustomLazyStringTree::EmitNodeChunks(TStream& stream, PLazyNode node)
{
    TBaseLazyTree::EmitNodeChunks(stream, node);
    // Captions are written only when toSaveCaptions is set, never for the hidden root, and only
    // for nodes that are already ready, so saving initialises no node.
    if (!StringOptions().Contains(toSaveCaptions) || node == HiddenRoot() || !node->Has(nsReady))
        return;
    // Only the main column's text is saved, and an empty text writes no chunk at all.
    const QString text = GetCellText(node, Header().MainColumn());
    if (text.isEmpty())
        return;
    WriteInt32(stream, CaptionChunk);
    // The size is in bytes, two per UTF-16 unit: "abc" gives 6.
    WriteInt32(stream, static_cast<std::int32_t>(2 * text.size()));
    WriteUtf16(stream, text);
}

bool TCustomLazyStringTree::ParseNodeChunk(TStream& stream, int version, PLazyNode node, std::int32_t chunkType,
                                           std::int32_t chunkSize)
{
    if (chunkType != CaptionChunk)
        return TBaseLazyTree::ParseNodeChunk(stream, version, node, chunkType, chunkSize);
    // The whole chunk must be available in the stream before it is read.
    RequireBytes(stream, chunkSize);
    // Reads chunkSize/2 units; for an odd size such as 7, three units are read and the extra byte
    // is consumed and dropped.
    const QString text = ReadUtf16(stream, chunkSize / 2);
    if (chunkSize % 2 != 0)
        ReadUInt8(stream);
    // The tree keeps no text, so the caption reaches the application through ApplyNewText and
    // OnNewText.
    ApplyNewText(node, Header().MainColumn(), text);
    return true;
}
