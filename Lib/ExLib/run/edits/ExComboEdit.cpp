/*
 * Builds a single-line masked edit with a push button in a child container flush with its right
 * inner edge; PlaceButton sizes that container and ApplyTextRect turns its width into a right text
 * margin. A button click runs OnClick, then InnerButtonClick, then HandleButton, which either
 * closes the open popup or calls RunButtonAction. RunButtonAction asks PreparePopup for a window
 * (descendants supply it through SetPopup), places it below or above the edit and shows it.
 * ClosePopup reads ReadPopupValue, hides the window, restores the read-only state and may take the
 * value. Auto-completion uses a QCompleter fed from FItems, a TabStepper filter on its list, and
 * AppendCompletion queued after each user edit.
 */
#include "ExLib/run/edits/ExComboEdit.h"

#include "ExLib/run/edits/ExComboEditActionLink.h"

#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/controls/ExThemes.h"

#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// A picture with dark pixels where `dark` says, on white.
QImage MonoPicture(int width, int height, const std::function<bool(int, int)>& dark)
{
    // Every pixel is written below, so the image needs no initial fill.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, dark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

} // namespace

// Draws the edit as the application's style does, with the caret width the edit chose: the
// edit draws its text cursor as wide as its style says.
class TExEditCaretStyle : public QProxyStyle {
public:
    // Read by pixelMetric on every query; MakeEditCaret changes it and then sends a StyleChange so
    // the edit reads it again.
    int Width = 1;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Every other metric is left to the proxied style.
        return metric == PM_TextCursorWidth ? Width : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Example for a 21-pixel button: width 15, gap clamp(4, 1, 3) = 3, first (15 - 6 - 6) / 2 = 1, so
// the dots cover x 1-2, 6-7 and 11-12 on rows 1 and 2 of the 4 rows.
QImage EllipsisGlyph(int buttonWidth)
{
    // A button 7 pixels wide or narrower still gets a picture 1 pixel wide.
    const int width = std::max(1, buttonWidth - 6);
    const int gap = std::clamp((width - 6) / 2, 1, 3);
    const int first = (width - 6 - 2 * gap) / 2;
    return MonoPicture(width, 4, [&](int x, int y) {
        if (y < 1 || y > 2)
            return false;
        for (int dot = 0; dot < 3; ++dot) {
            const int left = first + dot * (2 + gap);
            if (x >= left && x < left + 2)
                return true;
        }
        return false;
    });
}

QImage ComboArrowGlyph()
{
    // A downward triangle: row 0 is dark from x 0 to 6, row 1 from 1 to 5, row 2 from 2 to 4, and
    // row 3 only at x 3.
    return MonoPicture(7, 4, [](int x, int y) { return x >= y && x < 7 - y; });
}

// ---- TExEditButton

TExEditButton::TExEditButton(TExCustomComboEdit* edit, QWidget* parent)
    : TExImageSpeedButton(edit, parent), FEdit(edit)
{
    SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
    // Unlike other speed buttons, the edit's button hints as the edit does.
    SetParentShowHint(true);
}

void TExEditButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TExImageSpeedButton::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !FEdit)
        return;
    // Records whether this press closes an open popup, so that the Click following the release
    // does not open it again.
    NoAction = FEdit->PopupVisible();
    if (FEdit->PopupVisible())
        FEdit->ClosePopup(Standard);
    else if ((FEdit->focusPolicy() & Qt::TabFocus) && FEdit->CanFocus() && !FEdit->Focused())
        FEdit->SetFocus();
}

void TExEditButton::Click()
{
    // The flag is consumed by exactly one Click.
    if (NoAction) {
        NoAction = false;
        return;
    }
    TExImageSpeedButton::Click();
}

void TExEditButton::Paint()
{
    // An exclusive button counts as pressed, both for the theme state and for skipping the bevel
    // below.
    const bool down = State() == TExButtonState::bsDown || State() == TExButtonState::bsExclusive;
    // A themed drop-down button draws the combo drop-down element in place of the speed button's
    // own face.
    if (CurrentThemeServices().ThemesEnabled() && ThemedDropDown) {
        const TThemedState state = !Enabled() ? TThemedState::Disabled
                                   : down     ? TThemedState::Pressed
                                   : Hot()    ? TThemedState::Hot
                                              : TThemedState::Normal;
        CurrentThemeServices().DrawElement(
            *Canvas().Handle(), TExThemeServices::GetElementDetails(TThemedElement::ComboDropDown, state), ClientRect(),
            this);
    } else {
        TExImageSpeedButton::Paint();
    }
    // Only a button that is not pressed gets the left bevel: a button-face line at x 0 and a
    // highlight line at x 1, which set it off from the text.
    if (down)
        return;
    TCanvas& canvas = Canvas();
    canvas.Pen().SetColor(clBtnFace);
    canvas.MoveTo(0, 0);
    canvas.LineTo(0, Height() - 1);
    canvas.Pen().SetColor(clBtnHighlight);
    canvas.MoveTo(1, 1);
    canvas.LineTo(1, Height() - 2);
}

