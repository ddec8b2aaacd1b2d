// The internal browser's engine as the program gets it: the web engine's module loaded on the
// first view, and the graphics the engine shares prepared before the application object.

#include "run/zuWebBrowserView.h"

#include "run/zuWebViewModule.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLibrary>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QSurfaceFormat>

#include <string>

#include <unistd.h>

// Qt's global share context; the web engine makes one at start unless one is set already.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

const QString ShareContextName = QStringLiteral("ZentuWebEngineShareContext");

// Frees the share context with the application object, after the web engine (whose clean-up
// is registered later and so runs earlier).
void ReleaseShareContext()
{
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context || context->objectName() != ShareContextName)
        return; // not ours: its maker frees it
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

// The name of the renderer behind `context`, empty when it cannot be made current.
std::string RendererName(QOpenGLContext& context)
{
    QOffscreenSurface surface(context.screen());
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::string result = name ? name : "";
    context.doneCurrent();
    return result;
}

// Tells the engine, before it starts, to draw and compose its pages without OpenGL.
void UseSoftwareCompositing()
{
    // why: the views' scene is drawn with the raster engine instead of a GL context per view.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) {
        flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

// Creates the share context that PrepareWebEngineEnvironment set aside, as the engine would
// have at start. Where OpenGL is drawn by the processor (no graphics driver: virtual machines
// and displays, remote desktops), the engine composes without it.
void StartWebEngineGraphics()
{
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context || context->isValid())
        return;
    context->setScreen(QGuiApplication::primaryScreen());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // why: a software rasterizer compiles the shaders of the engine's GPU thread and of each
    // view's scene on the processor, on the user interface thread too; on a busy machine the
    // first page then takes minutes while the window stands still.
    if (!context->create() || IsSoftwareRenderer(RendererName(*context)))
        UseSoftwareCompositing();
}

// The stand-in when the module cannot be loaded: the panel shows why, and every command does
// nothing.
class TUnavailableBrowserView : public TBrowserView {
public:
    TUnavailableBrowserView(QWidget* parent, const std::string& text) : FLabel(new QLabel(parent))
    {
        FLabel->setObjectName(QStringLiteral("BrowserUnavailable"));
        FLabel->setTextFormat(Qt::PlainText);
        FLabel->setWordWrap(true);
        FLabel->setAlignment(Qt::AlignCenter);
        FLabel->setMargin(12);
        FLabel->setText(QStr(text));
    }
    ~TUnavailableBrowserView() override { delete FLabel.data(); }

    QWidget* Widget() override { return FLabel; }
    void Navigate(const TBrowserRequest&) override {}
    void GoBack() override {}
    void GoForward() override {}
    void Stop() override {}
    void Refresh() override {}
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    bool Busy() const override { return false; }
    // No page ever loads, so there is no source to deliver.
    void RequestHtml(std::function<void(const std::string&)>) override {}

private:
    QPointer<QLabel> FLabel;
};

} // namespace

std::string WebViewModulePath()
{
    const std::string beside = ProgramFolder() + WebViewModuleFileName;
    if (FileExists(beside))
        return beside;
    // why: the build tree's test and benchmark programs run from folders of their own.
    return std::string(ZENTU_WEBVIEW_BUILD_FOLDER) + "/" + WebViewModuleFileName;
}

std::string BrowserUnavailableText(const std::string& modulePath, const std::string& reason)
{
    return "The internal browser is not available: its web engine module could not be loaded.\n\n" +
           modulePath + "\n" + reason;
}

std::unique_ptr<TBrowserView> CreateUnavailableBrowserView(QWidget* parent, const std::string& text)
{
    return std::make_unique<TUnavailableBrowserView>(parent, text);
}

std::unique_ptr<TBrowserView> CreateBrowserViewFromModule(const std::string& modulePath, QWidget* parent)
{
    // invariant: the module is never unloaded (the QLibrary object going leaves it loaded); the
    // web engine cannot be started twice in one process.
    QLibrary module(QStr(modulePath));
    if (!module.load())
        return CreateUnavailableBrowserView(parent, BrowserUnavailableText(modulePath, StdStr(module.errorString())));
    const auto entry = reinterpret_cast<TWebViewModuleEntry>(module.resolve(WebViewModuleEntryName));
    if (!entry) {
        const std::string reason = StdStr(module.errorString());
        module.unload();
        return CreateUnavailableBrowserView(parent, BrowserUnavailableText(modulePath, reason));
    }
    StartWebEngineGraphics();
    return std::unique_ptr<TBrowserView>(entry(parent));
}

std::unique_ptr<TBrowserView> CreateWebEngineBrowserView(QWidget* parent)
{
    return CreateBrowserViewFromModule(WebViewModulePath(), parent);
}

void PrepareWebEngineEnvironment()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (QCoreApplication::instance() || QOpenGLContext::globalShareContext())
        return;
    // why: the web engine, loaded later, requires shared contexts from the start and an
    // uncreated context in place keeps its start routine from making one; the first view
    // creates it (StartWebEngineGraphics). Views of the engine share with it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto context = std::make_unique<QOpenGLContext>();
    context->setObjectName(ShareContextName);
    qt_gl_set_global_share_context(context.release()); // freed by ReleaseShareContext
    qAddPostRoutine(ReleaseShareContext);
}

bool IsSoftwareRenderer(const std::string& renderer)
{
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "SwiftShader"})
        if (renderer.find(software) != std::string::npos)
            return true;
    return false;
}

bool WebEngineSoftwareCompositing()
{
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu");
}

bool WebEngineGraphicsStarted()
{
    const QOpenGLContext* context = QOpenGLContext::globalShareContext();
    return context && context->isValid();
}
