/*
 * Draws an auto-hide channel, a strip of tabs along one side of a dock panel, and slides a popup
 * panel holding the chosen form out over the parent, with its own splitter for resizing. Tabs are
 * grouped in blocks: each tab host gets a block of its own, and plain forms share one block kept
 * at the front. Hovering for 400 ms or clicking a tab slides its form out through the one animator
 * shared by every channel, and pinning docks the form back into the owner panel. ShownPane,
 * ShownForm and HoverPane point into the blocks' panes and are cleared before any pane or block is
 * freed. Painting and hit testing share PaintPos through WalkTabs, so each walk must first reset
 * it to BlockStartOffset.
 */
#include "ExLib/run/docking/vsnet/ExDockVSChannel.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/Colors.h"
#include "Platform/graphics/Edges.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// On these two sides tabs run horizontally, and a pane's size is a height rather than a width.
bool IsTopOrBottom(TAlign a)
{
    return a == TAlign::alTop || a == TAlign::alBottom;
}

// The tab host whose page holds `form`, or null.
TExDockTabHostForm* TabHostOfPage(const TWinControlCore* form)
{
    // A page of a tab host docks into that host's page control, so the control's host is the
    // answer; a form docked anywhere else gives null.
    auto* pages = form ? dynamic_cast<TExDockTabPageControl*>(HostDockSite(*form)) : nullptr;
    return pages ? pages->Host() : nullptr;
}

// Focuses a showing form as a window takes the focus: its last focused control, else the form
// itself when it takes the focus, else its first control that does. False when nothing could.
// why: a tool form is a plain container that takes no focus of its own; its controls do.
bool FocusForm(TCustomForm* form)
{
    // A hidden or disabled form cannot take the focus, so it fails at once.
    QWidget* w = form ? form->Widget() : nullptr;
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    auto takes = [w](QWidget* c) {
        return c && (c == w || w->isAncestorOf(c)) && c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus;
    };
    // The widget the form last focused wins if it still qualifies, then the form itself; a widget
    // outside the form never qualifies because takes checks ancestry.
    QWidget* target = takes(w->focusWidget()) ? w->focusWidget() : takes(w) ? w : nullptr;
    // The walk follows the focus chain from the form and stops when it comes back round to the
    // form; only widgets reachable with Tab are taken here.
    for (QWidget* c = w->nextInFocusChain(); !target && c && c != w; c = c->nextInFocusChain())
        if (takes(c) && (c->focusPolicy() & Qt::TabFocus))
            target = c;
    if (!target)
        return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

// The tree of a dock site, when it has one.
IExDockManager* TreeOf(TDockSite* site)
{
    return ExDockManagerOf(site);
}

} // namespace

// ---- blocks

TExDockVSBlock::TExDockVSBlock(TExDockVSChannel* channel) : Channel(channel) {}

TExDockVSBlock::~TExDockVSBlock() = default;

