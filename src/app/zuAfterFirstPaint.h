#pragma once
// AfterFirstPaint: runs something once a widget has been drawn for the first time, from the
// event loop after that drawing, so that the picture reaches the screen before the work starts.

#include <chrono>
#include <functional>

class QObject;
class QWidget;

// Calls `done` once, after `widget`'s first paint has been handled, or after `patience` when no
// paint comes (a hidden or minimised window is never drawn), or as soon as `widget` is gone
// undrawn. Nothing is called once `owner` is gone.
void AfterFirstPaint(QWidget& widget, QObject& owner, std::chrono::milliseconds patience, std::function<void()> done);
