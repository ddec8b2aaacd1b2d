#pragma once
// The detail view of Qt's own file dialog with columns wide enough for their texts.

class QFileDialog;

// Sizes, types and dates are shown whole: the view's columns after the name fit their texts.
// why: they start narrower than a size or a date ("405…tes", "14 Dec…:53").
void ShowFileDetailsWhole(QFileDialog& dialog);
