// Run copies, run URLs and the console run's arguments.

#include "run/zuRunCommands.h"

#include "common/zuFunctions.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/TextUtils.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// Removes everything up to and including the scheme's "://" (any scheme, any letter case).
// why: not only "http://": after an "https://" or "HTTP://" address the host would otherwise be
// "https:" and the run URL broken.
std::string WithoutScheme(std::string text)
{
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text.erase(0, scheme + 3);
    return text;
}

// why: a file name may hold characters that end a URL path ("#", "?") or that the server
// decodes ("%"); every byte outside the characters a path may carry is percent-encoded.
std::string EncodePath(std::string_view path)
{
    // Backslashes are kept because callers turn them into "/" later. "a b#.php" becomes
    // "a%20b%23.php", and each byte of a multi-byte character is encoded on its own.
    static constexpr std::string_view Kept = "-._~!$&'()*+,;=:@/\\";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 128 && std::isalnum(byte)) || Kept.find(c) != std::string_view::npos)
            out += c;
        else
            out += "%" + IntToHex(byte, 2);
    }
    return out;
}

std::string RelativeTo(const std::string& root, const std::string& file)
{
    // Qt computes the path, so a file outside root gives a path beginning with "../".
    return StdStr(QDir(QStr(root)).relativeFilePath(QStr(file)));
}

} // namespace

std::string RunCopyFileName(std::string_view fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    // A dot in a folder name is ignored: for "/a.b/c" the marker goes at the end. "/w/index.php"
    // gets the marker before ".php", and ".htaccess" gets it before its dot.
    const size_t dot = fileName.rfind('.');
    std::string copy(fileName);
    if (dot == std::string_view::npos || dot < nameStart)
        copy += RunCopyMarker;
    else
        copy.insert(dot, RunCopyMarker);
    return copy;
}

bool InsideDocumentRoot(const std::string& root, const std::string& file)
{
    // Both paths are cleaned first, so "/srv/www/../x" against root "/srv/www" gives "../x", which
    // is outside. The root itself and an absolute result also count as outside.
    const QString relative = QDir(QDir::cleanPath(QStr(root))).relativeFilePath(QDir::cleanPath(QStr(file)));
    return !relative.isEmpty() && relative != QLatin1String(".") && relative != QLatin1String("..") &&
           !QDir::isAbsolutePath(relative) && !relative.startsWith(QLatin1String("../"));
}

std::string URLHost(std::string_view localURL)
{
    std::string host = WithoutScheme(std::string(localURL));
    host.erase(std::min(host.find('/'), host.size()));
    host.erase(std::min(host.find(':'), host.size()));
    return host;
}

std::string LocalScriptURL(const TScriptURLInputs& inputs)
{
    switch (inputs.ServerChoice) {
    case 0: {
        const std::string address = WithoutScheme(inputs.LocalURL);
        const size_t slash = address.find('/');
        const std::string prefix = slash == std::string::npos ? std::string() : address.substr(slash);
        const std::string host = URLHost(inputs.LocalURL);
        const std::string relative = EncodePath(RelativeTo(inputs.DocumentRoot, inputs.RunFile));
        const std::string text = Format("%s:%d/%s", {host, inputs.BoundPort, prefix + "/" + relative});
        return "http://" + CollapseSlashes(StringReplace(text, "\\", "/", TReplaceFlags{rfReplaceAll}));
    }
    // ServerURL is used as it stands after its scheme, port and path included.
    case 1: {
        const std::string server = WithoutScheme(inputs.ServerURL);
        const std::string relative = EncodePath(RelativeTo(inputs.DocumentRoot, inputs.RunFile));
        const std::string text = Format("%s/%s", {server, relative});
        return "http://" + CollapseSlashes(StringReplace(text, "\\", "/", TReplaceFlags{rfReplaceAll}));
    }
    // No server is involved: the address is the file's absolute path, encoded.
    case 2:
        return "file://" + EncodePath(ExpandFileName(inputs.RunFile));
    default:
        return {};
    }
}

std::string RemoteScriptURL(std::string_view remoteURL, std::string_view remotePathPrefix,
                            std::string_view documentRemotePath)
{
    std::string host(remoteURL);
    if (const size_t scheme = host.find("http://"); scheme != std::string::npos)
        host.erase(scheme, 7);
    std::string path(documentRemotePath);
    if (!remotePathPrefix.empty()) {
        // The prefix is matched regardless of letter case at its first occurrence anywhere in the
        // path, and that occurrence becomes "/". For prefix "/var/www", "/VAR/WWW/site/a.php"
        // gives "//site/a.php".
        const size_t at = UpperCase(path).find(UpperCase(std::string(remotePathPrefix)));
        if (at != std::string::npos)
            path.replace(at, remotePathPrefix.size(), "/");
    }
    return "http://" + CollapseSlashes(host + "/" + EncodePath(path));
}

std::string ConsoleInterpreterFor(const std::string& setting)
{
    if (setting.empty())
        return StdStr(QStandardPaths::findExecutable(QStringLiteral("php")));
    const std::string name = ExtractFileName(setting);
    if (StartsText("php-cgi", name)) {
        // The suffix after "php-cgi" is kept: "/opt/php/php-cgi.exe" looks for "/opt/php/php.exe".
        // When no such file exists and the setting names a folder, the setting itself is returned.
        const std::string cli = ExtractFilePath(setting) + "php" + name.substr(7);
        if (FileExists(cli))
            return cli;
        if (ExtractFilePath(setting).empty())
            return StdStr(QStandardPaths::findExecutable(QStr("php" + name.substr(7))));
    }
    return setting;
}

std::vector<std::string> ConsoleRunArguments(const std::string& terminal, const std::string& interpreter,
                                             const std::string& runFile)
{
    // invariant: the script text is constant; "$1" and "$2" are the interpreter and the file,
    // handed over as positional parameters.
    static constexpr std::string_view Script =
        "\"$1\" -f \"$2\"; printf '\\n%s' 'Press Enter to close this window...'; read _";
    // The "sh" after the script fills $0, so the interpreter and the file arrive as $1 and $2 and
    // are never read as shell text. The script then waits for Enter so the window stays open.
    return {terminal, "-T", "Zentu", "-e", "sh", "-c", std::string(Script), "sh", interpreter, runFile};
}
