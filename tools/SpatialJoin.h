#pragma once
// The Spatial Join's work: every feature of a source class with its own
// attributes plus values from a join class by a spatial relation: a count
// and statistics of the numeric attributes of the join features that are
// closest, intersect or lie inside, or all attributes of the join feature
// that is nearest or that contains the source feature. Runs on the calling
// thread, which reads and writes, with the relations tested on several cores
// through an envelope tree and prepared geometries; a join class that
// streams past held sources is read on those cores too, where its file
// allows it.
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"
#include "engine/geometry/WksTypes.h"

namespace kv::tools {

// The relations.
enum class JoinRelation {
    Closest = 1,    // join points nearest to each source point: count and statistics
    Nearest = 2,    // the nearest join feature's attributes and the distance
    Intersect = 3,  // join features that meet the source: count and statistics
    Inside = 4,     // the attributes of the first join feature that holds the source
    PartOf = 5,     // the same for lines that a line is part of
    Contains = 6,   // join features the source holds: count and statistics
};

// The option page of two geometry kinds (1 point, 2 line, 3 polygon), -1
// for other kinds; the relation of a page and its mode (0 the first radio).
int JoinPageIndex(int sourceKind, int joinKind);
JoinRelation JoinRelationOf(int pageIndex, int mode);
// Modes a page offers (2 or 3) and whether it has statistics boxes.
int JoinPageModes(int pageIndex);
bool JoinPageHasStatistics(int pageIndex);

// Statistics flags, as the boxes of the pages give them.
enum JoinStatistic : uint32_t {
    kJoinMinimum = 1,
    kJoinMaximum = 2,
    kJoinAverage = 4,
    kJoinSum = 8,
    kJoinStdDev = 16,
    kJoinVariance = 32,
};

// A name for a new field that the fields built so far do not hold and that
// is not "FID" (both compared without regard to case): the name, else
// name_1, name_2, ...
QString MakeUniqueJoinFieldName(const QString& name, IFields* fields);

// The gap between two boxes (0 when they meet or overlap).
double EnvelopeGapDistance(const WKSEnvelope& a, const WKSEnvelope& b);

struct SpatialJoinRequest {
    IFeatureClass* source = nullptr;
    IFeatureClass* join = nullptr;
    QString outputPath;  // ".kvg" or ".shp"
    JoinRelation relation = JoinRelation::Intersect;
    uint32_t statistics = 0;  // JoinStatistic flags
    int threads = 0;          // threads that test relations, the calling one included (< 1: every usable core)
    // Join features a thread reads at a time when a long join class is read
    // on every thread in ranges of its order (0: chosen from its length).
    size_t rangeFeatures = 0;
};

struct SpatialJoinOutcome {
    enum Result { Written, Cancelled, Failed, Empty } result = Failed;
    int64_t featuresWritten = 0;
    QString message;  // why it failed, in words naming the file
    // Shapes of either class that GEOS found invalid (a ring crossing or
    // touching itself) and that were compared as GEOS's MakeValid repairs
    // them; the output keeps the source's shapes as they were.
    int64_t repaired = 0;
    // The statistics fields as the output names them, each with the name to
    // show for it: "Minimum_", "Maximum_", "Average_", "StdDev_" and
    // "Variance_" in place of "Min_", "Max_", "Ave_", "SD_" and "Var_"
    // ("Sum_" stays).
    std::vector<std::pair<std::string, std::string>> displayNames;
};

// progress receives 0..100, never moving back; cancel (may be null) is read
// between features. A failed or cancelled run removes what it had made.
// Either class without features: Empty, nothing written.
SpatialJoinOutcome RunSpatialJoin(const SpatialJoinRequest& request, const std::function<void(int)>& progress,
                                  const std::atomic<bool>* cancel);

}  // namespace kv::tools
