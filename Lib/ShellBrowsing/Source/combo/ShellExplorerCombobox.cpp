/*
 * A path box for the shell namespace: an embedded edit with the folder's icon and a drop button,
 * which opens either a folder tree or an autocomplete list. FNamespace holds a clone of the shown
 * folder; SetPath replaces it, and while FActive it also refreshes the edit and dispatches the
 * change to linked controls. Typing routes through TComboEdit::TextChanged to EditChanged, which
 * opens the autocomplete list. Enter calls InterpretEditText, which tries, in order, a virtual
 * address, an existing folder, a special folder's name, an existing file, and the desktop's items.
 * On failure, ShowInvalidPath keeps the longest existing folder prefix and selects the rest for
 * retyping.
 */
#include "ShellBrowsing/Source/combo/ShellExplorerCombobox.h"

#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/explorer/ChangeDispatch.h"
#include "ShellBrowsing/Source/icons/ShellSysImages.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "Platform/controls/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

QString InvalidPathMessage(const QString& path)
{
    return QStringLiteral("Windows can not find ") + u'"' + path + u'"'
           + QStringLiteral(" Please check the spelling and try again.");
}

// ---- edit

TComboEdit::TComboEdit(TCustomShellExplorerCombobox* comboBox)
    : TCustomMaskEdit(comboBox, comboBox), FComboBox(comboBox)
{
    setFrame(false);
    // The edit selects on its own when it gets the focus (focusInEvent).
    SetAutoSelect(false);
    // Every change, typed or set, comes through here; TextChanged drops the ones made by
    // SetEditText.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TComboEdit::SetCaretHidden(bool hidden)
{
    if (hidden == FCaretHidden)
        return;
    FCaretHidden = hidden;
    // why: a line edit has no switch for its caret; it draws none while it is read-only.
    setReadOnly(hidden);
}

void TComboEdit::SetEditText(const QString& text)
{
    // A programmatic text cancels any pending retype selection, and FModified is cleared
    // afterwards, so the icon comes back (IconShown needs an unmodified edit).
    FRetypeFrom = -1;
    FSettingText = true;
    setText(text);
    FSettingText = false;
    FModified = false;
}

void TComboEdit::TextChanged()
{
    if (FSettingText)
        return;
    // On the first user edit, the shown folder is cloned, so that relative text is resolved
    // against the folder shown before typing began; the repaint hides the icon.
    if (!FModified) {
        FModified = true;
        FSavedNamespace = FComboBox->Namespace() ? FComboBox->Namespace()->CloneNamespace() : nullptr;
        FComboBox->Repaint();
    }
    FComboBox->EditChanged();
}

void TComboEdit::keyPressEvent(QKeyEvent* event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    // The autocomplete list is closed first because DropTree only closes that list when it is
    // open, so one Alt+Down would otherwise not open the tree.
    if (alt && event->key() == Qt::Key_Down) {
        FComboBox->AutoCompleteDropDown()->CloseUp(false);
        FComboBox->DropTree();
        return;
    }
    // Enter is consumed even when the box is inactive, so it never reaches the base edit.
    if (!alt && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (FComboBox->Active())
            FComboBox->InterpretEditText();
        return;
    }
    // The tree's own keys never get here: what does is typing, which takes the edit back.
    FRetypeFrom = -1;
    SetCaretHidden(false);
    // The flag brackets the base handling so that textChanged raised by this key is seen by
    // EditChanged as typing; changes made any other way do not open the autocomplete list.
    FKeyIsDown = true;
    TCustomMaskEdit::keyPressEvent(event);
    FKeyIsDown = false;
}

void TComboEdit::mousePressEvent(QMouseEvent* event)
{
    FRetypeFrom = -1;
    TCustomMaskEdit::mousePressEvent(event);
}

void TComboEdit::focusInEvent(QFocusEvent* event)
{
    FSavedPalette = palette();
    TCustomMaskEdit::focusInEvent(event);
    // A pending retype selection runs from FRetypeFrom to the end, e.g. 8 in "/home/u/nope/x" (14
    // characters) selects "nope/x".
    if (FRetypeFrom >= 0) {
        setSelection(FRetypeFrom, static_cast<int>(text().size()) - FRetypeFrom);
        FRetypeFrom = -1;
    } else {
        selectAll();
    }
}

void TComboEdit::SelectForRetyping(int start)
{
    setSelection(start, static_cast<int>(text().size()) - start);
    // With the focus already here the selection stands; otherwise it is remembered, because
    // focusInEvent would select all instead.
    FRetypeFrom = hasFocus() ? -1 : start;
}

void TComboEdit::focusOutEvent(QFocusEvent* event)
{
    TCustomMaskEdit::focusOutEvent(event);
    setPalette(FSavedPalette);
    FComboBox->Repaint();
}

void TComboEdit::ShowInvalidPath(const QString& path)
{
    if (FComboBox->OnInvalidPath)
        FComboBox->OnInvalidPath(FComboBox, path);
    else
        WideShowWarning(this, QString::fromLatin1(InvalidPathCaption), InvalidPathMessage(path));
    // The longest leading part that names a folder stays; the rest is selected for retyping.
    const QString full = FComboBox->ResolveTyped(path);
    const int offset = static_cast<int>(full.size() - path.size());
    int keep = 0;
    for (qsizetype slash = full.lastIndexOf(u'/'); slash >= 0; slash = full.lastIndexOf(u'/', slash - 1)) {
        const QString part = full.left(slash == 0 ? 1 : slash);
        if (WideDirectoryExists(part)) {
            keep = std::max(0, static_cast<int>(slash) + 1 - offset);
            break;
        }
        // This stops at the root: a search from slash - 1 = -1 would count from the end of the
        // string again and loop.
        if (slash == 0)
            break;
    }
    SelectForRetyping(keep);
}

// ---- combo box

TCustomShellExplorerCombobox::TCustomShellExplorerCombobox(TComponent* AOwner, QWidget* parent)
    : TCustomControl(AOwner, parent)
{
    // The edit starts disabled; only SetActive, SetEnabled and changeEvent enable it, and they
    // need the box to be both active and enabled.
    resize(300, 23);
    FEdit = new TComboEdit(this);
    FEdit->setEnabled(false);
    FExplorerDropDown = new TPopupExplorerDropDown(this, this);
    FExplorerDropDown->Tree()->TreeOptions().SetPaintOptions(
        FExplorerDropDown->Tree()->TreeOptions().PaintOptions().Include(toShowBackground));
    FExplorerOptions = std::make_unique<TPopupExplorerOptions>(FExplorerDropDown);
    FAutoCompleteDropDown = new TPopupAutoCompleteDropDown(this, this);
    FAutoCompleteOptions = std::make_unique<TPopupAutoCompleteOptions>(FAutoCompleteDropDown);
    SetColor(clWindow);
    SetComboOptions(coThemeAware | coSelectCurrentFolder);
    FEdit->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::NoFocus);
    // The box itself never takes the focus; it passes the focus to the edit.
    setFocusProxy(FEdit);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FFramed = true;
    if (!FNamespace && KnownNamespaces().DesktopFolder)
        SetPath(KnownNamespaces().DesktopFolder.get());
    AdjustHeight();
    LayoutEdit();
    UpdateEditText(false);
}

