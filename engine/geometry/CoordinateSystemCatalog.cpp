/*
 * Loads PROJ's list of coordinate systems once, sorts it for browsing, and ranks its entries
 * against typed text. The sorted list lives in a static vector that is not changed after loading,
 * so searches can hand out plain pointers into it. A search gives each matching entry a score,
 * then sorts by score while keeping catalogue order among equals. Code lookups are tried first,
 * and the search by words runs only when they found nothing. A chosen entry becomes a spatial
 * reference through its authority and code.
 */
#include "engine/geometry/CoordinateSystemCatalog.h"

#include <proj.h>

#include <algorithm>
#include <mutex>

#include "engine/geometry/SpatialReferences.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace {

// PROJ may leave a text member null, and a std::string must not be built from a null pointer.
std::string text(const char* s) { return s ? s : ""; }

// "Europe - European Union (EU) countries" -> "Europe"; "World." -> "World".
std::string leadingPart(std::string area)
{
    const size_t dash = area.find(" - ");
    if (dash != std::string::npos) area.resize(dash);
    while (!area.empty() && (area.back() == '.' || area.back() == ' ')) area.pop_back();
    // Reached when the area is missing or holds only dots and spaces, so that the group still has
    // a name to browse by.
    if (area.empty()) return "Unknown area";
    return area;
}

// EPSG first, then ESRI, then the others by name.
int authorityRank(const std::string& a) { return a == "EPSG" ? 0 : a == "ESRI" ? 1
                                                                               : 2; }

std::vector<CoordinateSystemEntry> readCatalog()
{
    std::vector<CoordinateSystemEntry> out;
    PJ_CONTEXT* ctx = proj_context_create();
    if (!ctx) return out;
    PROJ_CRS_LIST_PARAMETERS* params = proj_get_crs_list_parameters_create();
    // params only points at this array, so it must live until the list has been fetched.
    const PJ_TYPE types[] = {PJ_TYPE_GEOGRAPHIC_2D_CRS, PJ_TYPE_PROJECTED_CRS};
    params->types = types;
    params->typesCount = 2;
    params->allow_deprecated = 1;
    int count = 0;
    PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(ctx, nullptr, params, &count);
    proj_get_crs_list_parameters_destroy(params);
    out.reserve(size_t(std::max(count, 0)));
    // A failed query gives a null list, which this condition turns into an empty catalogue.
    for (int i = 0; list && i < count; ++i) {
        const PROJ_CRS_INFO* info = list[i];
        CoordinateSystemEntry e;
        e.authority = text(info->auth_name);
        e.code = text(info->code);
        e.name = text(info->name);
        e.projected = info->type == PJ_TYPE_PROJECTED_CRS;
        e.deprecated = info->deprecated != 0;
        e.area = text(info->area_name);
        e.method = text(info->projection_method_name);
        const std::string body = text(info->celestial_body_name);
        // Systems of other bodies are grouped by the body, so one on the Moon lands under "Moon"
        // whatever its area says. An empty body name counts as Earth.
        e.areaGroup = body.empty() || body == "Earth" ? leadingPart(e.area) : body;
        out.push_back(std::move(e));
    }
    proj_crs_info_list_destroy(list);
    proj_context_destroy(ctx);
    // false sorts before true, so geographic systems come first. Each later key decides only when
    // the earlier ones are equal. The last one compares text, so "EPSG:10000" comes before
    // "EPSG:4326".
    std::sort(out.begin(), out.end(), [](const CoordinateSystemEntry& a, const CoordinateSystemEntry& b) {
        if (a.projected != b.projected) return !a.projected;
        if (a.areaGroup != b.areaGroup) return a.areaGroup < b.areaGroup;
        if (a.name != b.name) return a.name < b.name;
        if (authorityRank(a.authority) != authorityRank(b.authority))
            return authorityRank(a.authority) < authorityRank(b.authority);
        return a.authorityCode() < b.authorityCode();
    });
    return out;
}

