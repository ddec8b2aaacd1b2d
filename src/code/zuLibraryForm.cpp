/*
 * Builds the Code Library window: the constructor sets docking, and CreateContents makes the
 * library list and the tree, loads the first library and then loads another on each change of the
 * list. Each tree node stores a pointer to a TLibraryEntry in FEntries: LoadLibrary sets these
 * pointers, NodeEntry reads them back for captions, pictures and insertion, and the destructor
 * clears the nodes while FEntries still exists. A double-click inserts the focused entry's text
 * into the active editor.
 */
#include "code/zuLibraryForm.h"

#include "app/mainform/zuMainForm.h"
#include "code/zuCodeImages.h"
#include "code/zuCodeTree.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/lists/ExComboBox.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/core/Application.h"
#include "Platform/graphics/ImgList.h"

TLibraryForm::TLibraryForm(TExDockBasicStyle* style, std::string dataFolder, TContentsTime contents)
    : TToolWindowForm("LibraryForm", "Code Library", style), FDataFolder(std::move(dataFolder))
{
    DockClient()->SetLRDockWidth(200);
    DockClient()->SetBottomDock(false);
    DockClient()->DirectDrag = false;
    ContentsAt(contents);
}

void TLibraryForm::CreateContents()
{
    cmbxLibrary = new TExComboBox(this, this); // owned by the form
    cmbxLibrary->SetName("cmbxLibrary");
    cmbxLibrary->SetStyle(TComboBoxStyle::csDropDownList);
    for (const TLibraryInfo& info : LibraryInfos())
        cmbxLibrary->Items().Add(info.Caption);
    SetAlign(*cmbxLibrary, TAlign::alTop);
    // The order matters: CreateTree passes cmbxLibrary to the wheel guard, and the load below
    // fills LibraryTree, so the list comes first, then the tree, then the load.
    CreateTree();
    cmbxLibrary->SetItemIndex(0);
    LoadReported(0);
    cmbxLibrary->OnChange = [this](TObject*) { LoadReported(cmbxLibrary->ItemIndex()); };
}

void TLibraryForm::LoadReported(int index)
{
    // why: a damaged data file is reported, as the application reports any error, and the
    // library shown stays; the first one loads while the window shows.
    try {
        LoadLibrary(index);
    } catch (const std::exception& e) {
        // Without an application object the error is dropped, and the tree is left as it was.
        if (TApplication* application = Application())
            application->ShowException(e);
    }
}

TLibraryForm::~TLibraryForm()
{
    // why: the nodes point into the entries, which go before the tree does.
    if (LibraryTree)
        LibraryTree->RemoveAllNodes();
}

void TLibraryForm::CreateTree()
{
    ImageList1 = new TCustomImageList(this); // owned by the form
    AddLibraryImages(*ImageList1);
    LibraryTree = CreateCodeTree(*this, "LibraryTree", sizeof(const TLibraryEntry*), ImageList1, [this](PLazyNode node) {
        const TLibraryEntry* entry = NodeEntry(node);
        // A category (an entry with children) gets picture 0 and a leaf gets picture 1; a node
        // without an entry gets -1, which shows no picture.
        return entry ? (entry->Children.empty() ? 1 : 0) : -1;
    }, {cmbxLibrary});
    LibraryTree->SetShowHint(true);
    TCustomLazyTreeOptions& options = LibraryTree->TreeOptions();
    options.SetPaintOptions(options.PaintOptions() + toShowHorzGridLines);
    options.SetSelectionOptions(options.SelectionOptions() + toFullRowSelect);
    options.SetMiscOptions(options.MiscOptions() + toToggleOnDblClick);
    LibraryTree->OnGetText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex, TVSTTextType type,
                                    QString& text) {
        if (const TLibraryEntry* entry = NodeEntry(node); entry && type == TVSTTextType::ttNormal)
            text = QString::fromStdString(entry->Caption);
    };
    LibraryTree->OnDblClick = [this](TObject*) { InsertFocusedEntry(); };
}

const TLibraryEntry* TLibraryForm::NodeEntry(PLazyNode node) const
{
    // Each node's data slot holds one pointer, sized in CreateTree as sizeof(const
    // TLibraryEntry*).
    const auto* slot = node ? LibraryTree->NodeData<const TLibraryEntry*>(node) : nullptr;
    return slot ? *slot : nullptr;
}

void TLibraryForm::LoadLibrary(int index)
{
    MakeContents();
    const std::span<const TLibraryInfo> infos = LibraryInfos();
    if (index < 0 || index >= static_cast<int>(infos.size()))
        return;
    std::vector<TLibraryEntry> entries;
    // The entries load into a local vector first, so a missing file or an exception leaves
    // FEntries and the nodes untouched.
    if (!LoadLibraryEntries(infos[static_cast<size_t>(index)].Kind, FDataFolder, entries))
        return;
    LibraryTree->StartBatchUpdate();
    // The old nodes point into FEntries, so they must go before the vector is replaced.
    LibraryTree->RemoveAllNodes();
    FEntries = std::move(entries);
    for (const TLibraryEntry& category : FEntries) {
        // There are two levels: each category is a top node and its children go beneath it, each
        // node pointing at its element in FEntries.
        PLazyNode parent = LibraryTree->AppendChildNode(nullptr);
        *LibraryTree->NodeData<const TLibraryEntry*>(parent) = &category;
        for (const TLibraryEntry& entry : category.Children)
            *LibraryTree->NodeData<const TLibraryEntry*>(LibraryTree->AppendChildNode(parent)) = &entry;
    }
    LibraryTree->FinishBatchUpdate();
}

void TLibraryForm::InsertFocusedEntry()
{
    if (!LibraryTree)
        return;
    const TLibraryEntry* entry = NodeEntry(LibraryTree->FocusNode());
    // MainForm may be null, so no editor is looked up without it.
    TSrcEdit* editor = MainForm ? MainForm->ActiveEditor() : nullptr;
    if (!entry || !editor)
        return;
    InsertLibraryText(*editor, entry->InsertText);
    editor->SetFocus();
}
