/*
 * Edits one cell of a lazy string tree in place. TStringEditLink::AttachToCell creates a TLTEdit
 * memo on the tree's viewport and loads it with the cell's text, font, alignment and direction;
 * ShowEditor then shows it, selects the text and focuses it. Keys and focus loss inside the edit
 * ask the tree to commit or abort. ConcludeEdit and AbandonEdit set FFinished, hide the edit and
 * detach it. The edit keeps the link alive through a shared reference until Detach, and the link's
 * destructor has the edit delete itself later through a posted release message.
 */
#include "TreeView/Source/strings/LTStringEditLink.h"

#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/strings/LazyStringTree.h"

#include <QFocusEvent>
#include <QFrame>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextDocument>

namespace {

TAlignment Mirrored(TAlignment alignment)
{
    // Swaps left and right justification and leaves centre as it is; used to turn a right-to-left
    // alignment into screen terms.
    return alignment == taLeftJustify ? taRightJustify : alignment == taRightJustify ? taLeftJustify : alignment;
}

// PlaceEditor widens any narrower bounds to this width, growing away from the aligned edge.
constexpr int MinimumEditWidth = 30;

} // namespace

// ---- the edit

TLTEdit::TLTEdit(const std::shared_ptr<TStringEditLink>& link)
    : TCustomMemo(nullptr), FLinkReference(link), FLink(link), FOwningLink(link.get())
{
    // The edit holds its link three ways: FLinkReference keeps the link alive, FLink can be
    // checked without owning it, and FOwningLink is the plain pointer every handler reads and
    // Detach clears.
    setToolTip({});
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    document()->setDocumentMargin(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It stays hidden until ShowEditor.
    hide();
    // The text-change notice: the edit follows its text.
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { AutoAdjustSize(); });
}

TLTEdit::~TLTEdit()
{
    // The window goes: a changed text is kept when the tree accepts edits that way.
    TStringEditLink* link = FOwningLink;
    // Nothing is applied once ConcludeEdit or AbandonEdit has set FFinished, so a concluded text
    // is never applied twice.
    if (link && !link->FFinished && link->FTree) {
        try {
            if (link->FTree->StringOptions().Contains(toAutoAcceptEditChange) && Modified())
                link->FTree->ApplyNewText(link->FNode, link->FColumn, EditText());
        } catch (...) {
            // why: destructors never throw; the text is lost, the tree goes on.
        }
    }
    // Cleared first, so handlers that run while the widget is torn down find no link and do
    // nothing.
    FOwningLink = nullptr;
    // The link must not reach this half-destroyed edit; it may die with the reference.
    if (const std::shared_ptr<TStringEditLink> alive = FLink.lock())
        alive->FEdit = nullptr;
    // This may destroy the link; its destructor then sees FEdit null and posts no release.
    FLinkReference.reset();
}

void TLTEdit::Detach()
{
    FOwningLink = nullptr;
    // why: the reference may be the link's last owner; release it after leaving the link's call.
    std::shared_ptr<TStringEditLink> last = std::move(FLinkReference);
    // The queued no-op lambda owns the last reference, so the link can die only after the event
    // loop runs and drops the lambda, well after this call has returned.
    QMetaObject::invokeMethod(this, [last] {}, Qt::QueuedConnection);
}

void TLTEdit::Release()
{
    // Deletion goes through a posted message rather than a direct delete, because the caller may
    // itself be running inside this edit.
    PostMessage(CM_RELEASE);
}

void TLTEdit::WndProc(TMessage& message)
{
    if (message.Msg == CM_RELEASE) {
        // deleteLater defers the delete again, until control is back in the event loop.
        deleteLater();
        return;
    }
    TCustomMemo::WndProc(message);
}

void TLTEdit::SetEditText(const QString& text)
{
    // The blocker keeps textChanged from calling AutoAdjustSize while the cell's text loads.
    const QSignalBlocker quiet(this);
    setPlainText(text);
    // Cleared so that Modified reports only the user's changes; ConcludeEdit and the destructor
    // apply text only when it is set.
    document()->setModified(false);
}

bool TLTEdit::Modified() const
{
    return document()->isModified();
}

