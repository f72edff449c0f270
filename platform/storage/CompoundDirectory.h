#pragma once
// A look at a compound file's directory before the library reads it. The
// library walks the directory's tree of siblings and children by recursion, one
// call per link, so a file whose links run tens of thousands deep would end
// the program; such a file is refused here first. (The library's own writer
// links the elements of a storage as one chain, so the limit leaves room for
// storages of many thousand elements.)
#include <QByteArray>

namespace kv::storage {

inline constexpr int kMaxCompoundDirectoryDepth = 16384;

// Raises StorageError(STG_E_DOCFILECORRUPT) when the directory's links, walked
// as the library walks them, go more than kMaxCompoundDirectoryDepth deep.
// Anything else that is wrong with the image is left to the library to report.
void checkCompoundDirectoryDepth(const QByteArray& image);

}  // namespace kv::storage
