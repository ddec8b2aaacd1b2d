/*
 * Draws themed and classic control parts through Qt styles. One process-wide TExThemeServices uses
 * the application's style when themes are on, or a "Windows" style made on first request as the
 * classic look, and draws element details with it. FrameControlElement turns frame-control
 * requests (a DFC_ kind plus DFCS_ state bits) into element details. PaintThemedFrameControl draws
 * them themed when it can and otherwise in the classic style, with DrawClassicOnly covering glyphs
 * that have no element. A background that should show the parent is painted by sending
 * WM_ERASEBKGND to the parent, with the painter shifted into the parent's coordinates.
 */
#include "ExLib/run/controls/ExThemes.h"

#include "Platform/graphics/PainterState.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <iterator>

namespace {

bool Designing(const TWinControlCore& control)
{
    // A control in design mode is drawn the classic way and never shows the parent background.
    return control.ComponentState().Contains(csDesigning);
}

QStyle::State StyleState(TThemedState state)
{
    switch (state) {
    // A disabled element gets no State_Enabled, only the raised look.
    case TThemedState::Disabled: return QStyle::State_Raised;
    case TThemedState::Pressed: return QStyle::State_Enabled | QStyle::State_Sunken;
    case TThemedState::Hot: return QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_MouseOver;
    case TThemedState::Default:
    case TThemedState::Normal: break;
    }
    // Normal and Default share the enabled, raised state; DrawWithStyle marks Default separately
    // as a default push button.
    return QStyle::State_Enabled | QStyle::State_Raised;
}

QStyle::PrimitiveElement ArrowOf(TThemedElement element)
{
    switch (element) {
    case TThemedElement::ScrollArrowUp: return QStyle::PE_IndicatorArrowUp;
    case TThemedElement::ScrollArrowLeft: return QStyle::PE_IndicatorArrowLeft;
    case TThemedElement::ScrollArrowRight: return QStyle::PE_IndicatorArrowRight;
    case TThemedElement::SpinUp: return QStyle::PE_IndicatorSpinUp;
    case TThemedElement::SpinDown: return QStyle::PE_IndicatorSpinDown;
    // The down arrow serves ScrollArrowDown, ComboDropDown and any other element not listed.
    default: return QStyle::PE_IndicatorArrowDown;
    }
}

void DrawWithStyle(const QStyle& style, QPainter& painter, const TThemedElementDetails& d, const QRect& r,
                   const QWidget* widget, bool withBackground)
{
    QStyleOptionButton opt;
    opt.rect = r;
    opt.state = StyleState(d.State);
    // Without a widget the application palette is used.
    opt.palette = widget ? widget->palette() : QApplication::palette();
    switch (d.Element) {
    case TThemedElement::PushButton:
        if (d.State == TThemedState::Default)
            opt.features |= QStyleOptionButton::DefaultButton;
        style.drawControl(QStyle::CE_PushButtonBevel, &opt, &painter, widget);
        return;
    case TThemedElement::CheckBox:
    case TThemedElement::RadioButton:
        // Mixed maps to the no-change (partly checked) state.
        opt.state |= d.Check == TThemedCheck::Checked ? QStyle::State_On
                     : d.Check == TThemedCheck::Mixed ? QStyle::State_NoChange
                                                      : QStyle::State_Off;
        style.drawPrimitive(d.Element == TThemedElement::CheckBox ? QStyle::PE_IndicatorCheckBox
                                                                  : QStyle::PE_IndicatorRadioButton,
                            &opt, &painter, widget);
        return;
    case TThemedElement::CloseButton:
        style.drawPrimitive(QStyle::PE_IndicatorTabClose, &opt, &painter, widget);
        return;
    default:
        // Arrow elements get the bevel only when a background is wanted, then the arrow on top.
        if (withBackground)
            style.drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &painter, widget);
        style.drawPrimitive(ArrowOf(d.Element), &opt, &painter, widget);
        return;
    }
}

