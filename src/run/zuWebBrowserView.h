#pragma once
// The internal browser panel's engine: a web engine view in a profile of its own that keeps
// nothing on disk (off the record) and caches nothing. The web engine lives in a module of its
// own (zuWebViewModule.h), loaded with the first view.

#include "run/zuBrowserView.h"

#include <memory>
#include <string>

// A new web engine view; its widget is placed in `parent`. Loads the module on the first call;
// when it cannot be loaded, the view's widget says so and its commands do nothing.
std::unique_ptr<TBrowserView> CreateWebEngineBrowserView(QWidget* parent);

// The same with the module at `modulePath`.
std::unique_ptr<TBrowserView> CreateBrowserViewFromModule(const std::string& modulePath, QWidget* parent);

// The module beside the running program, else the one in the build folder it was built in.
std::string WebViewModulePath();

// What the panel shows when the module at `modulePath` could not be loaded for `reason`.
std::string BrowserUnavailableText(const std::string& modulePath, const std::string& reason);

// A view without an engine: its widget, placed in `parent`, shows `text`, and its commands do
// nothing.
std::unique_ptr<TBrowserView> CreateUnavailableBrowserView(QWidget* parent, const std::string& text);

// The environment the web engine needs before the application object exists: run as root it
// has no sandbox to drop into, so it is told to go without one. Its graphics context, which the
// engine would otherwise create while the application object is made (loading the system's
// OpenGL driver, tens of megabytes), waits until the first view is made.
void PrepareWebEngineEnvironment();

// True once the graphics context the web engine shares has been created.
bool WebEngineGraphicsStarted();

// True when `renderer` (an OpenGL renderer's name) draws on the processor, not a graphics card.
bool IsSoftwareRenderer(const std::string& renderer);

// True when the web engine composes its pages without OpenGL: the first view found only a
// software renderer or none (or the user asked for it).
bool WebEngineSoftwareCompositing();
