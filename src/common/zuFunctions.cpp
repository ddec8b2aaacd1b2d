// The shared helpers of the IDE.

#include "common/zuFunctions.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/TextUtils.h"

#include "ShellBrowsing/Source/icons/SystemIconTable.h"

#include <QDir>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

std::string ConvertLineBreaks(std::string_view text, int mode)
{
    // A mode outside 0..2 returns an unchanged copy.
    if (mode < 0 || mode > 2)
        return std::string(text);
    const std::string_view lineBreak = mode == 0 ? "\r\n" : (mode == 1 ? "\n" : "\r");
    std::string out;
    // Reserves about one extra byte per 16, for LF-only text growing into CR LF.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // A CR LF pair is consumed as one break: "a\r\nb\rc" in mode 1 gives "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += lineBreak;
        } else if (c == '\n') {
            out += lineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

bool SameGUID(const TGUID& a, const TGUID& b)
{
    return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3 && a.D4 == b.D4;
}

std::string SplitPathName(std::string_view path)
{
    return ExtractFileName(path);
}

std::string SplitPathDir(std::string_view path)
{
    return ExtractFilePath(path);
}

std::string ShellTypeName(const std::string& fileName, bool isFolder)
{
    if (isFolder)
        return "Folder";
    // The database is built once and shared by every call.
    static const QMimeDatabase database;
    // MatchExtension types the file from its name alone, so the file need not exist.
    const QMimeType type = database.mimeTypeForFile(QStr(fileName), QMimeDatabase::MatchExtension);
    // The default type, or a type without a description, falls back to the extension.
    if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
        return StdStr(type.comment());
    const std::string ext = ExtractFileExt(ExtractFileName(fileName));
    // The extension includes its dot, so "name." gives "Unknown File" and "notes.xyz" gives "XYZ
    // File".
    if (ext.size() <= 1)
        return "Unknown File";
    return Format("%s File", {UpperCase(ext.substr(1))});
}

int ShellIconIndex(const std::string& fileName, int size, bool isFolder)
{
    // why: one table serves every size of the system image list, so the size does not change
    // the index
    static_cast<void>(size);
    if (isFolder)
        return SystemIcon::FolderOpen;
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QStr(fileName), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return TSystemIconTable::Instance().IndexOf(QStringLiteral("unknown;text-x-generic"));
    const QString generic = type.genericIconName();
    // The specific icon name is joined with the generic one unless the generic one is empty or the
    // same, e.g. "text-x-csrc;text-x-generic".
    return TSystemIconTable::Instance().IndexOf(
        generic.isEmpty() || generic == type.iconName() ? type.iconName() : type.iconName() + u';' + generic);
}

std::string ColorToHtml(TColor color)
{
    // System colours are resolved to RGB before the channels are split.
    const TColor rgb = ColorToRGB(color);
    // Each channel becomes two hex digits: red 18, green 52, blue 86 gives "#123456".
    return "#" + IntToHex(GetRValue(rgb), 2) + IntToHex(GetGValue(rgb), 2) + IntToHex(GetBValue(rgb), 2);
}

std::string ChangeTagCase(std::string_view text, bool toLower)
{
    std::string out(text);
    bool inTag = false;
    bool inQuotes = false; // invariant: one flag for both kinds of quote, kept across tags
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if ((c == '"' || c == '\'') && inTag) {
            inQuotes = !inQuotes;
        } else if (c == '<') {
            // A '<' at the very end, or one followed by '!', '%' or '?', opens no tag, so
            // comments, declarations and <% or <? blocks keep their case; "<DIV class='X'>"
            // lowered gives "<div class='X'>".
            const bool last = i + 1 == out.size();
            inTag = !last && out[i + 1] != '!' && out[i + 1] != '%' && out[i + 1] != '?';
        } else if (c == '>') {
            // '>' ends the tag whatever the quote state is.
            inTag = false;
        } else if (inTag && !inQuotes) {
            if (toLower && c >= 'A' && c <= 'Z')
                out[i] = static_cast<char>(c - 'A' + 'a');
            else if (!toLower && c >= 'a' && c <= 'z')
                out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

namespace {

// One process's parent id and whether its state is zombie, as read from its stat file.
struct ProcessEntry {
    pid_t Parent = 0;
    bool Zombie = false;
};

std::string ReadProcFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened yields an empty string.
    out << in.rdbuf();
    return out.str();
}

std::map<pid_t, ProcessEntry> ProcessTable()
{
    std::map<pid_t, ProcessEntry> table;
    // Without /proc the table is empty, so nothing is ever matched.
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return table;
    while (const dirent* entry = ::readdir(proc)) {
        int pid = 0;
        // Only the numeric entries of /proc are processes.
        if (!TryStrToInt(entry->d_name, pid) || pid <= 0)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks and ")", so parse after the last ")".
        const std::string stat = ReadProcFile("/proc/" + std::string(entry->d_name) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // After the ')' come the one-letter state and then the parent id.
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        // A process whose stat cannot be parsed, e.g. one that ended meanwhile, is left out.
        if (fields >> state >> parent)
            table[pid] = {static_cast<pid_t>(parent), state == 'Z'};
    }
    ::closedir(proc);
    return table;
}

bool IsDescendantOf(pid_t pid, pid_t ancestor, const std::map<pid_t, ProcessEntry>& table)
{
    // The depth cap bounds the walk even if parent links in the snapshot form a loop.
    for (int depth = 0; depth < 4096; ++depth) {
        const auto it = table.find(pid);
        // Reaching a parent of 0 or 1, or a pid missing from the table, ends the walk as "not a
        // descendant".
        if (it == table.end() || it->second.Parent <= 1)
            return false;
        if (it->second.Parent == ancestor)
            return true;
        pid = it->second.Parent;
    }
    return false;
}

// The names a process answers to: its executable (resolved and as started) and its command name.
std::vector<std::string> ExecutableNames(pid_t pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    std::vector<std::string> names;
    char link[4096];
    // readlink does not terminate the text, so the returned length sets the string.
    const ssize_t n = ::readlink((base + "/exe").c_str(), link, sizeof link - 1);
    if (n > 0)
        names.emplace_back(link, static_cast<size_t>(n));
    const std::string commandLine = ReadProcFile(base + "/cmdline");
    // The arguments are separated by NUL bytes; argv[0] runs up to the first one, or is the whole
    // text when there is none.
    const std::string argv0 = commandLine.substr(0, commandLine.find('\0'));
    if (!argv0.empty())
        names.push_back(argv0);
    std::string comm = ReadProcFile(base + "/comm");
    // The kernel ends comm with a newline.
    while (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    if (!comm.empty())
        names.push_back(comm);
    return names;
}

bool NameMatches(const std::vector<std::string>& names, const std::string& wanted)
{
    for (const std::string& name : names)
        if (UpperCase(name) == wanted || UpperCase(SplitPathName(name)) == wanted)
            return true;
    return false;
}

} // namespace

bool KillProcessesByName(const std::string& exeName)
{
    // Letter case is ignored by upper-casing both sides; an empty name matches nothing.
    const std::string wanted = UpperCase(exeName);
    if (wanted.empty())
        return false;
    const pid_t self = ::getpid();
    // One snapshot of /proc serves both the ancestry check and the loop.
    const auto table = ProcessTable();
    bool result = false;
    for (const auto& [pid, entry] : table) {
        // why: only the processes this program started may be ended, never another user's or program's.
        if (pid == self || entry.Zombie || !IsDescendantOf(pid, self, table))
            continue;
        if (NameMatches(ExecutableNames(pid), wanted))
            result = ::kill(pid, SIGKILL) == 0;
    }
    return result;
}

std::string CollapseSlashes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '/' || out.empty() || out.back() != '/')
            out += c;
    return out;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name)
{
    // Only files are listed, not folders; the first case-insensitive match wins and is joined to
    // the folder with one delimiter.
    const QStringList entries = QDir(QStr(folder)).entryList(QDir::Files);
    for (const QString& entry : entries)
        if (entry.compare(QStr(name), Qt::CaseInsensitive) == 0)
            return IncludeTrailingPathDelimiter(folder) + StdStr(entry);
    return {};
}
