/*
 * Classifies a path text by where opening it would lead: to a local file, to named network places,
 * or to a refusal with its reason. The text is taken apart by its form alone, without opening
 * anything. reachOf sorts it into a GDAL virtual path, a local file name, a URL or a driver's
 * connection text; the parts that wrap another path call it again on the inner text, one level
 * deeper. The innermost path therefore decides the result, and a refusal gathers the outer paths
 * on its way back.
 */
#include "engine/formats/gdal/DataPathReach.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <string_view>

#include "engine/persist/StoredPaths.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace {

// Archives of another path nest (a zip in a zip ...); deeper is refused.
constexpr int kMaxNesting = 8;

using kv::com::asciiIsAlnum;
using kv::com::asciiIsAlpha;
using kv::com::asciiUppered;

bool isSchemeChar(char c) { return asciiIsAlnum(c) || c == '+' || c == '.' || c == '-'; }

DataPathReach networkReach(std::string place) { return {DataPathReach::Network, std::move(place), {}, {}}; }

DataPathReach refusedReach(const std::string& path, const std::string& what)
{
    return {DataPathReach::Refused, {}, "\"" + path + "\" " + what + ", which stored data may not name", {}};
}

// "host" or "host:port" of a URL (the scheme's usual port left out); "" when
// it names no host.
std::string urlPlace(const std::string& url)
{
    // Only host and port are taken from the parsed URL, so a user name, password or path in it
    // does not reach the result.
    const QUrl u(QString::fromStdString(url));
    const std::string host = u.host().toStdString();
    if (host.empty()) return {};
    const std::string scheme = asciiUppered(u.scheme().toStdString());
    const int port = u.port();
    const bool usual = port < 0 || (scheme == "HTTP" && port == 80) || (scheme == "HTTPS" && port == 443) ||
                       (scheme == "FTP" && port == 21);
    // QUrl returns an IPv6 host without its brackets; they are put back so that the port can be
    // told from the address: "[::1]:8080".
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return usual ? shown : shown + ":" + std::to_string(port);
}

// The value of `key=` in a connection string ("host=db port=5432",
// "dbname,host=db", "server=db;database=x"), quotes taken off; "" when absent.
std::string keyValue(const std::string& text, std::string_view key)
{
    // The search runs on the uppered text so that keys match in any case; the value is cut from
    // the original at the same offsets and keeps its case.
    const std::string upper = asciiUppered(text);
    const std::string wanted = asciiUppered(key) + "=";
    for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
        // A key counts only at the start or after a separator, so that "host=" is not found inside
        // "dbhost=".
        if (at > 0 && upper[at - 1] != ' ' && upper[at - 1] != ',' && upper[at - 1] != ';' && upper[at - 1] != ':')
            continue;
        size_t v = at + wanted.size();
        const char quote = v < text.size() && (text[v] == '\'' || text[v] == '"') ? text[v] : '\0';
        if (quote) ++v;
        // A quoted value may hold spaces and separators, and runs to the text's end when its quote
        // is not closed. An unquoted one ends at the first separator: in "host=db port=5432" the
        // value starts at 5 and ends at 7, giving "db".
        const size_t end = quote ? text.find(quote, v) : text.find_first_of(" ,;", v);
        return text.substr(v, end == std::string::npos ? std::string::npos : end - v);
    }
    return {};
}

// Drivers whose "NAME:" texts name a local file (a part of one: a table, a
// subdataset, a band set). Everything else with such a prefix is a
// connection to a server of some kind.
bool namesLocalFile(const std::string& prefix)
{
    // Entries are in upper case and compared exactly, so the caller has to upper the prefix first.
    // A driver missing here is treated as a network connection, not as a file.
    static constexpr std::array<std::string_view, 22> local = {
        "GPKG", "NETCDF", "HDF4_SDS", "HDF4_EOS", "HDF4_GR",
        "HDF5", "GTIFF_DIR", "GTIFF_RAW", "NITF_IM", "NITF_TOC_ENTRY",
        "RASTERLITE", "PDF", "SENTINEL2_L1B", "SENTINEL2_L1C", "SENTINEL2_L1C_TILE",
        "SENTINEL2_L2A", "ZARR", "CSV", "ECRG_TOC_ENTRY", "SENTINEL1_CALIB",
        "DERIVED_SUBDATASET", "PDS4"};
    return std::find(local.begin(), local.end(), prefix) != local.end();
}

