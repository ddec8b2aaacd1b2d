/*
 * Implements the numeric spin edit and its up-down step control, keeping the value only as the
 * edit's text. GetValue parses that text by value type and WriteValue clamps a number and formats
 * it back, so every setter rewrites the text through WriteValue. Typing, arrow keys, the wheel and
 * both kinds of step button all end in UpClick or DownClick. Bound checks run from Change while
 * typing and from DoExit and FocusLost on leaving. FChanging keeps Change from reacting to the
 * control's own writes, and FDestroying stops the buttons being rebuilt during destruction.
 */
#include "ExLib/run/edits/ExSpinEdit.h"

#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <cmath>

namespace {

// The first character of a separator, as a key.
char32_t KeyOf(const std::string& separator)
{
    // Yields the first code point of the separator, or 0 when the separator is empty, so the
    // result can be compared with a typed key.
    const QString s = QStr(separator);
    return s.isEmpty() ? 0 : s.toUcs4().value(0);
}

std::string RemoveThousands(const std::string& text, const TNumberSeparators& separators)
{
    // Nothing is removed when the thousands separator is empty or equals the decimal one, since
    // removing it would also strip the decimal separator.
    if (separators.Thousands == separators.Decimal || separators.Thousands.empty())
        return text;
    return ReplaceAllText(text, separators.Thousands, "");
}

int RoundedMin(double minValue)
{
    // Ties round to even, so a minimum of 2.5 gives 2 and 3.5 gives 4; this is the fallback for
    // unreadable integer and hex text.
    return static_cast<int>(RoundTiesEven(minValue));
}

} // namespace

// ---- TExUpDown

TExUpDown::TExUpDown(TComponent* AOwner, QWidget* parent) : TCustomUpDown(AOwner, parent)
{
    // A range of -1 to 1 around position 0 gives the control room to move one step either way
    // before WndProc puts it back at 0.
    SetRange(-1, 1);
    SetPosition(0);
}

TExUpDown::~TExUpDown()
{
    // Clearing the handler keeps a late click from calling back into the spin edit while it is
    // being destroyed.
    OnClick = nullptr;
}

void TExUpDown::WndProc(TMessage& message)
{
    // Only thumb-position scroll messages are turned into clicks; all others go to the base
    // control unchanged.
    if ((message.Msg == WM_VSCROLL || message.Msg == WM_HSCROLL) && (message.WParam & 0xFFFF) == SB_THUMBPOSITION) {
        // A thumb message that arrives while one is being handled is dropped.
        if (FHandling)
            return;
        FHandling = true;
        // Reset clears FHandling on every way out of this block, including an exception thrown
        // from Click.
        struct Reset {
            bool& Flag;
            ~Reset() { Flag = false; }
        } reset{FHandling};
        // The position is the signed 16-bit high word of WParam, so 0xFFFF there reads as -1 and
        // steps down.
        const int position = static_cast<std::int16_t>((message.WParam >> 16) & 0xFFFF);
        if (position > 0)
            Click(TUDBtnType::btNext);
        else if (position < 0)
            Click(TUDBtnType::btPrev);
        // Returning to 0 after each step keeps the control from ever sitting at a bound.
        SetPosition(0);
        return;
    }
    TCustomUpDown::WndProc(message);
}

void TExUpDown::Resize()
{
    // Any width other than the default is replaced at once, and the base handling runs only at the
    // default width.
    if (Width() != TExCustomSpinEdit::DefaultButtonWidth()) {
        resize(TExCustomSpinEdit::DefaultButtonWidth(), Height());
        return;
    }
    TCustomUpDown::Resize();
}

// ---- TExCustomSpinEdit

TExCustomSpinEdit::TExCustomSpinEdit(TComponent* AOwner, QWidget* parent) : TExExCustomMaskEdit(AOwner, parent)
{
    // The default size is set before the button is built, because RecreateButton sizes the button
    // from Height().
    resize(121, 21);
    RecreateButton();
}

