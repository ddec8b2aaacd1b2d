// Gutter marks and bookmarks: the mark and its list, the editor's bookmark operations, the
// gutter click and the adjustments that keep marks on their lines.

#include "SrcEdit/Source/view/SrcEditMarks.h"

#include "SrcEdit/Source/view/SrcEdit.h"
#include "SrcEdit/Source/view/SrcEditScopes.h"

#include <algorithm>
#include <memory>

// ---- TSrcEditMark

TSrcEditMark::TSrcEditMark(TCustomSrcEdit* editor) : FEdit(editor), FEditAlive(editor) {}

// Returns the editor only while it lives, is not being destroyed and lists this mark. Otherwise
// the mark repaints nothing.
TCustomSrcEdit* TSrcEditMark::GetOwnerEditor()
{
    // why: the editor is kept while the mark is out of its list; forgotten there, a mark set up
    // before it is added (as every bookmark is) would never repaint its gutter rows once in the
    // list. Only a mark that outlives its editor forgets it.
    if (!FEditAlive)
        FEdit = nullptr;
    if (FEdit && !FEdit->State(TCustomSrcEdit::sfDestroying) && FEdit->MarkList().Contains(this))
        return FEdit;
    return nullptr;
}

void TSrcEditMark::RepaintGutterRow(int line)
{
    if (TCustomSrcEdit* editor = GetOwnerEditor())
        editor->InvalidateGutterRows(line, line);
}

void TSrcEditMark::SetCharIndex(int value)
{
    FChar = value;
}

void TSrcEditMark::SetMarkImage(int value)
{
    FImageIndex = value;
    // The gutter row is repainted only for a visible mark.
    if (FVisible)
        RepaintGutterRow(FLine);
}

void TSrcEditMark::SetBuiltInImageFlag(bool value)
{
    FInternalImage = value;
    if (FVisible)
        RepaintGutterRow(FLine);
}

void TSrcEditMark::SetLineNumber(int value)
{
    // Both the old and the new rows are repainted; a line of 0 or less is treated as none.
    if (FVisible && GetOwnerEditor()) {
        if (FLine > 0)
            RepaintGutterRow(FLine);
        RepaintGutterRow(value);
    }
    FLine = value;
}

void TSrcEditMark::SetVisibleFlag(bool value)
{
    // An unchanged value causes no repaint.
    if (value == FVisible)
        return;
    FVisible = value;
    RepaintGutterRow(FLine);
}

// ---- TSrcEditMarkList

TSrcEditMarkList::~TSrcEditMarkList()
{
    // The list deletes every mark still in it.
    for (TSrcEditMark* mark : FItems)
        delete mark;
}

bool TSrcEditMarkList::Contains(const TSrcEditMark* mark) const
{
    return std::find(FItems.begin(), FItems.end(), mark) != FItems.end();
}

void TSrcEditMarkList::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TSrcEditMarkList::AddMark(TSrcEditMark* mark)
{
    // A null mark is ignored; a duplicate is not checked for.
    if (!mark)
        return;
    FItems.push_back(mark);
    Changed();
}

void TSrcEditMarkList::PlaceMark(TSrcEditMark* mark)
{
    // The editor's place event fires before the mark is added. Changed fires both in AddMark and
    // here, so a non-null mark notifies twice.
    if (FEdit)
        FEdit->FirePlaceBookmark(mark);
    if (mark)
        AddMark(mark);
    Changed();
}

void TSrcEditMarkList::RemoveMark(TSrcEditMark* mark)
{
    // Unlinks the mark without deleting it; a mark not in the list is ignored.
    const auto it = std::find(FItems.begin(), FItems.end(), mark);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    Changed();
}

