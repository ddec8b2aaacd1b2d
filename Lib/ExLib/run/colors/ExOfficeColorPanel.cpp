/*
 * Builds a colour picker panel from 42 speed buttons: 40 fixed swatches, an automatic button and
 * an other-colours button that opens a colour dialog. A properties object holds the look and
 * reports each change by name through OnChange, which the panel routes to SettingChanged to lay
 * the panel out again or update one button. A click on any button goes through AnyButtonClick into
 * SetSelectedColor, which puts the matching button down and raises OnColorChange. LayOutPanel
 * sizes the panel from the metrics and places the buttons, but does nothing until the constructor
 * has made every button and the panel has a parent.
 */
#include "ExLib/run/colors/ExOfficeColorPanel.h"

#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"

namespace {

constexpr TColor SwatchGray = 0x808080;

// The grid's colours, row by row (0x00BBGGRR).
constexpr std::array<TColor, TExCustomOfficeColorPanel::ColorCount> CellColors = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
};

// True when the control or a parent of it offers a context menu.
bool HasPopupMenuAbove(const QWidget* widget)
{
    // Walks from the widget itself up through every ancestor; only the two policies tested below
    // count, so a widget with the default policy does not.
    for (; widget; widget = widget->parentWidget()) {
        const Qt::ContextMenuPolicy policy = widget->contextMenuPolicy();
        if (policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu)
            return true;
    }
    return false;
}

} // namespace

// ---- properties

TExOfficeColorPanelProperties::TExOfficeColorPanelProperties()
{
    // Called from the constructor, so a derived override is not used here; the captions come from
    // the resource strings and the hints stay empty.
    LoadDefaultCaptions();
}

void TExOfficeColorPanelProperties::LoadDefaultCaptions()
{
    FAutoCaption = ExRes::Automatic;
    FOtherCaption = ExRes::OtherColors;
}

void TExOfficeColorPanelProperties::NotifyChange(const std::string& name)
{
    // Without a listener a change is stored silently.
    if (OnChange)
        OnChange(name);
}

void TExOfficeColorPanelProperties::ChangeFlag(bool& field, bool value, const char* name)
{
    // An equal value neither writes nor reports, so SettingChanged setting a flag to the value it
    // already has starts no further change.
    if (value == field)
        return;
    field = value;
    NotifyChange(name);
}

void TExOfficeColorPanelProperties::ChangeMetric(int& field, int value, int minimum, const char* name)
{
    if (value == field)
        return;
    // The equality test is on the raw value, so a too-small write still reports: with ColorSize
    // 18, SetColorSize(5) stores max(5, 18) = 18 and still raises a change for ColorSize.
    field = std::max(value, minimum);
    NotifyChange(name);
}

void TExOfficeColorPanelProperties::ChangeInt(int& field, int value, const char* name)
{
    if (value == field)
        return;
    field = value;
    NotifyChange(name);
}

void TExOfficeColorPanelProperties::ChangeText(std::string& field, const std::string& value, const char* name)
{
    if (value == field)
        return;
    field = value;
    NotifyChange(name);
}

void TExOfficeColorPanelProperties::SetRightClickSelect(bool value)
{
    FRightClickSelect = value;
    NotifyChange("RightClickSelect");
}

void TExOfficeColorPanelProperties::SetSelectIfPopup(bool value)
{
    FSelectIfPopup = value;
    NotifyChange("SelectIfPopup");
}

void TExOfficeColorPanelProperties::SetAutoColor(TColor value)
{
    if (value == FAutoColor)
        return;
    FAutoColor = value;
    NotifyChange("AutoColor");
}

void TExOfficeColorPanelProperties::Assign(const TPersistent& source)
{
    // Only another properties object is copied field by field; any other source goes to the base
    // class.
    const auto* other = dynamic_cast<const TExOfficeColorPanelProperties*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // The fields are written directly, bypassing NotifyChange, so a panel using these properties
    // is not laid out again until its next paint or resize.
    FShowAutoButton = other->FShowAutoButton;
    FShowOtherButton = other->FShowOtherButton;
    FShowColorHint = other->FShowColorHint;
    FTopMargin = other->FTopMargin;
    FBottomMargin = other->FBottomMargin;
    FHorizontalMargin = other->FHorizontalMargin;
    FColorSpace = other->FColorSpace;
    FColorSpaceTop = other->FColorSpaceTop;
    FColorSpaceBottom = other->FColorSpaceBottom;
    FColorSize = other->FColorSize;
    FButtonHeight = other->FButtonHeight;
    FAutoCaption = other->FAutoCaption;
    FOtherCaption = other->FOtherCaption;
    FAutoHint = other->FAutoHint;
    FOtherHint = other->FOtherHint;
    FRightClickSelect = other->FRightClickSelect;
    FSelectIfPopup = other->FSelectIfPopup;
    FAutoColor = other->FAutoColor;
}

