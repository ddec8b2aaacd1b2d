/*
 * Keeps a caret shape for an owner control (bitmap, width, height, gray) and shows or hides it
 * through the owner's ICaretHost interface. Setters all go through Changed, which fires OnChanged
 * at once or, inside a BeginUpdate/EndUpdate batch, marks the change and fires it once when the
 * batch ends. FCreated records whether a shape was shown, so DestroyCaret hides only what
 * CreateCaret showed.
 */
#include "ExLib/run/edits/ExCaret.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"

#include "Platform/text/Format.h"

#include <QBuffer>

// A null owner throws, so every other method can use FOwner without checking it.
TExCaret::TExCaret(TWinControlCore* owner) : FOwner(owner)
{
    if (!owner)
        throw EExLibException(Format(ExRes::NoValidOwner, {"TExCaret"}));
}

TExCaret::~TExCaret()
{
    try {
        DestroyCaret();
    } catch (...) {
        // invariant: destructors never throw; the caret goes with its owner anyway.
    }
}

// A shape is shown only for a focused owner outside design time whose caret is not the default.
bool TExCaret::Ready() const
{
    return FOwner->Focused() && !FOwner->ComponentState().Contains(csDesigning) && !IsDefault();
}

void TExCaret::CreateCaret()
{
    if (!Ready())
        return;
    if (auto* host = dynamic_cast<ICaretHost*>(FOwner))
        host->ShowCaretShape(*this);
    // FCreated is set even when the owner does not implement ICaretHost.
    FCreated = true;
}

void TExCaret::DestroyCaret()
{
    // why: a caret made in another shape goes also when the shape has become the default one;
    // the owner that is losing the focus still holds it here, so its caret goes with the focus.
    if (!FCreated || !(FOwner->Focused() || FOwner->LosingFocus()) ||
        FOwner->ComponentState().Contains(csDesigning))
        return;
    if (auto* host = dynamic_cast<ICaretHost*>(FOwner))
        host->HideCaretShape();
    FCreated = false;
}

// A new bitmap resets width, height and gray, and it always notifies, even when the image is
// unchanged.
void TExCaret::SetBitmap(const QImage& bitmap)
{
    FBitmap = bitmap;
    FWidth = 0;
    FHeight = 0;
    FGray = false;
    Changed();
}

void TExCaret::SetWidth(int value)
{
    if (value == FWidth)
        return;
    FWidth = value;
    Changed();
}

void TExCaret::SetHeight(int value)
{
    if (value == FHeight)
        return;
    FHeight = value;
    Changed();
}

void TExCaret::SetGray(bool value)
{
    if (value == FGray)
        return;
    FGray = value;
    Changed();
}

void TExCaret::Changed()
{
    if (FUpdateCount > 0) {
        FModified = true;
        return;
    }
    FModified = false;
    if (OnChanged)
        OnChanged(this);
}

// Extra calls at count zero are ignored. The call that brings the count to zero fires any pending
// change once.
void TExCaret::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0 && FModified)
        Changed();
}

// Copies inside a batch so only one notification fires. FModified is forced on, so it fires even
// when no value differed.
void TExCaret::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExCaret*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    SetWidth(other->FWidth);
    SetHeight(other->FHeight);
    SetGray(other->FGray);
    FBitmap = other->FBitmap;
    FModified = true;
    EndUpdate();
}

// A null bitmap gives an empty array; otherwise the image is encoded as BMP.
QByteArray TExCaret::CaretBitmapData() const
{
    if (FBitmap.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    FBitmap.save(&buffer, "BMP");
    return data;
}

// Data that fails to load leaves FBitmap as a null image.
void TExCaret::ReadCaretBitmap(const QByteArray& data)
{
    QImage image;
    image.loadFromData(data, "BMP");
    FBitmap = image;
}
