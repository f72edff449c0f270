#pragma once
// Locales a test switches to for its own duration: the C library, the C++
// global locale and Qt's default locale go to the named one, and all three
// come back afterwards. Tests of stored numbers, names and keywords run under
// them, so they fail on a locale-dependent conversion or case folding in every
// pass of the test suite, whatever locale the suite runs in (and although the
// program keeps the C library's character type plain, see
// platform/framework/CharacterLocale.h). GDAL keys its drivers by their names
// upper-cased in the locale of the moment it registers them: after a switch to
// or from Turkish, a driver whose name holds an 'i' ("GTiff") is no longer
// found by that name.
#include <QLocale>
#include <initializer_list>
#include <locale>
#include <string>

namespace kv::test {

class ScopedLocale {
public:
    ScopedLocale(std::initializer_list<const char*> names, const QLocale& qt);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    // False when none of the names is installed (scripts/setup.sh makes them).
    bool active() const { return active_; }

protected:
    bool active_ = false;

private:
    std::string previousC_;
    std::locale previousCpp_;
    QLocale previousQt_;
};

// German: a comma as decimal sign.
class DecimalCommaLocale : public ScopedLocale {
public:
    DecimalCommaLocale();
};

// Turkish: a comma as decimal sign, and a dotless i, so that the C library
// lowers 'I' to 'ı' and uppers 'i' to 'İ' (neither of them ASCII).
class TurkishLocale : public ScopedLocale {
public:
    TurkishLocale();
};

}  // namespace kv::test
