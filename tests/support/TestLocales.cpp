/*
 * Switches the C, C++ and Qt locales together for an object's lifetime. The derived classes only
 * supply candidate names and a Qt locale; the first name that std::locale accepts wins.
 */
#include "tests/support/TestLocales.h"

#include <clocale>
#include <cstring>
#include <stdexcept>

namespace kv::test {

// previousCpp_ and previousQt_ are default-constructed, which copies the current global locales
// before the body changes them.
ScopedLocale::ScopedLocale(std::initializer_list<const char*> names, const QLocale& qt)
{
    const char* c = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because later setlocale calls may overwrite the returned text.
    previousC_ = c ? c : "C";
    for (const char* name : names) {
        try {
            // A named C++ locale made global also sets the C library's locale.
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            continue;
        }
        active_ = true;
        break;
    }
    QLocale::setDefault(qt);
}

ScopedLocale::~ScopedLocale()
{
    QLocale::setDefault(previousQt_);
    std::locale::global(previousCpp_);
    // Last, since std::locale::global may set the C locale too.
    std::setlocale(LC_ALL, previousC_.c_str());
}

DecimalCommaLocale::DecimalCommaLocale()
    : ScopedLocale({"de_DE.UTF-8", "de_DE.utf8", "de_DE"}, QLocale(QLocale::German, QLocale::Germany))
{
    // An installed locale counts only if the C library really reports a comma.
    active_ = active_ && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

TurkishLocale::TurkishLocale() : ScopedLocale({"tr_TR.UTF-8", "tr_TR.utf8"}, QLocale(QLocale::Turkish, QLocale::Turkey)) {}

}  // namespace kv::test
