/*
 * Works on plain text alone: it cuts the typed block out of the console's text, prepares it for
 * running and decides where a key may act. CollectBlock yields the kind of block WrapBlock takes,
 * and ResolveLayerReferences swaps layer keys for variable names. Nothing is kept between calls,
 * and both prompts must stay four characters long, as that length is written into the arithmetic.
 */
#include "automation/python/ConsoleText.h"

namespace kv::automation::python {

int CountSubstring(const QString& text, const QString& part)
{
    if (text.isEmpty() || part.isEmpty()) return 0;
    int count = 0;
    // Overlapping hits count, so "aa" is found twice in "aaa".
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) ++count;
    return count;
}

QString CollectBlock(const QString& consoleText)
{
    const QString prompt = QLatin1String(kPrompt);
    QString block;
    qsizetype end = consoleText.size();
    // Walks from the last line upwards. mid(4) drops either prompt without looking at it: ">>> if
    // a:\n...     f()" gives "if a:\n    f()", the indentation kept.
    while (true) {
        const qsizetype lineEnd = consoleText.lastIndexOf(QLatin1Char('\n'), end - 1);
        const qsizetype start = lineEnd < 0 ? 0 : lineEnd + 1;
        const QString line = consoleText.mid(start, end - start);
        block.prepend(line.mid(4));
        if (line.startsWith(prompt) || start == 0) break;
        block.prepend(QLatin1Char('\n'));
        end = lineEnd;
    }
    return block;
}

BlockRun WrapBlock(const QString& block)
{
    BlockRun run;
    run.code = block;
    run.hasCall = block.contains(QLatin1Char('(')) && block.contains(QLatin1Char(')'));
    if (!run.hasCall) return run;
    if (!block.contains(QLatin1Char('=')) && !block.contains(QLatin1String("print")) &&
        !block.contains(QLatin1String("import "))) {
        const QString name = QLatin1String(kResultName);
        // "f(2)" becomes "preTranslateMsg = f(2)\nprint(repr(preTranslateMsg))". The two-argument
        // arg() fills both places in one pass, so a "%1" in the typed code survives.
        run.code = QStringLiteral("%1 = %2\nprint(repr(%1))").arg(name, block);
        run.resultName = name;
        run.temporary = true;
        return run;
    }
    const qsizetype eq = block.indexOf(QLatin1Char('='));
    run.resultName = eq < 0 ? QString() : block.left(eq).trimmed();
    return run;
}

bool IsEditAllowed(const QString& text, int caret, ConsoleKey key)
{
    // The step past "\n" makes promptStart the first ">" in both branches. In "a\n>>> x" it is 2
    // and inputStart 6: at caret 6 typing is allowed, Backspace is not.
    qsizetype promptStart = text.lastIndexOf(QLatin1String("\n>>> "));
    if (promptStart >= 0) ++promptStart;
    else promptStart = text.lastIndexOf(QLatin1String(kPrompt));
    if (promptStart < 0) return true;
    const qsizetype inputStart = promptStart + 4;
    if (caret < inputStart) return false;
    if (key == ConsoleKey::Backspace && caret == inputStart) return false;
    // The four characters of every continuation prompt of the block.
    for (qsizetype at = text.lastIndexOf(QLatin1String("\n... ")); at > promptStart;
         at = text.lastIndexOf(QLatin1String("\n... "), at - 1)) {
        // `at` is the line break, so at + 5 is the first caret position behind the prompt.
        if (caret >= at + 1 && caret <= at + 4) return false;
        if (at == 0) break;
    }
    return true;
}

QString LayerKey(const QString& layerName) { return QLatin1String(kLayerKeyPrefix) + QLatin1Char('\'') + layerName + QLatin1Char('\''); }

QString ResolveLayerReferences(const QString& code, const QMap<QString, QString>& layerSources,
                               std::map<std::string, QString>& values)
{
    const QString lead = QLatin1String(kProductWord) + QLatin1Char('.');
    const QString keyStart = QLatin1String(kLayerKeyPrefix) + QLatin1Char('\'');
    QString out;
    qsizetype from = 0;
    int serial = 0;
    while (true) {
        const qsizetype at = code.indexOf(lead + keyStart, from);
        if (at < 0) break;
        // The longest known key written there (a layer name may hold quotes).
        const qsizetype keyAt = at + lead.size();
        const QString* best = nullptr;
        for (auto it = layerSources.cbegin(); it != layerSources.cend(); ++it)
            if (code.mid(keyAt, it.key().size()) == it.key() && (!best || it.key().size() > best->size())) best = &it.key();
        if (!best) {
            // An unknown key is copied only up to its start, and the search goes on from there, so
            // the loop still advances.
            out += code.mid(from, keyAt - from);
            from = keyAt;
            continue;
        }
        // Each reference gets a name of its own, even for the same layer twice. The source travels
        // in `values`, so its quotes or backslashes need no escaping.
        const std::string name = "__kv_layer_source_" + std::to_string(serial++);
        values[name] = layerSources.value(*best);
        out += code.mid(from, at - from) + QString::fromStdString(name);
        from = keyAt + best->size();
    }
    out += code.mid(from);
    return out;
}

}  // namespace kv::automation::python
