#pragma once
// The PHP files of Debian's wordpress package, the benchmarks' sample of PHP as people write it:
// under ZENTU_WORDPRESS when set, else /usr/share/wordpress.

#include <QDirIterator>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

inline QString WordPressRoot()
{
    return qEnvironmentVariableIsSet("ZENTU_WORDPRESS") ? qEnvironmentVariable("ZENTU_WORDPRESS")
                                                        : QString("/usr/share/wordpress");
}

// Every *.php file under the root, sorted; empty when the package is missing.
inline std::vector<std::string> WordPressFiles()
{
    std::vector<std::string> files;
    QDirIterator it(WordPressRoot(), {"*.php"}, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        files.push_back(it.next().toStdString());
    std::sort(files.begin(), files.end());
    return files;
}
