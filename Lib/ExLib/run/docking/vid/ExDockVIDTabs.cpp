/*
 * Draws the tabs of a tabbed dock host on a strip widget laid over the page control. The strip
 * keeps its sheets sorted by the width each caption needs, so narrow tabs keep their full width
 * and the wider ones share what is left. Painting and hit testing then walk the pages in page
 * order with those widths. A left-button press snapshots the page order, so a drag moves the sheet
 * from tab to tab, and leaving the band starts a dock drag. The page control places and styles the
 * strip, keeps form icons, and turns drops into pages or conjoined hosts.
 */
#include "ExLib/run/docking/vid/ExDockVIDTabs.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/drag/ExDockDragObject.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"
#include "ExLib/run/docking/vid/ExDockVIDStyle.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"

#include <QFontMetrics>
#include <cmath>
#include <QPainter>
#include <algorithm>

namespace {

// The caption's width as the strip paints it, rounded up so that it is never cut.
int CaptionWidth(const TFont& font, const std::string& caption, const QWidget* strip)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font.ToQFont(), strip).horizontalAdvance(QStr(caption))));
}

TExDockTabSheet* SheetOf(TWinControlCore* form)
{
    // The sheet is found as the form's parent; a form on anything else gives null.
    return form ? dynamic_cast<TExDockTabSheet*>(form->Parent()) : nullptr;
}

// The single control on a page, when it is docked in the page control.
TWinControlCore* FormOnPage(TExDockPageControl* pages, TExDockTabSheet* page)
{
    if (!pages || !page)
        return nullptr;
    // Returns the first child of the page that is a dock client of this page control; other
    // children of the page are passed over.
    for (QObject* child : page->Widget()->children())
        if (TWinControlCore* c = TWinControlCore::ControlOf(qobject_cast<QWidget*>(child)); c && pages->HasDockClient(c))
            return c;
    return nullptr;
}

} // namespace

// ---- sheets

TExDockVIDTabSheet::TExDockVIDTabSheet(TComponent* AOwner) : TExDockTabSheet(AOwner) {}

TExDockVIDTabSheet::~TExDockVIDTabSheet()
{
    // The strip is left alone while its page control is being destroyed; otherwise the sheet
    // leaves the strip's list so the strip keeps no pointer to it.
    if (auto* pages = dynamic_cast<TExDockVIDTabPageControl*>(PageControl());
        pages && pages->TabPanel() && !pages->ComponentState().Contains(csDestroying))
        pages->TabPanel()->RemoveSheet(this);
}

void TExDockVIDTabSheet::SetPageControl(TExDockPageControl* pageControl)
{
    // invariant: the strip lists only sheets of its own page control; a sheet that leaves
    // it (and goes later) must not stay behind in the strip's list.
    auto* old = dynamic_cast<TExDockVIDTabPageControl*>(PageControl());
    // The old page control is read before the base call replaces it.
    TExDockTabSheet::SetPageControl(pageControl);
    if (old && old != pageControl && old->TabPanel() && !old->ComponentState().Contains(csDestroying))
        old->TabPanel()->RemoveSheet(this);
}

void TExDockVIDTabSheet::WndProc(TMessage& message)
{
    TExDockTabSheet::WndProc(message);
    // A new caption changes the width its tab needs, so the strip re-sorts and re-divides its
    // tabs.
    if (message.Msg == CM_TEXTCHANGED)
        if (auto* pages = dynamic_cast<TExDockVIDTabPageControl*>(PageControl()); pages && pages->TabPanel())
            pages->TabPanel()->UpdateTabWidth(this, Caption());
}

// ---- the strip

TExDockTabPanel::TExDockTabPanel(TComponent* AOwner, QWidget* parent) : TExCustomControl(AOwner, parent)
{
    FActiveFont.SetColor(clBlack);
    FInactiveFont.SetColor(clWhite);
    SetColor(clBtnShadow);
    // Mouse tracking delivers moves with no button held, which hot tracking needs.
    setMouseTracking(true);
}

TExDockTabPanel::~TExDockTabPanel()
{
    // why: taking the strip off its page control realigns the page control, which then must not
    // ask this half-destroyed strip for its height.
    if (PageControl && PageControl->FTabPanel == this)
        PageControl->FTabPanel = nullptr;
}

int TExDockTabPanel::ImageWidth() const
{
    TCustomImageList* images = PageControl ? PageControl->Images() : nullptr;
    // No width is kept for images when the page control has none or the strip hides them.
    return images && ShowTabImages ? images->Width() : 0;
}

void TExDockTabPanel::AddSheet(TExDockVIDTabSheet* sheet)
{
    // A sheet is listed once. A new one goes at the end, and ResetTabWidths sorts it in when its
    // measured width differs from the one stored.
    if (std::find(SortedSheets.begin(), SortedSheets.end(), sheet) == SortedSheets.end())
        SortedSheets.push_back(sheet);
}