TExCustomSpinEdit::~TExCustomSpinEdit()
{
    // FDestroying makes RecreateButton do nothing, and FChanging makes Change return early while
    // the children are deleted.
    FDestroying = true;
    FChanging = true;
    delete FUpDown;
    // The spin button is a child of the container, so deleting the container also removes it.
    delete FContainer;
}

int TExCustomSpinEdit::DefaultButtonWidth()
{
    return std::min(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 15);
}

int TExCustomSpinEdit::ButtonWidth() const
{
    // A hidden button takes no room; otherwise the width of whichever control exists is used.
    if (!FShowButton)
        return 0;
    if (FUpDown)
        return FUpDown->Width();
    if (FSpinButton)
        return FSpinButton->Width();
    return DefaultButtonWidth();
}

int TExCustomSpinEdit::MinHeight() const
{
    // The height is the font height plus 5 pixels of frame and padding.
    return QFontMetrics(font()).height() + 4 + 1;
}

int TExCustomSpinEdit::IntValue()
{
    // The value is truncated toward zero. Non-finite values and values beyond the 64-bit range
    // give 0.
    const double value = std::trunc(Value());
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    // Going through 64 bits and then 32 unsigned bits wraps the value modulo 2^32, so 5e9 gives
    // 705032704.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
}

// ---- bounds

double TExCustomSpinEdit::CheckValue(double value) const
{
    double result = value;
    // Both tests compare the original value. With crossed bounds such as min 10 and max 5, 7
    // becomes 5 and 3 becomes 10.
    if (FCheckMinValue && value < FMinValue)
        result = FMinValue;
    if (FCheckMaxValue && value > FMaxValue)
        result = FMaxValue;
    return result;
}

double TExCustomSpinEdit::CheckValueRange(double value, bool raiseOnError) const
{
    const double checked = CheckValue(value);
    // The error is raised only when raiseOnError is set and clamping actually changed the value.
    if ((FCheckMinValue || FCheckMaxValue) && raiseOnError && checked != value)
        throw ERangeError(Format(ExRes::ValueOutOfRange, {FMinValue, FMaxValue}));
    return checked;
}

bool TExCustomSpinEdit::CheckMinValueStored() const
{
    // When FMinValue is nonzero the flag is always forced on, so it is never stored. When
    // FMinValue is zero, it is stored only if it differs from the default, which is on exactly
    // when the maximum is nonzero.
    return FMinValue == 0 && FCheckMinValue != (FMaxValue != 0);
}

bool TExCustomSpinEdit::CheckMaxValueStored() const
{
    return FMaxValue == 0 && FCheckMaxValue != (FMinValue != 0);
}

void TExCustomSpinEdit::SetCheckMinValue(bool value)
{
    // A nonzero minimum always turns the check on, whatever value is passed.
    FCheckMinValue = FMinValue != 0 ? true : value;
    // Setting the flag while loading stops the bound setters from changing it again until Loaded.
    if (ComponentState().Contains(csLoading))
        FAutoCheckMinValue = false;
    // Rewriting the current value applies the new check to the text at once.
    WriteValue(Value());
}

void TExCustomSpinEdit::SetCheckMaxValue(bool value)
{
    FCheckMaxValue = FMaxValue != 0 ? true : value;
    if (ComponentState().Contains(csLoading))
        FAutoCheckMaxValue = false;
    WriteValue(Value());
}

void TExCustomSpinEdit::SetMaxValue(double value)
{
    if (value == FMaxValue)
        return;
    // This is measured before FMaxValue changes, while the maximum flag still has its default.
    const bool wasAuto = !CheckMaxValueStored();
    const bool crossing = (FMaxValue == 0) != (value == 0);
    FMaxValue = value;
    // Example: with both bounds and both flags at 0/false, SetMaxValue(10) crosses from zero, so
    // both the maximum and the minimum check are turned on.
    if (crossing && FAutoCheckMaxValue) {
        SetCheckMaxValue(AutoCheckState());
        if (wasAuto && FAutoCheckMinValue)
            SetCheckMinValue(AutoCheckState());
    }
    WriteValue(Value());
}