TCustomShellExplorerCombobox::~TCustomShellExplorerCombobox()
{
    // The change link is removed and both drop-downs are closed before the members they use are
    // destroyed.
    VETChangeDispatch().UnRegisterChangeLink(this, this, TLinkMatch::Either);
    FAutoCompleteDropDown->CloseUp(false);
    FExplorerDropDown->CloseUp(false);
}

void TCustomShellExplorerCombobox::SetPath(TNamespace* ns)
{
    // The test is by pointer, so a different object for the same folder is still taken. A clone is
    // stored, so callers keep their own object and may pass a temporary, as GoToFolderPath does.
    if (ns && ns == FNamespace.get())
        return;
    if (!ns && !FNamespace)
        return;
    FNamespace = ns ? ns->CloneNamespace() : nullptr;
    // A real folder drops the file icon that OpenFile set.
    if (FNamespace)
        FIconOverride = -1;
    // The edit and linked controls follow only while active, but OnPathChange fires in either
    // case.
    if (FActive) {
        UpdateEditText(true);
        Repaint();
        if (FNamespace)
            DispatchPathChange(FNamespace->AbsolutePIDL());
    }
    DoPathChange();
}

bool TCustomShellExplorerCombobox::BrowseToPath(const QString& path)
{
    FEdit->SetEditText(path);
    InterpretEditText();
    // ResolveTyped still uses the folder that InterpretEditText saved before navigating. A typed
    // file is opened and clears the path, so this then answers false.
    return FNamespace && FNamespace->ParsingPath() == ResolveTyped(path);
}

