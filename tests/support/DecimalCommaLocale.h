#pragma once
// Switches the C library, the C++ global locale and Qt's default locale to one
// whose decimal sign is a comma (German), and restores all three afterwards.
// Tests of stored numbers run under it, so they fail on a locale-dependent
// parse in every pass of the test suite, not only under LC_ALL=de_DE.UTF-8.
#include <QLocale>
#include <locale>
#include <string>

namespace kv::test {

class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
    // False when no such locale is installed (scripts/setup.sh makes de_DE.UTF-8).
    bool active() const { return active_; }

private:
    std::string previousC_;
    std::locale previousCpp_;
    QLocale previousQt_;
    bool active_ = false;
};

}  // namespace kv::test
