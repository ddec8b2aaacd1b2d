/*
 * Implements the tree's data object on top of QMimeData. The constructor takes the format list
 * from the owning tree. GetData answers in this order: the reference format (process id and tree
 * address), then bytes stored by SetData, then a rendering by the tree. Qt's formats and
 * retrieveData map MIME types to list entries and pass the bytes through MimeBytesOfMedium. Flush
 * copies every rendering into the stored map and drops the owner, so later reads only see stored
 * bytes. For a clipboard object, the destructor clears the tree's cut and copy marks unless the
 * tree is flushing the clipboard.
 */
#include "TreeView/Source/transfer/LTDataObject.h"

#include "TreeView/Source/core/LazyTree.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>

// ---- the enumerator

int TEnumFormatEtc::Next(std::size_t count, TFormatEtcArray& out, std::size_t* fetched)
{
    // The inner min keeps the subtraction from wrapping when the position is past the end.
    // Example: with 5 formats, position 3 and a count of 4, n is 2, so entries 3 and 4 are copied
    // and the position becomes 5. The next call copies nothing and returns S_FALSE.
    const std::size_t n = std::min(count, FFormats.size() - std::min(FIndex, FFormats.size()));
    out.assign(FFormats.begin() + static_cast<std::ptrdiff_t>(FIndex),
               FFormats.begin() + static_cast<std::ptrdiff_t>(FIndex + n));
    FIndex += n;
    if (fetched)
        *fetched = n;
    return n > 0 ? S_OK : S_FALSE;
}

int TEnumFormatEtc::Skip(std::size_t count)
{
    // A skip that would pass the end fails and leaves the position alone; skipping exactly to the
    // end succeeds. Example: with 5 formats at position 3, Skip(2) reaches 5, while Skip(3)
    // returns S_FALSE.
    if (FIndex + count > FFormats.size())
        return S_FALSE;
    FIndex += count;
    return S_OK;
}

int TEnumFormatEtc::Reset()
{
    FIndex = 0;
    return S_OK;
}

int TEnumFormatEtc::Clone(std::unique_ptr<TEnumFormatEtc>& out) const
{
    // The clone gets its own copy of the list at the same position, so the two advance
    // independently.
    out = std::make_unique<TEnumFormatEtc>(FFormats, FIndex);
    return S_OK;
}

// ---- the data object

bool SameFormatEtc(const TFormatEtc& a, const TFormatEtc& b)
{
    // tymed is a bit set, so one shared medium bit is enough; ptd is compared as a pointer.
    return a.cfFormat == b.cfFormat && a.ptd == b.ptd && a.dwAspect == b.dwAspect && a.lindex == b.lindex &&
           (a.tymed & b.tymed) != 0;
}

TLTDataObject::TLTDataObject(TBaseLazyTree* owner, bool forClipboard) : FOwner(owner), FForClipboard(forClipboard)
{
    // Without an owner the list starts empty, and only SetData adds formats.
    if (owner)
        owner->CollectClipboardFormats(FFormats);
}

TLTDataObject::~TLTDataObject()
{
    if (FForClipboard && FOwner && !FOwner->TreeStates().Contains(tsClipboardFlushing))
        FOwner->DropCutCopyMarks();
}

TBaseLazyTree* TLTDataObject::Owner() const
{
    return FOwner;
}

int TLTDataObject::QueryGetData(const TFormatEtc& format) const
{
    // Only entries with the same format id are checked. Without such an entry the result is
    // DV_E_FORMATETC; otherwise it is the mismatch of the last such entry checked, unless one
    // matches in full. ptd is not compared here.
    int result = DV_E_FORMATETC;
    for (const TFormatEtc& entry : FFormats) {
        if (entry.cfFormat != format.cfFormat)
            continue;
        if ((entry.tymed & format.tymed) == 0)
            result = DV_E_TYMED;
        else if (entry.dwAspect != format.dwAspect)
            result = DV_E_DVASPECT;
        else if (entry.lindex != format.lindex)
            result = DV_E_LINDEX;
        else
            return S_OK;
    }
    return result;
}