// The element a frame-control request shows, whether drawn themed or classic.
std::optional<TThemedElementDetails> FrameControlElement(unsigned kind, unsigned state)
{
    // invariant: inactive wins over pushed, pushed over hot.
    TThemedState s = (state & DFCS_INACTIVE) ? TThemedState::Disabled
                     : (state & DFCS_PUSHED) ? TThemedState::Pressed
                     : (state & DFCS_HOT)    ? TThemedState::Hot
                                             : TThemedState::Normal;
    // The low byte selects the glyph; the flags are tested on the whole state.
    const unsigned sub = state & 0xFF;
    if (kind == DFC_SCROLL) {
        switch (sub) {
        case DFCS_SCROLLUP: return TThemedElementDetails{TThemedElement::ScrollArrowUp, s};
        case DFCS_SCROLLDOWN: return TThemedElementDetails{TThemedElement::ScrollArrowDown, s};
        case DFCS_SCROLLCOMBOBOX: return TThemedElementDetails{TThemedElement::ComboDropDown, s};
        default: return std::nullopt;
        }
    }
    if (kind == DFC_BUTTON) {
        switch (sub) {
        case DFCS_BUTTONPUSH:
            // DFCS_MONO on a normal push button asks for the default-button look.
            if ((state & DFCS_MONO) && s == TThemedState::Normal)
                s = TThemedState::Default;
            return TThemedElementDetails{TThemedElement::PushButton, s};
        case DFCS_BUTTONCHECK:
            // Checked wins over mono, which otherwise means mixed.
            return TThemedElementDetails{TThemedElement::CheckBox, s,
                                         (state & DFCS_CHECKED) ? TThemedCheck::Checked
                                         : (state & DFCS_MONO)  ? TThemedCheck::Mixed
                                                                : TThemedCheck::Unchecked};
        case DFCS_BUTTONRADIO:
            return TThemedElementDetails{TThemedElement::RadioButton, s,
                                         (state & DFCS_CHECKED) ? TThemedCheck::Checked : TThemedCheck::Unchecked};
        default: return std::nullopt;
        }
    }
    // Kinds other than scroll and button have no element; DrawClassicOnly handles some of them.
    return std::nullopt;
}

// The glyphs that only the classic drawing knows: arrows to the sides, size grips, caption
// buttons and menu marks. False for anything else.
bool DrawClassicOnly(const QStyle& style, QPainter& painter, const QRect& r, const QWidget* widget, unsigned kind,
                     unsigned state)
{
    const unsigned sub = state & 0xFF;
    const bool enabled = !(state & DFCS_INACTIVE);
    // invariant: a glyph stays inside its rectangle (the style's size grip would not).
    const TPainterStateGuard clip(painter);
    painter.setClipRect(r, Qt::IntersectClip);
    QStyleOption opt;
    opt.rect = r;
    opt.palette = widget ? widget->palette() : QApplication::palette();
    opt.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) |
                ((state & DFCS_PUSHED) ? QStyle::State_Sunken : QStyle::State_Raised);
    // Transparent or flat requests skip the button face.
    const bool face = !(state & (DFCS_TRANSPARENT | DFCS_FLAT));
    switch (kind) {
    case DFC_SCROLL:
        if (sub == DFCS_SCROLLLEFT || sub == DFCS_SCROLLRIGHT) {
            if (face)
                style.drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &painter, widget);
            style.drawPrimitive(sub == DFCS_SCROLLLEFT ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight,
                                &opt, &painter, widget);
            return true;
        }
        // DFCS_SCROLLSIZEGRIP puts the grip in the bottom-right corner, the other variant in the
        // bottom-left.
        if (sub == DFCS_SCROLLSIZEGRIP || sub == DFCS_SCROLLSIZEGRIPRIGHT) {
            QStyleOptionSizeGrip grip;
            grip.QStyleOption::operator=(opt);
            grip.corner = sub == DFCS_SCROLLSIZEGRIP ? Qt::BottomRightCorner : Qt::BottomLeftCorner;
            style.drawControl(QStyle::CE_SizeGrip, &grip, &painter, widget);
            return true;
        }
        return false;
    case DFC_CAPTION: {
        static constexpr QStyle::StandardPixmap buttons[] = {
            QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarMinButton, QStyle::SP_TitleBarMaxButton,
            QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarContextHelpButton,
        };
        // The sub value indexes the five title-bar pixmaps; any value past them returns false.
        if (sub >= std::size(buttons))
            return false;
        if (face)
            style.drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &painter, widget);
        const QIcon icon = style.standardIcon(buttons[sub], &opt, widget);
        // The icon is centred in the rectangle and drawn in its disabled mode when the request is
        // inactive.
        icon.paint(&painter, r, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        return true;
    }
    case DFC_MENU:
        switch (sub) {
        case DFCS_MENUARROW:
        case DFCS_MENUARROWRIGHT:
            // DFCS_MENUARROWRIGHT draws a left-pointing arrow, the mirror of the plain menu arrow.
            style.drawPrimitive(sub == DFCS_MENUARROW ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft,
                                &opt, &painter, widget);
            return true;
        case DFCS_MENUCHECK:
            opt.state |= QStyle::State_On;
            style.drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &opt, &painter, widget);
            return true;
        case DFCS_MENUBULLET: {
            const TPainterStateGuard guard(painter);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(opt.palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text));
            // The bullet's diameter is a third of the shorter side, at least 2: a 16 x 12
            // rectangle gives 4.
            const int d = std::max(2, std::min(r.width(), r.height()) / 3);
            painter.drawEllipse(QRect(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
            return true;
        }
        default: return false;
        }
    default: return false;
    }
}

