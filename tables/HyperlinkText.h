#pragma once
// The text that Add To Hyperlink stores for a feature, from what the Add
// Hyperlink dialog gave.
#include <QString>

namespace kv::tables {

// The file path or the URL (by kind, 1 file, else URL) trimmed at both
// ends; a URL without a scheme of its own ("name://") gets "http://" in
// front. Empty when nothing was given. The text is stored as it is: nothing
// here opens or runs it.
QString HyperlinkText(int kind, const QString& url, const QString& file);

}  // namespace kv::tables
