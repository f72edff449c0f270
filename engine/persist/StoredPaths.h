#pragma once
// Data paths inside stored documents. While a document is read or written, a
// path is stored relative to the document's folder when the data lies under
// it, so a document moves together with its data; other paths stay absolute.
// Texts that are not file paths (connection strings, GDAL virtual files) and
// everything outside a scope are taken as they stand.
#include <filesystem>
#include <string>

namespace kv::persist {

// Active on this thread while alive; scopes nest. documentPath is the file
// being read or written; writtenAt is where a read document was last written
// (its stored full path, may be empty): data that moved along with the
// document is found under the document's new folder.
class StoredPathScope {
public:
    explicit StoredPathScope(const std::string& documentPath, const std::string& writtenAt = {});
    ~StoredPathScope();
    StoredPathScope(const StoredPathScope&) = delete;
    StoredPathScope& operator=(const StoredPathScope&) = delete;

private:
    std::filesystem::path previousFolder_;
    std::filesystem::path previousWrittenFolder_;
    bool previousActive_;
};

// True for a local file path (relative or absolute, "\" read as "/"), false
// for "PG:...", "/vsizip/...", URLs and Windows drive paths.
bool isLocalFilePath(const std::string& text);
// The path to open for a stored text.
std::string resolveStoredPath(const std::string& text);
// The text to store for a path that opened.
std::string storedPathText(const std::string& path);
// The text to store for data that was read from readText (may be empty):
// inside a scope, readText itself while the data is not open (so a broken
// layer keeps its text byte for byte) or while it is relative and still
// names path; otherwise storedPathText(path).
std::string storedPathFor(const std::string& path, const std::string& readText, bool opened);

}  // namespace kv::persist