void TExCustomSpinEdit::SetMinValue(double value)
{
    if (value == FMinValue)
        return;
    // This is measured before FMinValue changes, while the minimum flag still has its default.
    const bool wasAuto = !CheckMinValueStored();
    const bool crossing = (FMinValue == 0) != (value == 0);
    FMinValue = value;
    if (crossing && FAutoCheckMinValue) {
        SetCheckMinValue(AutoCheckState());
        if (wasAuto && FAutoCheckMaxValue)
            SetCheckMaxValue(AutoCheckState());
    }
    WriteValue(Value());
}

void TExCustomSpinEdit::Loaded()
{
    TExExCustomMaskEdit::Loaded();
    // Automatic flag handling is turned back on once the stored flags have been read.
    FAutoCheckMinValue = true;
    FAutoCheckMaxValue = true;
    // The loaded value becomes the baseline, so Change reports only later differences.
    FOldValue = Value();
}

// ---- formats

void TExCustomSpinEdit::WriteValueType(TValueType type)
{
    if (type == FValueType)
        return;
    // The value is read while the old type is still in force, so the old text is parsed the old
    // way before being rewritten.
    const double value = Value();
    FValueType = type;
    if (type == TValueType::vtInteger || type == TValueType::vtHex) {
        // Integer and hex steps must be whole numbers. 0.3 rounds to 0 and is then raised to 1 so
        // that a step always moves.
        FIncrement = RoundTiesEven(FIncrement);
        if (FIncrement == 0)
            FIncrement = 1;
    }
    // Hex text carries no thousands grouping.
    if (type == TValueType::vtHex)
        FThousands = false;
    WriteValue(value);
}

void TExCustomSpinEdit::SetDecimal(int value)
{
    if (value == FDecimal)
        return;
    FDecimal = value;
    WriteValue(Value());
}

void TExCustomSpinEdit::SetThousands(bool value)
{
    // The request is ignored for hex, which keeps FThousands false.
    if (FValueType == TValueType::vtHex || value == FThousands)
        return;
    const double current = Value();
    FThousands = value;
    WriteValue(current);
}

void TExCustomSpinEdit::SetDisplayFormat(const std::string& format)
{
    if (format == FDisplayFormat)
        return;
    FDisplayFormat = format;
    // Only a repaint is asked for here; the text itself is rewritten on the next WriteValue or
    // RefreshText.
    Invalidate();
}

void TExCustomSpinEdit::SetTextKeepingModified(const std::string& text)
{
    // SetText alone would change the modified flag, so the flag is saved and restored around it.
    const bool modified = isModified();
    SetText(text);
    setModified(modified);
}

void TExCustomSpinEdit::SetEditFocused(bool value)
{
    if (value == FEditFocused)
        return;
    FEditFocused = value;
    Invalidate();
    RefreshText();
}

void TExCustomSpinEdit::RefreshText()
{
    // Only focused floating-point edits with a display format get the plain editing text.
    if (FValueType != TValueType::vtFloat || !FEditFocused || FDisplayFormat.empty())
        return;
    // With Decimal 2 the picture is "0.##", so up to two decimals are shown, with no grouping or
    // trailing zeros.
    const std::string format = FDecimal > 0 ? "0." + RepeatChar('#', FDecimal) : "0";
    SetTextKeepingModified(FormatFloatPicture(format, Value(), Separators()));
}

// ---- changes

void TExCustomSpinEdit::Change()
{
    // This also returns early for the control's own writes made under FChanging.
    if (FChanging || FDestroying)
        return;
    FChanging = true;
    // The caret position is saved because WriteValue may replace the whole text.
    const int selStart = cursorPosition();
    try {
        if (!ComponentState().Contains(csDesigning) && CheckOptions.Contains(coCheckOnChange)) {
            const double value = Value();
            try {
                CheckValueRange(value, !CheckOptions.Contains(coCropBeyondLimit));
            } catch (const ERangeError&) {
                // while typing the value is cut to the bound instead
            }
            // The value is clamped whether or not the range check threw.
            WriteValue(CheckValue(value));
        }
    } catch (...) {
        // The flag is cleared on every way out so that later changes are not ignored.
        FChanging = false;
        throw;
    }
    FChanging = false;
    const double value = Value();
    // The base Change, and so the change event, runs only when the number differs, not on
    // formatting-only edits.
    if (value != FOldValue) {
        TExExCustomMaskEdit::Change();
        FOldValue = value;
    }
    // The caret is put back where the user was typing.
    setCursorPosition(selStart);
}

