/*
 * Keeps image lists that mirror the system icon table at one pixel size, plus three lazily filled
 * process-wide slots. Each list registers with the table for as long as it lives. Sync appends
 * renders of the table entries the list lacks, so list index i shows table entry i. Flush clears
 * the list and syncs again, and SetImageSize resizes before flushing.
 */
#include "ShellBrowsing/Source/icons/ShellSysImages.h"

#include "ShellBrowsing/Source/common/ShellLibrary.h"
#include "ShellBrowsing/Source/icons/SystemIconTable.h"

namespace {

struct TSharedLists {
    std::unique_ptr<TShellSysImages> Small;
    std::unique_ptr<TShellSysImages> Large;
    std::unique_ptr<TShellSysImages> ExtraLarge;
};

TSharedLists& Shared()
{
    // why: the table is made first, so it outlives the lists that follow it.
    TSystemIconTable::Instance();
    static TSharedLists lists;
    return lists;
}

} // namespace

TShellSysImages::TShellSysImages(TComponent* AOwner, TSysImageSize size)
    : TCustomImageList(AOwner, PixelSize(size), PixelSize(size)), FImageSize(size)
{
    TSystemIconTable::Instance().AddListener(this);
    Sync();
}

TShellSysImages::~TShellSysImages()
{
    TSystemIconTable::Instance().RemoveListener(this);
}

HRESULT SHGetImageList(int, const QUuid&, void** list)
{
    if (list)
        *list = nullptr;
    return E_NOTIMPL;
}

int TShellSysImages::PixelSize(TSysImageSize size)
{
    switch (size) {
    case TSysImageSize::Small: return 16;
    case TSysImageSize::Large: return 32;
    case TSysImageSize::ExtraLarge: {
        void* list = nullptr;
        // SHGetImageList here always answers E_NOTIMPL, so the extra-large size resolves to the
        // large one, 32.
        return SHGetImageList(SHIL_EXTRALARGE, IID_IImageList, &list) == S_OK && list ? 48 : PixelSize(TSysImageSize::Large);
    }
    }
    return 16;
}

void TShellSysImages::SetImageSize(TSysImageSize size)
{
    FImageSize = size;
    SetSize(PixelSize(size), PixelSize(size));
    Flush();
}

void TShellSysImages::Flush()
{
    Clear();
    Sync();
}

void TShellSysImages::Sync()
{
    const TSystemIconTable& table = TSystemIconTable::Instance();
    const int count = table.Count();
    for (int index = Count(); index < count; ++index) {
        const QImage image = table.Render(index, Width());
        // Stopping rather than skipping keeps indices aligned with the table; the next Sync
        // resumes at Count().
        if (image.isNull())
            return;
        Add(image);
    }
}

TShellSysImages* SmallSysImages()
{
    TSharedLists& s = Shared();
    if (!s.Small) {
        StopShellBrowsingAtExit();
        s.Small = std::make_unique<TShellSysImages>(nullptr, TSysImageSize::Small);
    }
    return s.Small.get();
}

TShellSysImages* LargeSysImages()
{
    TSharedLists& s = Shared();
    if (!s.Large) {
        StopShellBrowsingAtExit();
        // The list is built at the small size and then switched, which resizes and flushes, so its
        // pictures end up rendered at 32 pixels.
        s.Large = std::make_unique<TShellSysImages>(nullptr, TSysImageSize::Small);
        s.Large->SetImageSize(TSysImageSize::Large);
    }
    return s.Large.get();
}

std::unique_ptr<TShellSysImages>& ExtraLargeSysImages()
{
    return Shared().ExtraLarge;
}

void FlushImageLists()
{
    TSharedLists& s = Shared();
    // The loop walks the slots themselves, so empty ones are skipped and not created.
    for (const auto* list : {&s.Small, &s.Large, &s.ExtraLarge})
        if (*list)
            (*list)->Flush();
}

void FreeSysImageLists()
{
    TSharedLists& s = Shared();
    // Each reset runs the list's destructor, which removes it from the table's listeners.
    s.Small.reset();
    s.Large.reset();
    s.ExtraLarge.reset();
}