void TExDockTabPanel::RemoveSheet(TExDockVIDTabSheet* sheet)
{
    // The sheet leaves the width order, the drag snapshot and the drag itself; its tab is hidden
    // and the remaining tabs share the freed room.
    SortedSheets.erase(std::remove(SortedSheets.begin(), SortedSheets.end(), sheet), SortedSheets.end());
    if (DraggedSheet == sheet)
        DraggedSheet = nullptr;
    DragOrder.erase(std::remove(DragOrder.begin(), DragOrder.end(), sheet), DragOrder.end());
    sheet->SetTabVisible(false);
    ResetTabWidths();
    if (PageControl)
        PageControl->Invalidate();
}

void TExDockTabPanel::UpdateTabWidth(TExDockVIDTabSheet* sheet, const std::string& caption)
{
    if (!sheet || !PageControl)
        return;
    // The width depends on the font the tab is painted with; only the active page uses the active
    // font.
    const bool active = PageControl->ActivePage() == sheet;
    const int w =
        CaptionWidth(active ? FActiveFont : FInactiveFont, caption, Widget()) + CaptionLeftOffset + CaptionRightOffset;
    // An unchanged width leaves the order and the layout alone.
    if (w == sheet->NaturalTabWidth)
        return;
    SortedSheets.erase(std::remove(SortedSheets.begin(), SortedSheets.end(), sheet), SortedSheets.end());
    // Reinserting before the first wider sheet keeps the list ascending, with a tie going after
    // the sheets already at that width: widths 40, 60, 90 and a new 60 give 40, 60, 60, 90.
    const auto at = std::find_if(SortedSheets.begin(), SortedSheets.end(),
                                 [w](const TExDockVIDTabSheet* s) { return s->NaturalTabWidth > w; });
    SortedSheets.insert(at, sheet);
    sheet->NaturalTabWidth = w;
    ResetTabWidths();
    Invalidate();
}

void TExDockTabPanel::ResetTabWidths()
{
    if (!PageControl)
        return;
    // Pages docked since the last look join the list; each keeps the width of its caption.
    for (int i = 0; i < PageControl->PageCount(); ++i)
        if (auto* sheet = dynamic_cast<TExDockVIDTabSheet*>(PageControl->Pages(i))) {
            AddSheet(sheet);
            const bool active = PageControl->ActivePage() == sheet;
            const int w = CaptionWidth(active ? FActiveFont : FInactiveFont, sheet->Caption(), Widget()) +
                          CaptionLeftOffset + CaptionRightOffset;
            if (w != sheet->NaturalTabWidth) {
                sheet->NaturalTabWidth = w;
                // The stable sort keeps sheets of equal width in their existing order.
                std::stable_sort(SortedSheets.begin(), SortedSheets.end(),
                                 [](const TExDockVIDTabSheet* a, const TExDockVIDTabSheet* b) {
                                     return a->NaturalTabWidth < b->NaturalTabWidth;
                                 });
            }
        }
    // Tabs are sized from narrowest to widest. While the room left would still give every
    // remaining tab its own width plus splitter and image space, a tab gets its own width; once
    // not, it gets an equal share of what is left, minus a splitter. With 300 left, a splitter of
    // 2, no images and widths 50, 120, 200, the tabs get 50 (248 left), 120 (126 left), then 124.
    int available = Width() - CaptionLeftOffset - CaptionRightOffset;
    const int imageSpace = ShowTabImages && ImageWidth() > 0 ? ImageWidth() + CaptionLeftOffset : 0;
    // Only tabs shown on this page control count towards the equal share.
    int visible = 0;
    for (TExDockVIDTabSheet* s : SortedSheets)
        if (s->TabVisible() && s->PageControl() == PageControl)
            ++visible;
    int done = 0;
    for (TExDockVIDTabSheet* s : SortedSheets) {
        if (!s->TabVisible() || s->PageControl() != PageControl)
            continue;
        const int left = visible - done;
        if (available < (s->NaturalTabWidth + TabSplitterWidth + imageSpace) * left)
            s->TabWidth = available / left - TabSplitterWidth;
        else
            s->TabWidth = s->NaturalTabWidth + imageSpace;
        available -= s->TabWidth + TabSplitterWidth;
        ++done;
    }
}

int TExDockTabPanel::TabIndexAt(int x, int y)
{
    if (!PageControl)
        return -1;
    const bool top = PageControl->TabPosition() == TTabPosition::tpTop;
    // Points outside the tab band hit no tab; the band is the strip less the TabBottomOffset rows
    // on the pages' side.
    if (top ? (y < 0 || y > Height() - TabBottomOffset) : (y < TabBottomOffset || y > Height()))
        return -1;
    // Widths are brought up to date first, so that hits match what Paint draws.
    ResetTabWidths();
    // While a drag runs, the order snapshotted at the press is walked instead of the current page
    // order.
    std::vector<TExDockTabSheet*> pages = DraggedSheet ? DragOrder : std::vector<TExDockTabSheet*>{};
    if (!DraggedSheet)
        for (int i = 0; i < PageControl->PageCount(); ++i)
            pages.push_back(PageControl->Pages(i));
    int s = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        TExDockTabSheet* page = pages[i];
        if (!page->TabVisible() || page->PageControl() != PageControl)
            continue;
        auto* vid = dynamic_cast<TExDockVIDTabSheet*>(page);
        const int w = (vid ? vid->TabWidth : 0) + TabSplitterWidth;
        // The range includes both ends, so a shared edge counts for the earlier tab.
        if (x >= TabLeftOffset + s && x <= TabLeftOffset + s + w) {
            // why: while a tab is dragged the tabs are hit where they stood when the drag began,
            // so the place is the index they had then; their index now would send the dragged
            // tab back and forth with every move over the same spot.
            if (!DraggedSheet)
                return page->PageIndex();
            // A snapshot position beyond the current page count falls back to the page's own
            // index.
            return static_cast<int>(i) < PageControl->PageCount() ? static_cast<int>(i) : page->PageIndex();
        }
        s += w;
    }
    return -1;
}

