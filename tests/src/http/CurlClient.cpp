// curl as the HTTP client of the server tests.

#include "src/http/CurlClient.h"

#include "Platform/core/QtBridge.h"

#include <QProcess>

THttpReply Curl(int port, const std::vector<std::string>& arguments, const std::string& target)
{
    // --include keeps the status line and headers for ParseReply, --path-as-is sends "/../"
    // unchanged, and an empty "Expect:" stops curl from waiting on 100-continue.
    QStringList list = {"--silent", "--include", "--path-as-is", "--max-time", "60", "-H", "Expect:"};
    for (const std::string& argument : arguments)
        list << QStr(argument);
    list << QStr("http://127.0.0.1:" + std::to_string(port) + target);
    QProcess curl;
    curl.start("curl", list);
    // The 90 s wait outlives curl's own 60 s limit. If curl still has not finished, it is killed
    // and an empty reply is returned.
    if (!curl.waitForFinished(90000)) {
        curl.kill();
        curl.waitForFinished();
        return {};
    }
    return ParseReply(curl.readAllStandardOutput().toStdString());
}