void TExEditButton::contextMenuEvent(QContextMenuEvent* event)
{
    // An accepted context-menu event does not propagate to the parent, so right-clicking the
    // button opens neither its menu nor the edit's.
    event->accept(); // no context menu on the button
}

// ---- TExCustomComboEdit

TExCustomComboEdit::TExCustomComboEdit(TComponent* AOwner, QWidget* parent)
    : TExExCustomMaskEdit(AOwner, parent), FCaretStyle(std::make_unique<TExEditCaretStyle>()),
      FItems(std::make_unique<TStringList>())
{
    // The edit does not own the style it is given; FCaretStyle does, and the destructor detaches
    // it before it is freed.
    setStyle(FCaretStyle.get());
    // The default 121 x 21 size goes with a 21 x 17 button, the same width as FSavedWidth's
    // default.
    resize(121, 21);
    SetControlStyle(ControlStyle() + TControlStyle{csCaptureMouse});
    // The container is a child of the edit and the button sits at (0, 0) inside it, so moving the
    // container moves the button.
    auto* container = new TWinControl(nullptr, this);
    container->SetControlStyle(container->ControlStyle() + TControlStyle{csReplicatable});
    container->resize(21, 17);
    FContainer = container;
    FButton = new TExEditButton(this, container);
    FButton->SetBounds(0, 0, 21, 17);
    // Clicks go through InnerButtonClick, so a read-only edit ignores them.
    FButton->OnClick = [this](TObject*) { InnerButtonClick(); };
    container->show();
    FButton->show();
    ApplyDisabledColors();
    PlaceButton();
    // textEdited fires only for user edits, not for setText. The queued call runs once the key's
    // own handling, including the completer's, is done; the text() == typed check skips it if the
    // text changed in between.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // why: after the key's own handling, which the completer's takes part in
        QMetaObject::invokeMethod(
            this,
            [this, typed] {
                try {
                    if (text() == typed)
                        AppendCompletion(typed);
                } catch (...) {
                    // Exceptions cannot leave a queued call running from the event loop, so they
                    // are handed to the application here.
                    HandleCurrentException();
                }
            },
            Qt::QueuedConnection);
    });
    // The completion list follows the items as they change.
    FItems->OnChange = [this](TObject*) {
        // Each change builds a new model parented to the completer; nothing happens before a
        // completer exists.
        if (FCompleter)
            FCompleter->setModel(CompletionSource());
    };
    // Cleared last, so SetButtonWidth's check against the edit's width stays off throughout
    // construction.
    FConstructing = false;
}

TExCustomComboEdit::~TExCustomComboEdit()
{
    // Marks the edit as destroying, so Notification no longer touches the button.
    Destroying();
    FPopupVisible = false;
    if (FButton)
        FButton->OnClick = nullptr;
    // The completer is detached from the line edit before its owning pointer frees it.
    setCompleter(nullptr);
    FTabStepper.reset();
    // The connection is cut before the link is freed, so a later destroyed signal from the action
    // cannot reach a dead link.
    QObject::disconnect(FActionGone);
    FActionLink.reset();
    if (FImages)
        FImages->RemoveFreeNotification(this);
    // invariant: the edit never outlives the style it draws with.
    setStyle(nullptr);
}

TCustomImageList& TExCustomComboEdit::StockImages()
{
    // A function-local static: one list of 14 x 12 pictures shared by every combo edit, created on
    // first use.
    static TCustomImageList images(nullptr, 14, 12);
    return images;
}

// ---- button

int TExCustomComboEdit::ButtonWidth() const
{
    // While the button is hidden, the width it will get back is reported.
    if (!FShowButton)
        return FSavedWidth;
    // A width below 2 hides the button: then it has none.
    return FContainer->isVisibleTo(const_cast<TExCustomComboEdit*>(this)) ? FButton->Width() : 0;
}

