// Code pages named the ways .cpg files and GDAL name them, in any case and
// under a locale whose C library uppers 'i' to a dotted capital I too.
#include <gtest/gtest.h>

#include "engine/data/CodePages.h"
#include "tests/support/TestLocales.h"

using namespace kv::engine;

TEST(CodePages, EncodingNamesAreReadInAnyCaseInEveryLocale)
{
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    struct Case {
        const char* name;
        int32_t codePage;
    } cases[] = {
        {"latin1", 28591},
        {"ISO-8859-1", 28591},
        {"windows-1254", 1254},
        {"Windows 1252", 1252},
        {"cp1254", 1254},
        {"utf-8", 65001},
        {"ansi 1251", 1251},
        {"windowsX", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(codePageForEncoding(c.name), c.codePage) << c.name;
}