void TCustomShellExplorerCombobox::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    UpdateEditText(true);
    Repaint();
    if (FActive && FNamespace)
        DispatchPathChange(FNamespace->AbsolutePIDL());
    FEdit->setEnabled(FActive && isEnabled());
}

void TCustomShellExplorerCombobox::UpdateEditText(bool select)
{
    // An inactive box, or one without a folder, shows empty text.
    QString text = FNamespace && FActive ? FNamespace->DisplayNameNormal() : QString();
    FEdit->SetEditText(text);
    if (select)
        FEdit->selectAll();
    FEdit->update();
}

void TCustomShellExplorerCombobox::SetComboOptions(std::uint8_t value)
{
    // The XOR keeps only the toggled bits, so unchanged options are not pushed to the drop-downs
    // again.
    const std::uint8_t changed = value ^ FComboOptions;
    FComboOptions = value;
    if (changed & coThemeAware) {
        for (TDropDownWnd* dropDown : {static_cast<TDropDownWnd*>(FExplorerDropDown),
                                       static_cast<TDropDownWnd*>(FAutoCompleteDropDown)}) {
            TPopupOptions options = dropDown->Options();
            if (value & coThemeAware)
                options.Include(TPopupOption::poThemeAware);
            else
                options.Exclude(TPopupOption::poThemeAware);
            dropDown->SetOptions(options);
        }
        FThemesActive = value & coThemeAware;
        Repaint();
    }
    if (changed & coThreadedImages) {
        TVETImageOptions images = FExplorerDropDown->Tree()->VETImageOptions();
        if (value & coThreadedImages)
            images.Include(toThreadedImages);
        else
            images.Exclude(toThreadedImages);
        FExplorerDropDown->Tree()->SetVETImageOptions(images);
    }
}

void TCustomShellExplorerCombobox::SetFramed(bool value)
{
    FFramed = value;
    Invalidate();
}

void TCustomShellExplorerCombobox::SetEnabled(bool value)
{
    TCustomControl::SetEnabled(value);
    FEdit->setEnabled(value && FActive);
    Repaint();
}

void TCustomShellExplorerCombobox::DispatchPathChange(PCItemIDList list)
{
    VETChangeDispatch().DispatchChange(this, list);
}

void TCustomShellExplorerCombobox::DoPathChange()
{
    if (OnPathChange)
        OnPathChange(this, FNamespace.get());
}

// ---- layout

TRect TCustomShellExplorerCombobox::InnerRect() const
{
    // With themes, the inset is the style's frame width plus one; the classic panel uses 2 pixels.
    const int inset = FThemesActive ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1 : 2;
    return {inset, inset, Width() - inset, Height() - inset};
}

TRect TCustomShellExplorerCombobox::ButtonRect() const
{
    const TRect inner = InnerRect();
    // The drop button is one scroll bar wide, at the right of the inner area.
    return {inner.Right - ScrollBarWidth(), inner.Top, inner.Right, inner.Bottom};
}

TRect TCustomShellExplorerCombobox::IconRect() const
{
    const TRect inner = InnerRect();
    const int size = SmallSysImages()->Height();
    const int top = inner.Top + (inner.Height() - size) / 2;
    return {inner.Left + 2, top, inner.Left + 2 + size, top + size};
}

TRect TCustomShellExplorerCombobox::EditRect() const
{
    const TRect inner = InnerRect();
    // An empty edit is measured with sample text, so its height does not collapse when cleared.
    const QString sample = FEdit->text().isEmpty() ? QStringLiteral("C:\\") : FEdit->text();
    const int textHeight = QFontMetrics(font()).boundingRect(sample).height();
    const int top = inner.Top + std::max(0, (inner.Height() - textHeight) / 2);
    // The edit spans from 4 pixels past the icon to 1 pixel before the button, vertically centred,
    // and no lower than the inner bottom.
    return {IconRect().Right + 4, top, ButtonRect().Left - 1, std::min(inner.Bottom, top + textHeight)};
}

