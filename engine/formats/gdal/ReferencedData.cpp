/*
 * Works out what reading a path reaches, following descriptions such as virtual datasets into the
 * data they name. reachWithin classifies a path and, for a local file whose start looks like a
 * description, reads it whole and hands the text to descriptionReach. That collects the named
 * sources and sends them back to reachWithin one level deeper, then merges the results: one
 * refusal refuses the whole, and network places are gathered without repeats.
 */
#include "engine/formats/gdal/ReferencedData.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <sys/stat.h>

#include "engine/persist/StoredPaths.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace {

// Descriptions naming descriptions nest; deeper is refused.
constexpr int kMaxDescriptionDepth = 4;
// A description larger than this is not read through; it is refused.
constexpr std::streamsize kMaxDescriptionBytes = 16 * 1024 * 1024;
// The start of a file tells whether it describes other data.
constexpr std::streamsize kSniffBytes = 1024;

size_t findNoCase(std::string_view text, std::string_view wanted, size_t from = 0)
{
    for (size_t i = from; i + wanted.size() <= text.size(); ++i)
        if (kv::com::asciiEqualsNoCase(text.substr(i, wanted.size()), wanted)) return i;
    return std::string::npos;
}

std::string_view trimmedStart(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

// True when text (the start of a file, or a path) is a description that
// GDAL reads as naming other data: a virtual raster or vector dataset, a
// tile or feature service description, a service's capabilities, a catalogue
// of tiles or items.
bool describesOtherData(std::string_view start)
{
    start = trimmedStart(start);
    if (start.starts_with("<")) {
        static constexpr std::array<std::string_view, 8> roots = {
            "VRTDataset", "OGRVRTDataSource", "GDAL_WMS", "GDAL_WMTS",
            "OGRWFSDataSource", "Capabilities", "TileMap", "GDALTileIndexDataset"};
        // The name may stand anywhere in start, since an XML declaration or comment can come
        // before the root element.
        return std::any_of(roots.begin(), roots.end(), [&](std::string_view r) { return findNoCase(start, r) != std::string::npos; });
    }
    // No closing quote, so keys such as "stac_version" and "stac_extensions" both match.
    if (start.starts_with("{")) return findNoCase(start, "\"stac") != std::string::npos;
    return false;
}

// Namespace names and schema locations are URLs nobody reads; blanked out.
void blankSchemaUrls(std::string& text)
{
    for (std::string_view attribute : {"xmlns", "schemaLocation"}) {
        for (size_t at = findNoCase(text, attribute); at != std::string::npos; at = findNoCase(text, attribute, at + 1)) {
            size_t eq = at + attribute.size();
            while (eq < text.size() && text[eq] != '=' && text[eq] != '>' && text[eq] != ' ') ++eq;
            if (eq + 1 >= text.size() || text[eq] != '=' || (text[eq + 1] != '"' && text[eq + 1] != '\'')) continue;
            const size_t end = text.find(text[eq + 1], eq + 2);
            if (end == std::string::npos) return;
            // Spaces keep the length, so at stays valid, and the "://" search in namedSources no
            // longer finds these URLs.
            std::fill(text.begin() + long(eq) + 2, text.begin() + long(end), ' ');
        }
    }
}

std::string unescapeXml(std::string text)
{
    static constexpr std::array<std::pair<std::string_view, char>, 5> entities = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        // One pass, so that replaced text is not read again: "&amp;lt;" gives "&lt;", not "<".
        for (const auto& [entity, c] : entities)
            if (std::string_view(text).substr(i).starts_with(entity)) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        if (!replaced) out += text[i++];
    }
    return out;
}

