#include "compare/CodeEditorUndo.h"

void TUndo::Add(TUndoItem item)
{
    if (Running)
        return;
    FItems.resize(static_cast<size_t>(FPosition));
    if (Count() >= Limit) {
        // why: a replacement is undone whole or not at all; dropping only its deleted half would
        // leave the inserted half to be undone alone, giving a text the user never had.
        const bool pair = Count() > 1 && FItems[0].Kind == ukBlockDeleted && FItems[1].Replaces;
        FItems.erase(FItems.begin(), FItems.begin() + (pair ? 2 : 1));
    }
    FItems.push_back(std::move(item));
    FPosition = Count();
}

void TUndo::Clear()
{
    FItems.clear();
    FPosition = 0;
}

const TUndoItem* TUndo::TakeUndo()
{
    if (!CanUndo())
        return nullptr;
    --FPosition;
    return &FItems[static_cast<size_t>(FPosition)];
}

const TUndoItem* TUndo::TakeRedo()
{
    if (!CanRedo())
        return nullptr;
    ++FPosition;
    return &FItems[static_cast<size_t>(FPosition - 1)];
}
