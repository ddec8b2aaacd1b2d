#pragma once
// The web engine's module: the internal browser's engine is built as a library of its own
// (libzentu_webview.so beside the program) and loaded on the browser's first use, so a start
// that never shows a page does not load the web engine and the Qt Quick and Qml libraries it
// brings (tens of megabytes). The module and the program are built together from one tree.

#include "run/zuBrowserView.h"

inline constexpr const char* WebViewModuleFileName = "libzentu_webview.so";
inline constexpr const char* WebViewModuleEntryName = "ZentuCreateWebEngineView";

// The module's entry: a new web engine view whose widget is placed in `parent`. The caller owns
// the view (a raw pointer, as a C entry cannot return a smart one).
using TWebViewModuleEntry = TBrowserView* (*)(QWidget* parent);