void TCustomShellExplorerCombobox::LayoutEdit()
{
    const QRect r = EditRect().ToQt();
    if (FEdit->geometry() != r)
        FEdit->setGeometry(r);
}

int TCustomShellExplorerCombobox::RequiredHeight() const
{
    // Example: a font height of 13 gives 21, so 23 is used; a height of 18 gives 26.
    return std::max(23, QFontMetrics(font()).height() + 8);
}

QSize TCustomShellExplorerCombobox::sizeHint() const
{
    return {300, RequiredHeight()};
}

QSize TCustomShellExplorerCombobox::minimumSizeHint() const
{
    return {ScrollBarWidth() + SmallSysImages()->Height() + 40, RequiredHeight()};
}

void TCustomShellExplorerCombobox::AdjustHeight()
{
    const int required = RequiredHeight();
    // The box only grows to fit; a taller box is left as it is.
    if (Height() < required)
        resize(Width(), required);
    FExplorerDropDown->setFont(font());
    FAutoCompleteDropDown->setFont(font());
}

void TCustomShellExplorerCombobox::Resize()
{
    TCustomControl::Resize();
    LayoutEdit();
}

void TCustomShellExplorerCombobox::changeEvent(QEvent* event)
{
    TCustomControl::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        AdjustHeight();
        LayoutEdit();
    } else if (event->type() == QEvent::EnabledChange) {
        FEdit->setEnabled(isEnabled() && FActive);
    }
}

// ---- painting

bool TCustomShellExplorerCombobox::IconShown() const
{
    return FActive && !FEdit->Modified();
}

int TCustomShellExplorerCombobox::ShownIconIndex()
{
    if (!IconShown())
        return -1;
    // With a folder, its icon is used and the override is dropped; without one (after OpenFile),
    // the override shows, and -1 means no icon.
    if (FNamespace) {
        FIconOverride = -1;
        return FNamespace->IconIndexFor(false);
    }
    return FIconOverride;
}

void TCustomShellExplorerCombobox::Paint()
{
    PaintTo(*Canvas().Handle());
}

void TCustomShellExplorerCombobox::PaintTo(QPainter& painter)
{
    painter.save();
    painter.setClipRect(rect());
    const QColor color = ToQColor(Color());
    const TRect inner = InnerRect();
    if (FThemesActive) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        frame.state |= QStyle::State_Sunken;
        if (!isEnabled())
            frame.state &= ~QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
        // The inner area is filled after the frame is drawn, so the style's edge stays visible
        // around it.
        painter.fillRect(inner.ToQt(), color);
    } else if (FFramed) {
        painter.fillRect(rect(), color);
        qDrawWinPanel(&painter, rect(), palette(), true);
    } else {
        painter.fillRect(rect(), color);
    }
    const int icon = ShownIconIndex();
    if (icon >= 0) {
        TCanvas canvas(&painter);
        const TRect r = IconRect();
        SmallSysImages()->Sync();
        SmallSysImages()->Draw(canvas, r.Left, r.Top, icon, isEnabled());
    }
    QStyleOption button;
    button.initFrom(this);
    button.rect = ButtonRect().ToQt();
    button.state = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
    const bool pressed = FButtonState & bsPressed;
    if (pressed)
        button.state |= QStyle::State_Sunken;
    if (FButtonState & bsHot)
        button.state |= QStyle::State_MouseOver;
    if (FThemesActive) {
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &button, &painter, this);
        // At rest, the themed button gets a raised 1-pixel shade over the style's panel.
        if (!pressed && !(FButtonState & bsHot))
            qDrawShadePanel(&painter, button.rect, palette(), false, 1);
    } else {
        painter.fillRect(button.rect, palette().color(QPalette::Button));
        if (pressed)
            qDrawPlainRect(&painter, button.rect, palette().color(QPalette::Dark));
        else
            qDrawWinButton(&painter, button.rect, palette(), false);
    }
    QStyleOption arrow = button;
    // The arrow is inset 3 pixels and shifts 1 pixel down and right while pressed.
    arrow.rect = button.rect.adjusted(3, 3, -3, -3);
    if (pressed)
        arrow.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    painter.restore();
}

// ---- mouse

void TCustomShellExplorerCombobox::SetButtonState(std::uint8_t state)
{
    if (state == FButtonState)
        return;
    FButtonState = state;
    Repaint();
}