void TExCustomComboEdit::SetButtonWidth(int value)
{
    // With the button hidden, the width is only stored for SetShowButton to apply later.
    if (!FShowButton) {
        FSavedWidth = value;
        return;
    }
    const bool shown = FContainer->isVisibleTo(this);
    if (shown && value == FButton->Width())
        return;
    // Example: a width of 1 stores the current width (say 21) and hides the container; a later
    // width of 2 or more shows it again.
    if (value < 2) {
        if (shown)
            FSavedWidth = FButton->Width();
        FContainer->hide();
        ApplyTextRect();
        return;
    }
    // A button as wide as the edit would leave no room for text.
    if (!FConstructing && value >= width())
        return;
    ApplyButtonWidth(value);
}

void TExCustomComboEdit::ApplyButtonWidth(int value)
{
    FContainer->show();
    FButton->resize(value, FButton->Height());
    PlaceButton();
    ChooseButtonPicture();
}

void TExCustomComboEdit::SetShowButton(bool value)
{
    if (value == FShowButton)
        return;
    if (value) {
        FShowButton = true;
        // Shows the container again at the width saved when it was hidden.
        ApplyButtonWidth(FSavedWidth);
    } else {
        // Read before FShowButton turns false, since ButtonWidth would otherwise return
        // FSavedWidth itself.
        FSavedWidth = ButtonWidth();
        FContainer->hide();
        FShowButton = false;
        ApplyTextRect();
    }
}

void TExCustomComboEdit::SetButtonFlat(bool value)
{
    FButton->SetFlat(value);
    // Only the themed drop-down picture depends on flatness, so only that kind is chosen again.
    if (CurrentThemeServices().ThemesEnabled() && FImageKind == TExImageKind::ikDropDown)
        ChooseButtonPicture();
}

void TExCustomComboEdit::PlaceButton()
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The contents rectangle under the current style, that is, the area inside the frame.
    const QRect inner = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // The container lies inside the frame, flush with its right and upper edges.
    const int w = FButton->Width();
    const QRect area = hasFrame() ? inner : rect();
    // QRect::right is inclusive: for an area ending at x 118 and a 21-pixel button the container
    // spans x 98 to 118.
    FContainer->setGeometry(area.right() + 1 - w, area.top(), w, area.height());
    FButton->SetBounds(0, 0, w, area.height());
    // The hook runs before the margins are computed, so a descendant can move the container and
    // still have the text follow it.
    PlaceButtonHook();
    ApplyTextRect();
}

void TExCustomComboEdit::RelayoutEdit()
{
    PlaceButton();
}

void TExCustomComboEdit::AddButtonMargin(int& /*left*/, int& right)
{
    if (FShowButton && FContainer->isVisibleTo(this))
        right += FContainer->width() + 2;
}

void TExCustomComboEdit::ApplyTextRect()
{
    // The edit grows to its font: the text's height and room for the frame (8 pixels, 6 flat).
    const int wanted = FontTextHeight() + (hasFrame() ? 8 : 6);
    // Only grows, and not while loading, so a stored height survives reading the form.
    if (Height() < wanted && !ComponentState().Contains(csLoading))
        resize(Width(), wanted);
    int left = 0;
    int right = 0;
    AddButtonMargin(left, right);
    setTextMargins(left, 0, right, 0);
}

int TExCustomComboEdit::FontTextHeight() const
{
    return QFontMetrics(font()).height();
}

int TExCustomComboEdit::MinimumHeight() const
{
    // Example: a 13-pixel font gives at least 18 framed and 13 flat, below what ApplyTextRect asks
    // for.
    return FontTextHeight() + (hasFrame() ? 4 + 1 : 0);
}

void TExCustomComboEdit::Resized()
{
    // A short edit is only resized here; the button is not placed in this call.
    if (Height() < MinimumHeight()) {
        resize(Width(), MinimumHeight());
        return;
    }
    PlaceButton();
    TExExCustomMaskEdit::Resized();
}

void TExCustomComboEdit::SetFlat(bool value)
{
    // Flat means no frame; the frame changes the contents rectangle, so the button is placed
    // again.
    setFrame(!value);
    RelayoutEdit();
}

