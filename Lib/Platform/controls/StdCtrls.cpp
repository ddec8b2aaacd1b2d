/*
 * Provides the memo, combo box and list box controls over QPlainTextEdit, QComboBox and
 * QListWidget. The library side keeps text with CR LF breaks and Qt keeps LF, so every crossing
 * goes through WithLf or WithCrLf. A memo's lines are reached through TMemoStrings, which edits
 * the Qt document block by block. The combo box and list box expose their items through
 * TItemStrings, a table of callbacks. The list box's callbacks send LB_* messages through Perform,
 * and its WndProc answers them, so a list box that watches those messages sees each change.
 */
#include "Platform/controls/StdCtrls.h"

#include "Platform/controls/EditClipboard.h"
#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/PainterState.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The memo's text with the library's CR LF line breaks.
std::string WithCrLf(const QString& text)
{
    // Puts a CR before each LF byte, so "a\nb" becomes "a\r\nb"; the reserve allows for about one
    // break per 16 bytes.
    std::string result;
    const std::string bytes = StdStr(text);
    result.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// Any line break (CR LF, LF or CR) becomes Qt's LF.
QString WithLf(std::string_view text)
{
    // A CR becomes LF, and an LF right after it is skipped so that CR LF counts as one break; a
    // lone LF is copied. Example: "a\r\nb\rc" becomes "a\nb\nc".
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            result += text[i];
        }
    }
    return QStr(result);
}

// The lines of a memo, read and written through its document.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TCustomMemo& memo) : FMemo(memo) {}

    int Count() const override
    {
        // An empty document still holds one block, which is why it is checked first. A text that
        // ends in a break has an empty last block whose length is 1 (only its separator), and that
        // block is not a line: "a\nb\n" has 3 blocks and 2 lines.
        const QTextDocument* doc = FMemo.document();
        if (doc->isEmpty())
            return 0;
        const int blocks = doc->blockCount();
        return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
    }

    std::string Get(int index) const override
    {
        CheckIndex(index);
        // Line numbers and block numbers are the same, because each line break starts a new block.
        return StdStr(FMemo.document()->findBlockByNumber(index).text());
    }

    void Put(int index, const std::string& s) override
    {
        CheckIndex(index);
        const QTextBlock block = FMemo.document()->findBlockByNumber(index);
        QTextCursor cursor(block);
        // Selects from the start of the block to its end, so the replacement leaves the line's
        // break in place.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(QStr(s));
    }

    void Insert(int index, const std::string& s) override
    {
        QTextDocument* doc = FMemo.document();
        if (index < 0 || index > Count())
            Error("List index out of bounds (%d)", index);
        // A line that exists, or the empty block after a final line break, takes the text before it.
        if (index < doc->blockCount()) {
            // On an empty document Count is 0 but one block exists, so Insert(0, "x") comes here
            // and leaves "x\n". Insert(2, "c") on "a\nb\n" fills the trailing empty block and
            // gives "a\nb\nc\n".
            QTextCursor cursor(doc->findBlockByNumber(index));
            cursor.insertText(QStr(s) + QLatin1Char('\n'));
            return;
        }
        // why: appending to a text without a final line break first ends its last line.
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        // Example: "a\nb" with Insert(2, "c") becomes "a\nb\nc", and the text still has no final
        // break.
        cursor.insertText(QLatin1Char('\n') + QStr(s));
    }

    void Delete(int index) override
    {
        CheckIndex(index);
        QTextDocument* doc = FMemo.document();
        const QTextBlock block = doc->findBlockByNumber(index);
        QTextCursor cursor(block);
        const QTextBlock next = block.next();
        if (next.isValid())
            cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

    void Clear() override { FMemo.Clear(); }

    // The text is normalised from any break form to LF and then to CR LF, so the memo's SetText
    // always receives CR LF breaks.
    void SetText(std::string_view text) override { FMemo.SetText(WithCrLf(WithLf(text))); }

protected:
    // Only painting is stopped; each edit still emits textChanged and so still reaches OnChange.
    void SetUpdateState(bool updating) override { FMemo.setUpdatesEnabled(!updating); }

private:
    void CheckIndex(int index) const
    {
        // A valid index runs from 0 to Count() - 1; Insert also accepts Count() itself.
        if (index < 0 || index >= Count())
            Error("List index out of bounds (%d)", index);
    }

    TCustomMemo& FMemo;
};

