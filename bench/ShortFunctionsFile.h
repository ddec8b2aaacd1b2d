#pragma once
// The PHP file of many short lines that the memory and server benchmarks open.

#include <cstddef>
#include <fstream>
#include <string>

// Small functions of 7 short lines each, some 122 bytes apiece (17 a line) as generated code
// has: 50 MB make about 430,000 functions in 3 million lines. Returns how many it wrote.
inline size_t WriteShortFunctions(const std::string& name, size_t bytes)
{
    std::ofstream out(name, std::ios::binary);
    std::string chunk = "<?php\n";
    size_t written = 0;
    size_t n = 0;
    for (; written + chunk.size() < bytes; ++n) {
        chunk += "function f" + std::to_string(n) + "($a, $rt = 0.2)\n{\n    $sum = 0;\n    foreach ($a as $item)\n"
                 "        $sum += $item * $rt;\n    return $sum;\n}\n";
        if (chunk.size() > (1u << 20)) {
            out << chunk;
            written += chunk.size();
            chunk.clear();
        }
    }
    out << chunk;
    return n;
}