void TExCustomComboEdit::ChooseButtonPicture()
{
    // A hidden button keeps whatever picture it had.
    if (!FShowButton)
        return;
    if (FImageKind == TExImageKind::ikDropDown || FImageKind == TExImageKind::ikEllipsis) {
        // The built-in pictures replace any image-list picture with a single glyph.
        FButton->SetImageIndex(-1);
        FButton->GlyphObject().SetNumGlyphs(1);
    }
    if (FImageKind == TExImageKind::ikDropDown) {
        // The themed look needs themes on and a raised button; the theme then draws the arrow, so
        // the glyph is left empty.
        FButton->ThemedDropDown = CurrentThemeServices().ThemesEnabled() && !FButton->Flat();
        FButton->GlyphObject().SetGlyph(FButton->ThemedDropDown ? QImage() : ComboArrowGlyph());
    } else if (FImageKind == TExImageKind::ikEllipsis) {
        FButton->ThemedDropDown = false;
        // The dots depend on the button's width, which is why every width change calls here
        // through ApplyButtonWidth.
        FButton->GlyphObject().SetGlyph(EllipsisGlyph(FButton->Width()));
    }
    FButton->Invalidate();
}

void TExCustomComboEdit::SetImageKind(TExImageKind kind)
{
    if (kind == FImageKind)
        return;
    FImageKind = kind;
    // Cleared first so that a kind other than drop-down never keeps the themed face.
    FButton->ThemedDropDown = false;
    ChooseButtonPicture();
    switch (kind) {
    case TExImageKind::ikCustom:
        // The custom images, index and glyph count kept by the edit are handed back to the button.
        FButton->SetImages(FImages);
        FButton->SetImageIndex(FImageIndex);
        FButton->GlyphObject().SetNumGlyphs(FNumGlyphs);
        break;
    case TExImageKind::ikDefault: ApplyStockImage(); break;
    case TExImageKind::ikDropDown:
        // The drop-down button takes the application style's scroll-bar width, subject to
        // SetButtonWidth's checks.
        SetButtonWidth(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        break;
    case TExImageKind::ikEllipsis: break;
    }
}

void TExCustomComboEdit::ApplyStockImage()
{
    // Also called on a system colour change, where only the stock kind has anything to do.
    if (FImageKind != TExImageKind::ikDefault)
        return;
    FButton->GlyphObject().SetGlyph(QImage());
    FButton->SetImages(&StockImages());
    const int index = StockImageIndex();
    FButton->SetImageIndex(index);
    // Only widens: with 14-pixel pictures, 14 + 6 = 20 against 21 leaves the button at 21.
    if (StockImages().ValidIndex(index))
        SetButtonWidth(std::max(StockImages().Width() + 6, FButton->Width()));
}

void TExCustomComboEdit::SetGlyph(const QImage& glyph)
{
    // Switching to custom first restores FImageIndex, so the index is cleared afterwards for the
    // glyph to show.
    SetImageKind(TExImageKind::ikCustom);
    FButton->SetImageIndex(-1);
    FButton->GlyphObject().SetGlyph(glyph);
    // Keeps whatever count the glyph object reports once it holds the new glyph.
    FNumGlyphs = FButton->GlyphObject().NumGlyphs();
}

int TExCustomComboEdit::NumGlyphs() const
{
    // The custom kind reads the button live; other kinds report the count stored for when custom
    // returns.
    return FImageKind == TExImageKind::ikCustom ? FButton->GlyphObject().NumGlyphs() : FNumGlyphs;
}

void TExCustomComboEdit::SetNumGlyphs(int value)
{
    FNumGlyphs = value;
    if (FImageKind == TExImageKind::ikCustom)
        FButton->GlyphObject().SetNumGlyphs(std::min(value, 5));
}

void TExCustomComboEdit::SetImages(TCustomImageList* images)
{
    if (images == FImages)
        return;
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = images;
    // The free notification makes Notification clear FImages when the list is destroyed.
    if (images)
        images->FreeNotification(this);
    else
        FImageIndex = -1;
    // Other kinds keep their pictures; the new list reaches the button when the kind becomes
    // custom.
    if (FImageKind == TExImageKind::ikCustom) {
        FButton->SetImages(images);
        FButton->SetImageIndex(FImageIndex);
    }
}

void TExCustomComboEdit::SetImageIndex(int index)
{
    FImageIndex = index;
    if (FImageKind == TExImageKind::ikCustom)
        FButton->SetImageIndex(index);
}

bool TExCustomComboEdit::ReadLegacyProperty(const std::string& name, const std::string& value)
{
    if (SameTextIgnoringCase(name, "GlyphKind")) {
        // The names follow TExImageKind's order, so each index casts to its kind; an unknown name
        // changes nothing but still counts as read.
        static const char* const kinds[] = {"gkCustom", "gkDefault", "gkDropDown", "gkEllipsis"};
        for (int i = 0; i < 4; ++i)
            if (SameTextIgnoringCase(value, kinds[i]))
                SetImageKind(static_cast<TExImageKind>(i));
        return true;
    }
    if (SameTextIgnoringCase(name, "Ctl3D")) {
        // "True" means a frame; any other value makes the edit flat.
        SetFlat(!SameTextIgnoringCase(value, "True"));
        return true;
    }
    return false;
}

// ---- read-only and direct input

void TExCustomComboEdit::ApplyReadOnly()
{
    // The line edit refuses typing when read-only or without direct input, but only FReadOnly
    // blocks the button.
    setReadOnly(FReadOnly || !FDirectInput);
}

void TExCustomComboEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    ApplyReadOnly();
    if (value)
        SetClipboardCommands(ClipboardCommands());
}

