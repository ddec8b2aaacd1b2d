/*
 * Builds the preview window as a tool bar, the preview control and a status bar stacked top to
 * bottom. AddAction creates each command; paging and zoom act on the preview control directly,
 * while print, page setup and close go through the OnPrint, OnPageSetup and OnClose callbacks the
 * owner sets. The preview control reports every page it shows through OnPreviewPage, which writes
 * "Page: n / total" into the status label, and its mouse presses change the zoom. FormShow is
 * meant to run each time the window appears, so pages are re-paginated and the print hints name
 * the default printer.
 */
#include "print/zuPrintPreviewForm.h"

#include "app/zuActionImages.h"

#include "SrcEdit/Source/print/SrcEditPrint.h"

#include "ExLib/run/buttons/ExSpeedButton.h"

#include "Platform/controls/ControlFont.h"
#include "Platform/core/QtBridge.h"

#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPrinterInfo>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TPrintPreviewForm::TPrintPreviewForm(TSrcEditPrint& print, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrintPreviewForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolBar = new QToolBar(this);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(FToolBar);
    // SetSrcEditPrint keeps the address of the print component passed by reference, so that
    // component has to outlive this form.
    PreviewPanel = new TSrcEditPrintPreview(nullptr, this);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    PreviewPanel->SetScaleMode(pscWholePage);
    PreviewPanel->SetSrcEditPrint(&print);
    // Stretch factor 1 gives the preview all spare height, while the tool bar and status bar keep
    // their natural heights.
    layout->addWidget(PreviewPanel, 1);
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    FStatus = new QLabel(bar);
    bar->addWidget(FStatus, 1);
    layout->addWidget(bar);

    const TShiftState alt{ssAlt};
    const TShiftState ctrl{ssCtrl};
    // actPrint and actClose stay off the tool bar because AddSpeedButton gives each its own wider
    // button. The hint "Print" has no '|', so the status tip stays empty until FormShow finds a
    // printer.
    actPrint = AddAction("actPrint", "Print", ShortCut('P', ctrl), "Print", false);
    PrintButton = AddSpeedButton("PrintButton", actPrint);
    PrintButton->SetCaption("Print");
    QIcon printer = ActionImage("document-print");
    // Falls back to a standard style icon when the theme has no "document-print" image.
    if (printer.isNull())
        printer = style()->standardIcon(QStyle::SP_FileIcon);
    PrintButton->SetGlyph(printer.pixmap(16, 16).toImage());
    PrintButton->MenuPosition = TExDropDownMenuPos::dmpRight;
    PrintButton->SetSpacing(6);
    // why: above the caption, the picture and the caption do not both fit in 22 pixels.
    PrintButton->SetLayout(TButtonLayout::blGlyphLeft);
    FToolBar->addSeparator();
    actFirstPage = AddAction("actFirstPage", "First Page", ShortCut('F', alt), "First Page");
    actPreviousPage = AddAction("actPreviousPage", "Previous Page", ShortCut('P', alt), "Previous Page");
    actNextPage = AddAction("actNextPage", "Next Page", ShortCut('N', alt), "Next Page");
    actLastPage = AddAction("actLastPage", "Last Page", ShortCut('L', alt), "Last Page");
    FToolBar->addSeparator();
    actWholePage = AddAction("actWholePage", "Whole Page", scNone, "Whole Page");
    actPageWidth = AddAction("actPageWidth", "Page Width", scNone, "Page Width");
    actZoom = AddAction("actZoom", "Zoom", ShortCut('Z', alt), "Zoom|");
    auto* zoomMenu = new QMenu(this);
    // Each menu entry captures its own percent by value, so choosing "200%" sets exactly 200.
    for (const int percent : {25, 50, 100, 200, 400})
        zoomMenu->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] { PreviewPanel->SetScalePercent(percent); });
    // With MenuButtonPopup, clicking the main part of the zoom button runs actZoom (back to 100%),
    // and only its arrow opens the percent menu.
    if (auto* zoomButton = qobject_cast<QToolButton*>(FToolBar->widgetForAction(actZoom))) {
        zoomButton->setMenu(zoomMenu);
        zoomButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    FToolBar->addSeparator();
    actPageSetup = AddAction("actPageSetup", "Page Setup", scNone, "Page Setup");
    FToolBar->addSeparator();
    actClose = AddAction("actClose", "Close", ShortCut('C', alt), "", false);
    CloseButton = AddSpeedButton("CloseButton", actClose);

    actPrint->OnExecute = [this](TObject*) {
        if (OnPrint)
            OnPrint();
        // Re-paginates after every print request, whether or not OnPrint is set.
        PreviewPanel->RefreshPages();
    };
    actFirstPage->OnExecute = [this](TObject*) { PreviewPanel->GoFirstPage(); };
    actPreviousPage->OnExecute = [this](TObject*) { PreviewPanel->GoPreviousPage(); };
    actNextPage->OnExecute = [this](TObject*) { PreviewPanel->GoNextPage(); };
    actLastPage->OnExecute = [this](TObject*) { PreviewPanel->GoLastPage(); };
    actWholePage->OnExecute = [this](TObject*) { PreviewPanel->SetScaleMode(pscWholePage); };
    actPageWidth->OnExecute = [this](TObject*) { PreviewPanel->SetScaleMode(pscPageWidth); };
    actZoom->OnExecute = [this](TObject*) { PreviewPanel->SetScalePercent(100); };
    actPageSetup->OnExecute = [this](TObject*) {
        if (OnPageSetup)
            OnPageSetup();
    };
    actClose->OnExecute = [this](TObject*) {
        if (OnClose)
            OnClose();
    };
    // Escape runs actClose, so it ends in OnClose just as the Close button does; the context
    // limits it to focus inside this window or its children.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { actClose->Execute(); });
    PreviewPanel->OnPreviewPage = [this](TObject*, int page) { ShowPageNumber(page); };
    // Only the button matters; the shift state and the click position are ignored.
    PreviewPanel->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) { PreviewMouseDown(button); };
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