// Items kept by a Qt widget, reached through a handful of calls.
class TItemStrings : public TStrings {
public:
    // Each callback works on the widget directly; Add is the only one that may be left empty.
    struct Access {
        std::function<int()> Count;
        std::function<QString(int)> Get;
        std::function<void(int, const QString&)> Put;
        std::function<void(int, const QString&)> Insert;
        std::function<void(int)> Delete;
        std::function<void()> Clear;
        // Adds at the end, or where the widget puts it; answers the index (optional).
        std::function<int(const QString&)> Add = {};
    };

    explicit TItemStrings(Access access) : FAccess(std::move(access)) {}

    int Count() const override { return FAccess.Count(); }
    // Without an Add callback, the base class's Add decides where the item goes.
    int Add(const std::string& s) override { return FAccess.Add ? FAccess.Add(QStr(s)) : TStrings::Add(s); }
    std::string Get(int index) const override
    {
        CheckIndex(index);
        return StdStr(FAccess.Get(index));
    }
    void Put(int index, const std::string& s) override
    {
        CheckIndex(index);
        FAccess.Put(index, QStr(s));
    }
    void Insert(int index, const std::string& s) override
    {
        // The index may equal Count(), which appends.
        if (index < 0 || index > Count())
            Error("List index out of bounds (%d)", index);
        FAccess.Insert(index, QStr(s));
    }
    void Delete(int index) override
    {
        CheckIndex(index);
        FAccess.Delete(index);
    }
    void Clear() override { FAccess.Clear(); }

private:
    void CheckIndex(int index) const
    {
        if (index < 0 || index >= Count())
            Error("List index out of bounds (%d)", index);
    }

    Access FAccess;
};

// Draws a list box's item texts with their tabs at the list's tab stops, and gives every row
// the list's fixed row height when it has one.
class TListItemDelegate : public QStyledItemDelegate {
public:
    TListItemDelegate(const TCustomListBox& list, QObject* parent) : QStyledItemDelegate(parent), FList(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A fixed row height above zero replaces only the height of the style's size hint; the
        // width stays the style's.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const int height = FList.FixedRowHeight(); height > 0)
            size.setHeight(height);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Items without a tab, and lists without a tab stop, are painted entirely by the style.
        const int stop = FList.TabStop();
        const QString text = index.data(Qt::DisplayRole).toString();
        if (stop <= 0 || !text.contains(QLatin1Char('\t'))) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // With the text cleared, the style paints only the background, selection, icon and focus;
        // the text is drawn below with the tab stops.
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
        layout.setTabStopDistance(stop);
        layout.setWrapMode(QTextOption::NoWrap);
        // The guard restores the painter's font and pen once this paint call returns.
        const TPainterStateGuard state(*painter);
        painter->setFont(item.font);
        painter->setPen(item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The text margin the style keeps on the left.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // The rectangle is narrowed by the margin on both sides, so the text does not touch either
        // edge of the item.
        painter->drawText(QRectF(area.adjusted(margin, 0, -margin, 0)), text, layout);
    }

private:
    const TCustomListBox& FList;
};

} // namespace

// ---- memo

TCustomMemo::TCustomMemo(TComponent* AOwner, QWidget* parent)
    : TQtScrollControl<QPlainTextEdit>(AOwner, parent), FLines(std::make_unique<TMemoStrings>(*this))
{
    SetInitialColor(clWindow);
    // Both scroll bars stay off until SetScrollBars asks for them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each edit updates the library's CR LF copy of the text and then fires OnChange. The
    // connection is kept so that the destructor can cut it.
    FTextConnection = QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        SyncText(WithCrLf(toPlainText()));
        Change();
    });
}

TCustomMemo::~TCustomMemo()
{
    // why: the Qt part outlives this object's members; it must not call back into them.
    QObject::disconnect(FTextConnection);
}

// ssNone turns both bars off and ssBoth turns both on; a shown bar is always on, not shown only as
// needed.
void TCustomMemo::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    const bool horizontal = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
    const bool vertical = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::Clear()
{
    clear();
}