bool TExDockTabPanel::InTabBand(int x, int y) const
{
    // Uses the same band as TabIndexAt, so MouseMove can tell a gap between tabs from a move off
    // the strip.
    const bool top = PageControl && PageControl->TabPosition() == TTabPosition::tpTop;
    const TRect band = top ? Rect(0, 0, Width(), Height() - TabBottomOffset) : Rect(0, TabBottomOffset, Width(), Height());
    return band.Contains({x, y});
}

void TExDockTabPanel::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(ClientRect());
    if (!PageControl)
        return;
    // Widths are recomputed before each paint, since the active page and the strip width may have
    // changed.
    ResetTabWidths();
    const int H = Height();
    const int W = Width();
    const bool top = PageControl->TabPosition() == TTabPosition::tpTop;
    const int imageWidth = ImageWidth();
    canvas.Brush().SetColor(ActiveSheetColor);
    // The band on the pages' side is filled with the active sheet's colour, the same colour the
    // active tab is filled with down to the strip's edge.
    canvas.FillRect(top ? Rect(0, H - TabBottomOffset, W, H) : Rect(0, 0, W, TabBottomOffset));
    if (top) {
        canvas.Pen().SetColor(clWhite);
        canvas.MoveTo(0, H - TabBottomOffset);
        canvas.LineTo(W, H - TabBottomOffset);
    } else {
        canvas.Pen().SetColor(clBlack);
        canvas.MoveTo(0, TabBottomOffset);
        canvas.LineTo(W, TabBottomOffset);
    }
    TExDockTabSheet* active = PageControl->ActivePage();
    const int activeIndex = active ? active->PageIndex() : -1;
    int s = 0;
    for (int i = 0; i < PageControl->PageCount(); ++i) {
        auto* page = dynamic_cast<TExDockVIDTabSheet*>(PageControl->Pages(i));
        if (!page || !page->TabVisible())
            continue;
        const int x0 = TabLeftOffset + s;
        const int w = page->TabWidth;
        s += w + TabSplitterWidth;
        TFont* font = &FInactiveFont;
        // The active tab is filled and outlined in white on its left and in black on its right.
        if (page == active) {
            canvas.Brush().SetColor(ActiveSheetColor);
            canvas.FillRect(top ? Rect(x0, TabTopOffset, x0 + w, H) : Rect(x0, TabBottomOffset, x0 + w, H - TabTopOffset));
            if (top) {
                canvas.Pen().SetColor(clWhite);
                canvas.MoveTo(x0, H - TabBottomOffset);
                canvas.LineTo(x0, TabTopOffset);
                canvas.LineTo(x0 + w, TabTopOffset);
                canvas.Pen().SetColor(clBlack);
                canvas.LineTo(x0 + w, H - TabTopOffset);
            } else {
                canvas.Pen().SetColor(clWhite);
                canvas.MoveTo(x0, TabBottomOffset);
                canvas.LineTo(x0, H - TabTopOffset);
                canvas.Pen().SetColor(clBlack);
                canvas.LineTo(x0 + w, H - TabTopOffset);
                canvas.LineTo(x0 + w, TabBottomOffset);
            }
            font = &FActiveFont;
        } else {
            // An inactive tab gets a separator at its right edge, except the tab whose page index
            // comes just before the active one.
            if (i + 1 != activeIndex) {
                canvas.Pen().SetColor(FInactiveFont.Color());
                canvas.MoveTo(x0 + w, H - TabBottomOffset - 3);
                canvas.LineTo(x0 + w, TabTopOffset + 2);
            }
            canvas.Brush().SetColor(Color());
        }
        canvas.Font().Assign(*font);
        if (HotTabIndex == i)
            canvas.Font().SetColor(HotTrackColor);
        // The text starts after the image space when images are shown, and is cut with an ellipsis
        // to the tab's width less the caption offsets.
        TRect text = Rect(x0 + CaptionLeftOffset + (ShowTabImages ? imageWidth + CaptionLeftOffset : 0),
                          (top ? TabTopOffset : TabBottomOffset) + CaptionTopOffset + 1, x0 + w - CaptionRightOffset, H);
        if (QPainter* painter = canvas.Handle(); painter && !text.IsEmpty()) {
            painter->save();
            painter->setFont(canvas.Font().ToQFont());
            const QString caption =
                painter->fontMetrics().elidedText(QStr(page->Caption()), Qt::ElideRight, text.Width());
            painter->setPen(ToQColor(canvas.Font().Color()));
            painter->drawText(text.ToQt(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
            painter->restore();
        }
        TCustomImageList* images = PageControl->Images();
        // The image is drawn only when the tab is wider than the image plus a caption offset on
        // each side, and only for a valid index.
        if (ShowTabImages && images && 2 * CaptionLeftOffset + imageWidth < w && images->ValidIndex(page->ImageIndex()))
            images->Draw(canvas, x0 + CaptionLeftOffset, TabBottomOffset + CaptionTopOffset + 1, page->ImageIndex());
    }
    canvas.Brush().SetColor(ActiveSheetColor);
    canvas.FrameRect(ClientRect());
}

void TExDockTabPanel::MouseAction(UINT msg, TMouseButton button, int x, int y, bool tell)
{
    // The form's dock client is made current for any press or release on a tab; the client hooks
    // are called only when tell is set.
    const int index = TabIndexAt(x, y);
    TExDockTabSheet* page = index >= 0 ? PageControl->Pages(index) : nullptr;
    TWinControlCore* form = FormOnPage(PageControl, page);
    TExDockClient* client = form ? FindDockClientOf(form) : nullptr;
    if (form)
        SetCurrentDockClient(client);
    if (!client || !tell)
        return;
    // Left, right and middle map to 0, 1 and 2, which move the message code by three per button.
    const int buttonIndex = button == TMouseButton::mbRight ? 1 : button == TMouseButton::mbMiddle ? 2 : 0;
    // The page control builds the message from the client-area one, at its own point.
    TMessage nc;
    const QPoint inPages = Widget()->mapTo(PageControl->Widget(), QPoint(x, y));
    PageControl->TabMouseMessage(msg + 3 * static_cast<UINT>(buttonIndex) + 0x160, inPages, nc);
    const auto station = TExDockMouseStation::msTabPage;
    if (msg == WM_NCLBUTTONDBLCLK) {
        client->NCButtonDblClkHook(nc, button, station);
        // A left double click on a tab floats the form when its client allows floating.
        if (button == TMouseButton::mbLeft && client->CanFloat)
            ManualDock(*form, nullptr);
    } else if (msg == WM_NCLBUTTONDOWN) {
        client->NCButtonDownHook(nc, button, station);
    } else {
        client->NCButtonUpHook(nc, button, station);
    }
}

void TExDockTabPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExCustomControl::MouseDown(button, shift, x, y);
    if (!PageControl)
        return;
    const int index = TabIndexAt(x, y);
    if (index < 0)
        return;
    // Clicking an inactive tab activates it; widths are then recomputed because the active font
    // measures differently.
    if (index != PageControl->ActivePageIndex()) {
        PageControl->SetActivePageIndex(index);
        ResetTabWidths();
        PageControl->ChangePage();
        Invalidate();
    }
    FDoubleClick = shift.Contains(ssDouble);
    // Only the left button starts a tab drag, and the page order at this moment is what TabIndexAt
    // walks until the release.
    if (button == TMouseButton::mbLeft) {
        DraggedSheet = PageControl->ActivePage();
        DragOrder.clear();
        for (int i = 0; i < PageControl->PageCount(); ++i)
            DragOrder.push_back(PageControl->Pages(i));
    }
    MouseAction(FDoubleClick ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN, button, x, y);
}

