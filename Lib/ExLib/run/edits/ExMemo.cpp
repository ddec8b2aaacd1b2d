/*
 * A memo that can cap its line count, draw its own caret shape, hide the caret and scroll with
 * keys instead, hot-track a flat frame and turn transparent. When MaxLines is above zero,
 * FFullText holds the lines as handed in and ApplyLimit trims the visible ones. FLimiting keeps
 * the trimming's own changes out of Change. Setting MaxLines back to 0 puts the cut-off lines
 * back. While a TExCaret shape is shown, the Qt cursor width is 0, a timer toggles FCaretOn, and
 * paintEvent draws the shape at the cursor rectangle.
 */
#include "ExLib/run/edits/ExMemo.h"

#include "Platform/core/Application.h"
#include "Platform/text/TextUtils.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace {

bool IsLineBreak(char32_t c)
{
    return c == '\r' || c == '\n';
}

} // namespace

TExCustomMemo::TExCustomMemo(TComponent* AOwner, QWidget* parent)
    : TExExCustomMemo(AOwner, parent), FCaret(std::make_unique<TExCaret>(this))
{
    FCaret->OnChanged = [this](TObject*) {
        // The caret is destroyed and created again, so a changed shape replaces the old one.
        FCaret->DestroyCaret();
        FCaret->CreateCaret();
    };
    // The Qt cursor width at construction is what hiding the caret later restores.
    FQtCursorWidth = cursorWidth();
    // Each tick toggles the caret, so one on/off cycle takes a whole flash time; a 1000 ms flash
    // time gives a 500 ms interval, never below 100 ms.
    FBlink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    QObject::connect(&FBlink, &QTimer::timeout, viewport(), [this] {
        FCaretOn = !FCaretOn;
        viewport()->update();
    });
    FScrollConnections[0] = QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] {
        if (OnHorizontalScroll)
            OnHorizontalScroll(this);
    });
    FScrollConnections[1] = QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] {
        if (OnVerticalScroll)
            OnVerticalScroll(this);
    });
}

TExCustomMemo::~TExCustomMemo()
{
    for (const auto& c : FScrollConnections)
        QObject::disconnect(c);
    FBlink.stop();
    if (FMaxLines > 0) {
        // The memo goes with its whole text, the lines the limit cut off put back; nobody hears
        // of that change while the memo goes.
        FLimiting = true;
        SetMaxLines(0);
    }
}

void TExCustomMemo::SetLines(const TStrings& lines)
{
    Lines().Assign(lines);
    if (FMaxLines > 0)
        FFullText.Assign(lines);
    ApplyLimit();
}

void TExCustomMemo::SetMaxLines(int value)
{
    if (value == FMaxLines)
        return;
    // Turning the limit on takes the current lines as the full text.
    if (FMaxLines == 0 && value > 0)
        FFullText.Assign(Lines());
    if (value == 0 && FMaxLines > 0) {
        // why: the lines the limit cut off come back after the lines as they are now, so
        // neither what was typed under the limit nor what was handed in through Lines is lost.
        const int kept = FMaxLines;
        FMaxLines = 0;
        // With a limit of 3, full text a,b,c,d,e and visible lines x,y,z, the memo becomes
        // x,y,z,d,e.
        if (FFullText.Count() > kept) {
            std::string text;
            for (int i = 0; i < Lines().Count(); ++i)
                text += Lines()[i] + "\r\n";
            for (int i = kept; i < FFullText.Count(); ++i)
                text += FFullText[i] + (i + 1 < FFullText.Count() ? "\r\n" : "");
            // FMaxLines is already 0 here, so this text is not trimmed again.
            SetText(text);
        }
        FFullText.Clear();
    }
    FMaxLines = value;
    ApplyLimit();
}

void TExCustomMemo::ApplyLimit()
{
    if (FMaxLines <= 0 || FLimiting)
        return;
    FLimiting = true;
    // On an exception, FLimiting is reset before rethrowing, so later changes are not ignored for
    // good.
    try {
        while (Lines().Count() > FMaxLines)
            Lines().Delete(Lines().Count() - 1);
        // The line break before the deleted lines goes with them.
        const QString text = toPlainText();
        if (Lines().Count() == FMaxLines && text.endsWith(QLatin1Char('\n'))) {
            QTextCursor cursor(document());
            cursor.movePosition(QTextCursor::End);
            cursor.deletePreviousChar();
        }
    } catch (...) {
        FLimiting = false;
        throw;
    }
    FLimiting = false;
}

void TExCustomMemo::Change()
{
    // Changes made while trimming neither trim again nor reach the base Change.
    if (FLimiting)
        return;
    ApplyLimit();
    TExExCustomMemo::Change();
}

int TExCustomMemo::CaretLine() const
{
    return textCursor().blockNumber();
}

void TExCustomMemo::KeyDown(WORD& key, TShiftState shift)
{
    TExExCustomMemo::KeyDown(key, shift);
    // Once the line count reaches the limit, Return is cleared so no new line starts.
    if (FMaxLines > 0 && Lines().Count() >= FMaxLines && key == VK_RETURN)
        key = 0;
}

void TExCustomMemo::KeyPress(char32_t& key)
{
    if (FMaxLines > 0 && Lines().Count() >= FMaxLines) {
        // At the limit, line breaks are refused. Every other key except backspace (8) is refused
        // on a line whose 0-based number reaches the limit; a limit of 3 refuses typing on a
        // fourth line.
        if (IsLineBreak(key) || (key != 8 && CaretLine() >= FMaxLines)) {
            key = 0;
            return;
        }
    }
    TExExCustomMemo::KeyPress(key);
}