std::string TCustomMemo::SelText() const
{
    QString text = textCursor().selectedText();
    // Qt's selected text separates paragraphs with U+2029; these become LF and then CR LF.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return WithCrLf(text);
}

void TCustomMemo::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomMemo::ApplyText(const std::string& text)
{
    // Library text may use any break form; WithLf turns it into Qt's LF before it is shown.
    setPlainText(WithLf(text));
}

LRESULT TCustomMemo::NativeDialogCode() const
{
    // A multi-line edit keeps arrows, Return and Escape; Tab moves on.
    return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void TCustomMemo::WndProc(TMessage& message)
{
    // PerformClipboardMessage takes clipboard messages with two callbacks: one removes the
    // selection, the other hands a paste event to Qt. A message it does not take goes to the base
    // WndProc.
    if (!PerformClipboardMessage(
            *this, message, [this] { textCursor().removeSelectedText(); }, [this](QEvent& e) { PasteFromEvent(e); }))
        TQtScrollControl<QPlainTextEdit>::WndProc(message);
}

void TCustomMemo::PasteFromEvent(QEvent& event)
{
    // Calls QPlainTextEdit's handlers directly, so the overrides below, which would send the event
    // again, are skipped and no loop forms.
    switch (event.type()) {
    case QEvent::MouseButtonRelease: QPlainTextEdit::mouseReleaseEvent(static_cast<QMouseEvent*>(&event)); break;
    case QEvent::DragEnter: QPlainTextEdit::dragEnterEvent(static_cast<QDragEnterEvent*>(&event)); break;
    case QEvent::DragMove: QPlainTextEdit::dragMoveEvent(static_cast<QDragMoveEvent*>(&event)); break;
    case QEvent::Drop: QPlainTextEdit::dropEvent(static_cast<QDropEvent*>(&event)); break;
    default: break;
    }
}

void TCustomMemo::mouseReleaseEvent(QMouseEvent* event)
{
    // A selection paste goes through SendPasteEvent like other pastes; any other release is Qt's
    // ordinary handling.
    if (IsSelectionPaste(*event))
        SendPasteEvent(*this, *event);
    else
        QPlainTextEdit::mouseReleaseEvent(event);
}

void TCustomMemo::dragEnterEvent(QDragEnterEvent* event)
{
    // Drag and drop events reach Qt's own handling only through PasteFromEvent.
    SendPasteEvent(*this, *event);
}

void TCustomMemo::dragMoveEvent(QDragMoveEvent* event)
{
    SendPasteEvent(*this, *event);
}

void TCustomMemo::dropEvent(QDropEvent* event)
{
    SendPasteEvent(*this, *event);
}

void TCustomMemo::keyPressEvent(QKeyEvent* event)
{
    if (!SendClipboardKey(*this, *event))
        QPlainTextEdit::keyPressEvent(event);
}

std::unique_ptr<QMenu> TCustomMemo::CreateEditMenu(const QPoint& pos)
{
    // The menu is Qt's standard one for that point, with its edit actions passed through
    // RouteEditMenuActions.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(pos));
    RouteEditMenuActions(*menu, *this);
    return menu;
}

void TCustomMemo::contextMenuEvent(QContextMenuEvent* event)
{
    // exec blocks until the menu closes, and the unique_ptr frees it afterwards.
    const std::unique_ptr<QMenu> menu = CreateEditMenu(event->pos());
    menu->exec(event->globalPos());
}

// ---- combo box

TCustomComboBox::TCustomComboBox(TComponent* AOwner, QWidget* parent)
    : TQtControl<QComboBox>(AOwner, parent),
      FItems(std::make_unique<TItemStrings>(TItemStrings::Access{
          [this] { return count(); },
          [this](int i) { return itemText(i); },
          [this](int i, const QString& s) { setItemText(i, s); },
          [this](int i, const QString& s) { insertItem(i, s); },
          [this](int i) { removeItem(i); },
          [this] { clear(); },
          [this](const QString& s) {
              // For an unsorted list InsertIndex gives count(), the end; for a sorted one it gives
              // the item's sorted place. The callback returns that index.
              const int index = InsertIndex(count(), s);
              insertItem(index, s);
              return index;
          },
      }))
{
    SetInitialColor(clWindow);
    // A new combo box is editable, which fits its starting style, and shows up to 8 items in its
    // list.
    setEditable(true);
    setMaxVisibleItems(8);
    ApplyEditPart();
    // Each change of the current text updates the library's copy and fires OnChange; the
    // destructor disconnects this.
    FTextConnection = QObject::connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        SyncText(StdStr(text));
        Change();
    });
}