void TExCustomSpinEdit::UpClick(TObject*)
{
    if (ReadOnly()) {
        ErrorBeep();
        return;
    }
    const std::string old = Text();
    // FChanging keeps Change from firing inside WriteValue; it is called once below instead.
    FChanging = true;
    try {
        WriteValue(Value() + FIncrement);
    } catch (...) {
        FChanging = false;
        throw;
    }
    FChanging = false;
    // The comparison ignores case so that a hex rewrite differing only in letter case does not
    // count as a change.
    if (!SameTextIgnoringCase(Text(), old)) {
        setModified(true);
        Change();
    }
    // OnTopClick fires even when a bound kept the text from changing.
    if (OnTopClick)
        OnTopClick(this);
}

void TExCustomSpinEdit::DownClick(TObject*)
{
    if (ReadOnly()) {
        ErrorBeep();
        return;
    }
    const std::string old = Text();
    FChanging = true;
    try {
        WriteValue(Value() - FIncrement);
    } catch (...) {
        FChanging = false;
        throw;
    }
    FChanging = false;
    // The comparison ignores case so that a hex rewrite differing only in letter case does not
    // count as a change.
    if (!SameTextIgnoringCase(Text(), old)) {
        setModified(true);
        Change();
    }
    // OnBottomClick fires even when a bound kept the text from changing.
    if (OnBottomClick)
        OnBottomClick(this);
}

// ---- keys, wheel, focus

bool TExCustomSpinEdit::IsValidChar(char32_t key)
{
    const TNumberSeparators separators = Separators();
    std::u32string accepted = U"+-0123456789";
    const QString text = QStr(Text());
    if (FValueType == TValueType::vtFloat) {
        // The decimal separator and '.' are accepted only while the text has no separator yet.
        if (!text.contains(QStr(separators.Decimal))) {
            accepted += KeyOf(separators.Decimal);
            // '.' is left out when it is the thousands separator, so it cannot be taken for a
            // decimal point.
            if (!(FThousands && separators.Thousands == "."))
                accepted += U'.';
        }
        // The exponent letter is accepted only once, in either case.
        if (!text.toUpper().contains(QLatin1Char('E')))
            accepted += U"Ee";
    } else if (FValueType == TValueType::vtHex) {
        accepted += U"ABCDEFabcdef";
    }
    // Control characters below 32 always pass here, so editing keys keep working.
    bool valid = accepted.find(key) != std::u32string::npos || key < 32;
    // With typing disabled, printable characters and backspace are refused, while other control
    // keys still pass.
    if (!EditorEnabled && valid && (key >= 32 || key == 8))
        valid = false;
    return valid;
}

void TExCustomSpinEdit::KeyPress(char32_t& key)
{
    const TNumberSeparators separators = Separators();
    const char32_t decimal = KeyOf(separators.Decimal);
    if (key == decimal && FValueType == TValueType::vtFloat) {
        const qsizetype at = QStr(Text()).indexOf(QStr(separators.Decimal));
        // A second decimal key does not insert anything; instead the caret moves just past the
        // existing separator.
        if (at >= 0) {
            key = 0;
            deselect();
            setCursorPosition(static_cast<int>(at + QStr(separators.Decimal).size()));
            return;
        }
    }
    if (!IsValidChar(key)) {
        key = 0;
        ErrorBeep();
        return;
    }
    if (key == U'.' && decimal != U'.' && !(FThousands && separators.Thousands == ".")) {
        // The key stands for the decimal separator; the edit takes the separator instead.
        key = 0;
        TExExCustomMaskEdit::KeyPress(key);
        insert(QStr(separators.Decimal));
        return;
    }
    // Key 0 means the key is already swallowed, so the base class does not see it.
    if (key != 0)
        TExExCustomMaskEdit::KeyPress(key);
    // Enter and Escape go to the form as dialog keys so that default and cancel buttons work. Only
    // Enter is swallowed afterwards.
    if (key == 13 || key == 27) {
        if (TWinControlCore* form = FormControl())
            form->Perform(CM_DIALOGKEY, key, 0);
        if (key == 13)
            key = 0;
    }
}