void TExCustomComboEdit::SetDirectInput(bool value)
{
    FDirectInput = value;
    ApplyReadOnly();
}

void TExCustomComboEdit::SetClipboardCommands(TExClipboardCommands value)
{
    // Anything beyond copy becomes copy alone: {caCopy, caPaste} gives {caCopy}, while an empty
    // set stays empty.
    if (FReadOnly && !(value - TExClipboardCommands{caCopy}).Empty())
        value = TExClipboardCommands{caCopy};
    TExExCustomMaskEdit::SetClipboardCommands(value);
}

void TExCustomComboEdit::SetDisabledColor(TColor color)
{
    FDisabledColor = color;
    ApplyDisabledColors();
}

void TExCustomComboEdit::SetDisabledTextColor(TColor color)
{
    FDisabledTextColor = color;
    ApplyDisabledColors();
}

void TExCustomComboEdit::ApplyDisabledColors()
{
    QPalette p = palette();
    // Only the disabled colour group changes; enabled colours stay the palette's.
    p.setColor(QPalette::Disabled, QPalette::Base, ToQColor(FDisabledColor));
    p.setColor(QPalette::Disabled, QPalette::Text, ToQColor(FDisabledTextColor));
    setPalette(p);
    update();
}

void TExCustomComboEdit::SetGroupIndex(int value)
{
    FGroupIndex = value;
    // The other edits of the group are cleared as soon as the index is set.
    ClearGroupMates();
}

void TExCustomComboEdit::ClearGroupMates()
{
    // -1 means no group; the mates are searched among the owner's components, so an ownerless edit
    // has none.
    if (FGroupIndex == -1 || !Owner())
        return;
    for (int i = 0; i < Owner()->ComponentCount(); ++i) {
        auto* other = dynamic_cast<TExCustomComboEdit*>(Owner()->Components(i));
        // Each other combo edit of the same owner and group, with a different name, is emptied.
        if (other && other != this && other->Name() != Name() && other->FGroupIndex == FGroupIndex)
            other->SetText("");
    }
}

// ---- keys, focus, messages

void TExCustomComboEdit::KeyDown(WORD& key, TShiftState shift)
{
    // Any key pressed in the edit clears its group mates, even one that leaves the text unchanged.
    ClearGroupMates();
    if (shift.Contains(ssCtrl) && (key == VK_TAB || key == VK_RETURN)) {
        if (TWinControlCore* form = FormControl())
            form->Perform(WM_KEYDOWN, key, 0);
        key = 0;
        return;
    }
    // Up and Down drop the whole list down while no suggestion shows.
    if ((key == VK_UP || key == VK_DOWN) && shift.Empty() && FCompleter &&
        FAutoCompleteOptions.Contains(acoUpDownKeyDropsList) && !FCompleter->popup()->isVisible()) {
        // An empty prefix makes the completer list every item.
        FCompleter->setCompletionPrefix(QString());
        FCompleter->complete();
        key = 0;
        return;
    }
    TExExCustomMaskEdit::KeyDown(key, shift);
    // Checked after the base handling, so only a key it left unconsumed can click the button, and
    // only while the button is shown.
    if (key != 0 && ShortCut(key, shift) == ClickKey && ButtonWidth() > 0 && FShowButton) {
        InnerButtonClick();
        key = 0;
    }
}

void TExCustomComboEdit::KeyPress(char32_t& key)
{
    // Enter and Escape always count here; Ctrl+Enter (10) only while the popup is open.
    if (key == 13 || key == 27 || (key == 10 && PopupVisible())) {
        if (PopupVisible()) {
            // Escape closes without taking the value; Enter and Ctrl+Enter take it.
            ClosePopup(key != 27);
            key = 0;
            return;
        }
        if (TWinControlCore* form = FormControl())
            form->Perform(CM_DIALOGKEY, key, 0);
        if (key == 13) {
            // Enter reaches the base once and is then swallowed; Escape goes on to the base below.
            TExExCustomMaskEdit::KeyPress(key);
            key = 0;
            return;
        }
    }
    // Tab and line feed are never typed into the text.
    if (key == 9 || key == 10)
        key = 0;
    TExExCustomMaskEdit::KeyPress(key);
}