TAction* TPrintPreviewForm::AddAction(const char* name, const char* caption, TShortCut shortCut, const char* hint,
                                      bool onBar)
{
    auto* action = new TAction(name, caption, shortCut, this);
    const QString text = QString::fromLatin1(hint);
    // The hint is split at the first '|': the part before it becomes the tool tip and everything
    // after it the status tip, so "Zoom|" gives the tip "Zoom" and an empty status tip.
    action->setToolTip(text.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(text.section(QLatin1Char('|'), 1));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the form keeps its shortcut live even when it is not on the tool bar,
    // as with actPrint and actClose.
    addAction(action);
    if (onBar)
        FToolBar->addAction(action);
    return action;
}

TExSpeedButton* TPrintPreviewForm::AddSpeedButton(const char* name, TAction* action)
{
    auto* button = new TExSpeedButton(nullptr, FToolBar);
    button->setObjectName(QString::fromLatin1(name));
    // The fixed 22-pixel height is the height the glyph-left layout of the print button is chosen
    // for.
    button->setFixedSize(60, 22);
    button->SetAction(action);
    button->SetFlat(true);
    button->SetTransparent(true);
    TFont font;
    // The hover caption uses the form's own font, so the caption keeps its typeface when
    // hot-tracked.
    AssignQFont(font, this->font());
    button->SetHotTrackFont(font);
    FToolBar->addWidget(button);
    return button;
}

void TPrintPreviewForm::FormShow()
{
    // Re-paginates before going to the first page so that the page count in the status bar is
    // current.
    PreviewPanel->RefreshPages();
    PreviewPanel->GoFirstPage();
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // Without a default printer, the tool tip stays "Print" and the status tip stays empty.
    if (!printer.isNull()) {
        const QString name = printer.printerName();
        actPrint->setToolTip(QStringLiteral("Print (") + name + QLatin1Char(')'));
        actPrint->setStatusTip(QStringLiteral("Print the document on ") + name);
    }
}

void TPrintPreviewForm::ShowPageNumber(int page)
{
    FStatus->setText(QStringLiteral("Page: %1 / %2").arg(page).arg(PreviewPanel->PageTotal()));
}

std::string TPrintPreviewForm::StatusText() const
{
    return StdStr(FStatus->text());
}

void TPrintPreviewForm::PreviewMouseDown(TMouseButton button)
{
    // A left click on a whole-page view jumps to 100%; otherwise it doubles the scale, capped at
    // 400, so 300 becomes min(600, 400) = 400. Any other button halves it, with a floor of 25, so
    // 30 becomes 25.
    if (button == TMouseButton::mbLeft) {
        if (PreviewPanel->ScaleMode() == pscWholePage)
            PreviewPanel->SetScalePercent(100);
        else
            PreviewPanel->SetScalePercent(std::min(PreviewPanel->ScalePercent() * 2, 400));
    } else {
        PreviewPanel->SetScalePercent(std::max(PreviewPanel->ScalePercent() / 2, 25));
    }
}