// The pane's index is the pane count before the push, so indices run 0..n-1 in insertion order,
// and its visibility is read from the form now.
void TExDockVSBlock::AddPane(TCustomForm* form, int size)
{
    if (!form)
        return;
    Panes.push_back(std::make_unique<TExDockVSPane>(this, form, PaneCount(), size, ControlVisible(*form)));
    // While a layout is loading, the client's stored pane width is left as the layout set it.
    if (!LayoutLoading())
        if (TExDockClient* client = FindDockClientOf(form))
            client->VSPaneWidth = size;
    const QIcon icon = form->windowIcon();
    QImage image = icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage();
    // A form without an icon still gets a transparent 16x16 image, so the image list's index stays
    // equal to the pane index that PaintBlock draws with and DeletePane removes by.
    if (image.isNull()) {
        image = QImage(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    Images.Add(image);
}

void TExDockVSBlock::AddBlockForm(TCustomForm* form)
{
    // The starting pane size runs along the channel's axis: the form's height on top or bottom,
    // its width on left or right, and 100 on any other side.
    const TAlign align = Channel->ChannelAlign();
    const int size = IsTopOrBottom(align)                              ? form->Height()
                     : align == TAlign::alLeft || align == TAlign::alRight ? form->Width()
                                                                          : 100;
    // A tab host becomes block type 1, with one pane per page form, and the block is later removed
    // as a whole.
    if (auto* host = dynamic_cast<TExDockTabHostForm*>(form)) {
        BlockType = 1;
        const int first = PaneCount();
        if (TExDockTabPageControl* pages = host->PageControl()) {
            TExDockTabSheet* active = pages->ActivePage();
            for (int i = 0; i < pages->DockClientCount(); ++i) {
                auto* client = dynamic_cast<TCustomForm*>(pages->DockClients(i));
                if (!client)
                    continue;
                // AddPane reads each form's visibility before the hiding below, so pages that were
                // showing keep visible tabs.
                AddPane(client, size);
                TExDockTabSheet* sheet = pages->PageOfControl(client);
                // The sheet records whether its form was showing, and PinForm restores the tab and
                // form visibility from this flag.
                if (auto* vsnet = dynamic_cast<TExDockVSNETTabSheet*>(sheet))
                    vsnet->ShownInChannel = ControlVisible(*client);
                if (sheet != active)
                    client->SetVisible(false);
            }
        }
        // first is the index of the first pane added in this call, which is 0 for a fresh block,
        // so the host's first visible page becomes the active tab.
        ActivateFirstVisible(first);
    } else {
        BlockType = 0;
        AddPane(form, size);
        SetActiveForm(form);
    }
    UpdateActiveTabWidth();
}

// The active tab's width only grows here: it becomes the larger of its current value and each
// caption's pixel width plus the icon part plus 10, each capped at MaxTabLength. For example, a 60
// px caption with InactiveTabWidth 22 gives 92, or 80 if MaxTabLength is 80.
void TExDockVSBlock::UpdateActiveTabWidth()
{
    QWidget* window = Channel->Widget()->window();
    const QFontMetrics metrics(window ? window->font() : QApplication::font(), Channel->Widget());
    for (const auto& pane : Panes)
        ActiveTabWidth = std::max(ActiveTabWidth, std::min(Channel->MaxTabLength,
                                                           metrics.horizontalAdvance(QStr(pane->Form->Caption())) +
                                                               InactiveTabWidth + 10));
}

// Changing the active form changes which tab is wide, so the whole channel repaints.
void TExDockVSBlock::SetActiveForm(TCustomForm* form)
{
    if (form == ActiveForm)
        return;
    ActiveForm = form;
    Channel->Invalidate();
}

// The search wraps round from start, so with 3 panes and start 2 it checks 2, 0, 1. A block with
// no panes does nothing.
void TExDockVSBlock::ActivateFirstVisible(int start)
{
    const int count = PaneCount();
    for (int i = 0; i < count; ++i) {
        TExDockVSPane* pane = Pane((start + i) % count);
        if (pane->Visible) {
            SetActiveForm(pane->Form);
            return;
        }
    }
}

// Out-of-range indices are ignored.
void TExDockVSBlock::DeletePane(int index)
{
    if (index < 0 || index >= PaneCount())
        return;
    // The form is read before the erase, since the erase frees the pane.
    TCustomForm* form = Pane(index)->Form;
    // The channel's pointers to this pane are cleared first; they would dangle once the unique_ptr
    // frees it.
    if (Channel->ShownPane == Pane(index)) {
        Channel->ShownPane = nullptr;
        Channel->ShownForm = nullptr;
    }
    if (Channel->HoverPane == Pane(index))
        Channel->HoverPane = nullptr;
    Panes.erase(Panes.begin() + index);
    if (Images.ValidIndex(index))
        Images.Delete(index);
    // Indices are renumbered so they match positions again after the gap closes.
    for (int i = 0; i < PaneCount(); ++i)
        Pane(i)->Index = i;
    // why: the search starts at the removed tab's place, so removing the last tab wraps round to
    // the block's first visible one rather than its new last.
    if (form == ActiveForm) {
        ActiveForm = nullptr;
        ActivateFirstVisible(index);
    }
}

// ---- the channel

TExDockVSChannel::TExDockVSChannel(TExDockVSNETPanel* dockPanel) : TExCustomControl(dockPanel), FDockPanel(dockPanel)
{
    SetColor(static_cast<TColor>(0xEFF3F7));
    // Tracking lets MouseMove run without a button held, which the hover timer depends on.
    setMouseTracking(true);
    // The channel takes its fixed thickness across the dock panel's side and keeps the other
    // dimension.
    if (IsTopOrBottom(AlignOf(*dockPanel)))
        resize(width(), ChannelThickness);
    else
        resize(ChannelThickness, height());
}

TExDockVSChannel::~TExDockVSChannel()
{
    // The shared animator is stopped and freed if it is still driving this channel, before the
    // blocks and popup it reads go away.
    ReleasePopupAnimatorOf(this);
    FHoverTimer.reset();
    Blocks.clear();
    ShownForm = nullptr;
    ShownPane = nullptr;
    // The popup panel and its splitter go with the channel.
    if (FPopupSplitter) {
        // Each notification is removed before deleting, so Notification does not see the deletion
        // and schedule the other partner for deletion as well.
        RemoveFreeNotification(FPopupSplitter);
        delete FPopupSplitter;
        FPopupSplitter = nullptr;
    }
    if (FPopupPanel) {
        RemoveFreeNotification(FPopupPanel);
        // The field is cleared before the delete, so anything that runs during destruction sees no
        // popup.
        TExDockVSPopupPanel* popup = FPopupPanel;
        FPopupPanel = nullptr;
        delete popup;
    }
}

TExDockServer* TExDockVSChannel::DockServer() const
{
    return FDockPanel ? FDockPanel->DockServer() : nullptr;
}

TAlign TExDockVSChannel::ChannelAlign() const
{
    return FDockPanel ? AlignOf(*FDockPanel) : TAlign::alNone;
}

// Null when the server's style is not the VS.NET style; callers fall back to defaults.
TExDockVSNetStyle* TExDockVSChannel::Style() const
{
    TExDockServer* server = DockServer();
    return server ? dynamic_cast<TExDockVSNetStyle*>(server->DockStyle()) : nullptr;
}

void TExDockVSChannel::PrepareVerticalFont()
{
    const TAlign align = ChannelAlign();
    // Left and right channels draw their captions rotated, and PaintBlock branches on this flag.
    FVerticalText = align == TAlign::alLeft || align == TAlign::alRight;
}

// Each block starts one extent plus BlockInterval after the previous one. With offset 2, extents
// 50 and 30 and interval 5, blocks start at 2 and 57.
void TExDockVSChannel::ComputeBlockPositions()
{
    int pos = BlockStartOffset;
    for (const auto& block : Blocks) {
        block->StartPos = pos;
        pos += block->BlockExtent() + BlockInterval;
    }
}

void TExDockVSChannel::CreatePopup()
{
    // The popup panel's constructor and its dock tree both need the server's style, so creation
    // stops here without one.
    if (!DockServer() || !DockServer()->DockStyle())
        throw Exception("Assertion failure");
    // The popup is owned by the dock panel, but parented below to the channel's parent widget so
    // it can overlap that parent's other children.
    FPopupPanel = new TExDockVSPopupPanel(FDockPanel);
    FreeNotification(FPopupPanel);
    if (!FDockPanel->Name().empty())
        FPopupPanel->SetName(FDockPanel->Name() + "_PopupPanel");
    FPopupPanel->SetVisible(false);
    QWidget* form = parentWidget();
    if (form) {
        FPopupPanel->SetParent(form);
        // With no alignment, the parent's layout leaves the popup where the channel and the
        // animator put it.
        SetAlign(*FPopupPanel, TAlign::alNone);
        FPopupPanel->SetVisible(false);
        FPopupPanel->raise();
    }
    // The splitter is owned by the parent form's control when there is one, otherwise by the dock
    // panel.
    TComponent* splitterOwner = TWinControlCore::ControlOf(form);
    FPopupSplitter = new TExDockVSPopupPanelSplitter(splitterOwner ? splitterOwner : FDockPanel);
    FreeNotification(FPopupSplitter);
    if (form) {
        FPopupSplitter->SetParent(form);
        SetAlign(*FPopupSplitter, TAlign::alNone);
        // The splitter reads the popup's size and its owner panel's side from this link, so it is
        // set before the splitter can be used.
        FPopupSplitter->SetPopupPanel(FPopupPanel);
        FPopupSplitter->SetColor(clBtnFace);
        FPopupSplitter->SetVisible(false);
    }
}

// Popup and splitter only make sense as a pair, so losing one removes the other.
void TExDockVSChannel::Notification(TComponent* component, TOperation operation)
{
    TExCustomControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    // Either of the two destroyed elsewhere takes the other with it.
    if (component == FPopupPanel) {
        FPopupPanel = nullptr;
        if (TExDockVSPopupPanelSplitter* splitter = FPopupSplitter) {
            FPopupSplitter = nullptr;
            RemoveFreeNotification(splitter);
            // deleteLater rather than delete, because this runs while the first object is being
            // destroyed.
            splitter->deleteLater();
        }
    } else if (component == FPopupSplitter) {
        FPopupSplitter = nullptr;
        if (TExDockVSPopupPanel* popup = FPopupPanel) {
            FPopupPanel = nullptr;
            RemoveFreeNotification(popup);
            popup->deleteLater();
        }
    }
}

// A tab host always gets a new block at the end; a plain form joins the front block when that
// block is plain, otherwise a new plain block goes in at the front.
void TExDockVSChannel::AddChannelForm(TCustomForm* form)
{
    if (!form)
        return;
    if (dynamic_cast<TExDockTabHostForm*>(form)) {
        Blocks.push_back(std::make_unique<TExDockVSBlock>(this));
        Blocks.back()->AddBlockForm(form);
    } else if (!Blocks.empty() && Blocks.front()->BlockType == 0) {
        Blocks.front()->AddBlockForm(form);
    } else {
        Blocks.insert(Blocks.begin(), std::make_unique<TExDockVSBlock>(this));
        Blocks.front()->AddBlockForm(form);
    }
    CollapseOtherChannels(this);
    // Placement is updated because adding a visible pane can make a hidden channel show.
    UpdatePlacement();
    Invalidate();
}

// Pointers into the block's panes are cleared before the erase frees them.
void TExDockVSChannel::DeleteBlock(TExDockVSBlock* block)
{
    for (const auto& pane : block->Panes) {
        if (ShownPane == pane.get()) {
            ShownPane = nullptr;
            ShownForm = nullptr;
        }
        if (HoverPane == pane.get())
            HoverPane = nullptr;
    }
    Blocks.erase(std::remove_if(Blocks.begin(), Blocks.end(), [block](const auto& b) { return b.get() == block; }),
                 Blocks.end());
}

// Any shown popup is hidden first, so it never keeps showing a form whose tab is gone.
void TExDockVSChannel::RemoveChannelForm(TWinControlCore* form)
{
    if (FPopupPanel)
        FPopupPanel->SetVisible(false);
    if (FPopupSplitter)
        FPopupSplitter->SetVisible(false);
    int blockIndex = -1;
    int paneIndex = -1;
    if (LocatePane(form, blockIndex, paneIndex)) {
        TExDockVSBlock* block = Blocks[static_cast<size_t>(blockIndex)].get();
        block->DeletePane(paneIndex);
        // A tab host leaves as a whole.
        if (block->PaneCount() == 0 || block->BlockType == 1)
            DeleteBlock(block);
    }
    // This is checked even when no pane matched, so a shown form that left some other way is still
    // dropped.
    if (ShownForm == form) {
        ShownForm = nullptr;
        ShownPane = nullptr;
    }
    UpdatePlacement();
    Invalidate();
}

void TExDockVSChannel::ClearBlocks()
{
    Blocks.clear();
    ShownForm = nullptr;
    ShownPane = nullptr;
    HoverPane = nullptr;
    UpdatePlacement();
}

TExDockVSPane* TExDockVSChannel::PaneForControl(const TWinControlCore* control) const
{
    for (const auto& block : Blocks)
        for (const auto& pane : block->Panes)
            if (pane->Form == control)
                return pane.get();
    return nullptr;
}

// A pane matches when its form is the control, or, in a tab-host block, when the control is the
// host of the first pane's form. Both outputs are -1 when nothing matches.
bool TExDockVSChannel::LocatePane(const TWinControlCore* control, int& blockIndex, int& paneIndex) const
{
    blockIndex = -1;
    paneIndex = -1;
    for (size_t b = 0; b < Blocks.size(); ++b) {
        TExDockVSBlock* block = Blocks[b].get();
        for (int p = 0; p < block->PaneCount(); ++p)
            if (block->Pane(p)->Form == control || (block->BlockType == 1 && p == 0 &&
                                                    TabHostOfPage(block->Pane(p)->Form) == control)) {
                blockIndex = static_cast<int>(b);
                paneIndex = p;
                return true;
            }
    }
    return false;
}

// Each block recomputes its active tab width against the new cap.
void TExDockVSChannel::SetMaxTabLength(int value)
{
    if (value == MaxTabLength)
        return;
    MaxTabLength = value;
    for (const auto& block : Blocks)
        block->UpdateActiveTabWidth();
    Invalidate();
}

void TExDockVSChannel::SetBlockStartOffset(int value)
{
    if (value == BlockStartOffset)
        return;
    BlockStartOffset = value;
    Invalidate();
}

// The channel is visible only while at least one pane is visible.
void TExDockVSChannel::UpdatePlacement()
{
    bool anyVisible = false;
    for (const auto& block : Blocks)
        for (const auto& pane : block->Panes)
            anyVisible = anyVisible || pane->Visible;
    QWidget* parent = parentWidget();
    const TAlign align = ChannelAlign();
    TWinControlCore* parentControl = Parent();
    // s is the room that AlignedControlsSize reports for the channel's side, so the channel sits
    // just inside those controls.
    const int s = parentControl ? AlignedControlsSize(parentControl, align, this) : 0;
    const QRect client = parent ? parent->contentsRect() : QRect();
    switch (align) {
    case TAlign::alTop: setGeometry(x(), s, width(), ChannelThickness); break;
    // Bottom and right are measured from the far edge, plus 1. With client height 600, s 0 and
    // thickness 25, the channel's top is 576.
    case TAlign::alBottom: setGeometry(x(), client.height() - s - ChannelThickness + 1, width(), ChannelThickness); break;
    case TAlign::alLeft: setGeometry(s, y(), ChannelThickness, height()); break;
    case TAlign::alRight: setGeometry(client.width() - s - ChannelThickness + 1, y(), ChannelThickness, height()); break;
    default: break;
    }
    SetVisible(anyVisible);
}

// Top and bottom channels start their tabs past the left side's aligned controls plus 2. Nothing
// changes when the server has no left VS.NET panel whose channel has a parent.
void TExDockVSChannel::UpdateTopBottomOffsets()
{
    TExDockServer* server = DockServer();
    auto* left = server ? dynamic_cast<TExDockVSNETPanel*>(server->DockPanelWithAlign(TAlign::alLeft)) : nullptr;
    if (!left || !left->Channel() || !left->Channel()->Parent())
        return;
    const int w = AlignedControlsSize(left->Channel()->Parent(), TAlign::alLeft, nullptr);
    for (TExDockVSChannel* channel : ChannelsOf(server))
        if (IsTopOrBottom(channel->ChannelAlign()))
            channel->SetBlockStartOffset(w + 2);
}

// The rectangle starts at the current PaintPos, so this is only meaningful inside a walk that
// advances PaintPos. It reaches 1 pixel past the outer edge and stops BlockUpOffset short of the
// inner edge.
TRect TExDockVSChannel::TabRectOf(TExDockVSBlock* block, int index) const
{
    TExDockVSPane* pane = block->Pane(index);
    const int w = pane->Form == block->ActiveForm ? block->ActiveTabWidth : block->InactiveTabWidth;
    const int p = PaintPos;
    const int H = Height();
    const int W = Width();
    switch (ChannelAlign()) {
    case TAlign::alTop: return Rect(p, -1, p + w, H - BlockUpOffset);
    case TAlign::alBottom: return Rect(p, BlockUpOffset, p + w, H + 1);
    case TAlign::alLeft: return Rect(-1, p, W - BlockUpOffset, p + w);
    case TAlign::alRight: return Rect(BlockUpOffset, p, W + 1, p + w);
    default: return {};
    }
}

void TExDockVSChannel::Paint()
{
    // Tabs are placed from BlockStartOffset on every paint; PaneAtPoint resets PaintPos the same
    // way.
    TCanvas& canvas = Canvas();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(ClientRect());
    PaintPos = BlockStartOffset;
    for (const auto& block : Blocks)
        PaintBlock(block.get());
}

void TExDockVSChannel::PaintBlock(TExDockVSBlock* block)
{
    TCanvas& canvas = Canvas();
    QPainter* painter = canvas.Handle();
    TExDockVSNetStyle* style = Style();
    // The tab colour comes from the style's channel option, or clBtnFace without one.
    const TColor tabColor = style && style->ChannelOption() ? style->ChannelOption()->TabColor() : clBtnFace;
    const TAlign align = ChannelAlign();
    WalkTabs(block, [&](TExDockVSPane* pane, int i, const TRect& r) {
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(tabColor);
        canvas.FillRect(r);
        canvas.Brush().SetColor(RGBColor(128, 128, 128));
        canvas.FrameRect(r);
        // The icon offsets differ by side by a pixel so the icon sits evenly inside the tab's
        // frame.
        const TPoint iconAt = align == TAlign::alTop      ? TPoint{r.Left + 4, r.Top + 2}
                              : align == TAlign::alBottom ? TPoint{r.Left + 4, r.Top + 3}
                              : align == TAlign::alLeft   ? TPoint{r.Left + 3, r.Top + 4}
                                                          : TPoint{r.Left + 4, r.Top + 4};
        block->Images.Draw(canvas, iconAt.X, iconAt.Y, i);
        // Only the active tab shows its caption; returning false lets the walk go on to every tab.
        if (pane->Form != block->ActiveForm || !painter)
            return false;
        TRect text = r;
        // The caption starts after the icon part, which is as long as an inactive tab.
        if (IsTopOrBottom(align))
            text.Left += block->InactiveTabWidth;
        else
            text.Top += block->InactiveTabWidth;
        text.Right -= 3;
        painter->save();
        painter->setFont(Widget()->font());
        painter->setPen(Qt::black);
        const QFontMetrics metrics = painter->fontMetrics();
        if (FVerticalText) {
            // The caption runs downward from the top of the tab, its glyphs' tops towards the
            // right. Its line is centred across the tab: fixed offsets fit one font only, and a
            // larger one ran past the channel's edge.
            const int length = r.Bottom - r.Top - block->InactiveTabWidth - 3;
            // After a 90-degree turn the text's height runs leftward on screen, so the origin goes
            // half a line right of centre. For a 24 px tab and a 14 px font the origin is at
            // Left+19 and the text spans Left+5 to Left+19.
            painter->translate(r.Left + (r.Width() + metrics.height()) / 2, text.Top);
            painter->rotate(90);
            painter->drawText(QRect(0, 0, std::max(0, length), metrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              metrics.elidedText(QStr(pane->Form->Caption()), Qt::ElideRight, std::max(0, length)));
        } else {
            painter->drawText(text.ToQt(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              metrics.elidedText(QStr(pane->Form->Caption()), Qt::ElideRight, std::max(0, text.Width())));
        }
        painter->restore();
        return false;
    });
}

// The caller must set PaintPos before the first block. Hidden panes take no room, and a block
// whose panes are all hidden adds no interval.
TExDockVSPane* TExDockVSChannel::WalkTabs(TExDockVSBlock* block,
                                          const std::function<bool(TExDockVSPane*, int, const TRect&)>& visit)
{
    bool any = false;
    for (int i = 0; i < block->PaneCount(); ++i) {
        TExDockVSPane* pane = block->Pane(i);
        if (!pane->Visible)
            continue;
        any = true;
        const TRect r = TabRectOf(block, i);
        // Each tab advances PaintPos by its width minus 1, so neighbours share a border line. With
        // start 2 and widths 22 and 80, tabs span 2..24 and 23..103.
        PaintPos += (pane->Form == block->ActiveForm ? block->ActiveTabWidth : block->InactiveTabWidth) - 1;
        // When the visitor accepts a tab the walk stops there, without adding the block interval.
        if (visit(pane, i, r))
            return pane;
    }
    if (any)
        PaintPos += BlockInterval;
    return nullptr;
}

// Hit testing repeats the paint walk, so hit areas match the drawn tabs; it overwrites the
// PaintPos that painting also uses.
TExDockVSPane* TExDockVSChannel::PaneAtPoint(TPoint p)
{
    PaintPos = BlockStartOffset;
    for (const auto& block : Blocks)
        if (TExDockVSPane* pane = WalkTabs(block.get(), [p](TExDockVSPane*, int, const TRect& r) { return r.Contains(p); }))
            return pane;
    return nullptr;
}

void TExDockVSChannel::MouseMove(TShiftState shift, int x, int y)
{
    TExCustomControl::MouseMove(shift, x, y);
    TExDockVSPane* pane = PaneAtPoint({x, y});
    // The first move creates a single-shot 400 ms timer. After that, the timer restarts only when
    // the pointer moves onto a different pane or off all panes, so resting on one tab lets it
    // fire.
    if (!FHoverTimer) {
        FHoverTimer = std::make_unique<QTimer>();
        FHoverTimer->setSingleShot(true);
        FHoverTimer->setInterval(400);
        QObject::connect(FHoverTimer.get(), &QTimer::timeout, Widget(), [this] {
            // Exceptions from the tick go to HandleCurrentException rather than out through the Qt
            // event loop.
            try {
                HoverTimerTick();
            } catch (...) {
                HandleCurrentException();
            }
        });
        FHoverTimer->start();
    } else if (pane != HoverPane) {
        FHoverTimer->start();
    }
    HoverPane = pane;
}

void TExDockVSChannel::HoverTimerTick()
{
    // One shot: the next move over the channel starts a new one.
    if (FHoverTimer) {
        FHoverTimer->stop();
        // The timer is released and deleted later because this runs inside its own timeout signal.
        // Clearing the field makes the next move create a fresh timer.
        FHoverTimer.release()->deleteLater();
    }
    const TPoint p = ScreenToClient(TPoint::FromQt(QCursor::pos()));
    // The slide only happens if the cursor is still over the same tab when the timer fires.
    if (HoverPane && PaneAtPoint(p) == HoverPane)
        SlideOutPane(HoverPane);
}

void TExDockVSChannel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExCustomControl::MouseDown(button, shift, x, y);
    TExDockVSPane* pane = PaneAtPoint({x, y});
    if (!pane)
        return;
    // SlideOutPane returns at once for the form already shown, so a click on the shown tab only
    // tries to give its form the focus.
    if (pane->Form != ShownForm || !FocusForm(pane->Form))
        SlideOutPane(pane);
}

void TExDockVSChannel::CollapsePopupOf(TWinControlCore* control)
{
    if (TExDockVSPane* pane = PaneForControl(control))
        CollapsePopup(pane);
}

void TExDockVSChannel::CollapsePopup(TExDockVSPane* pane)
{
    // For a top or bottom channel the popup collapses in height, and for a side channel in width.
    const bool vertical = IsTopOrBottom(ChannelAlign());
    if (pane) {
        for (QWidget* w : {static_cast<QWidget*>(FPopupPanel), static_cast<QWidget*>(FPopupSplitter)})
            if (w)
                w->resize(vertical ? w->width() : 0, vertical ? 0 : w->height());
        ShownForm = nullptr;
    }
    if (FPopupPanel)
        FPopupPanel->SetVisible(false);
    if (FPopupSplitter)
        FPopupSplitter->SetVisible(false);
    // ShownPane is cleared even when no pane was given; ShownForm only when one was.
    ShownPane = nullptr;
    // A slide of this channel ends here: a collapsed popup never comes back by itself.
    if (TPopupPanelAnimate* animator = PopupAnimator(); animator->Channel == this)
        animator->Halt();
}

void TExDockVSChannel::SlideInPopup()
{
    // The animator ignores this while it is driving any channel.
    if (ShownPane)
        PopupAnimator()->StartSlideIn(this, ShownPane->PaneSize);
}

void TExDockVSChannel::SlideOutForm(TWinControlCore* control)
{
    SlideOutPane(PaneForControl(control));
}

void TExDockVSChannel::ShowFormAtOnce(TWinControlCore* control)
{
    ShowPaneAtOnce(PaneForControl(control));
}

namespace {

// Makes the popup show only `form` (a page of a tab host shows alone in its host).
void ShowOnlyInPopup(TExDockVSPopupPanel* popup, TCustomForm* form)
{
    IExDockManager* tree = popup ? TreeOf(popup) : nullptr;
    if (!tree)
        return;
    if (TExDockTabHostForm* host = TabHostOfPage(form)) {
        if (TExDockTabPageControl* pages = host->PageControl()) {
            for (int i = 0; i < pages->DockClientCount(); ++i)
                pages->DockClients(i)->SetVisible(pages->DockClients(i) == form);
            if (TExDockTabSheet* sheet = pages->PageOfControl(form))
                pages->SetActivePage(sheet);
        }
        host->SetCaption(form->Caption());
        tree->ShowOnlyControl(host);
    } else {
        tree->ShowOnlyControl(form);
    }
}

} // namespace

void TExDockVSChannel::SlideOutPane(TExDockVSPane* pane)
{
    // A null pane, or the pane already shown, changes nothing.
    if (!pane || pane->Form == ShownForm)
        return;
    CollapsePopup(ShownPane);
    // The slide only moves on later timer ticks, so ShownForm and the popup's content are set
    // below before the first tick reads them.
    PopupAnimator()->StartSlideOut(this, pane->PaneSize);
    ShowOnlyInPopup(FPopupPanel, pane->Form);
    ShownForm = pane->Form;
    ShownPane = pane;
    if (IExDockManager* tree = TreeOf(FPopupPanel))
        tree->ResetBounds(true);
    pane->Block->SetActiveForm(pane->Form);
}

void TExDockVSChannel::ShowPaneAtOnce(TExDockVSPane* pane)
{
    // Without a popup panel and splitter there is nothing to place, so nothing happens.
    if (!pane || !FPopupPanel || !FPopupSplitter)
        return;
    // The update lock and alignment disabler last until the function returns, covering all the
    // geometry below.
    const TDesktopUpdateLock lock;
    const TAlignDisabler disabled(parentWidget());
    CollapsePopup(ShownPane);
    pane->Form->SetVisible(true);
    ShowOnlyInPopup(FPopupPanel, pane->Form);
    ShownForm = pane->Form;
    ShownPane = pane;
    if (IExDockManager* tree = TreeOf(FPopupPanel))
        tree->ResetBounds(true);
    pane->Block->SetActiveForm(pane->Form);
    FPopupPanel->raise();
    FPopupSplitter->raise();
    RaiseEdgeBars();
    raise();
    const TAlign align = ChannelAlign();
    const int size = pane->PaneSize;
    const int w = FPopupSplitter->SplitterWidth;
    // The popup sits against the channel's inner edge and the splitter just beyond it. For a left
    // channel at x 0, width 25 and size 200, the popup spans 25..225 and the splitter starts at
    // 225.
    switch (align) {
    case TAlign::alLeft:
        FPopupPanel->setGeometry(Left() + Width(), Top(), size, Height());
        FPopupSplitter->setGeometry(Left() + Width() + size, Top(), w, Height());
        break;
    case TAlign::alRight:
        FPopupPanel->setGeometry(Left() - size, Top(), size, Height());
        FPopupSplitter->setGeometry(Left() - size - w, Top(), w, Height());
        break;
    case TAlign::alTop:
        FPopupPanel->setGeometry(Left(), Top() + Height(), Width(), size);
        FPopupSplitter->setGeometry(Left(), Top() + Height() + size, Width(), w);
        break;
    case TAlign::alBottom:
        FPopupPanel->setGeometry(Left(), Top() - size, Width(), size);
        FPopupSplitter->setGeometry(Left(), Top() - size - w, Width(), w);
        break;
    default:
        break;
    }
    FPopupPanel->SetVisible(true);
    FPopupSplitter->SetVisible(true);
    TWinControlCore* back = pane->Form;
    if (TExDockTabHostForm* host = TabHostOfPage(pane->Form))
        back = host;
    // The form, or the tab host holding it, is then pinned straight back into the owner dock
    // panel, which also collapses the popup again.
    FPopupPanel->PinForm(back);
    FocusShownForm();
}

void TExDockVSChannel::FocusShownForm()
{
    TExDockServer* server = DockServer();
    // The focus only moves when the server asks for docked forms to be focused.
    if (server && server->AutoFocusDockedForm())
        FocusForm(ShownForm);
}

void TExDockVSChannel::AddToPopupSite(TWinControlCore* control)
{
    if (IExDockManager* tree = TreeOf(FPopupPanel)) {
        // The control goes in with no side and no drop control, then is shown alone in the popup's
        // tree.
        tree->InsertControl(control, TAlign::alNone, nullptr);
        tree->ShowOnlyControl(control);
    }
}

void TExDockVSChannel::RemoveFromPopupSite(TWinControlCore* control)
{
    if (IExDockManager* tree = TreeOf(FPopupPanel))
        tree->RemoveControl(control);
}

void TExDockVSChannel::RecordPaneSize()
{
    if (!ShownPane || !FPopupPanel)
        return;
    // Top and bottom panes record the popup's height plus the tree's grabber size; side panes
    // record the popup's width only.
    if (IsTopOrBottom(ChannelAlign())) {
        IExDockManager* tree = TreeOf(FPopupPanel);
        ShownPane->PaneSize = (tree ? tree->GetGrabbersSize() : 0) + FPopupPanel->Height();
    } else {
        ShownPane->PaneSize = FPopupPanel->Width();
    }
    // The size is also stored on the form's dock client, which AddPane sets from the pane width.
    if (TExDockClient* client = FindDockClientOf(ShownPane->Form))
        client->VSPaneWidth = ShownPane->PaneSize;
}

void TExDockVSChannel::FitPopupToChannel()
{
    const TAlign align = ChannelAlign();
    // Only side channels are fitted; the popup and splitter take the channel's top and height and
    // keep their x and width.
    if (align != TAlign::alLeft && align != TAlign::alRight)
        return;
    for (QWidget* w : {static_cast<QWidget*>(FPopupPanel), static_cast<QWidget*>(FPopupSplitter)})
        if (w)
            w->setGeometry(w->x(), Top(), w->width(), Height());
}

void TExDockVSChannel::RaiseEdgeBars()
{
    // The dock panel's splitter and the other channels of the server stay above the popup.
    TExDockServer* server = DockServer();
    if (!server)
        return;
    // The dock panel's splitter on the channel's side is raised only while it is visible.
    if (TExDockSplitter* splitter = server->SplitterWithAlign(ChannelAlign()); splitter && splitter->isVisible())
        splitter->raise();
    for (TExDockVSChannel* channel : ChannelsOf(server))
        if (channel != this)
            channel->raise();
}

// ---- popup panel

TExDockVSPopupPanel::TExDockVSPopupPanel(TExDockVSNETPanel* dockPanel)
    : TExDockVSNETPanel(dockPanel), FOwnerPanel(dockPanel)
{
    ChannelClass = nullptr;
    // The popup has zero size until a channel places it.
    setGeometry(0, 0, 0, 0);
    SetDockServer(dockPanel ? dockPanel->DockServer() : nullptr);
    if (!DockServer() || !DockServer()->DockStyle())
        throw Exception("Assertion failure");
    // The notification clears FOwnerPanel if the owner panel is destroyed first.
    FreeNotification(dockPanel);
    // why: forms reach a popup only through unpinning and layouts; a drag never drops into it.
    SetControlDockSite(*this, true);
}

TExDockVSPopupPanel::~TExDockVSPopupPanel()
{
    if (FOwnerPanel)
        RemoveFreeNotification(FOwnerPanel);
}

void TExDockVSPopupPanel::Notification(TComponent* component, TOperation operation)
{
    TExDockVSNETPanel::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FOwnerPanel)
        FOwnerPanel = nullptr;
}

std::unique_ptr<IDockManager> TExDockVSPopupPanel::CreateDockManager()
{
    // The tree gets the conjoin option's grabber size when the style has that option.
    TExDockBasicStyle* style = DockServer() ? DockServer()->DockStyle() : nullptr;
    if (!style)
        throw Exception("Assertion failure");
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto tree = std::make_unique<TExDockVSNETTree>(*this, VSNETZoneClass());
    if (style->ConjoinServerOption())
        tree->SetGrabbersSize(style->ConjoinServerOption()->GrabbersSize());
    return tree;
}

void TExDockVSPopupPanel::ShowDockPanel(bool makeVisible, TWinControlCore* client, bool sizeFromClient)
{
    // While the popup has no alignment, the channel and animator control its geometry, so requests
    // to show it as a dock panel are ignored.
    if (AlignOf(*this) != TAlign::alNone)
        TExDockVSNETPanel::ShowDockPanel(makeVisible, client, sizeFromClient);
}

void TExDockVSPopupPanel::UndockClientMessage(TMessage& m)
{
    m.Result = 0;
    // LParam carries the client being undocked. A client being destroyed also loses its channel
    // tab; the popup's tree drops the client in every case.
    auto* client = reinterpret_cast<TWinControlCore*>(m.LParam);
    if (client && client->ComponentState().Contains(csDestroying))
        if (TExDockVSChannel* channel = ChannelOfPopupPanel(this))
            channel->RemoveChannelForm(client);
    if (IExDockManager* tree = ExDockManager())
        tree->RemoveControl(client);
}

void TExDockVSPopupPanel::TogglePin(TWinControlCore* control)
{
    PinForm(control);
}

void TExDockVSPopupPanel::PinForm(TWinControlCore* control)
{
    TExDockVSNETPanel* panel = FOwnerPanel;
    TExDockVSChannel* channel = panel ? panel->Channel() : nullptr;
    // Only a control currently docked in this popup can be pinned, and only while the owner panel
    // has a channel.
    if (!control || !channel || HostDockSite(*control) != this)
        return;
    // why: the lock and the held alignment end once the form is back in the panel, before the
    // panel is shown and sized: that sizing goes through the parent's alignment, which must run.
    {
        const TDesktopUpdateLock lock;
        const TAlignDisabler disabled(panel->parentWidget());
        Dock(*control, panel, control->BoundsRect());
        if (IExDockManager* tree = panel->ExDockManager())
            tree->ShowControlZone(control);
        channel->RemoveFromPopupSite(control);
        channel->RemoveChannelForm(control);
    }
    // The owner panel is shown only if it now has at least one visible dock client.
    panel->ShowDockPanel(panel->VisibleDockClientCount() > 0, control, false);
    channel->FocusShownForm();
    channel->CollapsePopup(channel->ShownPane);
    // The tab visibility of each VS.NET sheet in a pinned tab host comes back from the
    // ShownInChannel flags set when the host went into the channel.
    if (auto* host = dynamic_cast<TExDockTabHostForm*>(control))
        if (TExDockTabPageControl* pages = host->PageControl())
            for (int i = 0; i < pages->PageCount(); ++i)
                if (auto* sheet = dynamic_cast<TExDockVSNETTabSheet*>(pages->Pages(i))) {
                    sheet->SetTabVisible(sheet->ShownInChannel);
                    for (QObject* child : sheet->Widget()->children())
                        if (TWinControlCore* form = TWinControlCore::ControlOf(qobject_cast<QWidget*>(child)))
                            form->SetVisible(sheet->ShownInChannel);
                }
    // Pinning can change the left panel's width, so the top and bottom channels' start offsets are
    // recomputed.
    channel->UpdateTopBottomOffsets();
    panel->Invalidate();
}

// ---- popup splitter

// why: Escape reaches whichever control has the focus; an application-wide filter catches it there
// in place of borrowing that control's key handler for the length of the drag.
class TExDockVSPopupPanelSplitter::KeyWatch : public QObject {
public:
    // The filter is installed for the whole lifetime of the watch; MouseDown creates it and
    // StopSizing frees it, so it only exists during a drag.
    explicit KeyWatch(TExDockVSPopupPanelSplitter& splitter) : FSplitter(splitter) { qApp->installEventFilter(this); }
    ~KeyWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        (void)watched;
        // An Escape press is consumed and sent on to KeyDown as VK_ESCAPE; every other event
        // passes through unchanged.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            WORD key = VK_ESCAPE;
            try {
                FSplitter.KeyDown(key, {});
            } catch (...) {
                HandleCurrentException();
            }
            return true;
        }
        return false;
    }

private:
    TExDockVSPopupPanelSplitter& FSplitter;
};