bool TExCustomComboEdit::SelectsOnEnter() const
{
    // Without direct input, entering the edit never selects its text.
    return FDirectInput && TExExCustomMaskEdit::SelectsOnEnter();
}

void TExCustomComboEdit::FocusReceived(QWidget* previousWindow)
{
    TExExCustomMaskEdit::FocusReceived(previousWindow);
    MakeEditCaret();
}

void TExCustomComboEdit::MakeEditCaret()
{
    // Bold text gets a 2-pixel caret, other fonts 1.
    const int width = font().bold() ? 2 : 1;
    if (width == FCaretStyle->Width)
        return;
    FCaretStyle->Width = width;
    // why: the edit reads the caret's width from its style when the style changes.
    QEvent changed(QEvent::StyleChange);
    QApplication::sendEvent(this, &changed);
}

void TExCustomComboEdit::FocusLost(QWidget* nextWindow)
{
    // Focus moving into the popup or one of its children keeps it open; otherwise a close that
    // drops the value is posted and handled in WndProc.
    if (PopupVisible() && nextWindow != FPopup && !(FPopup && FPopup->isAncestorOf(nextWindow)))
        PostClosePopup(false);
    TExExCustomMaskEdit::FocusLost(nextWindow);
}

void TExCustomComboEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_CUT:
    case WM_PASTE:
        // Cut and paste need direct input and a writable edit; a paste then also clears the group
        // mates.
        if (!FDirectInput || FReadOnly)
            return;
        TExExCustomMaskEdit::WndProc(message);
        if (message.Msg == WM_PASTE)
            ClearGroupMates();
        return;
    case WM_CLEAR:
        // Emptied whatever the clipboard commands and the read-only state: the way to clear a
        // path chosen through the button.
        SetText("");
        return;
    // A nonzero WParam takes the value, as PostClosePopup encodes it.
    case CM_POPUPCLOSEUP: ClosePopup(message.WParam != 0); return;
    case CM_SYSCOLORCHANGE:
        // A theme switch may change the stock picture.
        ApplyStockImage();
        TExExCustomMaskEdit::WndProc(message);
        return;
    default: TExExCustomMaskEdit::WndProc(message);
    }
}

// A disabled edit aligned left shows its text from the start, however long it is.
void TExCustomComboEdit::ShowTextFromStart()
{
    // Applies only to a disabled edit aligned neither right nor centred.
    if (!Enabled() && !(alignment() & (Qt::AlignRight | Qt::AlignHCenter)))
        setCursorPosition(0);
}

void TExCustomComboEdit::Change()
{
    ShowTextFromStart();
    // Descendants hear about the change through one of two hooks, depending on whether the popup
    // is open.
    if (PopupVisible())
        TextChangedWhilePopup();
    else
        PlainTextChanged();
    TExExCustomMaskEdit::Change();
}

void TExCustomComboEdit::EnabledChanged()
{
    TExExCustomMaskEdit::EnabledChanged();
    ShowTextFromStart();
    update();
    // The button is enabled exactly when the edit is.
    FButton->SetEnabled(Enabled());
    if (OnEnabledToggle)
        OnEnabledToggle(this);
}

void TExCustomComboEdit::FontChanged()
{
    TExExCustomMaskEdit::FontChanged();
    // A new font can change the required height and the margins.
    ApplyTextRect();
}

void TExCustomComboEdit::Notification(TComponent* component, TOperation operation)
{
    TExExCustomMaskEdit::Notification(component, operation);
    // Clears the pointer to a list being destroyed; the button is left alone while the edit itself
    // is destroying.
    if (operation == TOperation::opRemove && component == FImages) {
        FImages = nullptr;
        FImageIndex = -1;
        if (FButton && !ComponentState().Contains(csDestroying))
            FButton->SetImages(nullptr);
    }
}

// ---- button actions and popup

void TExCustomComboEdit::InnerButtonClick()
{
    // Only FReadOnly blocks the button; an edit without direct input still opens its popup.
    if (FReadOnly)
        return;
    HandleButton();
}

void TExCustomComboEdit::HandleButton()
{
    // The handler runs before the popup toggles, on closing as well as opening.
    if (OnButtonClick)
        OnButtonClick(this);
    if (PopupVisible())
        ClosePopup(true);
    else
        RunButtonAction(true);
}