void TExDockTabPanel::DblClick()
{
    TExCustomControl::DblClick();
}

void TExDockTabPanel::MouseMove(TShiftState shift, int x, int y)
{
    TExCustomControl::MouseMove(shift, x, y);
    if (!PageControl)
        return;
    const int index = TabIndexAt(x, y);
    // Hot tracking repaints only when the hovered tab changes, with -1 meaning none.
    if (PageControl->HotTrack() && index != HotTabIndex) {
        HotTabIndex = index;
        Invalidate();
    }
    if (!DraggedSheet)
        return;
    // Off every tab but still in the band, such as in a gap or past the last tab, the drag waits.
    // Outside the band it ends and, for a form with a dock client, becomes a dock drag of that
    // form.
    if (index < 0) {
        if (InTabBand(x, y))
            return;
        TWinControlCore* form = FormOnPage(PageControl, DraggedSheet);
        DraggedSheet = nullptr;
        if (form && FindDockClientOf(form)) {
            SetCurrentDockClient(FindDockClientOf(form));
            GlobalDockManager()->BeginControlDrag(form, true, -1);
        }
        return;
    }
    TExDockTabSheet* over = PageControl->Pages(index);
    // Moving the sheet changes the page order but not the snapshot, so later hits still use the
    // places from the press.
    if (over != DraggedSheet) {
        DraggedSheet->SetPageIndex(index);
        Invalidate();
    }
}

void TExDockTabPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TExCustomControl::MouseUp(button, shift, x, y);
    DraggedSheet = nullptr;
    DragOrder.clear();
    // The release that follows a double click still makes the client current but is not passed to
    // its hooks.
    const bool doubleClick = FDoubleClick;
    FDoubleClick = false;
    if (PageControl)
        MouseAction(WM_NCLBUTTONUP, button, x, y, !doubleClick);
}

