#pragma once
// The header parts of the explorer trees: TVETColumn, a column that knows which item detail it
// shows (its caption and width follow the kind), and TVETHeader, a header that keeps the
// shell's columns out of stored header data (they are rebuilt for each folder).

#include "ShellBrowsing/Source/explorer/ExplorerOptions.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

class TCustomShellExplorerTree;

class TVETColumn : public TLazyTreeColumn {
public:
    explicit TVETColumn(TLazyTreeColumns& owner);

    TColumnDetails ColumnDetails() const { return FColumnDetails; }
    // Sets the kind with its caption and width, right-aligns a Size column when the tree asks
    // for it and repaints; in a tree of shell columns any kind becomes cdCustom.
    void SetColumnDetails(TColumnDetails value);

    void Assign(const TPersistent& source) override;
    // "ColumnDetails" comes first, so that a stored caption and width are read over the kind's.
    void WriteProperties(TWriter& writer) const override;
    bool ReadProperty(const std::string& name, TReader& reader) override;

    // The caption and default width of each kind.
    static QString DetailsCaption(TColumnDetails kind);
    static int DetailsWidth(TColumnDetails kind);

private:
    TCustomShellExplorerTree* OwnerTree() const;
    TColumnDetails FColumnDetails = TColumnDetails::cdFileName;
};

class TVETHeader : public TLTHeader {
public:
    explicit TVETHeader(TBaseLazyTree& tree) : TLTHeader(tree) {}
    // False in a tree of shell columns: those are the folder's, never the stored header's.
    bool ShouldStreamColumns() const override;
};
