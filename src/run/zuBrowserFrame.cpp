// The internal browser panel.

#include "run/zuBrowserFrame.h"

#include "common/zuContextHelpKey.h"
#include "documents/zuEditorModule.h"
#include "http/zuHTTPModule.h"
#include "run/zuWebBrowserView.h"

#include "SrcEdit/Source/view/SrcEdit.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"

#include "ExLib/run/graphics/ExRuler.h"
#include "ExLib/run/panels/ExPageControl.h"
#include "ExLib/run/panels/ExStatusBar.h"
#include "ExLib/run/panels/ExTabBar.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/ComCtrls.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/Streams.h"
#include "Platform/text/TextUtils.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStringDecoder>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cctype>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// Width and height pairs for the four fixed viewport items, in menu order; SizeItems[i] and
// N1280x10241Click(i) use the same index.
constexpr int ViewportSizes[4][2] = {{1280, 1024}, {1024, 768}, {800, 600}, {640, 480}};
// The library's pixel ruler above the page: a label every 50 pixels, a tick every 25.
constexpr int RulerHeight = 15;
constexpr int StatusBarHeight = 26;
// How far into a page a browser looks for a meta element that names its charset.
constexpr size_t MetaCharsetRange = 1024;

// The charset a Content-Type value or the start of a page names ("charset=NAME", quoted or
// not); "" when none.
std::string CharsetOf(std::string_view text)
{
    // The text is lowercased so "Charset=" also matches; the name is returned in lowercase.
    const std::string lower = LowerCase(text);
    // Only the first "charset" is examined; if it is not followed by '=', the result is "" even
    // when a later one would match.
    const size_t found = lower.find("charset");
    if (found == std::string::npos)
        return {};
    // This skips the seven letters of "charset"; for example, "text/html; charset=UTF-8" gives
    // "utf-8", and `charset="utf-8">` stops at the closing quote.
    size_t at = found + 7;
    while (at < lower.size() && (lower[at] == ' ' || lower[at] == '\t'))
        ++at;
    if (at >= lower.size() || lower[at] != '=')
        return {};
    ++at;
    while (at < lower.size() && (lower[at] == ' ' || lower[at] == '\t' || lower[at] == '"' || lower[at] == '\''))
        ++at;
    const size_t start = at;
    // Any character outside this set, such as a quote, ';' or '>', ends the name.
    while (at < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[at])) || lower[at] == '-' ||
                                 lower[at] == '_' || lower[at] == '.' || lower[at] == ':'))
        ++at;
    return lower.substr(start, at - start);
}

} // namespace

// Looks for a charset in the Content-Type first, then in the first 1024 bytes of the body, and
// decodes with it only when Qt knows the name and decoding reports no error; otherwise the body is
// read as UTF-8.
std::string SentPageSourceText(const TSentPage& page)
{
    // fromRawData does not copy, so `body` is only valid while `page` lives, which covers this
    // call.
    const QByteArray body = QByteArray::fromRawData(page.Body.data(), static_cast<qsizetype>(page.Body.size()));
    std::string charset = CharsetOf(page.ContentType);
    if (charset.empty())
        charset = CharsetOf(std::string_view(page.Body).substr(0, MetaCharsetRange));
    QString text;
    bool decoded = false;
    if (!charset.empty()) {
        QStringDecoder decoder(charset.c_str());
        // A charset name that Qt does not know gives an invalid decoder, so `decoded` stays false
        // and UTF-8 is used.
        if (decoder.isValid()) {
            text = decoder.decode(body);
            // One bad byte in the named charset throws away the whole decoded text in favour of
            // the UTF-8 reading.
            decoded = !decoder.hasError();
        }
    }
    if (!decoded)
        text = QString::fromUtf8(body); // invalid bytes become U+FFFD
    std::string source = StdStr(text);
    // For example, a page cut to 65536 of its 200000 bytes ends with "[Only the first 65536 of the
    // 200000 bytes the page sent are shown.]".
    if (page.Cut())
        source += "\n\n[Only the first " + std::to_string(page.Body.size()) + " of the " +
                  std::to_string(page.SentSize) + " bytes the page sent are shown.]";
    return source;
}