void TExCustomComboEdit::RunButtonAction(bool disableEdit)
{
    // A read-only edit opens the popup only with FAlwaysShowPopup; an open popup is left as is.
    if ((FReadOnly && !FAlwaysShowPopup) || PopupVisible())
        return;
    PreparePopup();
    // A descendant that supplied no popup gets nothing shown, and FPopupVisible stays false.
    if (!FPopup)
        return;
    QPoint origin = mapToGlobal(QPoint(0, 0));
    // Without a screen, a 65536-pixel square stands in for the monitor.
    const QRect monitor = screen() ? screen()->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QSize size = FPopup->sizeHint();
    int y = origin.y() + height();
    // Example: an edit at y 1000, 21 high, with a 200-high popup and a monitor ending at 1079:
    // 1221 overflows, so the popup opens at y 800.
    if (y + size.height() > monitor.bottom())
        y = origin.y() - size.height();
    // Right edges are aligned first; a popup that would start left of the monitor is left-aligned
    // with the edit instead.
    int x = origin.x() + width() - size.width();
    if (x < monitor.left())
        x = origin.x();
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires, when the
    // popup is wider than the monitor.
    x = std::clamp(x, monitor.left(), std::max(monitor.left(), monitor.right() - size.width()));
    if (CanFocus())
        SetFocus();
    RevealPopup(x, y);
    FPopupVisible = true;
    if (OnAfterPopupShow)
        OnAfterPopupShow(this);
    // Typing stops while the popup is open; ClosePopup restores the state through ApplyReadOnly.
    if (disableEdit)
        setReadOnly(true);
}

void TExCustomComboEdit::ClosePopup(bool accept)
{
    if (!PopupVisible())
        return;
    // The value is read while the popup is still shown.
    const std::string value = ReadPopupValue();
    ConcealPopup();
    FPopupVisible = false;
    // Focus returns only while the edit's window is visible.
    if (CanFocus() && window()->isVisible())
        SetFocus();
    ApplyReadOnly();
    update();
    // The value is taken only when accepted, allowed by the descendant and the edit is not
    // read-only.
    if (accept && PopupValueAllowed() && EditCanModify()) {
        TakePopupValue(value);
        // Selecting all lets the next key replace the taken value.
        if (hasFocus())
            selectAll();
    }
}

void TExCustomComboEdit::RevealPopup(int x, int y)
{
    FPopup->move(x, y);
    FPopup->show();
}

void TExCustomComboEdit::ConcealPopup()
{
    FPopup->hide();
    if (OnAfterPopupHide)
        OnAfterPopupHide(this);
}

void TExCustomComboEdit::PostClosePopup(bool accept)
{
    PostMessage(CM_POPUPCLOSEUP, accept ? 1 : 0, 0);
}

std::string TExCustomComboEdit::ReadPopupValue()
{
    // The base edit has no popup value; descendants with a popup return theirs.
    return {};
}

void TExCustomComboEdit::TakePopupValue(const std::string& value)
{
    // The same text changes nothing, so the modified flag is not set.
    if (Text() == value)
        return;
    SetText(value);
    setModified(true);
}

// ---- action

TAction* TExCustomComboEdit::Action() const
{
    return FActionLink ? &FActionLink->Action() : nullptr;
}

void TExCustomComboEdit::SetAction(TAction* action)
{
    if (action == Action())
        return;
    // The old watch is cut before its link goes, so the old action's destruction no longer resets
    // anything.
    QObject::disconnect(FActionGone);
    FActionLink.reset();
    if (!action)
        return;
    FActionLink = std::make_unique<TExCustomComboEditActionLink>(*this, *action);
    // Bound to the edit as context, so the connection also ends with the edit; the reset keeps
    // Action() from returning a destroyed action.
    FActionGone = QObject::connect(action, &QObject::destroyed, this, [this] { FActionLink.reset(); });
    // Whether the form is loading is passed on to the link.
    FActionLink->ActionChange(ComponentState().Contains(csLoading));
}

// ---- completion

QAbstractItemModel* TExCustomComboEdit::CompletionSource()
{
    QStringList items;
    for (int i = 0; i < FItems->Count(); ++i)
        items << QStr(FItems->Get(i));
    // The strings are copied now; later item changes reach the completer through FItems->OnChange.
    return new QStringListModel(items, FCompleter.get());
}