TCustomComboBox::~TCustomComboBox()
{
    QObject::disconnect(FTextConnection);
}

void TCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    // Only csDropDown and csSimple get an edit part; for other styles ApplyEditPart returns at
    // once because lineEdit() is null.
    setEditable(style == TComboBoxStyle::csDropDown || style == TComboBoxStyle::csSimple);
    ApplyEditPart();
}

namespace {

// Turns what is typed into one case.
class TCharCaseValidator : public QValidator {
public:
    TCharCaseValidator(TEditCharCase charCase, QObject* parent) : QValidator(parent), FCase(charCase) {}
    State validate(QString& input, int&) const override
    {
        // Rewrites the input in place and always accepts it, so typed text changes case as it is
        // entered.
        input = FCase == TEditCharCase::ecUpperCase ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    TEditCharCase FCase;
};

} // namespace

void TCustomComboBox::ApplyEditPart()
{
    QLineEdit* edit = lineEdit();
    if (!edit)
        return;
    // A maximum length of 0 means no limit of its own, and the edit then gets 32767.
    edit->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
    if (FCharCase == TEditCharCase::ecNormal) {
        edit->setValidator(nullptr);
    } else {
        edit->setValidator(new TCharCaseValidator(FCharCase, edit)); // owned by the edit part
        // The validator sees only new input, so text already in the edit is recased here.
        const QString text = edit->text();
        const QString cased = FCharCase == TEditCharCase::ecUpperCase ? text.toUpper() : text.toLower();
        if (cased != text)
            edit->setText(cased);
    }
    // Turning auto-complete off removes any completer. Turning it on adds an inline,
    // case-insensitive completer over the items, but only when there is none yet.
    if (!FAutoComplete)
        setCompleter(nullptr);
    else if (!completer()) {
        // The completer an editable combo box starts with: inline, without regard to case.
        auto* inline_ = new QCompleter(model(), edit);
        inline_->setCompletionMode(QCompleter::InlineCompletion);
        inline_->setCaseSensitivity(Qt::CaseInsensitive);
        setCompleter(inline_);
    }
    PlaceEditPart();
}

void TCustomComboBox::SetAutoComplete(bool value)
{
    if (value == FAutoComplete)
        return;
    FAutoComplete = value;
    ApplyEditPart();
}

void TCustomComboBox::SetCharCase(TEditCharCase value)
{
    if (value == FCharCase)
        return;
    FCharCase = value;
    ApplyEditPart();
}

void TCustomComboBox::SetMaxLength(int value)
{
    // A negative length is clamped to 0, which ApplyEditPart treats as 32767.
    FMaxLength = std::max(0, value);
    ApplyEditPart();
}

int TCustomComboBox::InsertIndex(int index, const QString& text) const
{
    // why: an insertion at a given index stays there, as in a sorted list of the platform.
    if (!FSorted)
        return index;
    // A binary search that assumes the items are sorted and lands after every item comparing less
    // than or equal, ignoring case. Items "a", "B", "c" with text "b" give index 2, after its
    // equal "B".
    int low = 0, high = count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(itemText(middle), text, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void TCustomComboBox::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    FSorted = value;
    SortItems();
}

void TCustomComboBox::SortItems()
{
    if (!FSorted || count() < 2)
        return;
    struct Item {
        QString Text;
        QVariant Data;
    };
    // Texts and their data are sorted together so that each item keeps its data. The sort is
    // stable, so items equal apart from case keep their order.
    std::vector<Item> items;
    for (int i = 0; i < count(); ++i)
        items.push_back({itemText(i), itemData(i)});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return QString::compare(a.Text, b.Text, Qt::CaseInsensitive) < 0;
    });
    const QString shown = currentText();
    const int selected = currentIndex();
    const QString selectedText = selected >= 0 ? itemText(selected) : QString();
    // The blocker lasts to the end of the function, so neither the rewriting nor the restoring
    // below emits currentTextChanged, and OnChange does not fire.
    const QSignalBlocker quiet(this);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        setItemText(i, items[static_cast<size_t>(i)].Text);
        setItemData(i, items[static_cast<size_t>(i)].Data);
    }
    // The chosen item stays chosen where it went, and the text stays as it was.
    if (selected >= 0)
        setCurrentIndex(findText(selectedText, Qt::MatchExactly));
    if (isEditable())
        setEditText(shown);
}