LRESULT TLTEdit::NativeDialogCode() const
{
    // Asks for arrows, Tab and all other keys so that they reach KeyDown instead of moving focus.
    return TCustomMemo::NativeDialogCode() | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

void TLTEdit::KeyPress(char32_t& key)
{
    // Tab and Escape (0x1B) are dropped as characters; KeyDown handles them as keys.
    if (key == U'\t' || key == 0x1B) {
        key = 0;
        return;
    }
    TCustomMemo::KeyPress(key);
}

void TLTEdit::KeyDown(WORD& key, TShiftState shift)
{
    TCustomMemo::KeyDown(key, shift);
    TStringEditLink* link = FOwningLink;
    // A key that the base handler set to 0 has already been used.
    if (key == 0 || !link || !link->FTree)
        return;
    TCustomLazyStringTree* tree = link->FTree;
    const bool singleLine = !link->FNode->Has(nsWrapText);
    switch (key) {
    case VK_RETURN:
        // A single-line edit commits on Return. A wrapping one commits only on Ctrl+Return and
        // leaves plain Return to the memo.
        if (singleLine || shift.Contains(ssCtrl)) {
            key = 0;
            tree->RepaintNode(link->FNode);
            tree->CommitNodeEdit();
            tree->setFocus();
        }
        break;
    case VK_ESCAPE:
        key = 0;
        tree->AbortNodeEdit();
        tree->setFocus();
        break;
    case VK_TAB:
        key = 0;
        break;
    case VK_UP:
    case VK_DOWN:
        if (singleLine) {
            // A single line has no lines above or below: the arrows move along it.
            moveCursor(key == VK_UP ? QTextCursor::Left : QTextCursor::Right,
                       shift.Contains(ssShift) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            key = 0;
        }
        break;
    default:
        break;
    }
}

void TLTEdit::focusOutEvent(QFocusEvent* event)
{
    TCustomMemo::focusOutEvent(event);
    TStringEditLink* link = FOwningLink;
    // Focus lost to a popup, such as the edit's own context menu, leaves the edit open.
    if (!link || link->FFinished || !link->FTree || event->reason() == Qt::PopupFocusReason)
        return;
    if (link->FTree->StringOptions().Contains(toAutoAcceptEditChange))
        link->FTree->CommitNodeEdit();
    else
        link->FTree->AbortNodeEdit();
}

void TLTEdit::AutoAdjustSize()
{
    TStringEditLink* link = FOwningLink;
    // Wrapping nodes and grid extensions keep the cell's geometry. Only a single-line edit tracks
    // its text width.
    if (!link || !link->FTree || link->FFinished || link->FTree->HasOption(toGridExtensions) ||
        link->FNode->Has(nsWrapText))
        return;
    setUpdatesEnabled(false);
    // Text advance plus the tree's text margin on each side; e.g. 80 px of text with a margin of 4
    // gives 88.
    const int width = QFontMetrics(font()).horizontalAdvance(toPlainText()) + 2 * link->FTree->TextMargin();
    // Shrinking uncovers part of the cell, so the node is repainted to clear what the wider edit
    // covered.
    if (width < this->width())
        link->FTree->RepaintNode(link->FNode);
    const QRect g = geometry();
    TRect r = TRect::FromQt(g);
    // A right-justified edit keeps its right edge and grows or shrinks to the left.
    if (link->FAlignment == taRightJustify)
        r.Left = r.Right - width;
    else
        r.Right = r.Left + width;
    link->PlaceEditor(r);
    setUpdatesEnabled(true);
}

// ---- the link

TStringEditLink::TStringEditLink() = default;

TStringEditLink::~TStringEditLink()
{
    if (FEdit)
        FEdit->Release();
}

void TStringEditLink::EnsureEdit()
{
    if (!FEdit)
        FEdit = new TLTEdit(shared_from_this());
}

bool TStringEditLink::AttachToCell(TBaseLazyTree* tree, PLazyNode node, TColumnIndex column)
{
    // Only string trees are accepted; for any other tree nothing is attached and false is
    // returned.
    auto* stringTree = dynamic_cast<TCustomLazyStringTree*>(tree);
    if (!stringTree)
        return false;
    EnsureEdit();
    FTree = stringTree;
    FNode = node;
    FColumn = column;
    TFont font;
    QString text;
    // Fills the font, the text rectangle and the text. FCellTextRect is kept for PlaceEditor's top
    // inset.
    FTree->CellTextInfo(node, column, font, FCellTextRect, text);
    font.SetColor(clWindowText);
    FEdit->setFont(FTree->QtFontOf(font));
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Text, ToQColor(clWindowText));
    FEdit->setPalette(palette);
    FEdit->SetParent(FTree->viewport());
    FEdit->SetEditText(text);
    TBiDiMode bidi;
    // With no column, or a header with no columns, the tree's own direction and alignment apply.
    if (column < 0 || FTree->Header().Columns().Count() == 0) {
        bidi = FTree->layoutDirection() == Qt::RightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight;
        FAlignment = FTree->Alignment();
    } else {
        const TLazyTreeColumn* c = FTree->Header().Columns().ColumnAt(column);
        bidi = c->BiDiMode();
        FAlignment = c->Alignment();
    }
    FEdit->setLayoutDirection(bidi == TBiDiMode::bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
    // After this, FAlignment is in screen terms, which AutoAdjustSize and PlaceEditor rely on when
    // they test taRightJustify.
    if (bidi != TBiDiMode::bdLeftToRight)
        FAlignment = Mirrored(FAlignment);
    // With visual themes the edit has the style's sunken edit frame, else a single line.
    if (FTree->TreeStates().Contains(tsUseThemes)) {
        FEdit->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        FEdit->setFrameStyle(QFrame::Box | QFrame::Plain);
        FEdit->setLineWidth(1);
    }
    const bool multiLine = node->Has(nsWrapText);
    FEdit->setLineWrapMode(multiLine ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    FEdit->setVerticalScrollBarPolicy(multiLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return true;
}

bool TStringEditLink::ShowEditor()
{
    if (!FFinished && FEdit) {
        FEdit->show();
        FEdit->selectAll();
        FEdit->setFocus();
    }
    // Returns false once the edit has been concluded or abandoned.
    return !FFinished;
}

bool TStringEditLink::AbandonEdit()
{
    if (FFinished)
        return false;
    // Set before calling the tree, so a focus loss from hide or a nested commit or abort finds the
    // edit finished and returns.
    FFinished = true;
    // The tree's calls may drop the last outside owner; keep holds the link alive until this
    // method returns.
    const std::shared_ptr<TStringEditLink> keep = shared_from_this();
    if (FEdit)
        FEdit->hide();
    if (FTree)
        FTree->CancelNodeEdit();
    if (FEdit)
        FEdit->Detach();
    return true;
}

bool TStringEditLink::ConcludeEdit()
{
    if (FFinished)
        return false;
    FFinished = true;
    const std::shared_ptr<TStringEditLink> keep = shared_from_this();
    try {
        if (FEdit && FTree && FEdit->Modified())
            FTree->ApplyNewText(FNode, FColumn, FEdit->EditText());
    } catch (...) {
        // If applying the text throws, the edit is reopened with its text intact, so it can still
        // be concluded or abandoned.
        FFinished = false;
        throw;
    }
    if (FEdit) {
        FEdit->hide();
        FEdit->Detach();
    }
    return true;
}

TRect TStringEditLink::EditorBounds()
{
    // An empty rectangle is returned when no edit exists.
    return FEdit ? TRect::FromQt(FEdit->geometry()) : TRect{};
}

void TStringEditLink::RelayMessage(TMessage& message)
{
    if (FEdit)
        FEdit->WindowProc(message);
}

void TStringEditLink::PlaceEditor(const TRect& bounds)
{
    if (FFinished || !FEdit || !FTree)
        return;
    TRect r = bounds;
    if (r.Left < 0)
        r.Left = 0;
    // E.g. left-aligned bounds 100..120 are widened to 100..130; right-aligned bounds become
    // 90..120. The right edge is clamped to the client width after this.
    if (r.Width() < MinimumEditWidth) {
        if (FAlignment == taRightJustify)
            r.Left = r.Right - MinimumEditWidth;
        else
            r.Right = r.Left + MinimumEditWidth;
    }
    r.Right = std::min(r.Right, FTree->ClientWidth());
    FEdit->setGeometry(r.ToQt());
    // The text inside stands where the cell's text stood.
    const int k = FTree->TreeStates().Contains(tsUseThemes) ? 3 : 2;
    const int side = std::max(FTree->TextMargin() - k, 0);
    int top = 0;
    if (!FNode->Has(nsWrapText))
        top = std::max(FCellTextRect.Top - r.Top - FEdit->frameWidth(), 0);
    FEdit->SetTextInset(side, top);
}