bool endsToken(char c) { return c == '<' || c == '>' || c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every text in the description that names data: the contents of the
// elements that hold a source, and every URL or GDAL virtual path anywhere.
std::vector<std::string> namedSources(std::string text)
{
    blankSchemaUrls(text);
    std::vector<std::string> out;
    for (std::string_view element : {"SourceFilename", "SrcDataSource", "ServerUrl", "ServerURL", "URL", "Filename",
                                     "Connection", "DataSource"}) {
        const std::string open = "<" + std::string(element);
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            const size_t after = at + open.size();
            // Keeps "<URL" from matching a longer name such as "<URLTemplate>"; the space lets
            // elements with attributes through.
            if (after >= text.size() || (text[after] != '>' && text[after] != ' ')) continue;
            const size_t start = text.find('>', after);
            if (start == std::string::npos || text[start - 1] == '/') continue;
            const size_t end = text.find('<', start + 1);
            if (end == std::string::npos) break;
            std::string value = unescapeXml(text.substr(start + 1, end - start - 1));
            const std::string_view trimmed = trimmedStart(value);
            if (!trimmed.empty()) out.emplace_back(trimmed.substr(0, trimmed.find_last_not_of(" \t\r\n") + 1));
        }
    }
    for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        const size_t s = urlSchemeStart(text, at);
        if (s == at) continue;
        size_t e = at + 3;
        while (e < text.size() && !endsToken(text[e])) ++e;
        out.push_back(unescapeXml(text.substr(s, e - s)));
    }
    // Going on after four characters also finds inner paths: "/vsizip//vsicurl/x" gives itself and
    // "/vsicurl/x".
    for (size_t at = text.find("/vsi"); at != std::string::npos; at = text.find("/vsi", at + 4)) {
        size_t e = at;
        while (e < text.size() && !endsToken(text[e])) ++e;
        out.push_back(unescapeXml(text.substr(at, e - at)));
    }
    return out;
}

DataPathReach reachWithin(const std::string& path, const std::string& folder, int depth);

// The reach of a description's text: what all its sources reach.
DataPathReach descriptionReach(const std::string& shownAs, const std::string& text, const std::string& folder, int depth)
{
    // Starts as local, which stays the answer when no source is named or all of them are local.
    DataPathReach whole;
    for (const std::string& source : namedSources(text)) {
        DataPathReach r = reachWithin(source, folder, depth + 1);
        if (r.kind == DataPathReach::Refused) {
            // Each level puts its own description in front, so the reason shows the way down to
            // the refused source.
            r.why = "\"" + shownAs + "\" reads other data: " + r.why;
            return r;
        }
        for (const std::string& p : r.places()) {
            if (whole.kind != DataPathReach::Network) {
                whole.kind = DataPathReach::Network;
                whole.place = p;
            } else if (p != whole.place &&
                       std::find(whole.morePlaces.begin(), whole.morePlaces.end(), p) == whole.morePlaces.end()) {
                whole.morePlaces.push_back(p);
            }
        }
    }
    return whole;
}

DataPathReach reachWithin(const std::string& path, const std::string& folder, int depth)
{
    // The path asked about has depth 0, so sources are followed to depth 4 and refused at 5,
    // before they are looked at; this also ends a description that names itself.
    if (depth > kMaxDescriptionDepth)
        return {DataPathReach::Refused, {}, "\"" + path + "\" nests descriptions of other data too deeply", {}};
    // A description can be given in place of a path; its relative sources keep the folder of
    // whatever named it.
    if (describesOtherData(path)) return descriptionReach("the description given as a path", path, folder, depth);
    DataPathReach reach = dataPathReach(path);
    if (reach.kind != DataPathReach::Local || !kv::persist::isLocalFilePath(path)) return reach;

    std::filesystem::path file(path);
    // A relative source is taken from the folder of the description that names it; the outermost
    // path comes with no folder and stays as given.
    if (file.is_relative() && !folder.empty()) file = std::filesystem::path(folder) / file;
    struct stat st {};
    // Tested before opening, as opening a pipe could block; what is missing or no regular file
    // keeps its reach by text.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return reach;
    std::ifstream in(file, std::ios::binary);
    std::string text(size_t(kSniffBytes), '\0');
    in.read(text.data(), kSniffBytes);
    text.resize(size_t(in.gcount()));
    if (!describesOtherData(text)) return reach;
    // Reading only a part could miss a source named further on.
    if (st.st_size > kMaxDescriptionBytes)
        return {DataPathReach::Refused, {},
                "\"" + path + "\" describes other data and is too large to check what it reads", {}};
    // A file shorter than kSniffBytes left the stream failed; without clear() the second read
    // would get nothing.
    in.clear();
    in.seekg(0);
    text.assign(size_t(st.st_size), '\0');
    in.read(text.data(), std::streamsize(st.st_size));
    text.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return descriptionReach(path, text, file.parent_path().string(), depth);
}

}  // namespace

DataPathReach dataReach(const std::string& path) { return reachWithin(path, {}, 0); }

}  // namespace kv::engine