bool ShowsParentBackground(TWinControlCore& control, TColor color, bool needsParentBackground)
{
    if (Designing(control))
        return false;
    const TWinControlCore* parent = control.Parent();
    if (!parent)
        return false;
    const TColor parentColor = parent->Color();
    // Colours match either as given or after resolving to RGB, so two different colour values with
    // the same RGB count as equal.
    if (color != parentColor && ColorToRGB(color) != ColorToRGB(parentColor))
        return false;
    if (!CurrentThemeServices().ThemesEnabled())
        return false;
    // When the caller needs it, the control must also carry csParentBackground.
    return !needsParentBackground || control.ControlStyle().Contains(csParentBackground);
}

} // namespace

// ---- theme services

TExThemeServices::TExThemeServices() = default;
TExThemeServices::~TExThemeServices() = default;

// why: no wrapper of WM_PRINTCLIENT is installed at start-up: the platform's windowed controls
// have no handler of their own to wrap, and the windowed extension bases already keep the
// painter's state around WM_PRINT and WM_PRINTCLIENT.
TExThemeServices& CurrentThemeServices()
{
    // Created on first use and shared by the whole process.
    static TExThemeServices services;
    return services;
}

bool TExThemeServices::ThemesEnabled() const
{
    // Themes count as on only while not disabled and while an application and its style exist.
    return !FDisabled && qApp && QApplication::style();
}

QStyle* TExThemeServices::Theme() const
{
    return qApp ? QApplication::style() : nullptr;
}

QStyle* TExThemeServices::ClassicStyle() const
{
    // The classic style is made once, on first request, and parented to the application so that it
    // is deleted with it; if it cannot be made, the current style stands in.
    if (!FClassic && qApp) {
        FClassic = QStyleFactory::create(QStringLiteral("Windows"));
        if (FClassic)
            FClassic->setParent(qApp);
    }
    return FClassic ? FClassic.data() : Theme();
}

TThemedElementDetails TExThemeServices::GetElementDetails(TThemedElement element, TThemedState state,
                                                          TThemedCheck check)
{
    return TThemedElementDetails{element, state, check};
}

void TExThemeServices::DrawElement(QPainter& painter, const TThemedElementDetails& details, const TRect& r,
                                   const QWidget* widget) const
{
    // With themes off the classic style is used; with neither style nothing is drawn.
    const QStyle* style = ThemesEnabled() ? Theme() : ClassicStyle();
    if (style)
        DrawWithStyle(*style, painter, details, r.ToQt(), widget, true);
}

TRect TExThemeServices::ContentRect(const TThemedElementDetails& details, const TRect& r, const QWidget* widget) const
{
    const QStyle* style = ThemesEnabled() ? Theme() : ClassicStyle();
    if (!style)
        return r;
    QStyleOptionButton opt;
    opt.rect = r.ToQt();
    opt.state = StyleState(details.State);
    if (details.Element == TThemedElement::PushButton)
        return TRect::FromQt(style->subElementRect(QStyle::SE_PushButtonContents, &opt, widget));
    // Other elements shrink by the style's frame width on each side: a frame of 2 turns (0, 0, 20,
    // 20) into (2, 2, 18, 18).
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, widget);
    TRect content = r;
    InflateRect(content, -frame, -frame);
    return content;
}

void TExThemeServices::DrawParentBackground(TWinControlCore& control, QPainter& painter, const TRect* r) const
{
    EraseWithParentBackground(control, painter, r);
}

// ---- control styles

void AddThemeStyle(TWinControlCore& control, TControlStyle style)
{
    // Only the csNeedsBorderPaint and csParentBackground bits of `style` are added; its other bits
    // are ignored.
    control.SetControlStyle(control.ControlStyle() + (style * TControlStyle{csNeedsBorderPaint, csParentBackground}));
}

TControlStyle ThemeStyleOf(const TWinControlCore& control)
{
    return control.ControlStyle() * TControlStyle{csNeedsBorderPaint, csParentBackground};
}

// ---- backgrounds

void PaintThemedBackground(TWinControlCore& control, TCanvas& canvas, const TRect& r)
{
    // The canvas's current brush colour serves as the background colour.
    PaintThemedBackground(control, canvas, r, canvas.Brush().Color());
}