TExDockVSPopupPanelSplitter::TExDockVSPopupPanelSplitter(TComponent* AOwner, QWidget* parent)
    : TExCustomControl(AOwner, parent)
{
    setGeometry(0, 0, 0, 0);
    // The splitter has zero size until the channel places it, and it uses its parent's colour.
    SetParentColor(true);
}

TExDockVSPopupPanelSplitter::~TExDockVSPopupPanelSplitter()
{
    FKeyWatch.reset();
    if (FPopupPanel)
        RemoveFreeNotification(FPopupPanel);
}

void TExDockVSPopupPanelSplitter::SetPopupPanel(TExDockVSPopupPanel* panel)
{
    if (!panel)
        throw Exception("Assertion failure");
    if (FPopupPanel)
        RemoveFreeNotification(FPopupPanel);
    FPopupPanel = panel;
    FreeNotification(panel);
    // The cursor is chosen from the owner panel's side when the link is made: a vertical split
    // cursor for top and bottom.
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void TExDockVSPopupPanelSplitter::Notification(TComponent* component, TOperation operation)
{
    TExCustomControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FPopupPanel)
        FPopupPanel = nullptr;
}

TAlign TExDockVSPopupPanelSplitter::VSChannelAlign() const
{
    return FPopupPanel && FPopupPanel->OwnerPanel() ? AlignOf(*FPopupPanel->OwnerPanel()) : TAlign::alNone;
}

