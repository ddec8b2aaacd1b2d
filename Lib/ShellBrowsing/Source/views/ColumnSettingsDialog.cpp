/*
 * Builds the column settings dialog and the session that links it to an explorer tree's header.
 * The session's constructor turns header columns into rows, one TColumnData per distinct caption
 * in display order; FRows owns each row and a list node's data slot points to it. The constructor
 * also saves the header layout for Cancel. The dialog edits only the rows: check boxes set
 * visibility, dropping a row onto another reorders the nodes, and the width edit writes into the
 * focused row. Each change calls RunLiveUpdate, which copies all rows into the header while Live
 * Update is checked; Finish then keeps or restores the layout.
 */
#include "ShellBrowsing/Source/views/ColumnSettingsDialog.h"

#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"
#include "ShellBrowsing/Source/views/ColumnLayout.h"

#include "TreeView/Source/core/LTOptions.h"
#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"

#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <set>

namespace {

// The widest a column may be.
constexpr int MaxColumnWidth = 10000;

// A width typed into the edit: digits only (an empty edit is no number); more digits than an
// integer holds mean the widest.
bool ParseWidth(const QString& text, int& width)
{
    // The digit test runs first, so a sign, a space or an empty edit fails: "-5" and "" both
    // return false and the row's width stays as it was.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    // toLongLong fails only on digit strings too long for a qlonglong, and that case also maps to
    // MaxColumnWidth: "25000" gives 10000, "120" gives 120.
    const qlonglong value = text.toLongLong(&ok);
    width = ok ? static_cast<int>(std::min<qlonglong>(value, MaxColumnWidth)) : MaxColumnWidth;
    return true;
}

} // namespace

