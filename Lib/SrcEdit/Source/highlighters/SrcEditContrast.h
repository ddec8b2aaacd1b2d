#pragma once
// Whether a token's text can be told from the background it is drawn on: the editor's active
// line and the exporters keep a token's own background where another would swallow its text.

#include "Platform/graphics/Colors.h"

// The contrast ratio of two colours (system colours resolved through the palette), from 1 (the
// same) to 21 (black and white).
double ContrastRatio(TColor a, TColor b);

// Whether text in `text` stands out on `background`.
bool Legible(TColor text, TColor background);