// Declared ahead because the functions below and reachOf call each other; each such call passes
// depth + 1, which is what ends the recursion.
DataPathReach reachOf(const std::string& path, int depth);

// A refusal of a path inside another names both.
DataPathReach refusedWithin(const std::string& outer, DataPathReach inner)
{
    if (inner.kind == DataPathReach::Refused) inner.why = "\"" + outer + "\": " + inner.why;
    return inner;
}

// A path inside another text (an archive's file, a driver's file) reaches
// what it names: a GDAL virtual path or a URL within it, else a local file.
DataPathReach innerReach(const std::string& whole, const std::string& inner, int depth)
{
    const size_t vsi = inner.find("/vsi");
    const size_t url = inner.find("://");
    if (vsi == std::string::npos && url == std::string::npos) return {};
    const size_t from = vsi != std::string::npos && (url == std::string::npos || vsi < url) ? vsi : urlSchemeStart(inner, url);
    return refusedWithin(whole, reachOf(inner.substr(from), depth + 1));
}

DataPathReach virtualReach(const std::string& path, int depth)
{
    // 4 is the length of "/vsi", which the caller has already matched. The handler name runs from
    // there to the first character that is not alphanumeric or an underscore.
    size_t end = 4;
    while (end < path.size() && (asciiIsAlnum(path[end]) || path[end] == '_')) ++end;
    const std::string name = path.substr(4, end - 4);
    const char after = end < path.size() ? path[end] : '\0';
    const std::string rest = after == '/' || after == '?' ? path.substr(end + 1) : std::string();
    if (after != '/' && !(after == '?' && (name == "curl" || name == "curl_streaming")))
        return refusedReach(path, "is a GDAL virtual file, not a file on disk");

    if (name == "zip" || name == "gzip" || name == "tar" || name == "7z" || name == "rar" || name == "subfile") {
        std::string inner = rest;
        if (name == "subfile") {
            const size_t comma = inner.find(',');
            inner = comma == std::string::npos ? std::string() : inner.substr(comma + 1);
        } else if (!inner.empty() && inner.front() == '{') {
            // The last brace closes the outermost archive, since braces nest:
            // "{/vsitar/{a.tar}/b.zip}/c.shp" gives "/vsitar/{a.tar}/b.zip". Without a closing
            // brace the name is empty and refused below.
            const size_t close = inner.rfind('}');
            inner = close == std::string::npos ? std::string() : inner.substr(1, close - 1);
        }
        if (inner.empty()) return refusedReach(path, "names no file");
        return refusedWithin(path, reachOf(inner, depth + 1));
    }
    if (name == "curl" || name == "curl_streaming") {
        std::string url = rest;
        if (after == '?')
            url = QUrlQuery(QString::fromStdString(rest)).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).toStdString();
        // A file URL is caught before the host is looked at, so that it is refused for what it is
        // and a host written in it is not reported as a server.
        const size_t colon = url.find("://");
        if (colon != std::string::npos && asciiUppered(url.substr(0, colon)) == "FILE") return refusedReach(path, "is a file URL");
        const std::string place = urlPlace(url);
        return place.empty() ? refusedReach(path, "names no server") : networkReach(place);
    }
    if (name == "webhdfs" || name == "hdfs") {
        const std::string place = urlPlace(rest);
        return networkReach(place.empty() ? name + "://" : place);
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> stores = {{{"s3", "s3"}, {"s3_streaming", "s3"}, {"gs", "gs"}, {"gs_streaming", "gs"}, {"az", "az"}, {"az_streaming", "az"}, {"adls", "adls"}, {"oss", "oss"}, {"oss_streaming", "oss"}, {"swift", "swift"}, {"swift_streaming", "swift"}}};
    for (const auto& [handler, scheme] : stores)
        if (name == handler) return networkReach(std::string(scheme) + "://" + rest.substr(0, rest.find('/')));
    if (name == "stdin") return refusedReach(path, "is the program's standard input");
    if (name == "stdout") return refusedReach(path, "is the program's standard output");
    if (name == "mem") return refusedReach(path, "is a file in the memory of the running program");
    // A handler not known above is refused, so a new one has to be added here before stored data
    // can use it.
    return refusedReach(path, "is a GDAL virtual file, not a file on disk");
}