void TExCustomSpinEdit::KeyDown(WORD& key, TShiftState shift)
{
    // The base class sees the key first; the arrows are consumed only when ArrowKeys is on.
    TExExCustomMaskEdit::KeyDown(key, shift);
    if (!ArrowKeys)
        return;
    if (key == VK_UP) {
        UpClick(this);
        key = 0;
    } else if (key == VK_DOWN) {
        DownClick(this);
        key = 0;
    }
}

bool TExCustomSpinEdit::DoMouseWheel(TShiftState, int wheelDelta, TPoint)
{
    // Each wheel event moves exactly one step, whatever its size. Zero counts as down.
    if (wheelDelta > 0)
        UpClick(nullptr);
    else
        DownClick(nullptr);
    return true;
}

void TExCustomSpinEdit::DoEnter()
{
    SetEditFocused(true);
    TExExCustomMaskEdit::DoEnter();
}

void TExCustomSpinEdit::DoExit()
{
    SetEditFocused(false);
    if (!ComponentState().Contains(csDesigning) && CheckOptions.Contains(coCheckOnExit)) {
        try {
            const double value = Value();
            // This throws only when cropping is off. Otherwise the value is just clamped.
            CheckValueRange(value, !CheckOptions.Contains(coCropBeyondLimit));
            WriteValue(CheckValue(value));
        } catch (...) {
            // On failure the edit takes focus back with all text selected, and the error still
            // propagates.
            SetEditFocused(true);
            selectAll();
            if (CanFocus())
                SetFocus();
            throw;
        }
    }
    TExExCustomMaskEdit::DoExit();
}

void TExCustomSpinEdit::FocusLost(QWidget* nextWindow)
{
    // With cropping on, losing focus clamps the value without raising.
    if (CheckOptions.Contains(coCheckOnExit) && CheckOptions.Contains(coCropBeyondLimit) &&
        !ComponentState().Contains(csDesigning))
        WriteValue(CheckValue(Value()));
    TExExCustomMaskEdit::FocusLost(nextWindow);
}

void TExCustomSpinEdit::WndProc(TMessage& message)
{
    // Cut and paste messages are dropped when typing is disabled or the edit is read-only.
    if ((message.Msg == WM_CUT || message.Msg == WM_PASTE) && (!EditorEnabled || ReadOnly()))
        return; // dropped
    TExExCustomMaskEdit::WndProc(message);
    switch (message.Msg) {
    case CM_BIDIMODECHANGED:
        // A change of reading direction also moves the button, so the code falls through to the
        // relayout.
        ApplyAlignment();
        [[fallthrough]];
    case CM_CTL3DCHANGED:
        ResizeButton();
        SetEditRect();
        break;
    default: break;
    }
}

void TExCustomSpinEdit::BevelsChanged()
{
    TExExCustomMaskEdit::BevelsChanged();
    ResizeButton();
    SetEditRect();
}

// ---- layout

void TExCustomSpinEdit::SetAlignment(TAlignment alignment)
{
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    ApplyAlignment();
}

void TExCustomSpinEdit::ApplyAlignment()
{
    // Left and right swap with right-to-left alignment; they are the edit's own sides.
    const TAlignment shown = ShownAlignment(FAlignment);
    setAlignment(Qt::AlignAbsolute | (shown == TAlignment::taCenter        ? Qt::AlignHCenter
                                      : shown == TAlignment::taRightJustify ? Qt::AlignRight
                                                                            : Qt::AlignLeft));
}