void TCustomComboBox::InitFieldOption(QStyleOptionComboBox& option) const
{
    initStyleOption(&option);
    // The field is laid out inside the contents rectangle, which keeps it clear of the bevels.
    option.rect = contentsRect();
}

void TCustomComboBox::paintEvent(QPaintEvent* event)
{
    // Without a bevel ring, the whole box is painted by QComboBox.
    if (Bevels().Ring().isNull()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The field as the combo box draws it, inside the bevels.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    InitFieldOption(option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    PaintBevels(painter);
}

void TCustomComboBox::PlaceEditPart()
{
    QLineEdit* edit = lineEdit();
    // Without bevels, QComboBox's own placement of the edit part stands.
    if (!edit || Bevels().Ring().isNull())
        return;
    QStyleOptionComboBox option;
    InitFieldOption(option);
    edit->setGeometry(style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}

void TCustomComboBox::BevelsChanged()
{
    TQtControl<QComboBox>::BevelsChanged();
    if (!lineEdit())
        return;
    if (Bevels().Ring().isNull()) {
        // Back to where the combo box itself puts its edit part.
        QResizeEvent again(size(), size());
        QComboBox::resizeEvent(&again);
        return;
    }
    PlaceEditPart();
}

void TCustomComboBox::resizeEvent(QResizeEvent* event)
{
    // QComboBox places the edit part on resize and on show, so PlaceEditPart has to run afterwards
    // to move it inside the bevels.
    QComboBox::resizeEvent(event);
    PlaceEditPart();
}

void TCustomComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    PlaceEditPart();
}

void TCustomComboBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // With AutoDropDown on, the first printable key opens a closed list; the key is then handled
    // as usual.
    if (FAutoDropDown && !text.isEmpty() && text.at(0).isPrint() && !(view() && view()->isVisible()))
        showPopup();
    QComboBox::keyPressEvent(event);
}

void TCustomComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomComboBox::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TCustomComboBox::showPopup()
{
    // why: Qt's events stop at this boundary; the handler may change the items it shows.
    try {
        DropDown();
    } catch (...) {
        HandleCurrentException();
    }
    QComboBox::showPopup();
}

void TCustomComboBox::hidePopup()
{
    // OnCloseUp fires only when the list was open, so hiding an already closed list raises no
    // event.
    const bool shown = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (!shown)
        return;
    try {
        CloseUp();
    } catch (...) {
        HandleCurrentException();
    }
}

void TCustomComboBox::ApplyText(const std::string& text)
{
    // An editable box shows the text as it is. Any other box chooses the matching item, and
    // findText's -1 for no match clears the choice.
    if (isEditable())
        setEditText(QStr(text));
    else
        setCurrentIndex(findText(QStr(text)));
}

// ---- list box

TCustomListBox::TCustomListBox(TComponent* AOwner, QWidget* parent)
    : TQtScrollControl<QListWidget>(AOwner, parent),
      FItems(std::make_unique<TItemStrings>(TItemStrings::Access{
          [this] { return count(); },
          [this](int i) { return item(i)->text(); },
          [this](int i, const QString& s) {
              // Replacing is deleting and inserting through the messages, so that a list box
              // that watches them (its extent, its events) sees the change; the item keeps its
              // object and its selection.
              const std::unique_ptr<QListWidgetItem> kept(item(i)->clone());
              // The selection and current row are read before the delete, because afterwards the
              // old item is gone.
              const bool selected = item(i)->isSelected();
              const int current = currentRow();
              Perform(LB_DELETESTRING, static_cast<WPARAM>(i));
              const std::string text = StdStr(s);
              // LParam carries a pointer to a std::string, which is what WndProc reads back.
              Perform(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text));
              QListWidgetItem* replaced = item(i);
              *replaced = *kept;
              replaced->setText(s);
              // NoUpdate moves the current row without touching the selection, which is set just
              // after.
              if (current >= 0)
                  setCurrentRow(current, QItemSelectionModel::NoUpdate);
              replaced->setSelected(selected);
          },
          [this](int i, const QString& s) {
              const std::string text = StdStr(s);
              // Appending uses LB_ADDSTRING, so a sorting list box places the item at its sorted
              // place and not at index i.
              if (i == count())
                  Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&text));
              else
                  Perform(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text));
          },
          [this](int i) { Perform(LB_DELETESTRING, static_cast<WPARAM>(i)); },
          [this] { Perform(LB_RESETCONTENT); },
      }))
{
    SetInitialColor(clWindow);
    // The delegate reads the tab stop and fixed row height from this list on every paint and size
    // request.
    setItemDelegate(new TListItemDelegate(*this, this)); // owned by the list
    ApplySelectionMode();
}