void TCustomShellExplorerCombobox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !ButtonRect().Contains({x, y}))
        return;
    // A click on the button while the tree is open only closes it; it does not reopen it.
    if (FExplorerDropDown->Dropped()) {
        FExplorerDropDown->CloseUp(false);
        return;
    }
    SetButtonState(FButtonState | bsPressed);
    DropTree();
}

void TCustomShellExplorerCombobox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    SetButtonState(0);
}

void TCustomShellExplorerCombobox::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    const bool over = ButtonRect().Contains({x, y});
    std::uint8_t state = FButtonState;
    if (over) {
        state |= bsHot;
        // Leaving while pressed turns bsPressed into bsPressedOutside, so the button draws raised;
        // coming back over it makes it pressed again.
        if (state & bsPressedOutside)
            state = (state & ~bsPressedOutside) | bsPressed;
    } else {
        state &= ~bsHot;
        if (state & bsPressed)
            state = (state & ~bsPressed) | bsPressedOutside;
    }
    SetButtonState(state);
}

void TCustomShellExplorerCombobox::DblClick()
{
    TCustomControl::DblClick();
    const QPoint p = mapFromGlobal(QCursor::pos());
    // A double-click left of the edit, on the icon area, opens the tree.
    if (p.x() < EditRect().Left)
        DropTree();
}

void TCustomShellExplorerCombobox::WndProc(TMessage& message)
{
    if (message.Msg == CM_MOUSELEAVE)
        SetButtonState(FButtonState & ~bsHot);
    TCustomControl::WndProc(message);
}

// ---- drop-downs

void TCustomShellExplorerCombobox::DropTree()
{
    // While the autocomplete list is open, the button and Alt+Down only close it; an inactive box
    // opens nothing.
    if (FAutoCompleteDropDown->Dropped()) {
        FAutoCompleteDropDown->CloseUp(false);
        return;
    }
    if (!FActive)
        return;
    FEdit->deselect();
    // The caret stays hidden, with the edit read-only, while the tree is open; DropDownClosed
    // restores it.
    FEdit->SetCaretHidden(true);
    FExplorerDropDown->SetSelectTarget(FComboOptions & coSelectCurrentFolder);
    FExplorerDropDown->SetTargetPIDL(FNamespace ? FNamespace->AbsolutePIDL() : nullptr);
    // why: as wide as the whole box, which it hangs under, rather than only its edit.
    FExplorerDropDown->DropDown(FEdit, this, QSize(Width(), 0));
}

void TCustomShellExplorerCombobox::DropDownClosed(TDropDownWnd* dropDown)
{
    // Closing either drop-down resets the button, but only the tree's closing gives the edit back
    // its focus and selection.
    SetButtonState(0);
    if (dropDown == FExplorerDropDown) {
        FEdit->setFocus(Qt::OtherFocusReason);
        FEdit->selectAll();
        FEdit->SetCaretHidden(false);
    }
}

void TCustomShellExplorerCombobox::EditChanged()
{
    // Only key-driven changes on an active box open the list, and the tree is closed first.
    if (!FEdit->KeyIsDown() || !FActive)
        return;
    FExplorerDropDown->CloseUp(false);
    FAutoCompleteDropDown->DropDown(FEdit, this, QSize(Width(), 0));
    FAutoCompleteDropDown->UpdateList(FEdit->text());
}

void TCustomShellExplorerCombobox::ShowCompletion(const QString& text)
{
    // setText is used, not SetEditText, so the edit counts as modified; with no key down,
    // EditChanged returns early and no new lookup starts.
    FEdit->setText(text);
    FEdit->setCursorPosition(static_cast<int>(text.size()));
}

// ---- interpreting the typed text

// why: the file system has no drive letters and no UNC names, so one or two typed characters get
// no ":\" and a leading "\\" means nothing; virtual folders have "scheme:///" addresses instead.
QString TCustomShellExplorerCombobox::ResolveTyped(const QString& text) const
{
    if (text.startsWith(u'/') || text.contains(QStringLiteral(":///")))
        return text;
    // why: a relative text means a place below the folder the box shows, not below the
    // program's working folder.
    TNamespace* base = FEdit->SavedNamespace() ? FEdit->SavedNamespace() : FNamespace.get();
    const QString folder = base ? QString::fromStdString(PIDLToFileSystemPath(base->AbsolutePIDL())) : QString();
    // Without a file-system folder, or at the desktop, the text is returned unchanged.
    if (folder.isEmpty() || base->IsDesktop())
        return text;
    return WideIncludeTrailingBackslash(folder) + text;
}

