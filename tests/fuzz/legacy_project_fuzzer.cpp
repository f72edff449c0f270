// Projects of the old 3.0 program (".kvp"), read as the import command reads
// them: the anchors found by search, the old main frame's tail, the layer tree
// with its coordinate systems and CAD records. The input is read as it comes
// and once more behind the English About caption, so that the records after
// the anchors are reached from any bytes. A project is read (a damaged group
// ending only itself, said in its messages) or refused with a reason; nothing
// else may come out of it.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "legacy/LegacyProjectReader.h"

namespace {

void read(const QByteArray& bytes)
{
    const kv::legacy::LegacyReadResult result = kv::legacy::readLegacyProject(bytes, QStringLiteral("/fuzz/p/x.kvp"));
    if (result.project.has_value() == !result.error.isEmpty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    read(input);
    // A version record of format 3008 and an About caption ahead of the input.
    static const QByteArray head = QByteArray::fromHex("0007312E302E312E34C00B0000") + QByteArray("\x12&About Kestrava...") +
                                   QByteArray(8, '\0');
    read(head + input);
    return 0;
}