// Tab and Shift+Tab in the suggestion list step through it as Down and Up do.
class TExCustomComboEdit::TabStepper : public QObject {
public:
    explicit TabStepper(TExCustomComboEdit& edit) : FEdit(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        (void)watched;
        // Only key presses count, and only with acoUseTab and a completer.
        if (event->type() != QEvent::KeyPress || !FEdit.FAutoCompleteOptions.Contains(acoUseTab) || !FEdit.FCompleter)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        QAbstractItemView* list = FEdit.FCompleter->popup();
        const int rows = list->model() ? list->model()->rowCount() : 0;
        // An empty list still swallows the Tab.
        if (rows == 0)
            return true;
        const int step = key->key() == Qt::Key_Backtab ? -1 : 1;
        // Example with 3 rows: Tab from row 2 gives 0, Shift+Tab from row 0 gives (0 - 1 + 3) % 3
        // = 2; with no current row Tab gives 0 and Shift+Tab gives 2.
        const int row = list->currentIndex().isValid() ? (list->currentIndex().row() + step + rows) % rows
                                                       : (step > 0 ? 0 : rows - 1);
        list->setCurrentIndex(list->model()->index(row, 0));
        return true;
    }

private:
    TExCustomComboEdit& FEdit;
};

void TExCustomComboEdit::BindShellCompletion()
{
    if (ComponentState().Contains(csDesigning) || FAutoCompleteOptions.Empty()) {
        // The completer is detached from the edit before the filter and the completer itself are
        // freed.
        setCompleter(nullptr);
        FTabStepper.reset();
        FCompleter.reset();
        return;
    }
    // Built once; later option changes only go through ApplyCompletionOptions.
    if (!FCompleter) {
        FCompleter = std::make_unique<QCompleter>();
        FCompleter->setModel(CompletionSource());
        setCompleter(FCompleter.get());
        FTabStepper = std::make_unique<TabStepper>(*this);
        FCompleter->popup()->installEventFilter(FTabStepper.get());
    }
}

void TExCustomComboEdit::ApplyCompletionOptions()
{
    if (!FCompleter)
        return;
    const bool suggest = FAutoCompleteOptions.Contains(acoAutoSuggest);
    const bool append = FAutoCompleteOptions.Contains(acoAutoAppend);
    // Appending alone uses the inline mode; suggesting, with or without appending, uses the popup,
    // and AppendCompletion adds the inline part when both are set.
    FCompleter->setCompletionMode(!suggest && append ? QCompleter::InlineCompletion : QCompleter::PopupCompletion);
    // Matching ignores case whatever the options.
    FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    FCompleter->popup()->setLayoutDirection(FAutoCompleteOptions.Contains(acoRTLReading) ? Qt::RightToLeft
                                                                                         : Qt::LeftToRight);
    // why: acoSearch adds the shell's "Search for" entry and acoFilterPrefixes its matching past
    // "www." and "http://"; both belong to the shell's web-address lists, which the file and
    // folder names offered here are not.
}

void TExCustomComboEdit::AppendCompletion(const QString& typed)
{
    // With both suggesting and appending, the first suggestion's rest is put in after the
    // caret, selected, as the inline mode does alone.
    if (!FCompleter || !FAutoCompleteOptions.Contains(acoAutoSuggest) ||
        !FAutoCompleteOptions.Contains(acoAutoAppend) || typed.isEmpty() || typed.size() <= FLastTypedLength) {
        // The length is remembered on every edit, so deleting the appended rest, which shortens
        // the text, does not bring it back.
        FLastTypedLength = static_cast<int>(typed.size());
        return;
    }
    FLastTypedLength = static_cast<int>(typed.size());
    FCompleter->setCompletionPrefix(typed);
    const QString first = FCompleter->currentCompletion();
    // Only a longer match that begins with the typed text is appended.
    if (first.size() <= typed.size() || !first.startsWith(typed, Qt::CaseInsensitive))
        return;
    setText(typed + first.mid(typed.size())); // no textEdited: no second round

    // Example: typed "doc" with first match "Documents" gives "documents", the typed part keeping
    // its case, with 6 characters selected from position 3.
    setSelection(static_cast<int>(typed.size()), static_cast<int>(first.size() - typed.size()));
}

void TExCustomComboEdit::SetAutoCompleteOptions(TExAutoCompleteOptions options)
{
    // Unchanged options do nothing; otherwise the completer is built or removed first and then
    // configured.
    if (options == FAutoCompleteOptions)
        return;
    FAutoCompleteOptions = options;
    BindShellCompletion();
    ApplyCompletionOptions();
}
