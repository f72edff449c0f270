// Printf-style fields of a (possibly translated) text filled with given values.
#include <gtest/gtest.h>

#include "common/strings/PrintfFields.h"

TEST(PrintfFields, FieldsTakeTheValuesInOrderWhateverTheirForm)
{
    struct Case {
        const char* format;
        QStringList values;
        const char* text;
    } cases[] = {
        {"Screen: %d, %d  Paper: %.2f %s, %.2f %s", {"5", "6", "1.00", "Inches", "2.00", "Inches"},
         "Screen: 5, 6  Paper: 1.00 Inches, 2.00 Inches"},
        {"%-5ld|%08.3lf|%%|%s", {"a", "b", "c"}, "a|b|%|c"},
        // A translation with more fields than values reads nothing beyond them.
        {"%s %s %n %p %d", {"one"}, "one    "},
        // A lone or unfinished percent sign stays as written.
        {"100%! and %", {"x"}, "100%! and %"},
        {"50%.", {}, "50%."},
    };
    for (const Case& c : cases) EXPECT_EQ(FillPrintfFields(QString::fromUtf8(c.format), c.values).toStdString(), c.text) << c.format;
}
