#pragma once
// TShellSysImages: an image list that shows the system image list (TSystemIconTable) at one
// size without owning it: freeing the component leaves the table and its indices usable by
// every other list. The list follows the table as it grows; Flush renders it afresh (after the
// icon theme or the file associations changed).
//
// Two process-wide instances, small (16 pixels) and large (32), are created on first request and
// freed when the library stops; an extra-large slot is flushed and freed with them. The extra
// large pictures come from the shell's image-list entry, which this system lacks, so that size
// shows the large pictures.

#include "Platform/core/ResultCodes.h"
#include "Platform/graphics/ImgList.h"

#include <QUuid>

#include <cstdint>
#include <memory>

// The image-list kind and interface that the extra-large list asks the shell's entry for.
inline constexpr int SHIL_EXTRALARGE = 2;
inline constexpr QUuid IID_IImageList{0x46EB5926, 0x582E, 0x4017, 0x9F, 0xDF, 0xE8, 0x99, 0x8D, 0xAA, 0x09, 0x50};
// The shell's entry for an image list by kind and interface.
// why: this system has no such entry (its image lists are this library's own), so it answers
// E_NOTIMPL and leaves `list` nil, as systems without the entry do.
HRESULT SHGetImageList(int kind, const QUuid& iid, void** list);

enum class TSysImageSize : std::uint8_t { Small = 0, Large = 1, ExtraLarge = 2 };

class TShellSysImages : public TCustomImageList {
public:
    explicit TShellSysImages(TComponent* AOwner = nullptr, TSysImageSize size = TSysImageSize::Small);
    ~TShellSysImages() override;

    TSysImageSize ImageSize() const { return FImageSize; }
    // Stores the size and reloads the pictures.
    void SetImageSize(TSysImageSize size);
    // Renders every picture afresh.
    void Flush();
    // Adds the pictures of table entries that are new since the last call (GUI thread).
    void Sync();

    // The pictures' size for a list of that size (extra large: 48 when the shell's entry gives
    // that list, else the large size).
    static int PixelSize(TSysImageSize size);

private:
    TSysImageSize FImageSize;
};

// The shared lists.
TShellSysImages* SmallSysImages();
TShellSysImages* LargeSysImages();
// The extra-large slot; nil unless something filled it.
std::unique_ptr<TShellSysImages>& ExtraLargeSysImages();
// Flush on every shared list that exists.
void FlushImageLists();
// Frees the shared lists (the library's end).
void FreeSysImageLists();
