// Computed numbers as the user reads them: whole numbers without decimals,
// others with their significant digits, in the user's locale.
#include <gtest/gtest.h>

#include <QLocale>

#include "common/values/ShownNumberText.h"

namespace {

TEST(ShownNumberText, WholeNumbersHaveNoDecimalsOthersTheirSignificantDigits)
{
    // Both locales are passed in explicitly, so the machine's own settings do not affect the
    // result.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Fractions keep at most ten significant digits, counted across the point: 37845123.456789 has
    // eight before it, so two remain and .456789 becomes .46. Very small and very large values
    // switch to an exponent, and that form follows the locale's decimal mark as well.
    struct Case {
        double value;
        const char *inEnglish, *inGerman;
    } cases[] = {
        {100102249, "100,102,249", "100.102.249"},
        {-4, "-4", "-4"},
        {0, "0", "0"},
        {2.5, "2.5", "2,5"},
        {1.118033988749895, "1.118033989", "1,118033989"},
        {37845123.456789, "37,845,123.46", "37.845.123,46"},
        {0.00123, "0.00123", "0,00123"},
        {-1234.5, "-1,234.5", "-1.234,5"},
        {1.25e-7, "1.25E-07", "1,25E-07"},
        {3e20, "3E+20", "3E+20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownNumberText(c.value, english).toStdString(), c.inEnglish) << c.value;
        EXPECT_EQ(ShownNumberText(c.value, german).toStdString(), c.inGerman) << c.value;
    }
}

}  // namespace
