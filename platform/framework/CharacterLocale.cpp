#include "platform/framework/CharacterLocale.h"

#include <cctype>
#include <clocale>

namespace kv::framework {

namespace {

// Whether the C library's case mapping of ASCII letters is the plain one.
bool asciiCaseIsPlain()
{
    for (int upper = 'A'; upper <= 'Z'; ++upper) {
        const int lower = upper - 'A' + 'a';
        if (std::tolower(upper) != lower || std::toupper(lower) != upper) return false;
    }
    return true;
}

}  // namespace

bool KeepPlainAsciiCaseMapping()
{
    if (asciiCaseIsPlain()) return false;
    // C.UTF-8 is built into the C library; plain C (ASCII) is the last resort.
    for (const char* name : {"C.UTF-8", "C.utf8", "C"})
        if (std::setlocale(LC_CTYPE, name)) return true;
    return false;
}

}  // namespace kv::framework
