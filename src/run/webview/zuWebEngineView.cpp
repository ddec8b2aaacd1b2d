// The web engine behind the internal browser panel: the one source of the web engine's module,
// loaded by CreateWebEngineBrowserView on the browser's first use.

#include "run/zuWebViewModule.h"

#include "Platform/core/QtBridge.h"

#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Passes the URL of each main-frame navigation request to OnNavigation; requests from child frames
// are not reported.
class TZentuWebPage : public QWebEnginePage {
public:
    TZentuWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    std::function<void(const QUrl&)> OnNavigation;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && OnNavigation)
            OnNavigation(url);
        // Every navigation is accepted; the callback only observes and cannot cancel one.
        return true;
    }
};

// Adapts QWebEngineView to TBrowserView by turning the engine's signals into the On... callbacks;
// FBusy follows loadStarted and loadFinished.
class TWebEngineBrowserView : public TBrowserView {
public:
    explicit TWebEngineBrowserView(QWidget* parent)
    {
        // invariant: a profile without a storage name is off the record; nothing reaches disk.
        FProfile = std::make_unique<QWebEngineProfile>();
        // With no HTTP cache, a reload fetches the page from the server again.
        FProfile->setHttpCacheType(QWebEngineProfile::NoCache);
        FView = new QWebEngineView(parent);
        FView->setObjectName(QStringLiteral("Browser"));
        // The page is parented to the view, so deleting the view also deletes the page.
        FPage = new TZentuWebPage(FProfile.get(), FView);
        FView->setPage(FPage);
        FPage->OnNavigation = [this](const QUrl& url) {
            if (OnBeforeNavigate)
                OnBeforeNavigate(StdStr(url.toString()));
        };
        QObject::connect(FView, &QWebEngineView::titleChanged, FView, [this](const QString& title) {
            if (OnTitleChange)
                OnTitleChange(StdStr(title));
        });
        QObject::connect(FPage, &QWebEnginePage::linkHovered, FView, [this](const QString& url) {
            if (OnStatusTextChange)
                OnStatusTextChange(StdStr(url));
        });
        QObject::connect(FView, &QWebEngineView::loadStarted, FView, [this] {
            // Busy() reports true from here until loadFinished, and CommandStateChanged lets the
            // frame enable its Stop button.
            FBusy = true;
            CommandStateChanged();
        });
        QObject::connect(FView, &QWebEngineView::loadFinished, FView, [this](bool ok) {
            FBusy = false;
            CommandStateChanged();
            if (OnDocumentComplete)
                OnDocumentComplete(ok);
        });
        // A URL change can change the back and forward history, so the command state is reported
        // again.
        QObject::connect(FView, &QWebEngineView::urlChanged, FView, [this] { CommandStateChanged(); });
    }

    ~TWebEngineBrowserView() override
    {
        // why: the page must go before its profile, and the view owns the page.
        delete FView.data();
        FProfile.reset();
    }

    QWidget* Widget() override { return FView; }

    void Navigate(const TBrowserRequest& request) override
    {
        // TolerantMode accepts loosely typed URLs, such as those typed into the address field.
        QWebEngineHttpRequest http(QUrl(QStr(request.URL), QUrl::TolerantMode));
        if (request.Post) {
            http.setMethod(QWebEngineHttpRequest::Post);
            // The body bytes are copied into the request only for POST; a GET request carries no
            // body.
            http.setPostData(QByteArray(request.Body.data(), static_cast<qsizetype>(request.Body.size())));
        }
        for (const auto& [name, value] : request.Headers)
            http.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        FView->load(http);
    }

    void GoBack() override { FView->back(); }
    void GoForward() override { FView->forward(); }
    void Stop() override { FView->stop(); }
    void Refresh() override { FView->reload(); }
    bool CanGoBack() const override { return FView->history()->canGoBack(); }
    bool CanGoForward() const override { return FView->history()->canGoForward(); }
    bool Busy() const override { return FBusy; }

    void RequestHtml(std::function<void(const std::string&)> done) override
    {
        // toHtml answers later; if the view has been deleted by then, `done` is not called.
        QPointer<QWebEngineView> alive(FView);
        FPage->toHtml([alive, done = std::move(done)](const QString& html) {
            if (alive && done)
                done(StdStr(html));
        });
    }

private:
    void CommandStateChanged()
    {
        if (OnCommandStateChange)
            OnCommandStateChange();
    }

    std::unique_ptr<QWebEngineProfile> FProfile;
    QPointer<QWebEngineView> FView;
    TZentuWebPage* FPage = nullptr;
    bool FBusy = false;
};

} // namespace

// Exported with C linkage so the loader can find it by name; the caller owns the returned view.
extern "C" Q_DECL_EXPORT TBrowserView* ZentuCreateWebEngineView(QWidget* parent)
{
    return std::make_unique<TWebEngineBrowserView>(parent).release();
}
// Fails the build if this function's type ever stops matching TWebViewModuleEntry, the type the
// loader uses to call it.
static_assert(std::is_same_v<decltype(&ZentuCreateWebEngineView), TWebViewModuleEntry>);