void TExDockTabPanel::EndTabDrag()
{
    DraggedSheet = nullptr;
    DragOrder.clear();
}

void TExDockTabPanel::WndProc(TMessage& message)
{
    TExCustomControl::WndProc(message);
    // Leaving the strip clears the hover highlight.
    if (message.Msg == CM_MOUSELEAVE && HotTabIndex != -1) {
        HotTabIndex = -1;
        Invalidate();
    }
}

void TExDockTabPanel::Resize()
{
    TExCustomControl::Resize();
    ResetTabWidths();
}

// ---- the page control

TExDockVIDTabPageControl::TExDockVIDTabPageControl(TExDockTabHostForm* host) : TExDockAdvTabPageControl(host)
{
    // Factories for this page control's sheets and strip; CreateTabPanel uses the strip factory
    // when one is set.
    TabSheetClass = [](TComponent* owner) { return new TExDockVIDTabSheet(owner); };
    TabPanelClass = [](TExDockVIDTabPageControl* owner) { return new TExDockTabPanel(owner, owner->Widget()); };
    SetTabWidth(1);
    SetMultiLine(true);
    TExDockCustomTabControl::SetTabPosition(TTabPosition::tpTop);
    if (host) {
        FOwnImages = new TCustomImageList(host); // owned by the host form
        SetImages(FOwnImages);
    }
    CreateTabPanel();
}

TExDockVIDTabPageControl::~TExDockVIDTabPageControl()
{
    // Detaching the strip keeps its paint, hit tests and destructor from reaching this page
    // control.
    if (FTabPanel)
        FTabPanel->PageControl = nullptr;
}

void TExDockVIDTabPageControl::Notification(TComponent* component, TOperation operation)
{
    TExDockAdvTabPageControl::Notification(component, operation);
    // Keeps FTabPanel from pointing at a strip that is being removed.
    if (operation == TOperation::opRemove && component == FTabPanel)
        FTabPanel = nullptr;
}

void TExDockVIDTabPageControl::CreateTabPanel()
{
    // At most one strip exists. The colours and offsets given here are the ones the getters below
    // report when there is no strip.
    if (FTabPanel)
        return;
    FTabPanel = TabPanelClass ? TabPanelClass(this) : new TExDockTabPanel(this, Widget());
    FTabPanel->PageControl = this;
    FTabPanel->SetParent(Widget());
    FTabPanel->TabLeftOffset = 5;
    FTabPanel->TabRightOffset = 5;
    FTabPanel->TabTopOffset = 3;
    FTabPanel->TabBottomOffset = 3;
    FTabPanel->ActiveSheetColor = clBtnFace;
    FTabPanel->SetColor(clBtnShadow);
    FTabPanel->ShowTabImages = Images() != nullptr && ShowTabImages();
    PlaceTabPanel();
}

void TExDockVIDTabPageControl::RecreateTabPanel()
{
    delete FTabPanel; // the strip takes itself off this page control
    // Deleting first matters: the strip's destructor clears FTabPanel, and without that
    // CreateTabPanel would return at once.
    CreateTabPanel();
}

void TExDockVIDTabPageControl::PlaceTabPanel()
{
    if (!FTabPanel)
        return;
    // The strip is TabHeight high, across the full width, at the bottom edge for bottom tabs and
    // at the top otherwise.
    const int h = FTabPanel->TabHeight;
    if (TabPosition() == TTabPosition::tpBottom)
        FTabPanel->setGeometry(0, height() - h, width(), h);
    else
        FTabPanel->setGeometry(0, 0, width(), h);
    // A tab host that shows one form shows no strip.
    const bool single = Host() && Host()->DockingSite() && Host()->DockingSite()->VisibleDockClientCount() == 1;
    FTabPanel->setVisible(!single);
    // Raised so that the pages do not cover it.
    FTabPanel->raise();
}

void TExDockVIDTabPageControl::Resized()
{
    TExDockAdvTabPageControl::Resized();
    PlaceTabPanel();
    // Realigning after placing gives the pages the rectangle that AdjustClientRect works out.
    Realign(this);
}

void TExDockVIDTabPageControl::AdjustClientRect(TRect& rect) const
{
    // With one visible form there is no strip, so the pages keep the whole rectangle.
    if (Host() && Host()->DockingSite() && Host()->DockingSite()->VisibleDockClientCount() == 1)
        return;
    const int h = FTabPanel ? FTabPanel->TabHeight : 0;
    // The pages overlap the strip by one row: a TabHeight of 20 moves the top down by 19.
    if (TabPosition() == TTabPosition::tpBottom)
        rect.Bottom -= h - 1;
    else
        rect.Top += h - 1;
}

