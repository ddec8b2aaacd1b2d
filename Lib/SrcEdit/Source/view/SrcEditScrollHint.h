#pragma once
// The transient hint a scrolling control shows beside its scroll bar while the thumb is dragged.
// Each family of controls (editors, print previews) shares one hint window of its own, made on
// first use and gone with the last control that held it.

#include "Platform/graphics/Colors.h"

#include <QPoint>
#include <memory>
#include <string>

class QLabel;

// The family's window, made on first use; `family` keeps no window alive by itself.
std::shared_ptr<QLabel> AcquireScrollHint(std::weak_ptr<QLabel>& family);

// Colours the hint and sets its text, sized as a hint measured for a width of at most 200
// pixels; the text is cut to 255 characters.
void SetScrollHintText(QLabel& hint, const std::string& text, TColor background);

// Shows the sized hint with its upper left corner at the screen point.
void ShowScrollHintAt(QLabel& hint, QPoint screen);
