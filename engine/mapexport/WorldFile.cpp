#include "engine/mapexport/WorldFile.h"

#include <charconv>

#include <QSaveFile>
#include <QString>

namespace kv::engine {

namespace {

void appendLine(std::string& out, double value, int decimals)
{
    char buffer[128];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
    out += '\n';
}

}  // namespace

std::string WorldFileText(const std::array<double, 6>& g)
{
    // The steps with every digit that matters at any map scale; the centre
    // of the first pixel to well below a millimetre in any unit.
    std::string out;
    appendLine(out, g[1], 20);
    appendLine(out, g[4], 20);
    appendLine(out, g[2], 20);
    appendLine(out, g[5], 20);
    appendLine(out, g[0] + 0.5 * g[1] + 0.5 * g[2], 12);
    appendLine(out, g[3] + 0.5 * g[4] + 0.5 * g[5], 12);
    return out;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) return false;
    return file.commit();
}

}  // namespace kv::engine
