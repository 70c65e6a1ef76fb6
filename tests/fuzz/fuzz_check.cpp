// The check of every fuzz target, on its own so that a target of a parser
// alone links nothing else.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"

namespace kvfuzz {

void fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

long lineCount(std::string_view bytes) {
    // memchr rather than a loop of our own: the targets of the parsers run
    // this on most inputs, and the C library is not instrumented.
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const auto find = [end](const char* from, char c) {
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* lf = find(p, '\n');
    const char* cr = find(p, '\r');
    long lines = 0;
    while (p < end) {
        if (lf < p) lf = find(p, '\n');
        if (cr < p) cr = find(p, '\r');
        const char* next = lf < cr ? lf : cr;
        if (next == end) return lines + 1;  // a last line without its end
        ++lines;
        p = next + (next == cr && next + 1 < end && next[1] == '\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace kvfuzz
