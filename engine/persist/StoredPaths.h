#pragma once
// Data paths inside stored documents. While a document is read or written, a
// path is stored relative to the document's folder when the data lies under
// it, so a document moves together with its data; other paths stay absolute.
// Beside a relative path the full one is stored too, so a document moved
// away from its data (one folder deeper, say) still finds it.
// Texts that are not file paths (connection strings, GDAL virtual files) and
// everything outside a scope are taken as they stand.
#include <filesystem>
#include <pugixml.hpp>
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
// The path to open for a stored text. A relative text is taken against the
// document's folder; when nothing is there, the full path stored beside it
// (fullText, may be empty) and then the same place under the folder where the
// document was written are tried, and the first that exists is taken.
std::string resolveStoredPath(const std::string& text, const std::string& fullText = {});
// The text to store for a path that opened.
std::string storedPathText(const std::string& path);
// The text to store for data that was read from readText (may be empty):
// inside a scope, readText itself while the data is not open (so a broken
// layer keeps its text byte for byte) or while it is relative and still
// names path; otherwise storedPathText(path).
std::string storedPathFor(const std::string& path, const std::string& readText, bool opened);

// The data path of a <DataSource> element: its "path" and, beside a relative
// one, "fullPath" (readers that know only "path" read it as before).
struct StoredDataPath {
    // The texts as read ("" when absent).
    std::string text;
    std::string fullText;

    // Reads the element's texts; the path to open (resolveStoredPath).
    std::string read(const pugi::xml_node& element);
    // Writes the texts for the data at path (storedPathFor): while the data is
    // not open, the texts as they were read, byte for byte.
    void write(pugi::xml_node element, const std::string& path, bool opened) const;
    void clear()
    {
        text.clear();
        fullText.clear();
    }
};

}  // namespace kv::persist
