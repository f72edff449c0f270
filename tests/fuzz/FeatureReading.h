#pragma once
// Reads a feature class the way drawing and tables do: every feature's shape,
// extent and field values (bounded, so a huge count only costs time it has).
#include <cstdint>
#include <string>

#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"
#include "engine/formats/DataFormats.h"

namespace kv::fuzz {

inline void readFeatureClass(const std::string& path)
{
    auto fc = kv::engine::openFeatureClass(path);
    if (!fc) return;
    auto fields = fc->fields();
    const int32_t fieldCount = fields ? fields->count() : 0;
    auto cursor = fc->search(nullptr);
    int read = 0;
    while (auto f = cursor->next()) {
        f->geometry();
        f->extent();
        f->shapeWkb();
        for (int32_t i = 0; i < fieldCount; ++i) f->value(i);
        if (++read == 1000) break;
    }
}

}  // namespace kv::fuzz