// The order of the tests matters. Virtual paths come first because they look like absolute file
// names, and drive letters come before the driver prefixes because "C:" would otherwise be read as
// one.
DataPathReach reachOf(const std::string& path, int depth)
{
    // The path as given has depth 0, so eight levels of wrapping pass and the ninth is refused.
    if (depth > kMaxNesting) return refusedReach(path, "nests archives too deeply");
    if (path.empty()) return {};
    if (path.starts_with("/vsi")) return virtualReach(path, depth);
    // "C:\data\a.shp": a file name, here as on the system that wrote it.
    if (path.size() >= 2 && asciiIsAlpha(path[0]) && path[1] == ':' &&
        (path.size() == 2 || path[2] == '\\' || path[2] == '/'))
        return {};
    if (kv::persist::isLocalFilePath(path)) return {};

    const size_t colon = path.find(':');
    if (colon != std::string::npos && path.compare(colon, 3, "://") == 0 && colon > 0 &&
        std::all_of(path.begin(), path.begin() + long(colon), isSchemeChar)) {
        const std::string scheme = asciiUppered(path.substr(0, colon));
        if (scheme == "VRT") {
            const std::string inner = path.substr(colon + 3, path.find('?') == std::string::npos
                                                                 ? std::string::npos
                                                                 : path.find('?') - colon - 3);
            return refusedWithin(path, reachOf(inner, depth + 1));
        }
        if (scheme == "FILE") return refusedReach(path, "is a file URL");
        const std::string place = urlPlace(path);
        return networkReach(place.empty() ? path.substr(0, colon + 3) : place);
    }

    // A driver's connection text, "NAME:...".
    const std::string prefix = asciiUppered(path.substr(0, colon));
    const std::string rest = path.substr(colon + 1);
    if (prefix == "MEM") return refusedReach(path, "reads the memory of the running program");
    if (prefix == "GPSBABEL") return refusedReach(path, "starts another program");
    if (namesLocalFile(prefix)) return innerReach(path, rest, depth);
    // A URL within the text names the server most directly, so it goes before the keys. One
    // without a host falls through to them.
    if (const size_t url = rest.find("://"); url != std::string::npos) {
        const std::string place = urlPlace(rest.substr(urlSchemeStart(rest, url)));
        if (!place.empty()) return networkReach(place);
    }
    for (std::string_view key : {"host", "hostaddr", "server"})
        if (std::string host = keyValue(rest, key); !host.empty()) return networkReach(host);
    // "OCI:user/password@service", "ODBC:user/password@dsn".
    if (const size_t at = rest.rfind('@'); at != std::string::npos) {
        // The last '@' is used because a password may contain one. The service ends at a
        // separator: "u/p@svc,tab" gives "svc".
        const std::string service = rest.substr(at + 1, rest.find_first_of(" ,;", at + 1) - at - 1);
        if (!service.empty()) return networkReach(service);
    }
    // A connection that names no server is still reported as network, with a description in place
    // of a host: "PG:dbname=x" gives "the default server of PG:".
    return networkReach("the default server of " + path.substr(0, colon + 1));
}

}  // namespace

// Empty for a local or refused path; otherwise the main place comes first, followed by the further
// ones.
std::vector<std::string> DataPathReach::places() const
{
    if (kind != Network) return {};
    std::vector<std::string> all{place};
    all.insert(all.end(), morePlaces.begin(), morePlaces.end());
    return all;
}

DataPathReach dataPathReach(const std::string& path) { return reachOf(path, 0); }

size_t urlSchemeStart(std::string_view text, size_t at)
{
    size_t s = at;
    while (s > 0 && isSchemeChar(text[s - 1])) --s;
    return s;
}

}  // namespace kv::engine