int ViewportHeight(int itemHeight, int scrollBoxHeight, int scrollBarHeight)
{
    // Clamps the chosen height to the room left above the horizontal scroll bar, never below 0;
    // for example, item 768, box 585, bar 16 gives 569; item 480 with the same box gives 480; box
    // 10, bar 16 gives 0.
    return std::max(0, std::min(itemHeight, scrollBoxHeight - scrollBarHeight));
}

// CreateView is the factory Browser() calls once, on first use; controls are not built here but in
// MakeControls.
TBrowserFrame::TBrowserFrame(QWidget* parent) : QWidget(parent), CreateView(CreateWebEngineBrowserView)
{
    setObjectName(QStringLiteral("BrowserFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void TBrowserFrame::MakeControls()
{
    // A non-null TitlePanel marks the controls as built, so later calls from showEvent, Browser()
    // and the menu handlers return at once.
    if (TitlePanel)
        return;
    BuildTitleBar();
    BuildToolBar();
    BuildPages();
    BuildStatusBar();
    auto* frame = static_cast<QVBoxLayout*>(layout());
    frame->addWidget(TitlePanel);
    frame->addWidget(ToolBar);
    frame->addWidget(PageControl, 1);
    frame->addWidget(StatusBar);
    // FBrowser is still null at this point, so Stop, Backward and Forward start out disabled.
    BrowserCommandStateChange();
    if (isVisible()) {
        // why: made while the panel shows, the controls would otherwise appear and be laid out
        // only once the events queued for them have run.
        for (QWidget* part : std::initializer_list<QWidget*>{TitlePanel, ToolBar, PageControl, StatusBar})
            part->show();
        frame->activate();
    }
}

void TBrowserFrame::showEvent(QShowEvent* event)
{
    // The controls are built on the first show, before Qt handles the show itself.
    MakeControls();
    QWidget::showEvent(event);
}

TBrowserFrame::~TBrowserFrame()
{
    // why: the engine's widget lives among this frame's children; it goes first, by its owner.
    FBrowser.reset();
}

void TBrowserFrame::BuildTitleBar()
{
    TitlePanel = new QFrame(this);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    static_cast<QFrame*>(TitlePanel)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    TitlePanel->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(TitlePanel);
    row->setContentsMargins(6, 2, 2, 2);
    TitleLabel = new QLabel(TitlePanel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    // Plain text makes page titles show literally, never as rich-text markup.
    TitleLabel->setTextFormat(Qt::PlainText);
    CloseButton = new QPushButton(QStringLiteral("Close"), TitlePanel);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    row->addWidget(TitleLabel, 1);
    row->addWidget(CloseButton);
    // When OnCloseButton is set, it replaces the default CloseButtonClick.
    connect(CloseButton, &QPushButton::clicked, this, [this] {
        if (OnCloseButton)
            OnCloseButton();
        else
            CloseButtonClick();
    });
    // why: a shortcut, which the key reaches before the page: the web engine takes every key it
    // is given and hands no Escape back. A page keeps the key only where it asks for it before
    // shortcuts are looked up (as an editing field does for its keys).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Escape goes through a click on the Close button, so it takes the same path, OnCloseButton
    // included.
    connect(escape, &QShortcut::activated, CloseButton, &QPushButton::click);
}

void TBrowserFrame::BuildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    // Each toolbar action gets a standard icon, shows its hint as both text and tooltip, and calls
    // the given member handler.
    const auto button = [this](const char* name, const char* hint, QStyle::StandardPixmap icon,
                               void (TBrowserFrame::*handler)()) {
        QAction* action = ToolBar->addAction(style()->standardIcon(icon), QString::fromLatin1(hint));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromLatin1(hint));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    BackwardButton = button("BackwardButton", "Backward", QStyle::SP_ArrowBack, &TBrowserFrame::OnGoBack);
    ForwardButton = button("ForwardButton", "Forward", QStyle::SP_ArrowForward, &TBrowserFrame::OnForward);
    StopButton = button("StopButton", "Stop", QStyle::SP_BrowserStop, &TBrowserFrame::OnStop);
    RefreshButton = button("RefreshButton", "Refresh", QStyle::SP_BrowserReload, &TBrowserFrame::OnRefresh);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The group makes the viewport items exclusive; Fit To Window starts checked, which matches
    // FBrowserTag 0.
    auto* group = new QActionGroup(PopupMenu1);
    FitToWindowItem = PopupMenu1->addAction(QStringLiteral("Fit To Window"));
    FitToWindowItem->setCheckable(true);
    FitToWindowItem->setChecked(true);
    group->addAction(FitToWindowItem);
    connect(FitToWindowItem, &QAction::triggered, this, [this] { FitToWindowMenuClick(); });
    PopupMenu1->setDefaultAction(FitToWindowItem);
    PopupMenu1->addSeparator();
    for (int i = 0; i < 4; ++i) {
        const QString caption = QStringLiteral("%1 x %2").arg(ViewportSizes[i][0]).arg(ViewportSizes[i][1]);
        SizeItems[i] = PopupMenu1->addAction(caption);
        SizeItems[i]->setCheckable(true);
        group->addAction(SizeItems[i]);
        // The index is captured, so one handler serves all four sizes.
        connect(SizeItems[i], &QAction::triggered, this, [this, i] { N1280x10241Click(i); });
    }
    auto* sizes = new QToolButton(ToolBar);
    sizes->setObjectName(QStringLiteral("ViewportButton"));
    sizes->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    sizes->setToolTip(QStringLiteral("Viewport Size"));
    sizes->setMenu(PopupMenu1);
    // InstantPopup makes a click on the button open the size menu directly.
    sizes->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(sizes);

    URLEdit = new QLineEdit(ToolBar);
    URLEdit->setObjectName(QStringLiteral("URLEdit"));
    URLEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The filter turns Return and Enter in the address field into navigation.
    URLEdit->installEventFilter(this);
    ToolBar->addWidget(URLEdit);
}

void TBrowserFrame::BuildPages()
{
    PageControl = new TExPageControl(nullptr, this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The page control's own tabs are hidden; the TabBar in the status bar switches pages instead.
    PageControl->SetHideAllTabs(true);
    PageControl->SetStyle(TTabStyle::tsButtons);
    PageControl->SetTabHeight(5);
    PageControl->SetTabWidth(30);
    PageControl->SetHotTrack(true);
    PageControl->SetClientBorderWidth(2);
    const auto sheet = [this](const char* name) {
        auto* page = new TTabSheet(nullptr);
        page->setObjectName(QString::fromLatin1(name));
        page->SetPageControl(PageControl);
        auto* fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        return std::pair{page, fill};
    };

    auto [preview, previewFill] = sheet("TabSheet1");
    TabSheet1 = preview;
    ScrollBox1 = new QScrollArea(TabSheet1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The vertical bar stays off because ApplyViewportSize fits the height to the box; a
    // horizontal bar appears when a fixed width is wider than the box.
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // why: the page control resizes only its current page; the box itself says when it changed.
    ScrollBox1->installEventFilter(this);
    // The canvas holds the ruler at index 0 and a stretch at index 1, which Browser() later
    // replaces with the engine's widget.
    FCanvas = new QWidget;
    auto* canvas = new QVBoxLayout(FCanvas);
    canvas->setContentsMargins(0, 0, 0, 0);
    canvas->setSpacing(0);
    auto* ruler = new TExgRuler(nullptr, FCanvas);
    ruler->setObjectName(QStringLiteral("ExRuler1"));
    ruler->SetUseUnit(TExgSizeUnit::fsuPixels);
    ruler->setFixedHeight(RulerHeight);
    ExRuler1 = ruler;
    canvas->addWidget(ExRuler1);
    canvas->addStretch(1);
    ScrollBox1->setWidget(FCanvas);
    ScrollBox1->setWidgetResizable(true);
    previewFill->addWidget(ScrollBox1);

    auto [source, sourceFill] = sheet("TabSheet2");
    TabSheet2 = source;
    Editor = new TSrcEdit(nullptr, TabSheet2);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->SetReadOnly(true);
    TFont font;
    font.Assign(Editor->Font());
    font.SetName("Courier New");
    Editor->SetFont(font);
    MoveContextHelpToCtrlF1(*Editor);
    sourceFill->addWidget(Editor);
    // The Preview page comes first, matching tab 0, "Preview".
    PageControl->SetActivePage(TabSheet1);
}

void TBrowserFrame::BuildStatusBar()
{
    StatusBar = new TExStatusBar(nullptr, this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(StatusBarHeight);
    // The first panel carries the TabBar; the second, Panels(1), shows the hovered link text.
    TExStatusPanel& tabPanel = StatusBar->AddPanel();
    tabPanel.SetWidth(105);
    tabPanel.SetAlignment(TAlignment::taCenter);
    StatusBar->AddPanel().SetWidth(800);

    TabBar = new TExTabBar(nullptr, StatusBar);
    TabBar->setObjectName(QStringLiteral("TabBar"));
    SetAlign(*TabBar, TAlign::alNone);
    TabBar->SetBounds(3, 3, 100, 22);
    TabBar->SetOrientation(TExTabBarOrientation::toBottom);
    TabBar->SetCloseButton(false);
    TabBar->SetMargin(2);
    // Tab indexes match page indexes (0 Preview, 1 Source), which TabBarTabSelected relies on.
    for (const char* caption : {"Preview", "Source"})
        TabBar->Tabs().Add()->SetCaption(caption);
    TabBar->OnTabSelected = [this](TObject*, TExTabBarItem* tab) {
        if (tab)
            TabBarTabSelected(tab->Index());
    };
    // why: 100 pixels hold both tabs in the narrow fonts the layout was made for; a wider font
    // widens the bar and its panel rather than hiding "Source" behind scroll buttons.
    const int tabsWidth = TabBar->TabRect(TabBar->Tabs().Items(1)).Right + 1;
    if (tabsWidth > TabBar->Width()) {
        TabBar->SetBounds(3, 3, tabsWidth, 22);
        // The panel grows by its left margin, the tabs' width and 2 pixels, so the wider bar still
        // fits inside it.
        tabPanel.SetWidth(tabPanel.MarginLeft() + tabsWidth + 2);
    }
    tabPanel.SetControl(TabBar);
}

TBrowserView& TBrowserFrame::Browser()
{
    // The engine view is made only on the first call; Navigate goes through here, while the
    // toolbar handlers check FBrowser and do nothing before it exists.
    if (!FBrowser) {
        MakeControls();
        // The view is parented to the canvas, below the ruler.
        FBrowser = CreateView(FCanvas);
        FBrowser->OnBeforeNavigate = [this](const std::string& url) { BrowserBeforeNavigate2(url); };
        FBrowser->OnCommandStateChange = [this] { BrowserCommandStateChange(); };
        FBrowser->OnTitleChange = [this](const std::string& title) { BrowserTitleChange(title); };
        FBrowser->OnStatusTextChange = [this](const std::string& text) { BrowserStatusTextChange(text); };
        FBrowser->OnDocumentComplete = [this](bool ok) { BrowserDocumentComplete(ok); };
        auto* canvas = static_cast<QVBoxLayout*>(FCanvas->layout());
        // The stretch that stood in for the page gives way to it.
        delete canvas->takeAt(1);
        // A size chosen before the engine existed is kept: a fixed size pins the view to the top
        // left, and ApplyViewportSize then sizes it.
        canvas->addWidget(FBrowser->Widget(), 1, FBrowserTag > 0 ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment());
        ApplyViewportSize();
        BrowserCommandStateChange();
    }
    return *FBrowser;
}

QSize TBrowserFrame::BrowserSize() const
{
    // An empty size is returned until the engine view exists.
    return FBrowser ? FBrowser->Widget()->size() : QSize();
}

void TBrowserFrame::Navigate(const TBrowserRequest& request)
{
    Browser().Navigate(request);
}

// ---- navigation

void TBrowserFrame::OnGoBack()
{
    if (FBrowser)
        FBrowser->GoBack();
}

void TBrowserFrame::OnForward()
{
    if (FBrowser)
        FBrowser->GoForward();
}

void TBrowserFrame::OnStop()
{
    if (FBrowser)
        FBrowser->Stop();
}

void TBrowserFrame::OnRefresh()
{
    if (FBrowser)
        FBrowser->Refresh();
}

void TBrowserFrame::URLEditKeyDown()
{
    // Surrounding blanks are trimmed and an empty address is ignored; anything else becomes a
    // plain GET with no headers.
    const std::string url = Trim(StdStr(URLEdit->text()));
    if (url.empty())
        return;
    TBrowserRequest request;
    request.URL = url;
    Navigate(request);
}

void TBrowserFrame::CloseButtonClick()
{
    // Without an engine there is nothing to stop; otherwise loading about:blank drops the current
    // page, and the panel itself stays as it is.
    if (!FBrowser)
        return;
    FBrowser->Stop();
    TBrowserRequest blank;
    blank.URL = "about:blank";
    FBrowser->Navigate(blank);
}

void TBrowserFrame::TabBarTabSelected(int index)
{
    // Indexes outside the page range are ignored.
    if (index >= 0 && index < PageControl->PageCount())
        PageControl->SetActivePageIndex(index);
}

void TBrowserFrame::BrowserBeforeNavigate2(const std::string& url)
{
    // FPageURL is what BrowserDocumentComplete uses to look up the server's record of the page.
    FPageURL = url;
    // The address text is replaced only when it differs in more than letter case, which leaves an
    // equal address in the field untouched.
    if (!SameText(url, StdStr(URLEdit->text())))
        URLEdit->setText(QStr(url));
}

void TBrowserFrame::BrowserCommandStateChange()
{
    // Each button follows the engine's state, and all three stay disabled until the engine exists.
    StopButton->setEnabled(FBrowser && FBrowser->Busy());
    BackwardButton->setEnabled(FBrowser && FBrowser->CanGoBack());
    ForwardButton->setEnabled(FBrowser && FBrowser->CanGoForward());
}

void TBrowserFrame::BrowserTitleChange(const std::string& title)
{
    TitleLabel->setText(QStr(title));
}

void TBrowserFrame::BrowserStatusTextChange(const std::string& text)
{
    StatusBar->Panels(1).SetText(text);
}

void TBrowserFrame::BrowserDocumentComplete(bool)
{
    if (!FBrowser)
        return;
    // why: the engine holds the page as it rebuilt it (tags closed, script output in place);
    // the bytes the script sent are only in the server's record, and asking again would run
    // the script again.
    if (const std::optional<TSentPage> sent = HTTPModule ? HTTPModule->SentPage(FPageURL) : std::nullopt) {
        ShowSource(SentPageSourceText(*sent));
        return;
    }
    // Without a server record, the engine's own HTML is shown; it arrives later, so a frame
    // deleted in the meantime is skipped.
    FBrowser->RequestHtml([frame = QPointer<TBrowserFrame>(this)](const std::string& html) {
        if (frame)
            frame->ShowSource(html);
    });
}

void TBrowserFrame::ShowSource(const std::string& text)
{
    // The highlighter is set only when EditorModule exists and the editor does not already use
    // that highlighter.
    if (EditorModule && Editor->Highlighter() != EditorModule->PHP_HTML_XML_CSS_JS)
        Editor->SetHighlighter(EditorModule->PHP_HTML_XML_CSS_JS);
    Editor->ResetContents();
    TStringStream stream(text);
    Editor->Lines().LoadFromStream(stream);
    // The loaded source is marked unmodified and its undo history cleared, so the previous page's
    // text cannot be brought back by undo.
    Editor->SetContentModified(false);
    Editor->ClearUndoHistory();
}

// ---- viewport sizes

void TBrowserFrame::FitToWindowMenuClick()
{
    // MakeControls ensures FitToWindowItem exists even when this runs before the first show.
    MakeControls();
    FitToWindowItem->setChecked(true);
    // FBrowserTag 0 selects fit-to-window mode in ApplyViewportSize.
    FBrowserTag = 0;
    FBrowserWidth = 0;
    ApplyViewportSize();
}

void TBrowserFrame::N1280x10241Click(int item)
{
    MakeControls();
    // An index outside the four sizes is ignored, after the controls are built.
    if (item < 0 || item >= 4)
        return;
    SizeItems[item]->setChecked(true);
    FBrowserWidth = ViewportSizes[item][0];
    // FBrowserTag holds the chosen height and FBrowserWidth the width; for example, item 1 gives
    // 1024 and 768.
    FBrowserTag = ViewportSizes[item][1];
    ApplyViewportSize();
}

int TBrowserFrame::ScrollBoxClientHeight() const
{
    // The ruler takes the box's upper edge; the browser has what lies below it.
    return ScrollBox1->height() - RulerHeight;
}

void TBrowserFrame::ApplyViewportSize()
{
    QWidget* browser = FBrowser ? FBrowser->Widget() : nullptr;
    auto* canvas = static_cast<QVBoxLayout*>(FCanvas->layout());
    // Fit mode lifts all size limits and lets the canvas follow the box; fixed mode pins the view
    // to the clamped size, so a width larger than the box scrolls sideways.
    if (FBrowserTag <= 0) {
        if (browser) {
            browser->setMinimumSize(0, 0);
            browser->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            canvas->setAlignment(browser, Qt::Alignment());
        }
        FCanvas->setMinimumSize(0, 0);
        FCanvas->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        ScrollBox1->setWidgetResizable(true);
        return;
    }
    // The scroll bar's height is subtracted because, when the fixed width overflows, the bar takes
    // room at the box's bottom.
    const int scrollBar = ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
    const int height = ViewportHeight(FBrowserTag, ScrollBoxClientHeight(), scrollBar);
    if (browser) {
        browser->setFixedSize(FBrowserWidth, height);
        canvas->setAlignment(browser, Qt::AlignLeft | Qt::AlignTop);
    }
    ScrollBox1->setWidgetResizable(false);
    // For example, 1024 x 768 in a 600-pixel box with a 16-pixel bar gives a view of 1024 x 569
    // and a canvas of 1024 x 584.
    FCanvas->setFixedSize(FBrowserWidth, RulerHeight + height);
}

void TBrowserFrame::PageControlResize()
{
    // Only fixed mode needs its height worked out again; in fit mode the layout already follows
    // the box.
    if (FBrowserTag > 0)
        ApplyViewportSize();
}

bool TBrowserFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == URLEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            URLEditKeyDown();
            // Return and Enter are consumed, so they go no further than the address field.
            return true;
        }
    }
    // Resizes of the box are only observed; the event still goes on through the base filter.
    if (watched == ScrollBox1 && event->type() == QEvent::Resize)
        PageControlResize();
    return QWidget::eventFilter(watched, event);
}