void TExDockVIDTabPageControl::SetTabPosition(TTabPosition value)
{
    // The strip draws only top or bottom tabs; the check comes before the base call, so a refused
    // value changes nothing.
    if (value == TTabPosition::tpLeft || value == TTabPosition::tpRight)
        throw EInvalidOperation("Cannot set TabPosition property to tpLeft or tpRight");
    TExDockAdvTabPageControl::SetTabPosition(value);
    PlaceTabPanel();
    Realign(this);
}

void TExDockVIDTabPageControl::SetTabHeight(int value)
{
    TExDockAdvTabPageControl::SetTabHeight(value);
    // why: 0 is the tab control's "own height"; a strip 0 high would hide every tab while the
    // pages still leave room for it, so the strip keeps its height then.
    if (FTabPanel && value > 0 && FTabPanel->TabHeight != value) {
        FTabPanel->TabHeight = value;
        PlaceTabPanel();
        FTabPanel->Invalidate();
    }
}

void TExDockVIDTabPageControl::SetImages(TCustomImageList* images)
{
    TExDockAdvTabPageControl::SetImages(images);
    if (FTabPanel) {
        // Whether images are shown follows whether an image list is set.
        FTabPanel->ShowTabImages = images != nullptr;
        FTabPanel->Invalidate();
    }
}

void TExDockVIDTabPageControl::SetActivePage(TExDockTabSheet* page)
{
    TExDockAdvTabPageControl::SetActivePage(page);
    // why: a page brought to the front by code, not by its tab (a tool window shown from the
    // menu), would otherwise leave a floating host titled with the form no longer shown.
    HostCaptionFromActivePage();
    if (FTabPanel) {
        PlaceTabPanel();
        FTabPanel->Invalidate();
    }
}

// The colours and offsets fall back to the values CreateTabPanel gives a new strip.
TColor TExDockVIDTabPageControl::ActiveSheetColor() const { return FTabPanel ? FTabPanel->ActiveSheetColor : clBtnFace; }
TColor TExDockVIDTabPageControl::InactiveSheetColor() const { return FTabPanel ? FTabPanel->Color() : clBtnShadow; }
int TExDockVIDTabPageControl::TabLeftOffset() const { return FTabPanel ? FTabPanel->TabLeftOffset : 5; }
int TExDockVIDTabPageControl::TabRightOffset() const { return FTabPanel ? FTabPanel->TabRightOffset : 5; }
int TExDockVIDTabPageControl::TabTopOffset() const { return FTabPanel ? FTabPanel->TabTopOffset : 3; }
int TExDockVIDTabPageControl::TabBottomOffset() const { return FTabPanel ? FTabPanel->TabBottomOffset : 3; }
const TFont& TExDockVIDTabPageControl::ActiveFont() const { return FTabPanel->ActiveFont(); }
const TFont& TExDockVIDTabPageControl::InactiveFont() const { return FTabPanel->InactiveFont(); }
TColor TExDockVIDTabPageControl::HotTrackColor() const { return FTabPanel ? FTabPanel->HotTrackColor : clBlue; }
bool TExDockVIDTabPageControl::ShowTabImages() const { return FTabPanel && FTabPanel->ShowTabImages; }

namespace {

template <class T>
void SetStripValue(TExDockTabPanel* strip, T& field, T value)
{
    // Changes the field and repaints only when there is a strip and the value differs.
    if (!strip || field == value)
        return;
    field = value;
    strip->Invalidate();
}

} // namespace

void TExDockVIDTabPageControl::SetActiveSheetColor(TColor value)
{
    if (FTabPanel)
        SetStripValue(FTabPanel, FTabPanel->ActiveSheetColor, value);
}

void TExDockVIDTabPageControl::SetInactiveSheetColor(TColor value)
{
    if (FTabPanel && FTabPanel->Color() != value) {
        FTabPanel->SetColor(value);
        FTabPanel->Invalidate();
    }
}

void TExDockVIDTabPageControl::SetTabLeftOffset(int value)
{
    if (FTabPanel)
        SetStripValue(FTabPanel, FTabPanel->TabLeftOffset, value);
}

void TExDockVIDTabPageControl::SetTabRightOffset(int value)
{
    if (FTabPanel)
        SetStripValue(FTabPanel, FTabPanel->TabRightOffset, value);
}

void TExDockVIDTabPageControl::SetTabTopOffset(int value)
{
    if (FTabPanel)
        SetStripValue(FTabPanel, FTabPanel->TabTopOffset, value);
}

void TExDockVIDTabPageControl::SetTabBottomOffset(int value)
{
    if (FTabPanel)
        SetStripValue(FTabPanel, FTabPanel->TabBottomOffset, value);
}

void TExDockVIDTabPageControl::SetActiveFont(const TFont& font)
{
    if (!FTabPanel)
        return;
    // Tab widths are measured with this font, so they are recomputed before the repaint.
    FTabPanel->ActiveFont().Assign(font);
    FTabPanel->ResetTabWidths();
    FTabPanel->Invalidate();
}

void TExDockVIDTabPageControl::SetInactiveFont(const TFont& font)
{
    if (!FTabPanel)
        return;
    FTabPanel->InactiveFont().Assign(font);
    FTabPanel->ResetTabWidths();
    FTabPanel->Invalidate();
}

