// Rows of the FTP explorer's list.

#include "ftp/explorer/zuFTPExplorerRows.h"

#include "app/zuConstants.h"
#include "common/zuFunctions.h"

#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"

#include "ShellBrowsing/Source/icons/ShellSysImages.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>

namespace {

// Upper-cases through QString, so letters beyond ASCII fold too and name comparisons ignore case.
std::string Upper(const std::string& text)
{
    return StdStr(QStr(text).toUpper());
}

// Reduces a difference of any comparable type to -1, 0 or 1. This lets the folder adjustment of 2
// in CompareListingItems always outweigh the column's own result.
int Sign(auto difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

} // namespace

std::string ListingColumnText(const TFTPListItem& item, int column)
{
    switch (column) {
    case fcFilename:
        return item.FileName;
    case fcSize:
        // Only a file shows its size; a folder or link leaves the cell empty whatever Size holds.
        return item.ItemType == TFTPItemType::ditFile ? std::to_string(item.Size) : std::string();
    case fcType:
        if (item.ItemType == TFTPItemType::ditSymbolicLink)
            return "-> " + item.LinkedItemName;
        return ShellTypeName(item.FileName, item.ItemType == TFTPItemType::ditDirectory);
    case fcDate:
        // A zero ModifiedDate counts as no date from the server and shows an empty cell.
        return item.ModifiedDate != 0 ? DateTimeToStr(item.ModifiedDate) : std::string();
    case fcPermission:
        return PermissionText(item);
    default:
        return {};
    }
}

QIcon ListingIcon(const TFTPListItem& item)
{
    const int index = ShellIconIndex(item.FileName, 1, item.ItemType == TFTPItemType::ditDirectory);
    TShellSysImages* images = SmallSysImages();
    // why: the shared list learns of new table entries on the event loop; a row is made at once
    images->Sync();
    const QImage image = images->Image(index);
    // When the shell list has no image for the index, the style's generic folder or file icon is
    // used instead.
    if (!image.isNull())
        return QIcon(QPixmap::fromImage(image));
    QStyle* style = QApplication::style();
    return style->standardIcon(item.ItemType == TFTPItemType::ditDirectory ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}

int CompareListingItems(const TFTPListItem& a, const TFTPListItem& b, int column, bool ascending)
{
    int result = 0;
    if (column == fcFilename)
        result = Sign(Upper(a.FileName).compare(Upper(b.FileName)));
    else if (column == fcSize)
        result = Sign(a.Size - b.Size);
    else
        result = Sign(Upper(ListingColumnText(a, column)).compare(Upper(ListingColumnText(b, column))));
    // The folder rank is added after the column result. A folder "b" against a file "a" by name
    // gives 1 - 2 = -1, so the folder sorts first. Two folders, or two non-folders, keep the
    // column's -1..1.
    const bool aFolder = a.ItemType == TFTPItemType::ditDirectory;
    const bool bFolder = b.ItemType == TFTPItemType::ditDirectory;
    if (aFolder && !bFolder)
        result -= 2;
    else if (bFolder && !aFolder)
        result += 2;
    // Negating also reverses the folder rank, so in descending order folders come after files.
    return ascending ? result : -result;
}

std::string QuotedFileNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "\"" + name + "\" ";
    // Only the blank after the last quote is trimmed, so {a, b} gives "a" "b" with the quotes, and
    // an empty list gives an empty text.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string DeleteQuestion(const std::vector<std::string>& names)
{
    std::string text = Format(sDeleteSelected, {static_cast<int>(names.size())});
    // Up to six names follow the formatted count, each on its own CRLF line.
    for (size_t i = 0; i < names.size() && i < 6; ++i)
        text += "\r\n" + names[i];
    if (names.size() > 5)
        text += "\r\n...";
    return text;
}

bool IsValidRemoteName(std::string_view name)
{
    // The empty name is refused before the character check.
    return !name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

std::string_view KeepAliveCommand(int choice)
{
    // A server that refuses "REST 0" (some do in ASCII mode) still answers, which is all a
    // keep-alive needs.
    static constexpr std::string_view Commands[4] = {"LIST", "PWD", "REST 0", "NOOP"};
    // Masking with 3 keeps any choice, even a negative or large one, inside the table: 5 gives 1,
    // which is PWD.
    return Commands[choice & 3];
}