void TSrcEditMarkList::DeleteMark(int index)
{
    // An out-of-range index is ignored.
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TSrcEditMarkList::RemoveLineMarks(int line)
{
    // Walks backwards so erasing does not skip the next mark. Bookmarks on the line stay.
    for (int i = Count() - 1; i >= 0; --i) {
        const TSrcEditMark* mark = FItems[static_cast<size_t>(i)];
        if (mark->Line() == line && !mark->IsBookmark())
            DeleteMark(i);
    }
}

void TSrcEditMarkList::CollectLineMarks(int line, std::array<TSrcEditMark*, 16>& marks) const
{
    // Fills up to 16 slots in list order, and the rest are nullptr.
    marks.fill(nullptr);
    size_t n = 0;
    for (TSrcEditMark* mark : FItems) {
        if (n == marks.size())
            break;
        if (mark->Line() == line)
            marks[n++] = mark;
    }
}

void TSrcEditMarkList::ClearAll()
{
    if (FItems.empty())
        return;
    // The list is empty while the marks are deleted, so Contains reports none of them during
    // deletion.
    const std::vector<TSrcEditMark*> items = std::move(FItems);
    FItems.clear();
    for (TSrcEditMark* mark : items)
        delete mark;
    Changed();
}

// ---- the editor's bookmarks

TSrcEditMark* TCustomSrcEdit::Bookmark(int number) const
{
    // Only numbers 0 to 9 have slots; any other number gives nullptr.
    return number >= 0 && number <= 9 ? FBookmarks[static_cast<size_t>(number)] : nullptr;
}

void TCustomSrcEdit::PlaceBookmark(int number, int charIndex, int line)
{
    if (number < 0 || number > 9 || line < 1 || line > std::max(1, LineCount()))
        return;
    auto own = std::make_unique<TSrcEditMark>(this);
    own->SetLineNumber(line);
    own->SetCharIndex(charIndex);
    own->SetMarkImage(number);
    own->SetBookmarkNumber(number);
    own->SetVisibleFlag(true);
    // The built-in image is used when no bookmark image list is set.
    own->SetBuiltInImageFlag(FBookMarkOpt->BookmarkImages() == nullptr);
    TSrcEditMark* mark = own.get();
    FirePlaceBookmark(mark);
    // The handler may replace or clear the mark. A kept mark passes to the list, and a dropped one
    // is deleted. A null result places nothing.
    if (mark == own.get())
        own.release();
    else
        own.reset(); // the handler dropped or replaced the editor's mark
    if (!mark)
        return;
    // A bookmark already holding this number is removed and deleted first.
    if (FBookmarks[static_cast<size_t>(number)])
        RemoveBookmark(number);
    mark->SetBookmarkNumber(number);
    FBookmarks[static_cast<size_t>(number)] = mark;
    FMarkList->AddMark(mark);
}

void TCustomSrcEdit::RemoveBookmark(int number)
{
    if (number < 0 || number > 9)
        return;
    TSrcEditMark* mark = FBookmarks[static_cast<size_t>(number)];
    if (!mark)
        return;
    TSrcEditMark* reported = mark;
    // The clear event fires before the slot is emptied and the mark is deleted.
    FireClearBookmark(reported);
    FBookmarks[static_cast<size_t>(number)] = nullptr;
    FMarkList->RemoveMark(mark);
    delete mark;
}

void TCustomSrcEdit::JumpToBookmark(int number)
{
    const TSrcEditMark* mark = Bookmark(number);
    // A bookmark past the last line is not jumped to.
    if (!mark || mark->Line() > LineCount())
        return;
    WithPaintLock([&] {
        MoveCaretEx(false, MakeBufferCoord(mark->Char(), mark->Line()));
        ScrollCaretIntoViewEx(true);
        if (HasSelection())
            InvalidateSelectionRows();
        // scSelection is raised only if the selection was not already collapsed at the caret.
        if (FBlockBegin != FCaret || FBlockEnd != FCaret)
            FStatusChanges.Include(scSelection);
        FBlockBegin = FCaret;
        FBlockEnd = FCaret;
    });
}

void TCustomSrcEdit::FireGutterClick(TMouseButton button, int x, int y)
{
    if (!OnGutterClick)
        return;
    const int line = RowToLine(ClientToDisplayPoint(x, y).DisplayRow);
    if (line > LineCount())
        return;
    std::array<TSrcEditMark*, 16> marks;
    FMarkList->CollectLineMarks(line, marks);
    TSrcEditMark* clicked = nullptr;
    int runningX = 0;
    // Each mark takes Xoffset pixels of gutter, and the first whose running edge passes x is the
    // one clicked. Example: Xoffset 12, x 20 gives the second mark. Past the last mark, clicked is
    // nullptr.
    for (TSrcEditMark* mark : marks) {
        if (!mark)
            continue;
        runningX += FBookMarkOpt->Xoffset();
        if (runningX > x) {
            clicked = mark;
            break;
        }
    }
    OnGutterClick(this, button, x, y, line, clicked);
}

void TCustomSrcEdit::AdjustMarksForInsertedLines(int first, int count)
{
    for (int i = 0; i < FMarkList->Count(); ++i) {
        TSrcEditMark* mark = FMarkList->GetMark(i);
        // Marks at or below the first inserted line move down by count.
        if (mark->Line() >= first)
            mark->SetLineNumber(mark->Line() + count);
    }
}

void TCustomSrcEdit::AdjustMarksForDeletedLines(int first, int count)
{
    for (int i = 0; i < FMarkList->Count(); ++i) {
        TSrcEditMark* mark = FMarkList->GetMark(i);
        if (mark->Line() >= first + count)
            mark->SetLineNumber(mark->Line() - count);
        else if (mark->Line() > first)
            mark->SetLineNumber(first);
    }
}

TSrcInternalImage& TCustomSrcEdit::InternalBookmarkImage()
{
    // Created on first use, with 10 images.
    if (!FInternalImage)
        FInternalImage = std::make_unique<TSrcInternalImage>("SrcEditInternalImages", 10);
    return *FInternalImage;
}