void TExDockVIDTabPageControl::SetHotTrackColor(TColor value)
{
    if (FTabPanel)
        SetStripValue(FTabPanel, FTabPanel->HotTrackColor, value);
}

void TExDockVIDTabPageControl::SetShowTabImages(bool value)
{
    if (FTabPanel)
        SetStripValue(FTabPanel, FTabPanel->ShowTabImages, value);
}

void TExDockVIDTabPageControl::HostCaptionFromActivePage()
{
    // With no host or no active page, the caption is left as it is.
    if (Host() && ActivePage())
        Host()->SetCaption(ActivePage()->Caption());
}

void TExDockVIDTabPageControl::Change()
{
    // Change needs a host; without one it throws before the base class changes the page.
    if (!Host())
        throw Exception("Assertion failure");
    TExDockAdvTabPageControl::Change();
    HostCaptionFromActivePage();
    // A host docked in a custom panel takes focus when it can, and the panel is repainted.
    if (auto* panel = dynamic_cast<TExDockCustomPanel*>(HostDockSite(*Host()))) {
        if (ControlVisible(*Host()) && Host()->CanFocus())
            Host()->SetFocus();
        panel->Invalidate();
    }
    // The page itself is focused only while both it and the host are visible and it can take
    // focus.
    if (TExDockTabSheet* page = ActivePage(); page && ControlVisible(*page) && ControlVisible(*Host()) && page->CanTakeFocus())
        page->SetFocus();
    // Placing again re-applies the one-form rule, since a page change may follow a change in how
    // many forms are visible.
    PlaceTabPanel();
}

void TExDockVIDTabPageControl::UndockClientMessage(TMessage& m)
{
    TExDockAdvTabPageControl::UndockClientMessage(m);
    HostCaptionFromActivePage();
}

void TExDockVIDTabPageControl::DockNotification(TMessage& m)
{
    TExDockAdvTabPageControl::DockNotification(m);
    PlaceTabPanel();
    Realign(this);
}

void TExDockVIDTabPageControl::RefreshHostCaption(TWinControlCore* exclude)
{
    TExDockAdvTabPageControl::RefreshHostCaption(exclude);
    HostCaptionFromActivePage();
    if (Host()) {
        Host()->Invalidate();
        // The host and the control it is docked in are both repainted with the new caption.
        if (TWinControlCore* outer = HostSiteControl(Host()))
            outer->Invalidate();
    }
    PlaceTabPanel();
}

TWinControlCore* TExDockVIDTabPageControl::DockedControlAtTab(TPoint p)
{
    if (!FTabPanel)
        return nullptr;
    // The point comes in page-control coordinates and is mapped into the strip's before the hit
    // test.
    const QPoint inStrip = FTabPanel->Widget()->mapFrom(Widget(), p.ToQt());
    const int index = FTabPanel->TabIndexAt(inStrip.x(), inStrip.y());
    return index >= 0 ? FormOnPage(this, Pages(index)) : nullptr;
}

void TExDockVIDTabPageControl::QueryDockEdge(TExDockDragDockObject& source, TPoint mousePos, TAlign& align)
{
    TRect r;
    align = VIDDockSide(this, source.Control, r, mousePos);
}

void TExDockVIDTabPageControl::QuerySiteInfo(TExDockDragDockObject& source, TWinControlCore* client,
                                             TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    // Docking onto this site needs a host that is not docked anywhere itself.
    canDock = CanDockOnto(this, client, source.DropControl, source.DropAlign) && Host() && !HostDockSite(*Host());
    if (!canDock)
        return;
    influenceRect = ScreenBounds(*Host());
    TRect inner = influenceRect;
    // The inner area is the host's screen bounds shrunk by 20 on each side, then cut below the
    // caption and above the strip; a host 400 by 300 leaves 360 by 260 before those cuts.
    InflateRect(inner, -20, -20);
    inner.Top += SystemBorderWidth() + SystemCaptionHeight() + 1;
    inner.Bottom -= FTabPanel ? FTabPanel->TabHeight : 0;
    // A pointer inside that area gets an empty influence rectangle, so the host influences docking
    // only while the pointer is near its rim.
    if (influenceRect.Contains(mousePos) && inner.Contains(mousePos))
        influenceRect = TRect{};
}

void TExDockVIDTabPageControl::DragOverSite(TExDockDragDockObject& source, int x, int y, TDragState state,
                                            bool& accept)
{
    accept = CanDockOnto(this, source.Control, source.DropControl, source.DropAlign);
    if (!accept || !Host())
        return;
    // A host docked in a custom panel leaves the drop rectangle to that panel's dock manager and
    // stops there.
    if (auto* panel = dynamic_cast<TExDockCustomPanel*>(HostDockSite(*Host()))) {
        if (IDockManager* manager = panel->DockManager()) {
            TRect r = source.DockRect;
            manager->PositionDockRect(source.Control, source.DropControl, source.DropAlign, r);
            source.DockRect = r;
        }
        return;
    }
    (void)state;
    TRect r;
    // Otherwise the side under the pointer decides. A centre drop's rectangle moves down by a
    // caption height, and the result is also kept as the last drop rectangle.
    source.DropAlign = VIDDockSide(this, source.Control, r, {x, y});
    if (source.DropAlign == TAlign::alNone)
        return;
    if (source.DropAlign == TAlign::alClient)
        OffsetRect(r, 0, SystemCaptionHeight());
    source.DockRect = r;
    VIDLastDropRect() = r;
}