// ---- colour buttons

void TExColorSpeedButton::SetButtonColor(TColor value)
{
    if (value == FButtonColor)
        return;
    FButtonColor = value;
    Invalidate();
}

void TExSubColorButton::SetEdgeWidth(int value)
{
    if (value == FEdgeWidth)
        return;
    FEdgeWidth = value;
    Invalidate();
}

void TExSubColorButton::Paint()
{
    // The base class paints the button face first, and the swatch is drawn on top of it.
    TExColorSpeedButton::Paint();
    if (!Visible())
        return;
    TCanvas& canvas = Canvas();
    // A disabled button shows a gray swatch whatever its colour.
    const TColor swatch = Enabled() ? ButtonColor() : SwatchGray;
    // A negative indent from an override falls back to a fifth of the height.
    int e = EdgeIndent();
    if (e < 0)
        e = Height() / 5;
    canvas.Pen().SetColor(SwatchGray);
    canvas.Pen().SetStyle(TPenStyle::psSolid);
    canvas.Brush().SetColor(swatch);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // A plain grid cell gets a filled square inset by e on every side; at height 18, e = 3 and the
    // square runs from (3, 3) to (15, 15).
    if (Glyph().isNull() && Caption().empty()) {
        canvas.Rectangle(e, e, Width() - e, Height() - e);
    } else if (Glyph().isNull()) {
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.Rectangle(e - 1, e - 1, Width() - (e - 1), Height() - (e - 1));
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Rectangle(e + 1, e + 1, Height(), Height() - e);
    } else {
        // With a glyph, a 17 x 4 bar sits just below the middle and moves one pixel right and down
        // while the button is down.
        const int shift = State() == TExButtonState::bsDown ? 1 : 0;
        const int x = Width() / 2 - 9 + shift, y = Height() / 2 + 4 + shift;
        canvas.FillRect(Rect(x, y, x + 17, y + 4));
    }
}

// ---- panel

TColor TExCustomOfficeColorPanel::CellColor(int tag)
{
    // at() throws std::out_of_range for a tag outside 0..39, so the automatic and other tags (41,
    // 42) are not accepted here.
    return CellColors.at(static_cast<size_t>(tag));
}

TExCustomOfficeColorPanel::TExCustomOfficeColorPanel(TComponent* AOwner, QWidget* parent)
    : TExCustomPanel(AOwner, parent), FProperties(std::make_unique<TExOfficeColorPanelProperties>())
{
    // The panel is made not to accept child controls.
    SetControlStyle(ControlStyle() - TControlStyle{csAcceptsControls});
    // The callback is set before any button exists; LayOutPanel returns early until FConstructed
    // is set, so a change reported meanwhile does not touch unmade buttons.
    FProperties->OnChange = [this](const std::string& name) { SettingChanged(name); };
    FAutoButton = MakeButton(AutoButtonTag, FProperties->AutoColor());
    // The panel starts with the automatic button down.
    FAutoButton->SetDown(true);
    // The other button starts with clDefault and takes the colour of each confirmed dialog choice
    // later.
    FOtherButton = MakeButton(OtherButtonTag, clDefault);
    FDialog = new TExOfficeColorDialog(this);
    for (int tag = 0; tag < ColorCount; ++tag) {
        TExSubColorButton* cell = MakeButton(tag, CellColors[static_cast<size_t>(tag)]);
        // Only the cells get this mouse-up hook, so right-click selection applies to the grid
        // alone.
        cell->OnMouseUp = [this, cell](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
            CellMouseUp(cell, button, shift, x, y);
        };
        FCells[static_cast<size_t>(tag)] = cell;
    }
    // Set before the first LayOutPanel call, which does nothing while this is false.
    FConstructed = true;
    LayOutPanel();
}