void TExCustomSpinEdit::SetButtonKind(TSpinButtonKind kind)
{
    if (kind == FButtonKind)
        return;
    FButtonKind = kind;
    RecreateButton();
    ResizeButton();
    SetEditRect();
}

void TExCustomSpinEdit::SetShowButton(bool value)
{
    if (value == FShowButton)
        return;
    FShowButton = value;
    RecreateButton();
    ResizeButton();
    SetEditRect();
}

void TExCustomSpinEdit::RecreateButton()
{
    if (FDestroying)
        return;
    // The previous button is always removed first, so at most one kind exists at a time.
    delete FUpDown;
    FUpDown = nullptr;
    delete FContainer;
    FContainer = nullptr;
    FSpinButton = nullptr;
    if (!FShowButton)
        return;
    if (FButtonKind == TSpinButtonKind::bkStandard) {
        FUpDown = new TExUpDown(nullptr, this);
        FUpDown->SetBounds(0, 1, DefaultButtonWidth(), Height());
        // The up-down is a direct child of the edit, and its clicks are routed through
        // UpDownClick.
        FUpDown->OnClick = [this](TObject*, TUDBtnType button) { UpDownClick(button); };
        FUpDown->show();
    } else {
        auto* container = new TWinControl(nullptr, this);
        FContainer = container;
        // The classic button takes the default button width; the diagonal one is a square as tall
        // as the edit.
        const int width = FButtonKind == TSpinButtonKind::bkClassic ? DefaultButtonWidth() : Height();
        container->SetBounds(0, 0, width, Height());
        FSpinButton = new TExSpinButton(nullptr, container);
        if (FButtonKind == TSpinButtonKind::bkClassic)
            FSpinButton->SetButtonStyle(TExSpinButtonStyle::sbsClassic);
        FSpinButton->SetFocusControl(this);
        FSpinButton->OnTopClick = [this](TObject* sender) { UpClick(sender); };
        FSpinButton->OnBottomClick = [this](TObject* sender) { DownClick(sender); };
        // The spin button is inset by one pixel from the container's top-left corner.
        FSpinButton->SetBounds(1, 1, container->Width() - 1, container->Height() - 1);
        FSpinButton->show();
        container->show();
    }
    ResizeButton();
}

void TExCustomSpinEdit::ResizeButton()
{
    // The table's rectangles are in client coordinates, which lie inside the bevels and the
    // 2-pixel frame.
    const QRect inside = contentsRect();
    const int w = inside.width(), h = inside.height(), d = DefaultButtonWidth();
    const bool look3D = hasFrame();
    // A framed edit insets the button by 2 pixels on each side.
    const int shift = look3D ? 2 : 0;
    const QPoint origin = inside.topLeft() + QPoint(shift, shift);
    if (FUpDown) {
        // The up-down stands at the right edge, at the left one when it reads right to left.
        const bool left = FUpDown->BiDiMode() == TBiDiMode::bdRightToLeft;
        // Example: with w 117 and d 15, a framed left-to-right edit puts the up-down at origin.x +
        // 98.
        FUpDown->SetBounds(left ? origin.x() : origin.x() + w - 2 * shift - d, origin.y(), d, h - 2 * shift);
        return;
    }
    if (!FContainer)
        return;
    TRect r;
    const bool classic = FButtonKind == TSpinButtonKind::bkClassic;
    if (look3D)
        r = classic ? Bounds(w - d - 4, -1, d, h - 3) : Bounds(w - h - 1, -1, h - 3, h - 3);
    else
        r = classic ? Bounds(w - d, 0, d, h) : Bounds(w - h, 0, h, h);
    if (BiDiMode() == TBiDiMode::bdRightToLeft) {
        const int width = r.Width();
        r.Left = look3D ? -1 : 0;
        r.Right = r.Left + width;
    }
    // The sizes are clamped at 0 so that a very small edit cannot yield negative geometry.
    FContainer->setGeometry(r.Left + origin.x(), r.Top + origin.y(), std::max(0, r.Width()), std::max(0, r.Height()));
    FSpinButton->SetBounds(1, 1, FContainer->width() - 1, FContainer->height() - 1);
}

