/*
 * Saves the current locales, switches C and C++ to the first German one that can be constructed,
 * and puts the saved ones back on destruction.
 */
#include "tests/support/DecimalCommaLocale.h"

#include <clocale>
#include <cstring>
#include <stdexcept>

namespace kv::test {

DecimalCommaLocale::DecimalCommaLocale()
{
    const char* c = std::setlocale(LC_ALL, nullptr);
    previousC_ = c ? c : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        try {
            // A named C++ locale made global also sets the C library's locale.
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            continue;
        }
        active_ = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        break;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    QLocale::setDefault(previousQt_);
    std::locale::global(previousCpp_);
    // Last, because making a named C++ locale global also sets the C locale and would overwrite
    // this one.
    std::setlocale(LC_ALL, previousC_.c_str());
}

}  // namespace kv::test