TExSubColorButton* TExCustomOfficeColorPanel::MakeButton(int tag, TColor color)
{
    // The panel is both owner and parent of each button.
    auto* button = new TExSubColorButton(this, this);
    button->Tag = tag;
    button->SetButtonColor(color);
    button->SetHint(ColorToString(color));
    button->SetFlat(true);
    // All 42 buttons share group 1, and AllowAllUp lets the group have no button down.
    button->SetGroupIndex(1);
    button->SetAllowAllUp(true);
    // Every click, whatever the button, reaches AnyButtonClick with the button itself.
    button->OnClick = [this, button](TObject*) { AnyButtonClick(button); };
    return button;
}

void TExCustomOfficeColorPanel::ForEachButton(const std::function<void(TExSubColorButton*)>& action)
{
    // The order is the automatic button, the other button, then the 40 cells by tag.
    action(FAutoButton);
    action(FOtherButton);
    for (TExSubColorButton* cell : FCells)
        action(cell);
}

void TExCustomOfficeColorPanel::SetSelectedColor(TColor color)
{
    // An equal colour returns at once, so reselecting the current colour raises no OnColorChange.
    if (color == FSelectedColor)
        return;
    FSelectedColor = color;
    // The automatic button is tested first, so a cell whose colour equals the automatic colour is
    // not put down for it.
    if (color == FAutoButton->ButtonColor()) {
        FAutoButton->SetDown(true);
    } else {
        FAutoButton->SetDown(false);
        // Cells before the first match are set up, and the loop stops at the match; a colour that
        // matches no cell, such as one from the dialog, is set up on every cell.
        for (TExSubColorButton* cell : FCells) {
            if (cell->ButtonColor() == color) {
                cell->SetDown(true);
                break;
            }
            cell->SetDown(false);
        }
    }
    if (OnColorChange)
        OnColorChange(this);
}

void TExCustomOfficeColorPanel::SetFlat(bool value)
{
    if (value == FFlat)
        return;
    FFlat = value;
    Invalidate();
}

void TExCustomOfficeColorPanel::SetShowHint(bool value)
{
    FShowHint = value;
    // Reaches the automatic button, the other button and all 40 cells.
    ForEachButton([value](TExSubColorButton* b) { b->SetShowHint(value); });
}

void TExCustomOfficeColorPanel::AnyButtonClick(TExSubColorButton* button)
{
    // The kind is recorded before OnColorButtonClick runs, so a handler can read ClickedKind.
    FClickedKind = button == FAutoButton    ? TExColorButtonKind::cbkAuto
                   : button == FOtherButton ? TExColorButtonKind::cbkOther
                                            : TExColorButtonKind::cbkColor;
    if (OnColorButtonClick)
        OnColorButtonClick(button);
    // The other button does not go down itself. It opens the dialog seeded with the current
    // options and colour, and only a confirmed choice changes the selection and recolours the
    // button and its hint.
    if (button == FOtherButton) {
        FDialog->SetOptions(FOptions);
        FDialog->SetColor(FSelectedColor);
        if (FDialog->Execute()) {
            const TColor chosen = FDialog->Color();
            SetSelectedColor(chosen);
            FOtherButton->SetButtonColor(chosen);
            FOtherButton->SetHint(ColorToString(chosen));
        }
        return;
    }
    // For a cell or the automatic button, the button goes down first and then the colour is
    // selected, which raises OnColorChange only if the colour differs.
    button->SetDown(true);
    SetSelectedColor(button->ButtonColor());
}

void TExCustomOfficeColorPanel::CellMouseUp(TExSubColorButton* cell, TMouseButton button, TShiftState shift, int x,
                                            int y)
{
    // The panel's own OnMouseUp gets the cell as sender, for every mouse button.
    if (OnMouseUp)
        OnMouseUp(cell, button, shift, x, y);
    // With a context menu on the panel or an ancestor, the click is left alone unless
    // SelectIfPopup is set.
    if (HasPopupMenuAbove(this) && !FProperties->SelectIfPopup())
        return;
    // A left click already selects through OnClick; this path only adds right-click selection.
    if (FProperties->RightClickSelect() && button == TMouseButton::mbRight)
        AnyButtonClick(cell);
}