void PaintThemedBackground(TWinControlCore& control, TCanvas& canvas, const TRect& r, TColor color)
{
    // Only a canvas with a painter can be erased through the parent; otherwise the rectangle is
    // filled with `color`.
    if (canvas.HandleAllocated() && ShowsParentBackground(control, color, true)) {
        // Qt double-buffers every widget, so the parent's background always comes by erasing.
        EraseWithParentBackground(control, *canvas.Handle(), TPoint{control.Left(), control.Top()}, &r);
        return;
    }
    // The brush colour is swapped only when it differs, and it is restored afterwards, so the
    // canvas keeps its brush for the caller.
    const TColor previous = canvas.Brush().Color();
    if (previous != color)
        canvas.Brush().SetColor(color);
    canvas.FillRect(r);
    if (previous != color)
        canvas.Brush().SetColor(previous);
}

void PaintThemedBackground(TWinControlCore& control, QPainter& painter, const TRect& r, const TBrush& brush,
                           bool needsParentBackground)
{
    // The brush colour is resolved to RGB before it is compared with the parent's.
    if (ShowsParentBackground(control, ColorToRGB(brush.Color()), needsParentBackground)) {
        EraseWithParentBackground(control, painter, TPoint{control.Left(), control.Top()}, &r);
        return;
    }
    painter.fillRect(r.ToQt(), brush.ToQBrush());
}

void EraseWithParentBackground(TWinControlCore& control, QPainter& painter, TPoint offset, const TRect* r)
{
    TWinControlCore* parent = control.Parent();
    if (!parent)
        return;
    // The guard undoes the clip and the translation once the parent has painted.
    const TPainterStateGuard state(painter);
    // The clip is in the control's own coordinates, so it is set before the origin moves.
    if (r)
        painter.setClipRect(r->ToQt(), Qt::ReplaceClip);
    // Moving the origin back by the control's position lets the parent paint in its own
    // coordinates; for a control at (10, 5), the control's (0, 0) becomes the parent's (10, 5).
    if (offset.X != 0 || offset.Y != 0)
        painter.translate(-offset.X, -offset.Y);
    // The painter's address travels as both parameters of WM_ERASEBKGND.
    const auto dc = reinterpret_cast<WPARAM>(&painter);
    parent->Perform(WM_ERASEBKGND, dc, static_cast<LPARAM>(dc));
}

void EraseWithParentBackground(TWinControlCore& control, QPainter& painter, const TRect* r)
{
    // The control's position within its parent serves as the offset.
    EraseWithParentBackground(control, painter, TPoint{control.Left(), control.Top()}, r);
}

// ---- frame controls

std::optional<TThemedElementDetails> ThemedFrameControlDetails(unsigned kind, unsigned state)
{
    const std::optional<TThemedElementDetails> element = FrameControlElement(kind, state);
    if (!element)
        return std::nullopt;
    const unsigned sub = state & 0xFF;
    // Transparent up and down scroll arrows, and flat or transparent push buttons, are left to the
    // classic drawing.
    if (kind == DFC_SCROLL && (sub == DFCS_SCROLLUP || sub == DFCS_SCROLLDOWN) && (state & DFCS_TRANSPARENT))
        return std::nullopt;
    if (kind == DFC_BUTTON && sub == DFCS_BUTTONPUSH && (state & (DFCS_FLAT | DFCS_TRANSPARENT)))
        return std::nullopt;
    return element;
}

int PaintThemedFrameControl(const TWinControlCore* control, QPainter& painter, const TRect& r, unsigned kind,
                            unsigned state)
{
    const TExThemeServices& services = CurrentThemeServices();
    const QWidget* widget = control ? control->Widget() : nullptr;
    // A control in design mode always takes the classic path, even with themes on.
    if (services.ThemesEnabled() && !(control && Designing(*control)))
        if (const auto details = ThemedFrameControlDetails(kind, state)) {
            services.DrawElement(painter, *details, r, widget);
            // 1 means something was drawn, 0 that nothing was.
            return 1;
        }
    // The classic look: the same glyph in the classic style; a transparent one without its face.
    const std::optional<TThemedElementDetails> element = FrameControlElement(kind, state);
    const QStyle* classic = services.ClassicStyle();
    // Without any style nothing can be drawn.
    if (!classic)
        return 0;
    if (!element)
        return DrawClassicOnly(*classic, painter, r.ToQt(), widget, kind, state) ? 1 : 0;
    const bool face = !(state & (DFCS_TRANSPARENT | DFCS_FLAT));
    DrawWithStyle(*classic, painter, *element, r.ToQt(), widget, face);
    return 1;
}

bool MouseInClientRect(const TWinControlCore& control)
{
    // The cursor's screen position is mapped into client coordinates before the test.
    return control.ClientRect().Contains(control.ScreenToClient(TPoint::FromQt(QCursor::pos())));
}
