#pragma once
// TVETDataObject: what an explorer tree drags. It answers first with the tree's own formats (its
// tree data and the reference that names the tree to drops within the program) and, for a format
// the tree cannot render, with the files' data of the dragged items: "text/uri-list" and the
// forms file managers read, so that editors and other programs take the items as files.

#include "TreeView/Source/transfer/LTDataObject.h"

#include <memory>

// why: only the data is passed on to the items' data. Advise sinks, canonical formats and a
// medium the caller supplies have no counterpart in the drag data of this platform, and the items'
// data is a snapshot taken when the drag starts, which a drop target does not write to.
class TVETDataObject : public TLTDataObject {
public:
    // `itemsData` is the files' data of the dragged items (the tree's SelectionDataObject).
    TVETDataObject(TBaseLazyTree* owner, std::shared_ptr<const QMimeData> itemsData);

    int GetData(const TFormatEtc& format, QByteArray& medium) override;
    const QMimeData* ItemsData() const { return FItemsData.get(); }

private:
    std::shared_ptr<const QMimeData> FItemsData;
};

// The format ids under which the items' data travels: one per MIME type it carries.
TFormatEtcArray ItemsDataFormats(const QMimeData& itemsData);
