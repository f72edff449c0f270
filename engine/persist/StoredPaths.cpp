/*
 * Turns file paths into the text a document stores and back, so that a document and its data can
 * move together. A StoredPathScope sets the thread's current folders while it lives; the functions
 * that resolve and store paths work against them, and without an active scope they leave a path as
 * given. StoredDataPath keeps the texts from read() so that write() can put them back for a source
 * that did not open.
 */
#include "engine/persist/StoredPaths.h"

#include <algorithm>
#include <system_error>

namespace kv::persist {

namespace fs = std::filesystem;

namespace {
struct Scope {
    fs::path folder;
    fs::path writtenFolder;
    bool active = false;
};
thread_local Scope current;

fs::path folderOf(const std::string& file)
{
    // An empty document path, or one that cannot be made absolute, gives an empty folder, which
    // leaves the scope inactive.
    if (file.empty()) return {};
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(file), ec);
    return ec ? fs::path() : p.lexically_normal().parent_path();
}

fs::path asPath(const std::string& text)
{
    std::string t = text;
    std::replace(t.begin(), t.end(), '\\', '/');
    return fs::path(t);
}

// The part of p below folder, or empty when p is not under it.
fs::path below(const fs::path& p, const fs::path& folder)
{
    if (folder.empty()) return {};
    fs::path rel = p.lexically_normal().lexically_relative(folder);
    if (rel.empty() || rel == "." || *rel.begin() == "..") return {};
    return rel;
}

bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}
}  // namespace

StoredPathScope::StoredPathScope(const std::string& documentPath, const std::string& writtenAt)
    : previousFolder_(current.folder), previousWrittenFolder_(current.writtenFolder), previousActive_(current.active)
{
    // Scopes nest: the outer folders were saved above and come back in the destructor, so scopes
    // must end in the reverse order of their making.
    current.folder = folderOf(documentPath);
    current.writtenFolder = writtenAt.empty() ? fs::path() : asPath(writtenAt).lexically_normal().parent_path();
    current.active = !current.folder.empty();
}

StoredPathScope::~StoredPathScope()
{
    current.folder = previousFolder_;
    current.writtenFolder = previousWrittenFolder_;
    current.active = previousActive_;
}

bool isLocalFilePath(const std::string& text)
{
    if (text.empty() || text.starts_with("/vsi")) return false;
    // "PG:dbname=x", "https://host/a.json" and "C:\data\a.shp" name no local file.
    const size_t colon = text.find(':');
    const size_t separator = text.find_first_of("/\\");
    // A separator before the colon makes the colon part of a name: "data/a:b.shp" is local,
    // "C:\data\a.shp" is not.
    return colon == std::string::npos || (separator != std::string::npos && separator < colon);
}

std::string resolveStoredPath(const std::string& text, const std::string& fullText)
{
    if (!current.active || !isLocalFilePath(text)) return text;
    const fs::path p = asPath(text);
    if (p.is_relative()) {
        const fs::path here = (current.folder / p).lexically_normal();
        if (present(here)) return here.string();
        // The document moved without its data: where it was.
        if (isLocalFilePath(fullText)) {
            const fs::path full = asPath(fullText);
            if (full.is_absolute() && present(full)) return full.lexically_normal().string();
        }
        if (!current.writtenFolder.empty() && current.writtenFolder != current.folder) {
            const fs::path before = (current.writtenFolder / p).lexically_normal();
            if (present(before)) return before.string();
        }
        // Found nowhere: the answer is the place under the document's present folder, though no
        // file is there.
        return here.string();
    }
    if (present(p)) return p.string();
    // A document copied or moved with its data: the same place under its new folder.
    const fs::path rel = below(p, current.writtenFolder);
    // With writtenFolder /old and folder /new, a missing /old/data/a.shp is looked for at
    // /new/data/a.shp.
    if (!rel.empty() && current.writtenFolder != current.folder) {
        const fs::path moved = current.folder / rel;
        if (present(moved)) return moved.string();
    }
    return p.string();
}

std::string storedPathText(const std::string& path)
{
    if (!current.active || !isLocalFilePath(path)) return path;
    const fs::path p = asPath(path);
    if (p.is_relative()) return path;
    // With folder /maps, /maps/data/a.shp becomes data/a.shp, while /shared/a.shp is not below it
    // and stays whole.
    const fs::path rel = below(p, current.folder);
    return rel.empty() ? path : rel.generic_string();
}

std::string storedPathFor(const std::string& path, const std::string& readText, bool opened)
{
    if (!current.active || readText.empty()) return storedPathText(path);
    if (!opened) return readText;
    // Keeps a relative text that still leads to the file: "../shared/a.shp" would otherwise become
    // a full path, since below() refuses a path that climbs out of the folder.
    if (isLocalFilePath(readText) && asPath(readText).is_relative() && resolveStoredPath(readText) == path)
        return readText;
    return storedPathText(path);
}

std::string StoredDataPath::read(const pugi::xml_node& element)
{
    // Both texts are kept as read, since write() needs them when the source does not open.
    text = element.attribute("path").as_string();
    fullText = element.attribute("fullPath").as_string();
    return resolveStoredPath(text, fullText);
}

void StoredDataPath::write(pugi::xml_node element, const std::string& path, bool opened) const
{
    const std::string stored = storedPathFor(path, text, opened);
    element.append_attribute("path") = stored.c_str();
    std::string full;
    if (!opened && !text.empty()) {
        // A source that did not open keeps its texts as they were read.
        full = fullText;
    } else if (current.active && isLocalFilePath(stored) && asPath(stored).is_relative()) {
        // Relative to the document's folder: the full path goes beside it.
        std::error_code ec;
        const fs::path p = fs::absolute(asPath(path), ec);
        if (!ec) full = p.lexically_normal().string();
    }
    // Without a full text the attribute is left out, so an absolute path that opened is stored
    // once.
    if (!full.empty()) element.append_attribute("fullPath") = full.c_str();
}

}  // namespace kv::persist