bool TExDockVSPopupPanelSplitter::Vertical() const
{
    return IsTopOrBottom(VSChannelAlign());
}

void TExDockVSPopupPanelSplitter::SetBeveled(bool value)
{
    FBeveled = value;
    Invalidate();
}

void TExDockVSPopupPanelSplitter::CalcSplit(int x, int y)
{
    if (!FPopupPanel)
        return;
    // FSplit is the pointer's offset from the press along the axis. The popup grows with it on top
    // and left, and shrinks with it on bottom and right, where it lies on the other side of the
    // splitter.
    FSplit = Vertical() ? y - FDownPos.Y : x - FDownPos.X;
    int size = 0;
    switch (VSChannelAlign()) {
    case TAlign::alTop: size = FPopupPanel->Height() + FSplit; break;
    case TAlign::alBottom: size = FPopupPanel->Height() - FSplit; break;
    case TAlign::alLeft: size = FPopupPanel->Width() + FSplit; break;
    default: size = FPopupPanel->Width() - FSplit; break;
    }
    // The size is clamped to at least MinSize and at most FMaxSize, and the split is pulled back
    // by the same amount. For a left popup of width 200 pressed at x 2 and dragged to x -300, with
    // MinSize 30, the size -102 becomes 30 and the split goes from -302 to -170.
    const int clamped = std::clamp(size, MinSize, std::max(MinSize, FMaxSize));
    const int delta = clamped - size;
    if (delta != 0) {
        const TAlign align = VSChannelAlign();
        FSplit += align == TAlign::alBottom || align == TAlign::alRight ? -delta : delta;
    }
    FNewSize = clamped;
}