TCustomListBox::~TCustomListBox() = default;

int ListTabStop(int zeroWidth, int tabWidth)
{
    // tabWidth counts quarters of the width of '0': a '0' 7 pixels wide with a tab width of 8
    // gives 7 * 8 / 4 = 14 pixels.
    return static_cast<int>(std::nearbyint(zeroWidth * tabWidth * 0.25));
}

int TCustomListBox::TabStop() const
{
    // 0 means no tab stops, and the delegate then paints items plainly.
    return FTabWidth > 0 ? ListTabStop(fontMetrics().horizontalAdvance(QLatin1Char('0')), FTabWidth) : 0;
}

void TCustomListBox::SetTabWidth(int value)
{
    value = std::max(0, value);
    if (value == FTabWidth)
        return;
    FTabWidth = value;
    viewport()->update();
}

void TCustomListBox::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    FSorted = value;
    SortItems();
}

int TCustomListBox::SortedPosition(const QString& text) const
{
    // Same search as the combo box's InsertIndex: after the last item that compares less than or
    // equal, ignoring case.
    int low = 0, high = count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(item(middle)->text(), text, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void TCustomListBox::SortItems()
{
    if (!SortsItems())
        return;
    // takeItem hands each item out and addItem takes it back, so the items keep their objects and
    // data through the sort.
    std::vector<QListWidgetItem*> items;
    while (count() > 0)
        items.push_back(takeItem(0));
    std::stable_sort(items.begin(), items.end(), [](QListWidgetItem* a, QListWidgetItem* b) {
        return QString::compare(a->text(), b->text(), Qt::CaseInsensitive) < 0;
    });
    for (QListWidgetItem* i : items)
        addItem(i);
}

void TCustomListBox::SetMultiSelect(bool value)
{
    FMultiSelect = value;
    ApplySelectionMode();
}

void TCustomListBox::SetExtendedSelect(bool value)
{
    FExtendedSelect = value;
    ApplySelectionMode();
}

void TCustomListBox::ApplySelectionMode()
{
    // Without MultiSelect only one item can be chosen; ExtendedSelect picks Shift/Ctrl-style
    // ranges over toggling each item.
    setSelectionMode(!FMultiSelect      ? QAbstractItemView::SingleSelection
                     : FExtendedSelect ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::MultiSelection);
}

bool TCustomListBox::Selected(int index) const
{
    // item() returns null for an index out of range, so such an index reads as not selected and
    // SetSelected ignores it.
    const QListWidgetItem* i = item(index);
    return i && i->isSelected();
}

void TCustomListBox::SetSelected(int index, bool value)
{
    if (QListWidgetItem* i = item(index))
        i->setSelected(value);
}

int TCustomListBox::SelCount() const
{
    return static_cast<int>(selectedItems().size());
}

void TCustomListBox::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    // A change of frame changes the room left for rows, so the height is fitted again.
    setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    FitIntegralHeight();
}

void TCustomListBox::SetColumns(int value)
{
    value = std::max(0, value);
    if (value == FColumns)
        return;
    FColumns = value;
    ApplyColumns();
}

void TCustomListBox::ApplyColumns()
{
    setFlow(QListView::TopToBottom);
    setWrapping(FColumns > 0);
    setResizeMode(FColumns > 0 ? QListView::Adjust : QListView::Fixed);
    // Items flow down and wrap into columns, each a grid cell of viewport width / columns: 300
    // pixels over 3 columns gives 100. No columns resets the grid.
    setGridSize(FColumns > 0 ? QSize(std::max(1, viewport()->width() / FColumns), RowHeight()) : QSize());
}

void TCustomListBox::SetIntegralHeight(bool value)
{
    if (value == FIntegralHeight)
        return;
    FIntegralHeight = value;
    FitIntegralHeight();
}

int TCustomListBox::RowHeight() const
{
    if (const int fixed = FixedRowHeight(); fixed > 0)
        return fixed;
    // Without a fixed height, the first row's size hint is used, or the font height while the list
    // is empty.
    return count() > 0 ? std::max(1, sizeHintForRow(0)) : fontMetrics().height();
}

void TCustomListBox::FitIntegralHeight()
{
    if (!FIntegralHeight || FFitting)
        return;
    // The frame and a horizontal scroll bar take what the rows do not.
    const int frame = height() - contentsRect().height() +
                      (horizontalScrollBar()->isVisibleTo(this) ? horizontalScrollBar()->sizeHint().height() : 0);
    // At least one row fits even in a list too short for it, so the list can grow. Example: height
    // 105, frame 4, rows 16 high gives 6 rows and a fitted height of 100.
    const int rows = std::max(1, (height() - frame) / RowHeight());
    const int fitted = frame + rows * RowHeight();
    if (fitted == height())
        return;
    // The resize below causes a resizeEvent that calls back here; FFitting makes that nested call
    // return at once.
    const QScopedValueRollback fitting(FFitting, true);
    resize(width(), fitted);
}

void TCustomListBox::resizeEvent(QResizeEvent* event)
{
    TQtScrollControl<QListWidget>::resizeEvent(event);
    // The columns are laid out again from the new viewport width before the height is fitted.
    if (FColumns > 0)
        ApplyColumns();
    FitIntegralHeight();
}

void TCustomListBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case LB_ADDSTRING: {
        // As with the other string messages, LParam points to a std::string.
        const QString text = QStr(*reinterpret_cast<const std::string*>(message.LParam));
        if (SortsItems()) {
            const int index = SortedPosition(text);
            insertItem(index, text);
            message.Result = index;
            return;
        }
        addItem(text);
        message.Result = count() - 1;
        return;
    }
    case LB_INSERTSTRING: {
        const int index = static_cast<int>(message.WParam);
        insertItem(index, QStr(*reinterpret_cast<const std::string*>(message.LParam)));
        message.Result = index;
        return;
    }
    case LB_DELETESTRING:
        // takeItem gives null for an index out of range, and deleting null does nothing; Result is
        // the number of items left.
        delete takeItem(static_cast<int>(message.WParam));
        message.Result = count();
        return;
    case LB_RESETCONTENT: clear(); return;
    case LB_SETHORIZONTALEXTENT:
        // Setting the extent lays the view out again, which applies the new horizontal range
        // below.
        FHorizontalExtent = static_cast<int>(message.WParam);
        updateGeometries();
        return;
    // An extent that was never set, or is negative, reads as 0, and the horizontal range is then
    // left to Qt.
    case LB_GETHORIZONTALEXTENT: message.Result = std::max(0, FHorizontalExtent); return;
    default: TQtScrollControl<QListWidget>::WndProc(message);
    }
}

void TCustomListBox::updateGeometries()
{
    // why: setting the range shows or hides the scroll bar, which resizes the viewport, which
    // lays the view out again from inside this call; a second pass inside the first one flips the
    // bar back and the two never end. The outer pass sets the range last.
    if (FInUpdateGeometries)
        return;
    const QScopedValueRollback inside(FInUpdateGeometries, true);
    QListWidget::updateGeometries();
    // why: a list in columns scrolls sideways by its columns, not by the widest item.
    if (FHorizontalExtent >= 0 && FColumns == 0)
        horizontalScrollBar()->setRange(0, std::max(0, FHorizontalExtent - viewport()->width()));
}