int TLTDataObject::GetData(const TFormatEtc& format, QByteArray& medium)
{
    medium.clear();
    if (format.cfFormat == LTReferenceFormatId) {
        // This is refused once Flush has cleared the owner, once the tree is gone, or while the
        // tree is flushing.
        if (!FOwner || FOwner->TreeStates().Contains(tsClipboardFlushing))
            return E_FAIL;
        // The process and the tree, for readers in this process (which compare the object itself).
        // why: 12 bytes, not 8: a tree's address takes 64 bits on this platform.
        medium.resize(12);
        // Layout: bytes 0 to 3 hold the process id and bytes 4 to 11 hold the tree's address, both
        // little-endian.
        qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(QCoreApplication::applicationPid()), medium.data());
        qToLittleEndian<std::uint64_t>(reinterpret_cast<std::uintptr_t>(FOwner.data()), medium.data() + 4);
        return S_OK;
    }
    // Checking the list first makes a bad request report which field failed.
    const int query = QueryGetData(format);
    if (query != S_OK)
        return query;
    // Only the first entry that matches in full, device included, is used. If it holds no stored
    // data, the loop stops and the tree renders it.
    for (const TFormatEtc& entry : FFormats) {
        if (!SameFormatEtc(entry, format))
            continue;
        if (const auto stored = FStored.find(entry.cfFormat); stored != FStored.end()) {
            // Memory, file names, streams, storages and picture handles are handed out.
            constexpr std::uint32_t handedOut = TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_ISTORAGE |
                                                TYMED_GDI | TYMED_MFPICT | TYMED_ENHMF;
            const std::uint32_t type = stored->second.Tymed;
            // Stored data read through another medium type, or through none, is refused here, even
            // if it was accepted with release.
            if (type == 0 || (type & ~handedOut) != 0)
                return DV_E_TYMED;
            // Stored data takes precedence over the tree's rendering.
            medium = stored->second.Bytes;
            return S_OK;
        }
        break;
    }
    if (!FOwner)
        return E_FAIL;
    // An exception from rendering becomes E_FAIL with an empty medium instead of passing into Qt's
    // calls.
    try {
        return FOwner->RenderDataFormat(format, medium, FForClipboard);
    } catch (...) {
        medium.clear();
        return E_FAIL;
    }
}

int TLTDataObject::SetData(const TFormatEtc& format, const QByteArray& medium, bool release)
{
    // A copy is kept of memory, file names, streams and storages only; a picture handle (GDI,
    // metafile, enhanced metafile) or another medium is refused unless the object takes it over.
    // why: a refused medium is refused before the object changes: dropping what the format held,
    // or listing a format without data, for a call that fails would lose data.
    constexpr std::uint32_t copied = TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_ISTORAGE;
    if (!release && (format.tymed == 0 || (format.tymed & ~copied) != 0))
        return DV_E_TYMED;
    // A description is listed only once. Stored data is keyed by format id alone, though, so two
    // descriptions with the same id and a different aspect share one stored value, and the later
    // SetData replaces the earlier one.
    const bool known = std::any_of(FFormats.begin(), FFormats.end(),
                                   [&](const TFormatEtc& entry) { return SameFormatEtc(entry, format); });
    if (!known)
        FFormats.push_back(format);
    FStored[format.cfFormat] = {format.tymed, medium};
    return S_OK;
}

int TLTDataObject::GetDataHere(const TFormatEtc&, QByteArray&)
{
    return E_NOTIMPL;
}

int TLTDataObject::GetCanonicalFormatEtc(const TFormatEtc&, TFormatEtc&) const
{
    // Every description is reported as its own canonical form, and the output is left untouched.
    return DATA_S_SAMEFORMATETC;
}

int TLTDataObject::EnumFormatEtc(int direction, std::unique_ptr<TEnumFormatEtc>& enumerator) const
{
    // Only the get direction is enumerated; for the set direction the enumerator is cleared.
    if (direction != DATADIR_GET) {
        enumerator.reset();
        return OLE_S_USEREG;
    }
    // The enumerator works on a copy, so formats added later by SetData do not appear in it.
    enumerator = std::make_unique<TEnumFormatEtc>(FFormats);
    return S_OK;
}