void TExCustomSpinEdit::SetEditRect()
{
    // The text keeps off the buttons' side.
    if (BiDiMode() == TBiDiMode::bdRightToLeft)
        setTextMargins(ButtonWidth() + 1, 0, 1, 0);
    else
        setTextMargins(0, 0, ButtonWidth() + 2, 0);
}

void TExCustomSpinEdit::Resized()
{
    // An edit shorter than the font allows is grown and this call stops without laying out the
    // button.
    if (MinHeight() > Height()) {
        resize(Width(), MinHeight());
        return;
    }
    ResizeButton();
    SetEditRect();
    TExExCustomMaskEdit::Resized();
}

void TExCustomSpinEdit::EnabledChanged()
{
    TExExCustomMaskEdit::EnabledChanged();
    if (FUpDown) {
        // The button is enabled or disabled along with the edit.
        FUpDown->SetEnabled(Enabled());
        ResizeButton();
    }
    if (FSpinButton)
        FSpinButton->SetEnabled(Enabled());
}

void TExCustomSpinEdit::FontChanged()
{
    TExExCustomMaskEdit::FontChanged();
    ResizeButton();
    SetEditRect();
}

void TExCustomSpinEdit::UpDownClick(TUDBtnType button)
{
    // The edit takes focus first, if it accepts tab focus, so that the step is applied to a
    // focused edit.
    if ((focusPolicy() & Qt::TabFocus) && CanFocus())
        SetFocus();
    if (button == TUDBtnType::btNext)
        UpClick(this);
    else
        DownClick(this);
}

// ---- TExSpinEdit

TExSpinEdit::TExSpinEdit(TComponent* AOwner, QWidget* parent) : TExCustomSpinEdit(AOwner, parent)
{
    // The edit starts out showing a value of 0.
    SetText("0");
}

double TExSpinEdit::GetValue()
{
    const TNumberSeparators separators = Separators();
    const std::string text = Text();
    switch (ValueType()) {
    case TValueType::vtFloat: {
        const std::string plain =
            DisplayFormat().empty() ? RemoveThousands(text, separators)
                                    : NormalizeNumberText(text, separators.Decimal, separators.Thousands);
        // Text that cannot be parsed reads as the minimum value.
        return TextToFloat(plain, separators).value_or(MinValue());
    }
    case TValueType::vtHex:
        if (const auto value = HexToInt32(text))
            return *value;
        return RoundedMin(MinValue());
    case TValueType::vtInteger: break;
    }
    if (const auto value = TextToInt32(RemoveThousands(text, separators)))
        return *value;
    return RoundedMin(MinValue());
}

void TExSpinEdit::WriteValue(double value)
{
    // Every write is clamped to the checked bounds before it is formatted.
    const double checked = CheckValue(value);
    const TNumberSeparators separators = Separators();
    std::string text;
    switch (ValueType()) {
    case TValueType::vtFloat:
        text = DisplayFormat().empty() ? FloatToFixed(checked, Decimal(), Thousands(), separators)
                                       : FormatFloatPicture(DisplayFormat(), checked, separators);
        break;
    case TValueType::vtHex: {
        // why: a negative value goes out as its 8-digit (32-bit) two's complement, the width the
        // text is read back in, so it reads back as itself; 16 digits would read back as invalid.
        const double rounded = RoundTiesEven(checked);
        const auto wide = std::isfinite(rounded) && std::fabs(rounded) < 9.2e18 ? static_cast<std::int64_t>(rounded) : 0;
        // Through 32 unsigned bits, -1 becomes 0xFFFFFFFF. Non-finite values and values beyond the
        // 64-bit range are written as 0.
        text = Int32ToHex(static_cast<int>(static_cast<std::uint32_t>(wide)));
        break;
    }
    case TValueType::vtInteger: text = FloatToFixed(checked, 0, Thousands(), separators); break;
    }
    SetTextKeepingModified(text);
    // When the edit is focused with a display format, the picture text just written is replaced at
    // once by the plain editing form.
    RefreshText();
}