void TExDockVSPopupPanelSplitter::DrawLine()
{
    if (!FLine)
        return;
    const QPoint at = Widget()->pos();
    // The line covers the splitter's own bounds, shifted by FSplit along the axis.
    TRect r = Bounds(at.x(), at.y(), Width(), Height());
    if (Vertical())
        OffsetRect(r, 0, FSplit);
    else
        OffsetRect(r, FSplit, 0);
    FLine->Xor(r);
}

void TExDockVSPopupPanelSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExCustomControl::MouseDown(button, shift, x, y);
    // Only a single left click starts a drag, and only with a popup and a parent.
    if (button != TMouseButton::mbLeft || shift.Contains(ssDouble) || !FPopupPanel || !parentWidget())
        return;
    QWidget* parent = parentWidget();
    const bool vertical = Vertical();
    int others = 0;
    for (QObject* child : parent->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && !w->isHidden()) {
            const TAlign a = AlignOf(w);
            if (vertical && IsTopOrBottom(a))
                others += w->height();
            else if (!vertical && (a == TAlign::alLeft || a == TAlign::alRight))
                others += w->width();
        }
    const QRect client = parent->contentsRect();
    // The largest size is the parent's extent along the axis, minus MinSize and every visible
    // child aligned to that axis, plus the popup's current size. The popup has no alignment, so it
    // is not among those children.
    FMaxSize = (vertical ? client.height() : client.width()) - MinSize - others +
               (vertical ? FPopupPanel->Height() : FPopupPanel->Width());
    FDownPos = {x, y};
    FSizing = true;
    CalcSplit(x, y);
    // The overlay is created once and reused by later drags.
    if (!FLine)
        FLine = std::make_unique<TExDockOverlay>(parent, 0);
    FKeyWatch = std::make_unique<KeyWatch>(*this);
    if (ResizeStyle == TResizeStyle::rsLine || ResizeStyle == TResizeStyle::rsPattern)
        DrawLine();
}

void TExDockVSPopupPanelSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TExCustomControl::MouseMove(shift, x, y);
    if (!FSizing || !shift.Contains(ssLeft))
        return;
    const int oldSplit = FSplit;
    const int oldSize = FNewSize;
    CalcSplit(x, y);
    int size = FNewSize;
    bool accept = true;
    // OnCanResize may change the size or veto the move; a veto restores the previous split and
    // size.
    if (OnCanResize)
        OnCanResize(this, size, accept);
    // With AutoSnap, a size at or below MinSize snaps to 0.
    if (AutoSnap && size <= MinSize)
        size = 0;
    if (!accept) {
        FSplit = oldSplit;
        FNewSize = oldSize;
        return;
    }
    const int newSplit = FSplit;
    const bool line = ResizeStyle == TResizeStyle::rsLine || ResizeStyle == TResizeStyle::rsPattern;
    // The line is drawn at the old split and then again at the new one.
    if (line) {
        FSplit = oldSplit;
        DrawLine();
        FSplit = newSplit;
    }
    FNewSize = size;
    // Only rsUpdate resizes live; the other styles wait for MouseUp.
    if (ResizeStyle == TResizeStyle::rsUpdate)
        ApplySize();
    if (line)
        DrawLine();
}

void TExDockVSPopupPanelSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TExCustomControl::MouseUp(button, shift, x, y);
    if (!FSizing)
        return;
    if (FLine)
        FLine->Hide();
    ApplySize();
    StopSizing();
}