bool TExCustomMemo::HandleHiddenCaret(TMessage& m)
{
    // With the caret hidden, navigation keys scroll the view instead of moving the caret, and key,
    // character and mouse messages are consumed. A left click only takes focus. Other messages
    // return false and go on to the base.
    switch (m.Msg) {
    case WM_KEYDOWN: {
        QScrollBar* v = verticalScrollBar();
        QScrollBar* h = horizontalScrollBar();
        switch (static_cast<WORD>(m.WParam)) {
        case VK_PRIOR: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case VK_NEXT: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        case VK_HOME: v->triggerAction(QAbstractSlider::SliderToMinimum); break;
        case VK_END: v->triggerAction(QAbstractSlider::SliderToMaximum); break;
        case VK_UP: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case VK_DOWN: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case VK_LEFT: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case VK_RIGHT: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        default: break;
        }
        return true;
    }
    case WM_LBUTTONDOWN:
        if (!Focused())
            SetFocus();
        return true;
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return true;
    default: return false;
    }
}

void TExCustomMemo::WndProc(TMessage& message)
{
    if (FHideCaret && !ComponentState().Contains(csDesigning) && HandleHiddenCaret(message))
        return;
    TExExCustomMemo::WndProc(message);
}

void TExCustomMemo::SetHideCaret(bool value)
{
    if (value == FHideCaret)
        return;
    FHideCaret = value;
    // When the memo is not focused, FocusReceived applies the width on the next focus.
    if (Focused())
        setCursorWidth(value ? 0 : FQtCursorWidth);
}

void TExCustomMemo::FocusReceived(QWidget* previousWindow)
{
    TExExCustomMemo::FocusReceived(previousWindow);
    FCaret->CreateCaret();
    if (FHideCaret && !ComponentState().Contains(csDesigning))
        setCursorWidth(0);
}

void TExCustomMemo::FocusLost(QWidget* nextWindow)
{
    // Losing focus restores the Qt cursor width that hiding set to 0.
    if (FHideCaret)
        setCursorWidth(FQtCursorWidth);
    FCaret->DestroyCaret();
    TExExCustomMemo::FocusLost(nextWindow);
}

void TExCustomMemo::ShowCaretShape(const TExCaret&)
{
    FOwnCaret = true;
    FCaretOn = true;
    setCursorWidth(0);
    FBlink.start();
    viewport()->update();
}

void TExCustomMemo::HideCaretShape()
{
    FOwnCaret = false;
    FBlink.stop();
    setCursorWidth(FHideCaret ? 0 : FQtCursorWidth);
    viewport()->update();
}

void TExCustomMemo::paintEvent(QPaintEvent* event)
{
    TExExCustomMemo::paintEvent(event);
    // Nothing is drawn in the blink's off phase, without a shown shape, or while the caret is
    // hidden.
    if (!FOwnCaret || !FCaretOn || FHideCaret)
        return;
    QPainter painter(viewport());
    const QRect at = cursorRect();
    if (FCaret->IsBitmap()) {
        painter.drawImage(at.topLeft(), FCaret->Bitmap());
        return;
    }
    // Width is at least 1 pixel. A height of 0 or less takes the height of the cursor rectangle.
    const int width = std::max(1, FCaret->Width());
    const int height = FCaret->Height() > 0 ? FCaret->Height() : at.height();
    // A gray caret is drawn with a dense dither pattern in the text colour.
    const QBrush brush(palette().color(QPalette::Text), FCaret->Gray() ? Qt::Dense4Pattern : Qt::SolidPattern);
    painter.fillRect(QRect(at.left(), at.top(), width, height), brush);
}

void TExCustomMemo::SetHotTrack(bool value)
{
    FHotTrack = value;
    ApplyLook(value);
}

bool TExCustomMemo::LooksFlat() const
{
    return frameShadow() == QFrame::Plain;
}

void TExCustomMemo::ApplyLook(bool flat)
{
    setFrameShape(flat ? QFrame::Box : QFrame::StyledPanel);
    setFrameShadow(flat ? QFrame::Plain : QFrame::Sunken);
}

void TExCustomMemo::MouseEnter(TWinControlCore* control)
{
    // MouseInside keeps repeated enter notices from reapplying the look. With hot-tracking, the
    // sunken frame shows under the mouse and the flat one otherwise.
    if (!ComponentState().Contains(csDesigning) && !MouseInside() && FHotTrack)
        ApplyLook(false);
    TExExCustomMemo::MouseEnter(control);
}

void TExCustomMemo::MouseLeave(TWinControlCore* control)
{
    if (MouseInside() && FHotTrack)
        ApplyLook(true);
    TExExCustomMemo::MouseLeave(control);
}

void TExCustomMemo::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    // The viewport stops filling its background, and its Base colour becomes transparent. Turning
    // this off takes Base back from the memo's own palette.
    viewport()->setAutoFillBackground(!value);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, value ? QColor(Qt::transparent) : palette().color(QPalette::Base));
    viewport()->setPalette(p);
    viewport()->update();
}

void TExCustomMemo::SetClipboardCommands(TExClipboardCommands value)
{
    TExExCustomMemo::SetClipboardCommands(value);
    // If the commands hold nothing besides caCopy, including an empty set, the memo turns
    // read-only. Read-only is never turned off here.
    if ((value - TExClipboardCommands{caCopy}).Empty())
        SetReadOnly(true);
}
