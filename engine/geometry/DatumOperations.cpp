/*
 * Asks PROJ for the operations between two geographic systems and turns each into a plain record
 * with its PROJ string. The systems reach PROJ as WKT text, and each listing opens a PROJ context
 * of its own and closes it at the end, so callers get no PROJ objects to free. Looking up one
 * operation by its identifier repeats the whole listing and picks from it. The check on stored
 * PROJ text looks at the words alone and does not call PROJ.
 */
#include "engine/geometry/DatumOperations.h"

#include <ogr_spatialref.h>
#include <proj.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "engine/geometry/GdalErrorScope.h"
#include "engine/geometry/GdalText.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace {

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct ContextDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};

std::string projText(const char* s) { return s ? s : ""; }

// Carries a system from GDAL to PROJ by writing it as WKT and parsing that in ctx. Gives null when
// the copy, the export or the parsing fails.
PjPtr crsOf(PJ_CONTEXT* ctx, IGeographicCoordinateSystem* gcs)
{
    const std::unique_ptr<OGRSpatialReference> srs = ogrSpatialReferenceCopy(gcs);
    if (!srs) return nullptr;
    char* raw = nullptr;
    const char* options[] = {"FORMAT=WKT2_2019", nullptr};
    OGRErr err;
    {
        const GdalErrorScope quiet;
        err = srs->exportToWkt(&raw, options);
    }
    // Takes over the text before err is looked at, so that it is released after a failed export
    // too.
    const GdalTextPtr wkt(raw);
    PjPtr crs;
    if (err == OGRERR_NONE && wkt) crs.reset(proj_create(ctx, wkt.get()));
    return crs;
}

}  // namespace

std::vector<DatumOperation> listDatumOperations(IGeographicCoordinateSystem* source, IGeographicCoordinateSystem* target,
                                                std::string* error)
{
    std::vector<DatumOperation> out;
    // Declared before the PJ pointers, so it is destroyed after them: locals go in reverse order,
    // and a PJ must not outlive its context.
    std::unique_ptr<PJ_CONTEXT, ContextDeleter> ctx(proj_context_create());
    if (!ctx) {
        if (error) *error = "PROJ cannot be started.";
        return out;
    }
    // With the network off, a grid that is not on this machine counts as missing, which the usable
    // flag then shows.
    proj_context_set_enable_network(ctx.get(), 0);
    // Missing grids are told by each operation's usable flag, not on the console.
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    PjPtr from = crsOf(ctx.get(), source), to = crsOf(ctx.get(), target);
    if (!from || !to) {
        if (error) *error = "A coordinate system of the transformation cannot be read.";
        return out;
    }
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx.get(), nullptr);
    // Every operation whose area meets the systems' areas, grids or not: the
    // missing ones are listed but cannot be chosen.
    proj_operation_factory_context_set_spatial_criterion(ctx.get(), factory,
                                                         PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj_operation_factory_context_set_grid_availability_use(ctx.get(), factory,
                                                             PROJ_GRID_AVAILABILITY_USED_FOR_SORTING);
    PJ_OBJ_LIST* list = proj_create_operations(ctx.get(), from.get(), to.get(), factory);
    proj_operation_factory_context_destroy(factory);
    const int count = list ? proj_list_get_count(list) : 0;
    for (int i = 0; i < count; ++i) {
        // proj_list_get makes a new object on each call, so op owns it and frees it at the end of
        // the turn.
        PjPtr op(proj_list_get(ctx.get(), list, i));
        if (!op) continue;
        DatumOperation d;
        d.name = projText(proj_get_name(op.get()));
        d.authority = projText(proj_get_id_auth_name(op.get(), 0));
        d.code = projText(proj_get_id_code(op.get(), 0));
        d.accuracy = proj_coordoperation_get_accuracy(ctx.get(), op.get());
        const char* area = nullptr;
        // area points to text held by op, so it is copied into d.area while op is alive.
        d.hasArea = proj_get_area_of_use(ctx.get(), op.get(), &d.west, &d.south, &d.east, &d.north, &area) != 0;
        d.area = projText(area);
        d.usable = proj_coordoperation_is_instantiable(ctx.get(), op.get()) != 0;
        d.ballpark = proj_coordoperation_has_ballpark_transformation(ctx.get(), op.get()) != 0;
        // Longitude first in and out, whatever the systems' axis order.
        PjPtr visual(proj_normalize_for_visualization(ctx.get(), op.get()));
        d.pipeline = projText(proj_as_proj_string(ctx.get(), visual ? visual.get() : op.get(), PJ_PROJ_5, nullptr));
        // An operation that cannot be written as a PROJ string could not be run later, so it is
        // left out. If that empties the list, the message below is set.
        if (d.pipeline.empty()) continue;
        out.push_back(std::move(d));
    }
    if (list) proj_list_destroy(list);
    // Stable, so PROJ's order survives within each group: A with a missing grid, then B and C,
    // come out as B, C, A.
    std::stable_partition(out.begin(), out.end(), [](const DatumOperation& d) { return d.usable; });
    if (out.empty() && error) *error = "PROJ knows no operation between these coordinate systems.";
    return out;
}

std::string datumOperationFromDatabase(IGeographicCoordinateSystem* source, IGeographicCoordinateSystem* target,
                                       const std::string& id)
{
    if (id.empty()) return {};
    // Operations without an authority are passed over, and the first match wins. The usable flag
    // is not looked at, so an operation whose grid is missing still gives its text.
    for (const DatumOperation& d : listDatumOperations(source, target))
        if (!d.authority.empty() && kv::com::asciiEqualsNoCase(d.authority + ":" + d.code, id)) return d.pipeline;
    return {};
}

// Goes through the text word by word, split at white space, and refuses it at the first word that
// breaks a rule. "+proj=hgridshift +grids=abc.gsb" is accepted, while "+grids=dir/abc.gsb" in its
// place is refused for the slash.
bool isSafeStoredDatumOperation(const std::string& projText)
{
    std::istringstream words(projText);
    std::string word;
    bool first = true;
    while (words >> word) {
        // PROJ takes parameters with or without the plus sign, so "+proj=..." and "proj=..." must
        // give the same key.
        if (!word.empty() && word.front() == '+') word.erase(0, 1);
        const size_t equals = word.find('=');
        // A word without an equals sign, such as "step", becomes the key as a whole, because
        // substr with npos runs to the end.
        const std::string key = word.substr(0, equals);
        // Only a PROJ string: WKT and JSON may name files in other ways.
        if (first && key != "proj") return false;
        first = false;
        if (key == "init") return false;
        if (word.find_first_of("/\\") != std::string::npos) return false;
    }
    // Text without any word leaves first set and is refused.
    return !first;
}

}  // namespace kv::engine