bool TCustomShellExplorerCombobox::GoToFolderPath(const QString& path)
{
    TPIDLHolder list(PathToPIDL(path));
    if (!list)
        return false;
    // Ownership of the id passes to `ns`; SetPath clones it, so the local object may go.
    TNamespace ns(list.Release());
    SetPath(&ns);
    return true;
}

bool TCustomShellExplorerCombobox::GoToNamedItem(TNamespace& folder, const QString& name, bool foldersOnly)
{
    std::unique_ptr<TNamespace> found;
    // Folders are always listed, files only when foldersOnly is false, and hidden items never. The
    // callback always returns false, keeps a match by moving it out, and stops the walk at the
    // first name that matches without regard to case.
    folder.EnumerateFolderEx(true, !foldersOnly, false, [&](TNamespace& parent, PItemIDList relative, bool& terminate) {
        auto item = std::make_unique<TNamespace>(PIDLMgr().AppendPIDL(parent.AbsolutePIDL(), relative));
        PIDLMgr().FreePIDL(relative);
        if (WideCompareText(item->DisplayNameNormal(), name) == 0) {
            found = std::move(item);
            terminate = true;
        }
        return false;
    });
    if (!found)
        return false;
    // A folder is shown; a file is opened only when files are allowed and the path names an
    // existing file.
    if (found->IsFolderItem()) {
        SetPath(found.get());
        FEdit->selectAll();
        return true;
    }
    const QString path = found->ParsingPathForAddressBar();
    return !foldersOnly && WideFileExists(path) && OpenFile(path, FEdit->text());
}

bool TCustomShellExplorerCombobox::OpenFile(const QString& path, const QString& typed)
{
    TPIDLHolder list(PathToPIDL(path));
    if (!list)
        return false;
    TNamespace file(list.Release());
    // The path is cleared so the box shows the typed text with the override icon; SetEditText then
    // clears FModified, so that icon is drawn.
    SetPath(nullptr);
    FIconOverride = DefaultSystemImageIndex(4);
    file.ShellExecuteNamespace(QString(), QString(), false, false);
    FEdit->SetEditText(typed);
    FEdit->selectAll();
    Repaint();
    return true;
}

void TCustomShellExplorerCombobox::InterpretEditText()
{
    // The saved folder is refreshed before resolving, so relative text is resolved against the
    // folder shown now.
    FEdit->FSavedNamespace = FNamespace ? FNamespace->CloneNamespace() : nullptr;
    const QString text = FEdit->text();
    if (text.isEmpty())
        return;
    TKnownNamespaces& known = KnownNamespaces();
    const QString path = ResolveTyped(text);
    // A virtual address is either shown or reported; no other reading is tried.
    if (path.contains(QStringLiteral(":///"))) {
        if (!GoToFolderPath(path))
            ReportInvalidPath(text);
        return;
    }
    // If no id can be made for an existing folder, the other readings are still tried.
    if (path.startsWith(u'/') && WideDirectoryExists(path)) {
        if (GoToFolderPath(path)) {
            FEdit->selectAll();
            return;
        }
    }
    // A special folder named by its display name: the desktop's folders, then Computer's.
    for (TNamespace* folder : {known.DesktopFolder.get(), known.MyComputerFolder.get()})
        if (folder && GoToNamedItem(*folder, text, true))
            return;
    if (path.startsWith(u'/') && WideFileExists(path) && OpenFile(path, text))
        return;
    // Last resort: the desktop's own name, then any desktop item, including files, before the text
    // is reported as invalid.
    if (known.DesktopFolder) {
        if (WideCompareText(text.toUpper(), known.DesktopFolder->DisplayNameNormal()) == 0) {
            SetPath(known.DesktopFolder.get());
            return;
        }
        if (GoToNamedItem(*known.DesktopFolder, text, false))
            return;
    }
    ReportInvalidPath(text);
}

void TCustomShellExplorerCombobox::ReportInvalidPath(const QString& text)
{
    FEdit->ShowInvalidPath(text);
}
