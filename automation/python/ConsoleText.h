#pragma once
// The rules of the Python console's text, apart from the widget: where the
// user may type, which lines Enter runs, how a lone call is wrapped so that
// its result shows, and how layer references become values.
#include <map>
#include <string>

#include <QMap>
#include <QString>

namespace kv::automation::python {

inline constexpr const char* kPrompt = ">>> ";
inline constexpr const char* kContinuationPrompt = "... ";
// A layer entry offered by completion: the prefix, then the layer name between single quotes.
inline constexpr const char* kLayerKeyPrefix = "TOC_Layers_";
// The word that, typed before a dot, lists the map's layers.
inline constexpr const char* kProductWord = "Kestrava";
// The name a lone call's result is bound to for the check of its kind.
inline constexpr const char* kResultName = "preTranslateMsg";

// The places where the part occurs, searching again one character after each hit.
int CountSubstring(const QString& text, const QString& part);

// The lines from the last ">>> " line to the end, without their prompts,
// joined by "\n".
QString CollectBlock(const QString& consoleText);

// What Enter runs for a block: a block without "=", with "(" and ")" and
// without "print" or "import " is bound to a temporary result name and its
// repr printed; otherwise it runs as typed and, when it holds a call, its
// result name is the text before its first "=".
struct BlockRun {
    QString code;
    QString resultName;
    bool temporary = false;
    bool hasCall = false;
};
BlockRun WrapBlock(const QString& block);

// Which keys may act at a caret position of the console text (line ends
// "\n"): only after the last ">>> " prompt, never on a continuation prompt,
// Backspace never right after ">>> ".
enum class ConsoleKey { Other, Backspace };
bool IsEditAllowed(const QString& text, int caret, ConsoleKey key);

// The layer key of a layer name.
QString LayerKey(const QString& layerName);
// Every layer reference (the product word, a dot, a known layer key) replaced
// by a name that is bound to the layer's data source when the code runs;
// `values` receives the names and their texts. Unknown keys stay as typed.
QString ResolveLayerReferences(const QString& code, const QMap<QString, QString>& layerSources,
                               std::map<std::string, QString>& values);

}  // namespace kv::automation::python
