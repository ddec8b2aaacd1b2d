#pragma once
// The program's own bitmaps, named as the windows load them: "B1" is the background picture of
// the explorer and code trees, a light tile that leaves rows and text readable.

#include <QImage>

#include <string_view>

// The bitmap named `name`; a null image for a name the program has no bitmap of.
QImage ProgramBitmap(std::string_view name);