TFormColumnSettings::TFormColumnSettings(QWidget* parent) : QDialog(parent)
{
    // CustomizeWindowHint with only the title and close hints gives a frame without minimize or
    // maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(295, 370);
    resize(295, 370);

    FLabel1 = new QLabel(this);
    FLabel1->setWordWrap(true);
    // Node data holds only a TColumnData pointer, as sized below. The rows themselves live in
    // FRows, so the list must be destroyed before FRows, which the destructor ensures.
    FList = std::make_unique<TCustomLazyStringTree>(nullptr, this);
    TCustomLazyStringTree& list = *FList;
    list.SetNodeDataSize(static_cast<int>(sizeof(TColumnData*)));
    list.Header().SetOptions({hoColumnResize, hoDrag});
    TCustomLazyTreeOptions& options = list.TreeOptions();
    options.SetAutoOptions({toAutoDropExpand, toAutoScroll, toAutoScrollOnExpand, toAutoTristateTracking});
    options.SetMiscOptions({toAcceptOLEDrop, toCheckSupport, toInitOnSave, toToggleOnDblClick});
    options.SetPaintOptions({toShowButtons, toShowRoot, toThemeAware, toUseBlendedImages});
    list.SetCheckImageKind(TCheckImageKind::ckXP);

    // The text comes from the node's row. A node with no row, such as the hidden root, keeps
    // whatever text the list gave it.
    list.OnGetText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex, TVSTTextType, QString& text) {
        if (TColumnData* row = RowOf(node))
            text = row->ColumnTitle;
    };
    // Each node the list initialises gets a check box whose mark follows the row's visibility, the
    // same mark AddRow sets.
    list.OnInitNode = [this](TBaseLazyTree* tree, PLazyNode, PLazyNode node, TShellNodeInitStates&) {
        tree->SetNodeCheckKind(node, chkBox);
        if (TColumnData* row = RowOf(node))
            tree->SetNodeCheckMark(node, row->ColumnVisible ? csCheckedNormal : csUncheckedNormal);
    };
    // The row's visibility changes before the mark does, and checking is never refused. Both the
    // normal and the pressed checked states count as visible, so OnChecked runs the live update
    // with the row already changed.
    list.OnChecking = [this](TBaseLazyTree*, PLazyNode node, TCheckState& newState, bool& allowed) {
        if (TColumnData* row = RowOf(node))
            row->ColumnVisible = newState == csCheckedNormal || newState == csCheckedPressed;
        allowed = true;
    };
    list.OnChecked = [this](TBaseLazyTree*, PLazyNode) { RunLiveUpdate(); };
    // Every row may be dragged. The node is remembered here because the drop handler is told only
    // where the drop landed, not what was dragged.
    list.OnDragAllowed = [this](TBaseLazyTree*, PLazyNode node, TColumnIndex, bool& allowed) {
        allowed = true;
        FDraggedNode = node;
    };
    list.OnDragOver = [](TBaseLazyTree*, QObject*, TShiftState, TDragState, TPoint, TDropMode, int&, bool& accept) {
        accept = true;
    };
    list.OnDragDrop = [this](TBaseLazyTree* tree, QObject*, const QMimeData*, const std::vector<std::uint16_t>&,
                             TShiftState, TPoint, int& effect, TDropMode) {
        // The target is the node under the pointer, and the dragged node is the one OnDragAllowed
        // recorded.
        DropDraggedOn(tree->HoverDropNode());
        // The list moved the row itself.
        effect = 0;
    };
    list.OnFocusChanging = [this](TBaseLazyTree*, PLazyNode oldNode, PLazyNode newNode, TColumnIndex, TColumnIndex,
                                  bool& allowed) {
        // Leaving a row first stores the edit's width in it. If the edit holds no number, allowed
        // is false, so the focus stays on the old row and the edit keeps its text for correction.
        // Only an allowed move shows the new row's width.
        allowed = StoreWidthIn(oldNode);
        if (TColumnData* row = RowOf(newNode); row && allowed)
            FEditPixelWidth->setText(QString::number(row->ColumnWidth));
    };

    FLabel2 = new QLabel(this);
    FEditPixelWidth = new QLineEdit(this);
    FEditPixelWidth->setFixedWidth(48);
    // eventFilter limits the keys typed into the edit and stores the width on Enter and when the
    // edit loses focus.
    FEditPixelWidth->installEventFilter(this);
    FLabel3 = new QLabel(this);
    FLiveUpdate = new QCheckBox(this);
    // clicked fires on user clicks, so turning Live Update on applies the current rows at once.
    // Turning it off also calls RunLiveUpdate, which then does nothing.
    connect(FLiveUpdate, &QCheckBox::clicked, this, [this] { RunLiveUpdate(); });
    FBevel = new QFrame(this);
    FBevel->setFrameShape(QFrame::HLine);
    FBevel->setFrameShadow(QFrame::Sunken);
    FButtonOk = new QPushButton(this);
    FButtonCancel = new QPushButton(this);
    connect(FButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormColumnSettings::~TFormColumnSettings()
{
    // why: the list's nodes point into the rows.
    FList.reset();
}

TColumnData* TFormColumnSettings::RowOf(PLazyNode node) const
{
    // The hidden root and null both give nullptr, so every handler can pass on any node the list
    // hands it without checking it first.
    if (!node || node == FList->HiddenRoot())
        return nullptr;
    TColumnData** slot = FList->NodeData<TColumnData*>(node);
    return slot ? *slot : nullptr;
}

void TFormColumnSettings::AddRow(const TColumnData& row)
{
    // Rows are held on the heap so the pointers kept in node data stay valid when FRows grows.
    FRows.push_back(std::make_unique<TColumnData>(row));
    PLazyNode node = FList->AppendChildNode(nullptr);
    *FList->NodeData<TColumnData*>(node) = FRows.back().get();
    FList->SetNodeCheckKind(node, chkBox);
    FList->SetNodeCheckMark(node, row.ColumnVisible ? csCheckedNormal : csUncheckedNormal);
}

std::vector<TColumnData> TFormColumnSettings::Rows() const
{
    std::vector<TColumnData> rows;
    // The walk follows top-level nodes in list order, so the result is in the order the user
    // dragged the rows into; the order of FRows plays no part.
    for (PLazyNode node = FList->HiddenRoot()->ChildHead; node; node = node->NextLink)
        if (TColumnData* row = RowOf(node))
            rows.push_back(*row);
    return rows;
}

PLazyNode TFormColumnSettings::RowNode(int index) const
{
    // The walk steps index links along the top-level nodes. An index past the end (5 with three
    // rows) gives null, and zero or a negative index gives the first node.
    PLazyNode node = FList->HiddenRoot()->ChildHead;
    for (; node && index > 0; --index)
        node = node->NextLink;
    return node;
}

void TFormColumnSettings::DropDraggedOn(PLazyNode target)
{
    PLazyNode dragged = FDraggedNode;
    // FDraggedNode is cleared before any check, so a second drop with no new drag does nothing.
    // Only targets at the top level are accepted.
    FDraggedNode = nullptr;
    if (!dragged || !target || dragged == target || target->ParentLink != FList->HiddenRoot())
        return;
    // The two positions choose the attach mode. Dragging row 0 onto row 2 inserts it after, making
    // it last of three; dragging row 2 onto row 0 inserts it before, making it first. Either way
    // the dragged row takes the target's place.
    int draggedAt = -1;
    int targetAt = -1;
    int index = 0;
    for (PLazyNode node = FList->HiddenRoot()->ChildHead; node; node = node->NextLink, ++index) {
        if (node == dragged)
            draggedAt = index;
        if (node == target)
            targetAt = index;
    }
    if (draggedAt < 0 || targetAt < 0)
        return;
    FList->RelocateNode(dragged, target,
                        draggedAt < targetAt ? TLTNodeAttachMode::amInsertAfter : TLTNodeAttachMode::amInsertBefore,
                        false);
    RunLiveUpdate();
}

bool TFormColumnSettings::StoreWidthIn(PLazyNode node)
{
    // A node with no row, such as a null focus node, passes with true. Otherwise true means the
    // row now holds the edit's width.
    TColumnData* row = RowOf(node);
    if (!row)
        return true;
    int width = 0;
    if (ParseWidth(FEditPixelWidth->text(), width)) {
        row->ColumnWidth = width;
        return true;
    }
    // The platform's conversion error, shown as any error that ends a handler.
    if (TApplication* app = Application())
        app->HandleException(EConvertError("'" + FEditPixelWidth->text().toStdString() + "' is not a valid integer value"));
    return false;
}

void TFormColumnSettings::StoreEditedWidth()
{
    // When the store is refused, the live update does not run, so the header keeps its last
    // applied width.
    if (StoreWidthIn(FList->FocusNode()))
        RunLiveUpdate();
}

void TFormColumnSettings::RunLiveUpdate()
{
    if (FLiveUpdate->isChecked() && OnLiveUpdate)
        OnLiveUpdate(this);
}

bool TFormColumnSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEditPixelWidth) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter in the edit is consumed here, so it never reaches keyPressEvent and does not
            // press OK. It stores the width when a row has the focus.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (FList->FocusNode())
                    StoreEditedWidth();
                return true;
            }
            const QString text = key->text();
            // Only the typed characters 0 to 9 pass as text. Keys with empty text, such as
            // modifiers, pass as editing keys. Any other key beeps and is swallowed.
            const bool digit = text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
            const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                                 key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                                 key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                                 key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || text.isEmpty();
            if (!digit && !editing) {
                QApplication::beep();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // why: only leaving the edit for another control of the dialog stores the width; the
            // dialog losing the focus (to the error box, to another window) is no leaving.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (FList->FocusNode() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                StoreEditedWidth();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormColumnSettings::keyPressEvent(QKeyEvent* event)
{
    // Enter anywhere else in the dialog presses OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !FEditPixelWidth->hasFocus()) {
        FButtonOk->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormColumnSettings::showEvent(QShowEvent* event)
{
    setWindowTitle(QString::fromUtf8(ShellTexts::ColumnSettings));
    FLabel1->setText(QString::fromUtf8(ShellTexts::ColumnSettingsHint));
    FLabel2->setText(QString::fromUtf8(ShellTexts::ColumnWidthPrefix));
    FLabel3->setText(QString::fromUtf8(ShellTexts::ColumnWidthSuffix));
    FLiveUpdate->setText(QString::fromUtf8(ShellTexts::LiveUpdate));
    FButtonOk->setText(QString::fromUtf8(ShellTexts::OK));
    FButtonCancel->setText(QString::fromUtf8(ShellTexts::Cancel));
    FList->SetCheckImageKind(TCheckImageKind::ckXP);
    // The width row must fit whatever the font makes of its texts.
    FLabel2->adjustSize();
    FLabel3->adjustSize();
    // The width row needs the two labels, the 48-pixel edit, 8 pixels of gaps and a 16-pixel
    // margin on each side. Labels of 40 and 50 pixels give 40+50+48+8+32 = 178, below the 295
    // minimum, so no resize happens.
    const int widthRow = FLabel2->width() + FLabel3->width() + FEditPixelWidth->width() + 8 + 2 * 16;
    if (width() < widthRow)
        resize(widthRow, height());
    // The first row starts focused, so the width edit shows something to change.
    if (!FList->FocusNode() && RowNode(0)) {
        FList->AssignFocusedNode(RowNode(0));
        FList->SetNodeSelected(RowNode(0), true);
    }
    // The dialog is centred on the parent's screen, or on the primary screen when it has no
    // parent.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    LayOutWidthRow();
    QDialog::showEvent(event);
}

void TFormColumnSettings::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOutWidthRow();
}

void TFormColumnSettings::LayOutWidthRow()
{
    // Layout works upward from the height: the 25-pixel buttons at the bottom margin, Live Update
    // 34 above them, the width row 28 above that, and the list from y 60 down to 8 above the width
    // row. At height 370 these are 337, 303 and 275, with a list 207 high.
    const int w = width();
    const int h = height();
    const int margin = 8;
    FLabel1->setGeometry(margin, margin, w - 2 * margin, 48);
    const int buttonsTop = h - margin - 25;
    const int liveTop = buttonsTop - 12 - 22;
    const int widthTop = liveTop - 6 - 22;
    FList->setGeometry(margin, 60, w - 2 * margin, widthTop - 8 - 60);
    FLabel2->adjustSize();
    FLabel3->adjustSize();
    // The width row is centred, then shifted 8 pixels left, but it never starts inside the left
    // margin.
    const int left = (w - FLabel2->width() - FLabel3->width() - FEditPixelWidth->width()) / 2 - 8;
    FLabel2->move(std::max(left, margin), widthTop + 3);
    FEditPixelWidth->setGeometry(FLabel2->x() + FLabel2->width() + 4, widthTop, FEditPixelWidth->width(), 22);
    FLabel3->move(FEditPixelWidth->x() + FEditPixelWidth->width() + 4, widthTop + 3);
    FLiveUpdate->adjustSize();
    FLiveUpdate->move(FLabel2->x(), liveTop);
    FBevel->setGeometry(margin, buttonsTop - 8, w - 2 * margin, 2);
    FButtonCancel->setGeometry(w - margin - 75, buttonsTop, 75, 25);
    // OK sits one margin left of Cancel. With a width of 295, Cancel spans 212 to 287 and OK spans
    // 129 to 204.
    FButtonOk->setGeometry(w - 2 * margin - 150, buttonsTop, 75, 25);
}

// ---- TColumnSettingsSession

TColumnSettingsSession::TColumnSettingsSession(TCustomShellExplorerTree& tree)
    : FTree(tree), FDialog(std::make_unique<TFormColumnSettings>(&tree))
{
    TLazyTreeColumns& columns = FTree.Header().Columns();
    std::set<QString> captions;
    FDialog->VSTColumnNames().StartBatchUpdate();
    for (int position = 0; position < columns.Count(); ++position) {
        const TColumnIndex index = columns.ColumnIndexAtPosition(position);
        TLazyTreeColumn* column = columns[index];
        // Columns are read in display order. A column with no caption or with a caption already
        // seen gets no row, so the dialog never changes that second column.
        if (!column || column->Text().isEmpty() || !captions.insert(column->Text()).second)
            continue;
        // HeaderIndex holds the column's index, not its position, so ApplyRows still finds the
        // same column after the rows are reordered.
        FDialog->AddRow({column->Text(), column->Options().Contains(coVisible), column->Width(), index});
    }
    FDialog->VSTColumnNames().FinishBatchUpdate();
    // The layout is saved before any live update can change the header, so Cancel can put it back.
    FHeader = TakeColumnLayout(columns);
    FDialog->OnLiveUpdate = [this](TFormColumnSettings*) { ApplyRows(); };
}

TColumnSettingsSession::~TColumnSettingsSession() = default;

void TColumnSettingsSession::ApplyRows()
{
    TLazyTreeColumns& columns = FTree.Header().Columns();
    FTree.StartBatchUpdate();
    const std::vector<TColumnData> rows = FDialog->Rows();
    for (std::size_t n = 0; n < rows.size(); ++n) {
        // Row n gets display position n, so the rows fill positions 0 upward in list order.
        // Columns without a row are not touched.
        TLazyTreeColumn* column = columns[rows[n].HeaderIndex];
        if (!column)
            continue;
        column->SetPosition(static_cast<TColumnPosition>(n));
        column->SetOptions(rows[n].ColumnVisible ? column->Options() + coVisible : column->Options() - coVisible);
        column->SetWidth(rows[n].ColumnWidth);
    }
    FTree.FinishBatchUpdate();
    FTree.Header().RepaintHeader();
    FTree.viewport()->update();
}

void TColumnSettingsSession::Finish(bool accepted)
{
    // OK applies the rows once more, in case Live Update was off, stores the layout for the folder
    // and fires the visibility callback. Otherwise the layout saved in the constructor goes back,
    // undoing every live update.
    if (accepted) {
        ApplyRows();
        FTree.StoreColumnState();
        if (FTree.OnColumnUserChangedVisiblility)
            FTree.OnColumnUserChangedVisiblility(&FTree);
        return;
    }
    FTree.StartBatchUpdate();
    ApplyColumnLayout(FTree.Header().Columns(), FHeader);
    FTree.FinishBatchUpdate();
    FTree.Header().RepaintHeader();
    FTree.viewport()->update();
}
