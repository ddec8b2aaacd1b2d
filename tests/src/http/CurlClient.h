#pragma once
// A real HTTP client for the server tests: curl, run against 127.0.0.1, its answer read back
// as the raw client reads it.

#include "src/http/HttpTestSupport.h"

#include <string>
#include <vector>

// Runs curl for http://127.0.0.1:`port``target` with `arguments` (method, body, headers) after
// its fixed ones: the path sent as given, no "Expect: 100-continue", at most 60 s.
THttpReply Curl(int port, const std::vector<std::string>& arguments, const std::string& target);