void TExDockVSPopupPanelSplitter::KeyDown(WORD& key, TShiftState shift)
{
    // Escape during a drag ends it without applying the size, and the key is zeroed so nothing
    // else handles it.
    if (FSizing && key == VK_ESCAPE) {
        StopSizing();
        key = 0;
        return;
    }
    TExCustomControl::KeyDown(key, shift);
}

void TExDockVSPopupPanelSplitter::StopSizing()
{
    if (FLine)
        FLine->Hide();
    FSizing = false;
    // Dropping the watch removes the application-wide filter; OnMoved fires for a cancelled drag
    // as well.
    FKeyWatch.reset();
    if (OnMoved)
        OnMoved(this);
}

void TExDockVSPopupPanelSplitter::ApplySize()
{
    TExDockVSPopupPanel* p = FPopupPanel;
    // An unchanged size does nothing.
    if (!p || FNewSize == FPreviousSize)
        return;
    QWidget* parent = parentWidget();
    switch (VSChannelAlign()) {
    case TAlign::alTop:
        // On top and left the popup keeps the edge at the channel and grows away from it, and the
        // splitter follows its far edge.
        p->resize(p->width(), FNewSize);
        move(x(), p->y() + FNewSize);
        break;
    case TAlign::alBottom: {
        // On bottom and right the far edge stays put and the origin moves, with the parent's
        // alignment held off while both move.
        const TAlignDisabler disabled(parent);
        p->setGeometry(p->x(), p->y() + p->height() - FNewSize, p->width(), FNewSize);
        move(x(), p->y() - height());
        break;
    }
    case TAlign::alLeft:
        p->resize(FNewSize, p->height());
        move(p->x() + FNewSize, y());
        break;
    case TAlign::alRight: {
        const TAlignDisabler disabled(parent);
        p->setGeometry(p->x() + p->width() - FNewSize, p->y(), FNewSize, p->height());
        move(p->x() - width(), y());
        break;
    }
    default:
        break;
    }
    // The new size is recorded for the shown pane and its form.
    if (TExDockVSChannel* channel = ChannelOfPopupPanel(p))
        channel->RecordPaneSize();
    Repaint();
    if (OnMoved)
        OnMoved(this);
    FPreviousSize = FNewSize;
}

void TExDockVSPopupPanelSplitter::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(ClientRect());
    TRect r = ClientRect();
    // The frame is grown 2 pixels on each side and trimmed on the channel side, so mostly the edge
    // facing the content falls inside the bar.
    InflateRect(r, 2, 2);
    switch (VSChannelAlign()) {
    case TAlign::alTop: r.Bottom -= 2; break;
    case TAlign::alBottom: r.Top += 3; break;
    case TAlign::alLeft: r.Right -= 2; break;
    case TAlign::alRight: r.Left += 3; break;
    default: break;
    }
    // A push button's frame; only its side towards the content falls inside the bar.
    if (QPainter* painter = canvas.Handle()) {
        DrawEdge(*painter, r, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
        if (!r.IsEmpty())
            painter->fillRect(r.ToQt(), ToQColor(Color()));
    }
    // A bevel is a highlight frame shifted by 1,1 and a shadow frame shifted by -1,-1.
    if (FBeveled) {
        TRect b = ClientRect();
        if (Vertical())
            InflateRect(b, 2, -1);
        else
            InflateRect(b, -1, 2);
        OffsetRect(b, 1, 1);
        canvas.Brush().SetColor(clBtnHighlight);
        canvas.FrameRect(b);
        OffsetRect(b, -2, -2);
        canvas.Brush().SetColor(clBtnShadow);
        canvas.FrameRect(b);
    }
    // why: there is no form designer, so the dotted outline of the bounds at design time is never drawn.
    if (OnPaint)
        OnPaint(this);
}