bool allDigits(std::string_view s)
{
    // The test for empty text is needed because all_of is true for an empty range.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const std::vector<CoordinateSystemEntry>& coordinateSystemCatalog()
{
    static std::once_flag once;
    static std::vector<CoordinateSystemEntry> catalog;
    // Threads that arrive during the load wait for it. An empty result counts as loaded, so a
    // database that could not be opened is not tried again in the same run.
    std::call_once(once, [] { catalog = readCatalog(); });
    return catalog;
}

std::vector<const CoordinateSystemEntry*> searchCoordinateSystems(std::string_view typed, size_t limit)
{
    const std::string query(kv::com::asciiTrimmed(typed));
    std::vector<const CoordinateSystemEntry*> found;
    if (query.empty() || limit == 0) return found;
    const auto& all = coordinateSystemCatalog();
    // Score: lower is better; entries that do not match are left out.
    std::vector<std::pair<int, const CoordinateSystemEntry*>> scored;
    const size_t colon = query.find(':');
    // Exact codes score 0 to 2 by authority and longer codes 10 to 12, so typing 326 puts a code
    // 326 before 3260 or 32633.
    if (allDigits(query)) {
        for (const auto& e : all)
            if (e.code == query) scored.emplace_back(authorityRank(e.authority), &e);
        // Codes that start with the number follow the exact ones.
        for (const auto& e : all)
            if (e.code.size() > query.size() && e.code.compare(0, query.size(), query) == 0)
                scored.emplace_back(10 + authorityRank(e.authority), &e);
    } else if (colon != std::string::npos && colon > 0 && query.find(' ') == std::string::npos) {
        // Reached for text such as "epsg:4326", with a colon after at least one character and no
        // space. Both parts must match whole, in any letter case. The views point into query,
        // which outlives them.
        const std::string_view auth = std::string_view(query).substr(0, colon);
        const std::string_view code = std::string_view(query).substr(colon + 1);
        for (const auto& e : all)
            if (kv::com::asciiEqualsNoCase(e.authority, auth) && kv::com::asciiEqualsNoCase(e.code, code)) scored.emplace_back(0, &e);
    }
    // Also reached when a number or an authority code matched nothing, so digits that form no code
    // can still be found inside names.
    if (scored.empty()) {
        std::vector<std::string> words;
        const std::string q = kv::com::asciiLowered(query);
        for (size_t i = 0; i < q.size();) {
            // After the last word find gives npos, which min turns into the end of the text.
            // Spaces in a row make end equal to i, and no empty word is stored.
            const size_t end = std::min(q.find(' ', i), q.size());
            if (end > i) words.push_back(q.substr(i, end - i));
            i = end + 1;
        }
        for (const auto& e : all) {
            const std::string name = kv::com::asciiLowered(e.name);
            // The words may stand anywhere and in any order: "33 utm" finds "WGS 84 / UTM zone
            // 33N". Under EPSG that scores 2, because the name does not begin with the typed text.
            const bool inName =
                std::all_of(words.begin(), words.end(), [&](const std::string& w) { return name.find(w) != std::string::npos; });
            if (inName) {
                // A name that starts with the text ranks before one that only holds it.
                scored.emplace_back((name.compare(0, q.size(), q) == 0 ? 0 : 2) + authorityRank(e.authority), &e);
            } else if (kv::com::asciiLowered(e.area).find(q) != std::string::npos) {
                // The area must hold the whole text, not its words one by one. From 20 up, these
                // matches come after all name matches, which reach 4 at most.
                scored.emplace_back(20 + authorityRank(e.authority), &e);
            }
        }
    }
    // Deprecated systems go after current ones of the same score.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        // Doubling makes room for the flag between two scores: a deprecated entry of score 0 gets
        // 1, still ahead of a current entry of score 1, which gets 2.
        const int sa = a.first * 2 + (a.second->deprecated ? 1 : 0);
        const int sb = b.first * 2 + (b.second->deprecated ? 1 : 0);
        return sa < sb;
    });
    for (const auto& s : scored) {
        // The limit is applied after sorting, so it cuts off the worst matches.
        if (found.size() >= limit) break;
        found.push_back(s.second);
    }
    return found;
}

kv::com::ComPtr<ISpatialReference> spatialReferenceFromEntry(const CoordinateSystemEntry& entry)
{
    return spatialReferenceFromText(entry.authorityCode());
}

}  // namespace kv::engine