const TFormatEtc* TLTDataObject::FormatOfMime(const QString& mimeType) const
{
    // Several format ids may map to one MIME type; the earliest entry wins.
    for (const TFormatEtc& entry : FFormats)
        if (MimeTypeOfFormat(entry.cfFormat) == mimeType)
            return &entry;
    return nullptr;
}

QStringList TLTDataObject::formats() const
{
    QStringList types;
    for (const TFormatEtc& entry : FFormats) {
        const QString type = MimeTypeOfFormat(entry.cfFormat);
        // Duplicate MIME types are dropped and the list's order is kept.
        if (!types.contains(type))
            types.push_back(type);
    }
    // The same conditions under which GetData refuses the reference format keep it off this list.
    if (FOwner && !FOwner->TreeStates().Contains(tsClipboardFlushing))
        types.push_back(MimeTypeOfFormat(LTReferenceFormatId));
    return types;
}

bool TLTDataObject::hasFormat(const QString& mimeType) const
{
    // The whole list is rebuilt on each call.
    return formats().contains(mimeType);
}

QVariant TLTDataObject::retrieveData(const QString& mimeType, QMetaType type) const
{
    // QMimeData's hook is const while GetData is not.
    auto* self = const_cast<TLTDataObject*>(this);
    TFormatEtc format;
    if (mimeType == MimeTypeOfFormat(LTReferenceFormatId)) {
        // The reference format does not need to be in the list; it is read with a fixed
        // description: content aspect, index -1, memory medium.
        format = {LTReferenceFormatId, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    } else if (const TFormatEtc* entry = FormatOfMime(mimeType)) {
        format = *entry;
    } else {
        // MIME types that no format claims fall back to QMimeData's own data.
        return QMimeData::retrieveData(mimeType, type);
    }
    QByteArray medium;
    // A failed GetData gives an invalid QVariant.
    if (self->GetData(format, medium) != S_OK)
        return {};
    const QByteArray bytes = MimeBytesOfMedium(format.cfFormat, medium);
    // A string request decodes the bytes as UTF-8; any other type gets the raw bytes.
    if (type.id() == QMetaType::QString)
        return QString::fromUtf8(bytes);
    return bytes;
}

void TLTDataObject::Flush()
{
    if (!FOwner)
        return;
    // The loop runs over a copy, so it stays valid even if a rendering changes the list.
    for (const TFormatEtc& entry : TFormatEtcArray(FFormats)) {
        // Data already stored, for example by SetData, is kept and not rendered again.
        if (FStored.count(entry.cfFormat))
            continue;
        QByteArray medium;
        // A format whose rendering fails stays listed without data; after the owner is cleared,
        // GetData returns E_FAIL for it.
        if (GetData(entry, medium) == S_OK)
            FStored[entry.cfFormat] = {entry.tymed, medium};
    }
    // From here on the reference format leaves formats() and GetData serves only stored data.
    FOwner = nullptr;
}

QByteArray MimeBytesOfMedium(std::uint16_t format, const QByteArray& medium)
{
    QByteArray bytes = medium;
    // This format's bytes pass through unchanged, trailing zero bytes included.
    if (format == LTDataFormatId)
        return bytes;
    if (format == CF_UNICODETEXT) {
        // count drops an odd last byte, and trailing zero units are then trimmed. Example: the
        // bytes 41 00 00 00 give 2 units, which trim to 1, so the result is "A".
        const auto* units = reinterpret_cast<const char16_t*>(bytes.constData());
        qsizetype count = bytes.size() / 2;
        while (count > 0 && units[count - 1] == 0)
            --count;
        bytes = QString::fromUtf16(units, count).toUtf8();
    }
    // Trailing zero bytes are trimmed for every other format.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (format == CF_TEXT || format == CF_UNICODETEXT)
        bytes.replace("\r\n", "\n");
    if (format == HTMLFormatId) {
        const qsizetype document = bytes.indexOf("<!DOCTYPE");
        // Everything before the doctype is cut. Example: a doctype at offset 105 removes the first
        // 105 bytes. A doctype at offset 0, or no doctype, leaves the bytes as they are.
        if (document > 0)
            bytes.remove(0, document);
    }
    return bytes;
}