void TExCustomOfficeColorPanel::SettingChanged(const std::string& name)
{
    // Names are compared without letter case.
    auto is = [&](const char* n) { return SameTextIgnoringCase(name, n); };
    if (is("ShowAutoButton") || is("ShowOtherButton")) {
        LayOutPanel();
    } else if (is("AutoCaption")) {
        // An empty caption hides its button; that setter reports ShowAutoButton or
        // ShowOtherButton, which comes back here and lays the panel out. A non-empty caption is
        // applied by the next LayOutPanel, which every paint runs.
        if (FProperties->AutoCaption().empty())
            FProperties->SetShowAutoButton(false);
    } else if (is("OtherCaption")) {
        if (FProperties->OtherCaption().empty())
            FProperties->SetShowOtherButton(false);
    } else if (is("AutoHint")) {
        FAutoButton->SetHint(FProperties->AutoHint());
    } else if (is("OtherHint")) {
        FOtherButton->SetHint(FProperties->OtherHint());
    } else if (is("AutoColor")) {
        FAutoButton->SetButtonColor(FProperties->AutoColor());
    } else if (is("ShowColorHint")) {
        SetShowHint(FProperties->ShowColorHint());
    } else {
        // Metrics, RightClickSelect, SelectIfPopup and any other name fall through to a full
        // layout.
        LayOutPanel();
    }
}

void TExCustomOfficeColorPanel::LayOutPanel()
{
    // Skipped during construction and while the panel has no parent widget.
    if (!FConstructed || !parentWidget())
        return;
    const TExOfficeColorPanelProperties& p = *FProperties;
    const int shownButtons = (p.ShowAutoButton() ? 1 : 0) + (p.ShowOtherButton() ? 1 : 0);
    // With the defaults, width = 2 * 7 + 8 * 18 + 7 * 0 = 158 and height = 2 + 4 + 4 + 4 + 5 * 18
    // + 4 * 0 + 2 * 22 = 148 when both buttons are shown.
    const int width = 2 * p.HorizontalMargin() + 8 * p.ColorSize() + 7 * p.ColorSpace();
    const int height = p.TopMargin() + p.BottomMargin() + p.ColorSpaceTop() + p.ColorSpaceBottom() +
                       5 * p.ColorSize() + 4 * p.ColorSpace() + shownButtons * p.ButtonHeight();
    // The panel is resized only when its size differs from the computed one.
    if (Width() != width || Height() != height)
        resize(width, height);
    const int buttonWidth = ClientWidth() - 2 * p.HorizontalMargin();
    // Cells are 8 per row. With the defaults and the automatic button shown, gridY = 2 + 22 = 24,
    // so tag 9 (column 1, row 1) lands at x = 7 + 18 = 25, y = 24 + 4 + 18 = 46.
    int gridX = p.HorizontalMargin(), gridY = 0;
    FAutoButton->SetVisible(p.ShowAutoButton());
    if (p.ShowAutoButton()) {
        FAutoButton->SetCaption(p.AutoCaption());
        FAutoButton->SetBounds(p.HorizontalMargin(), p.TopMargin(), buttonWidth, p.ButtonHeight());
        gridY = p.TopMargin() + p.ButtonHeight();
    }
    const int step = p.ColorSize() + p.ColorSpace();
    for (int tag = 0; tag < ColorCount; ++tag)
        FCells[static_cast<size_t>(tag)]->SetBounds(gridX + (tag % 8) * step, gridY + p.ColorSpaceTop() + (tag / 8) * step,
                                                    p.ColorSize(), p.ColorSize());
    FOtherButton->SetVisible(p.ShowOtherButton());
    if (p.ShowOtherButton()) {
        FOtherButton->SetCaption(p.OtherCaption());
        // The other button is placed from the last cell's top. With the defaults that top is 24 +
        // 4 + 4 * 18 = 100, so the button's top is 100 + 18 + 4 = 122, and its bottom at 144
        // leaves the 4-pixel bottom margin of the 148-pixel panel.
        const int lastTop = FCells.back()->Top();
        FOtherButton->SetBounds(p.HorizontalMargin(), lastTop + p.ColorSize() + p.ColorSpaceBottom(), buttonWidth,
                                p.ButtonHeight());
    }
}

void TExCustomOfficeColorPanel::Paint()
{
    TExCustomPanel::Paint();
    // A flat panel gets a one-pixel frame in the button-face colour around its client area.
    if (FFlat) {
        Canvas().Brush().SetColor(clBtnFace);
        Canvas().FrameRect(ClientRect());
    }
    // Layout runs on every paint, which is how caption changes and copies made by Assign reach the
    // buttons.
    LayOutPanel();
}

void TExCustomOfficeColorPanel::Resize()
{
    TExCustomPanel::Resize();
    // Places the buttons again after any size change.
    LayOutPanel();
}