void TExDockVIDTabPageControl::AddFormImage(TWinControlCore* form, TExDockTabSheet* sheet)
{
    if (!FOwnImages || !form || !sheet)
        return;
    const QIcon icon = form->Widget()->windowIcon();
    // The form's icon is taken at the image list's size; a form without one adds a transparent
    // image instead, so each form still adds one image.
    const QImage image = icon.isNull() ? QImage() : icon.pixmap(FOwnImages->Width(), FOwnImages->Height()).toImage();
    QImage picture = image.isNull() ? QImage(FOwnImages->Width(), FOwnImages->Height(), QImage::Format_ARGB32) : image;
    if (image.isNull())
        picture.fill(Qt::transparent);
    const int index = FOwnImages->Add(picture);
    if (sheet == ActivePage() || sheet->ImageIndex() == 0)
        sheet->SetImageIndex(index);
}

void TExDockVIDTabPageControl::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    const TAlign side = source.DropAlign;
    // A drop on a side of a host with a dock client builds a conjoined host from this host and the
    // dragged control at the host's screen bounds. Docking is turned off on both before the
    // conjoined host is shown.
    if (side != TAlign::alNone && side != TAlign::alClient && Host() && Host()->DockClient()) {
        const TRect bounds = ScreenBounds(*Host());
        TExDockConjoinHostForm* conjoin = Host()->DockClient()->CreateConjoinHost(Host(), source.Control, side);
        conjoin->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        SetDockSite(Host(), false);
        SetDockSite(source.Control, false);
        conjoin->Show();
        return;
    }
    auto* vid = dynamic_cast<TExDockVIDDragDockObject*>(&source);
    // Drags of other kinds are handled by the base class.
    if (!vid) {
        TExDockAdvTabPageControl::DropOnSite(source, x, y);
        return;
    }
    {
        // Desktop updates are held and layout loading is set for the whole move; the earlier flag
        // is restored on both the normal and the throwing path.
        const TDesktopUpdateLock lock;
        const bool wasLoading = LayoutLoading();
        SetLayoutLoading(true);
        try {
            // The forms are taken before the dragged control is undocked; then each is docked as a
            // page and settled.
            const std::vector<TWinControlCore*> forms = vid->DockForms;
            UndockControl(source.Control);
            ReleaseEmptyHostForms();
            // Each form's icon joins the images as the platform's drop puts it on its page.
            for (TWinControlCore* form : forms) {
                ManualDock(*form, this, nullptr, TAlign::alClient);
                SettleDroppedForm(form);
            }
        } catch (...) {
            SetLayoutLoading(wasLoading);
            throw;
        }
        SetLayoutLoading(wasLoading);
    }
    // The drop ends any tab drag the strip still tracks.
    if (FTabPanel)
        FTabPanel->DraggedSheet = nullptr;
    HostCaptionFromActivePage();
    PlaceTabPanel();
}

void TExDockVIDTabPageControl::DockDrop(TDragDockObject& source, int x, int y)
{
    TExDockAdvTabPageControl::DockDrop(source, x, y);
    if (FTabPanel)
        FTabPanel->DraggedSheet = nullptr;
    TWinControlCore* form = source.Control;
    // A dropped form that is visible brings its new page to the front, and its icon joins the
    // images.
    if (TExDockTabSheet* sheet = SheetOf(form)) {
        if (ControlVisible(*form))
            SetActivePage(sheet);
        AddFormImage(form, sheet);
    }
    HostCaptionFromActivePage();
    PlaceTabPanel();
}

bool TExDockVIDTabPageControl::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    // When the current drag drops this client onto the centre of this same host, it stays docked
    // and true is returned without undocking.
    if (TExDockDragDockObject* drag = GlobalDockManager()->DragObject();
        drag && drag->DropAlign == TAlign::alClient && Host() && drag->DropControl == Host() &&
        HostDockSite(*client) == this)
        return true;
    TExDockTabSheet* sheet = PageOfControl(client);
    // Removing the client's image shifts every higher index down by one, so the other pages keep
    // their own icons: removing image 1 turns index 2 into 1.
    if (sheet && FOwnImages && ShowTabImages() && FOwnImages->ValidIndex(sheet->ImageIndex())) {
        const int removed = sheet->ImageIndex();
        for (int i = 0; i < PageCount(); ++i)
            if (Pages(i)->ImageIndex() > removed)
                Pages(i)->SetImageIndex(Pages(i)->ImageIndex() - 1);
        FOwnImages->Delete(removed);
    }
    const bool result = TExDockAdvTabPageControl::UndockFromSite(newTarget, client);
    // The strip is placed again, since the form count may have fallen to one.
    PlaceTabPanel();
    return result;
}
