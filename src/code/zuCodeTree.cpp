/*
 * Builds the string tree of a code window in one call: the tree and a wheel guard are both made
 * with the form as owner, the tree fills the form's client area with its own node data size,
 * pictures, lines, buttons and background and cannot be edited, and its picture callback comes
 * from the caller.
 */
#include "code/zuCodeTree.h"

#include "explorers/zuProgramBitmaps.h"
#include "explorers/zuWheelFocusGuard.h"
#include "windows/zuToolWindowForm.h"

#include "Platform/controls/AlignLayout.h"

TLazyStringTree* CreateCodeTree(TToolWindowForm& form, const std::string& name, int nodeDataSize,
                                TCustomImageList* images, std::function<int(PLazyNode)> image,
                                std::initializer_list<QWidget*> wheelGuarded)
{
    auto* tree = new TLazyStringTree(&form, &form); // owned by the form
    tree->SetName(name);
    SetAlign(*tree, TAlign::alClient);
    tree->SetNodeDataSize(nodeDataSize);
    tree->SetImages(images);
    TCustomLazyTreeOptions& options = tree->TreeOptions();
    options.SetPaintOptions(options.PaintOptions() + toShowTreeLines + toShowButtons + toShowBackground);
    tree->SetBackground(ProgramBitmap("B1"));
    // The guard starts with the tree, and each control in wheelGuarded is then added to it.
    auto* guard = new TWheelFocusGuard(&form, {tree}); // owned by the form
    for (QWidget* widget : wheelGuarded)
        guard->Guard(widget);
    options.SetMiscOptions(options.MiscOptions() - toEditable);
    // Only the normal and selected pictures come from `image`; a negative result leaves the index
    // the tree passed in untouched.
    tree->OnGetImageIndex = [image = std::move(image)](TBaseLazyTree*, PLazyNode node, TLTImageKind kind, TColumnIndex,
                                                       bool&, int& index) {
        if (kind == TLTImageKind::ikNormal || kind == TLTImageKind::ikSelected)
            if (const int found = image(node); found >= 0)
                index = found;
    };
    return tree;
}
