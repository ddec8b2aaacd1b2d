#pragma once
// An editor that remembers what it asked to repaint, so that the repaint can be run at once and
// timed with the change that caused it.

#include "SrcEdit/Source/view/SrcEdit.h"

#include <QImage>
#include <QRegion>

class TRepaintingEdit : public TSrcEdit {
public:
    using TSrcEdit::TSrcEdit;
    void InvalidateArea(const TRect& rect, bool erase) override
    {
        Dirty += rect.ToQt();
        TSrcEdit::InvalidateArea(rect, erase);
    }
    // Paints what is invalid now into an image, as the next paint event would on the screen.
    void RepaintDirty()
    {
        if (Picture.size() != viewport()->size())
            Picture = QImage(viewport()->size(), QImage::Format_RGB32);
        if (!Dirty.isEmpty())
            viewport()->render(&Picture, Dirty.boundingRect().topLeft(), Dirty);
        Dirty = QRegion();
    }
    QRegion Dirty;
    QImage Picture;
};
