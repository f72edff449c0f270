// The console's text rules: blocks, the wrap of a lone call, where keys may
// act, and layer references that become values.
#include <gtest/gtest.h>

#include "automation/python/ConsoleText.h"

using namespace kv::automation::python;

namespace {

// Plain strings and caret positions go through the console's text functions here, with no widget
// and no interpreter. CollectBlock cuts the input after the last prompt out of the console's text,
// WrapBlock turns a block into the code to run, and ResolveLayerReferences swaps layer references
// for generated names. IsEditAllowed reads the same prompts to decide whether a key may act at a
// caret. The table rows are independent of one another, and a failing row prints its input or
// caret.
TEST(ConsoleText, EnterCollectsTheBlockFromTheLastPromptWithoutPrompts)
{
    const struct {
        const char* console;
        const char* block;
    } cases[] = {
        {">>> x = 1", "x = 1"},
        {">>> print(1)\n1\n>>> y = 2", "y = 2"},
        {">>> for i in range(2):\n...     print(i)", "for i in range(2):\n    print(i)"},
        {"out\n>>> if a:\n...   b\n... c", "if a:\n  b\nc"},
        {">>> ", ""},
        // Text before any prompt (a cleared console that lost its prompt) counts whole lines.
        {"abcdx", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(CollectBlock(QString::fromLatin1(c.console)), QString::fromLatin1(c.block)) << c.console;
}

// A lone call is assigned to a made-up name whose repr is then printed, so len([1, 2]) shows 2.
// Blocks that print, assign or hold several statements run unchanged.
TEST(ConsoleText, ALoneCallIsWrappedSoThatItsResultShows)
{
    const struct {
        const char* block;
        const char* code;
        const char* resultName;
        // True only where the wrap made up the result name itself. In "r = f(1)" the name is the
        // user's own and has to outlive the run.
        bool temporary;
        // Independent of the wrap: print(...) and os.getcwd() run as typed, yet count as calls.
        bool hasCall;
    } cases[] = {
        {"x = 1", "x = 1", "", false, false},
        {"len([1, 2])", "preTranslateMsg = len([1, 2])\nprint(repr(preTranslateMsg))", "preTranslateMsg", true, true},
        {"print(len([1, 2]))", "print(len([1, 2]))", "", false, true},
        {"import os; os.getcwd()", "import os; os.getcwd()", "", false, true},
        {"r = f(1)", "r = f(1)", "r", false, true},
        {"a == f(1)", "a == f(1)", "a", false, true},
        {"kvpy.app", "kvpy.app", "", false, false},
    };
    for (const auto& c : cases) {
        const BlockRun run = WrapBlock(QString::fromLatin1(c.block));
        EXPECT_EQ(run.code, QString::fromLatin1(c.code)) << c.block;
        EXPECT_EQ(run.resultName, QString::fromLatin1(c.resultName)) << c.block;
        EXPECT_EQ(run.temporary, c.temporary) << c.block;
        EXPECT_EQ(run.hasCall, c.hasCall) << c.block;
    }
}

TEST(ConsoleText, KeysActOnlyInTheInputAndNeverOnPrompts)
{
    const QString text = QStringLiteral("old\n>>> for i in x:\n...     pass");
    const int prompt = int(text.indexOf(QLatin1String(">>> ")));
    // This is the index of the line break, so a caret here is still at the end of the first line.
    // The prompt covers the carets from 1 to 4 past it, and input starts at 5.
    const int continuation = int(text.indexOf(QLatin1String("\n... ")));
    const struct {
        int caret;
        ConsoleKey key;
        bool allowed;
    } cases[] = {
        {1, ConsoleKey::Other, false},                        // in earlier output
        {prompt + 2, ConsoleKey::Other, false},               // on the prompt
        {prompt + 4, ConsoleKey::Other, true},                // right after it
        {prompt + 4, ConsoleKey::Backspace, false},           // Backspace there would eat the prompt
        {prompt + 5, ConsoleKey::Backspace, true},
        {continuation, ConsoleKey::Other, true},              // end of the first line
        {continuation + 1, ConsoleKey::Other, false},         // on "... "
        {continuation + 4, ConsoleKey::Other, false},
        {continuation + 5, ConsoleKey::Other, true},          // after "... "
        {continuation + 5, ConsoleKey::Backspace, true},      // joins the lines
        {int(text.size()), ConsoleKey::Other, true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsEditAllowed(text, c.caret, c.key), c.allowed) << "caret " << c.caret;
    EXPECT_FALSE(IsEditAllowed(QStringLiteral(">>> "), 2, ConsoleKey::Other));
    EXPECT_TRUE(IsEditAllowed(QStringLiteral(">>> "), 4, ConsoleKey::Other));
}

// Matches may overlap: "aa" is found in "aaaa" at 0, 1 and 2, which makes 3, where stepping by the
// length of the pattern would give 2.
TEST(ConsoleText, CountSubstringSearchesAgainOneCharacterOn)
{
    EXPECT_EQ(CountSubstring(QStringLiteral("aaaa"), QStringLiteral("aa")), 3);
    EXPECT_EQ(CountSubstring(QStringLiteral("a\nb\nc"), QStringLiteral("\n")), 2);
    EXPECT_EQ(CountSubstring(QString(), QStringLiteral("x")), 0);
}

// Only names go into the code, and the paths travel beside it in the map, so a quote or backslash
// in a path needs no escaping. A reference without a source stays as written and takes no number.
TEST(ConsoleText, LayerReferencesBecomeNamesBoundToTheSources)
{
    QMap<QString, QString> sources;
    sources.insert(LayerKey(QStringLiteral("roads")), QStringLiteral("/data/roads.shp"));
    sources.insert(LayerKey(QStringLiteral("it's")), QStringLiteral("/d/it's\\x.shp"));
    std::map<std::string, QString> values;
    const QString code = ResolveLayerReferences(
        QStringLiteral("f(Kestrava.TOC_Layers_'roads', Kestrava.TOC_Layers_'it's', Kestrava.TOC_Layers_'gone')"), sources,
        values);
    EXPECT_EQ(code, QStringLiteral("f(__kv_layer_source_0, __kv_layer_source_1, Kestrava.TOC_Layers_'gone')"));
    // The size is checked first because operator[] would itself add an empty entry for a missing
    // name.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values["__kv_layer_source_0"], QStringLiteral("/data/roads.shp"));
    EXPECT_EQ(values["__kv_layer_source_1"], QStringLiteral("/d/it's\\x.shp"));
}

}  // namespace
