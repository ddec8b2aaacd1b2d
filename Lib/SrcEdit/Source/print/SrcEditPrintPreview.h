#pragma once
// TSrcEditPrintPreview: shows one page of a TSrcEditPrint as it will print, a paper-coloured
// page with a shadow on a neutral background, scaled to the whole page, to the page width or to
// a percentage. Its scroll bars scroll an enlarged page or, for the whole page, step through
// the pages. Pages are drawn by the print engine itself, mapped from printer pixels.

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/Control.h"
#include "Platform/controls/ControlTypes.h"
#include "Platform/core/Component.h"
#include "Platform/graphics/Colors.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class TPopupMenu;
class TSrcEditPrint;

enum TSrcPreviewScale { pscWholePage = 0, pscPageWidth = 1, pscUserScaled = 2 };

using TPreviewPageEvent = std::function<void(TObject* Sender, int PageNumber)>;

class TSrcEditPrintPreview : public QAbstractScrollArea, public TComponent {
public:
    explicit TSrcEditPrintPreview(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    ~TSrcEditPrintPreview() override;

    // How the parent lays the control out; alClient from the start, so the preview fills it.
    TAlign Align() const { return AlignOf(this); }
    void SetAlign(TAlign value) { ::SetAlign(this, value); }
    // The mouse pointer over the page.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool value) { setVisible(value); }
    // The background around the page; a change repaints.
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    // bsSingle draws a sunken frame around the control, bsNone none.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TColor PageBGColor() const { return FPageBGColor; }
    void SetPageBGColor(TColor value);
    TSrcEditPrint* SrcEditPrint() const { return FPrint; }
    void SetSrcEditPrint(TSrcEditPrint* value);
    TSrcPreviewScale ScaleMode() const { return FScaleMode; }
    void SetScaleMode(TSrcPreviewScale value);
    int ScalePercent() const { return FScalePercent; }
    void SetScalePercent(int value);
    bool ShowScrollHint = true;
    TPreviewPageEvent OnPreviewPage;
    TNotifyEvent OnScaleChange;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    // A left-button press and release both inside the control.
    TNotifyEvent OnClick;
    // The menu a right click opens; none by default. A menu that is destroyed is let go.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* menu);

    int ShownPage() const { return FShownPage; }
    void RefreshPages();
    void GoFirstPage();
    void GoLastPage();
    void GoNextPage();
    void GoPreviousPage();
    void PrintDocument();
    int PageTotal();

    QSize PageExtent() const { return FPageExtent; }
    QPoint ViewOffset() const { return FViewOffset; }
    // Scrolls the page to the offset (0 or negative), kept inside the page.
    virtual void HScrollTo(int x);
    virtual void VScrollTo(int y);
    void HScrollBy(int d) { HScrollTo(FViewOffset.x() + d); }
    void VScrollBy(int d) { VScrollTo(FViewOffset.y() + d); }
    // The page as the control draws it (no painting outside this call).
    QImage Render();

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void FireMouse(const TMouseEvent& handler, const QMouseEvent& event);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int, int) override {}
    // Sets the scroll bars from the page box and the offset.
    virtual void SyncScrollBars();
    // Sizes and places the page for the scale mode and the client size.
    virtual void RecalcPageBox();

private:
    void ShowPage(int page);
    // The shared "Page: %d" hint beside the scroll bar while its thumb is dragged.
    void ShowPageHint(int page);
    void HidePageHint();
    void VerticalBarMoved(int value);
    void PageAction(int action);
    void Paint(QPainter& painter);
    QSize PageSizeAt100() const;

    TSrcEditPrint* FPrint = nullptr;
    TColor FColor = clAppWorkSpace;
    TCursor FCursor = crDefault;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    TColor FPageBGColor = clWhite;
    bool FLeftPressed = false;
    TPopupMenu* FPopupMenu = nullptr;
    TSrcPreviewScale FScaleMode = pscUserScaled;
    int FScalePercent = 100;
    QSize FPageExtent;
    QSize FCanvasExtent;
    QPoint FPageOrigin{12, 12};
    QPoint FViewOffset;
    int FShownPage = 1;
    int FWheelRemainder = 0;
    bool FSyncing = false;
    // The scroll hint window, shared by every preview of the process; held from first use.
    std::shared_ptr<QLabel> FScrollHint;
};