// ---- the animator

namespace {

QPointer<TPopupPanelAnimate>& AnimatorSlot()
{
    // The QPointer goes null once the timer is deleted, whether by ReleasePopupAnimatorOf or its
    // owner, so PopupAnimator makes a new one; all channels share whichever exists.
    static QPointer<TPopupPanelAnimate> animator;
    return animator;
}

} // namespace

TPopupPanelAnimate* PopupAnimator()
{
    QPointer<TPopupPanelAnimate>& slot = AnimatorSlot();
    if (!slot)
        slot = new TPopupPanelAnimate(); // owned by the application object
    return slot.data();
}

void ReleasePopupAnimatorOf(TExDockVSChannel* channel)
{
    QPointer<TPopupPanelAnimate>& slot = AnimatorSlot();
    // The animator is only deleted when it is driving this channel; a slide of another channel
    // goes on.
    if (slot && slot->Channel == channel) {
        slot->Halt();
        delete slot.data();
    }
}

TPopupPanelAnimate::TPopupPanelAnimate() : QTimer(qApp)
{
    // A tick every 20 ms. Each tick moves the popup 20 pixels, and the timer runs until Halt.
    setInterval(20);
    QObject::connect(this, &QTimer::timeout, this, [this] {
        try {
            AnimateTick();
        } catch (...) {
            HandleCurrentException();
        }
    });
}

void TPopupPanelAnimate::Freeze(QWidget* parent)
{
    if (FFrozen || !parent)
        return;
    // Alignment is disabled once per slide, so a tick's moves are not undone by the parent's
    // layout. Thaw enables it again.
    DisableAlign(parent);
    FFrozen = parent;
}

void TPopupPanelAnimate::Thaw()
{
    if (FFrozen)
        EnableAlign(FFrozen);
    FFrozen = nullptr;
}

void TPopupPanelAnimate::Halt()
{
    // Halt stops the timer, gives alignment back and clears the channel, so StartSlideIn can begin
    // again.
    stop();
    Thaw();
    Channel = nullptr;
    Progress = 0;
    TargetSize = 0;
}

void TPopupPanelAnimate::StartSlideOut(TExDockVSChannel* channel, int size)
{
    // A slide-out replaces whatever slides now.
    if (Progress > 0 && Channel)
        Thaw();
    Channel = channel;
    if (channel)
        start();
    TargetSize = size;
    Progress = 0;
    // Progress 0 makes the next tick do the setup, and Direction 0 means outward.
    Direction = 0;
}

void TPopupPanelAnimate::StartSlideIn(TExDockVSChannel* channel, int size)
{
    // A slide-in never interrupts a slide that is running.
    if (Channel)
        return;
    Channel = channel;
    if (channel && channel->ShownForm)
        start();
    TargetSize = size;
    Progress = 0;
    Direction = 1;
}

void TPopupPanelAnimate::AnimateTick()
{
    // The channel may have lost its popup or parent since the slide began, and then the slide
    // ends.
    TExDockVSChannel* ch = Channel;
    if (!ch)
        return;
    TExDockVSPopupPanel* p = ch->PopupPanel();
    TExDockVSPopupPanelSplitter* s = ch->PopupSplitter();
    QWidget* parent = ch->parentWidget();
    if (!p || !s || !parent) {
        Halt();
        return;
    }
    const int w = s->SplitterWidth;
    // d is how far the popup has come out so far, never more than its target size.
    const int d = std::min(Progress, TargetSize);
    const TAlign align = ch->ChannelAlign();
    const bool sides = align == TAlign::alLeft || align == TAlign::alRight;
    // The first tick freezes alignment, puts popup, splitter and channel on top, and for a
    // slide-out gives the popup its full size across from behind the channel.
    if (Progress == 0) {
        Freeze(parent);
        p->raise();
        s->raise();
        ch->RaiseEdgeBars();
        ch->raise();
        if (Direction == 0) {
            if (sides) {
                p->setGeometry(p->x(), ch->Top(), TargetSize, ch->Height());
                s->setGeometry(s->x(), ch->Top(), w, ch->Height());
            } else {
                p->setGeometry(ch->Left(), p->y(), ch->Width(), TargetSize);
                s->setGeometry(ch->Left(), s->y(), ch->Width(), w);
            }
        }
    }
    const bool out = Direction == 0;
    switch (align) {
    case TAlign::alLeft:
        // On the way out the popup's far edge sits d past the channel's inner edge. For a channel
        // at x 0 of width 25 and a target of 200, x runs -175, -155, … 25. On the way in it moves
        // left by Progress.
        p->move(out ? ch->Left() + ch->Width() + d - p->Width() : ch->Left() - Progress, p->y());
        s->move(p->x() + p->width(), s->y());
        break;
    case TAlign::alRight:
        p->move(out ? ch->Left() - d : ch->Left() - p->Width() + Progress, p->y());
        s->move(p->x() - w, s->y());
        break;
    case TAlign::alTop:
        p->move(p->x(), out ? ch->Top() + ch->Height() + d - p->Height() : ch->Top() - Progress);
        s->move(s->x(), p->y() + p->height());
        break;
    case TAlign::alBottom:
        p->move(p->x(), out ? ch->Top() - d : ch->Top() - p->Height() + Progress);
        s->move(s->x(), p->y() - w);
        break;
    default:
        break;
    }
    p->SetVisible(true);
    s->SetVisible(true);
    // Progress grows by 20 per tick, so a target of 200 takes 11 ticks, and the last one only
    // places the popup fully out.
    if (Progress < TargetSize) {
        Progress += 20;
        return;
    }
    Halt();
    TExDockVSNetStyle* style = ch->Style();
    // A finished slide-in stops the style's hide timer and collapses the popup; a finished
    // slide-out starts that timer, focuses the shown form and calls CollapseOtherChannels for this
    // channel.
    if (!out) {
        if (style)
            style->StopHideTimer();
        ch->CollapsePopup(ch->ShownPane);
    } else {
        if (style)
            style->StartHideTimer();
        ch->FocusShownForm();
        CollapseOtherChannels(ch);
    }
}

// ---- lookups

TExDockVSChannel* ChannelOfPopupPanel(TWinControlCore* popupPanel)
{
    // why: a checked cast costs nothing here and turns a wrong argument into null rather than a
    // read of some other class's fields.
    auto* popup = dynamic_cast<TExDockVSPopupPanel*>(popupPanel);
    return popup && popup->OwnerPanel() ? popup->OwnerPanel()->Channel() : nullptr;
}

bool IsAutoHideWindow(QWidget* widget)
{
    // The walk goes up through parents to the top-level window and is true when any of them is a
    // popup panel, a popup splitter or a channel.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        TWinControlCore* c = TWinControlCore::ControlOf(w);
        if (dynamic_cast<TExDockVSPopupPanel*>(c) || dynamic_cast<TExDockVSPopupPanelSplitter*>(c) ||
            dynamic_cast<TExDockVSChannel*>(c))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}
