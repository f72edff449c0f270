// The KVG format in the format table: a .kvg geometry file with the dBase
// attribute file and the .prj of the same base name (KvgFormat.md).
#include <filesystem>

#include "engine/formats/BuiltInFormats.h"
#include "engine/formats/kvg/KvgFeatureClass.h"
#include "engine/data/ShapeCodes.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

// Keeps no state of its own: each call works from the path or the NewClass it is given.
class KvgDataFormat : public DataFormat {
public:
    const char* id() const override { return "kvg"; }
    std::string displayName() const override { return "Morvanta KVG Format"; }
    std::vector<std::string> endings() const override { return {".kvg"}; }
    bool sharesAttributeFile() const override { return true; }
    bool isToolOutput() const override { return true; }
    // Without the leading dot, unlike endings(); remove adds it, and the flush of a new KVG uses
    // this same list to name the set it replaces.
    std::vector<std::string> setEndings(const std::string&) const override { return {"kvg", "dbf", "prj", "cpg"}; }

    kv::com::ComPtr<IUnknown> open(const std::string& path, const std::string&) const override
    {
        // openPath throws with the reason, where the class's own open would turn a failure into 0.
        auto c = kv::com::make<KvgFeatureClass>();
        c->openPath(path);
        return c.query<IUnknown>();
    }

    kv::com::ComPtr<IFeatureClass> create(const NewClass& spec) const override
    {
        // A zero code stands for a kind the format cannot hold, and is refused before any file is
        // made.
        const int32_t code = shapecode::kvgOfKind(spec.kind, spec.withZ);
        if (!code)
            throw kv::com::ComError(E_INVALIDARG, IKvgFeatureClass::iid,
                                    "A KVG file holds points, lines or polygons: " + spec.path);
        auto c = kv::com::make<KvgFeatureClass>();
        // The class comes back in its writing state; the set appears under spec.path once it is
        // flushed.
        c->createFile(spec.path, spec.fields, spec.codePage, code, spec.sr);
        return c.query<IFeatureClass>();
    }

    void remove(const std::string& path, const std::string&) const override
    {
        std::error_code ec;
        // For "roads.kvg" this removes roads.kvg, roads.dbf, roads.prj and roads.cpg in turn. A
        // part that does not exist leaves ec clear and is passed over; the first real failure
        // throws, with the later parts untouched.
        for (const std::string& part : setEndings(path)) {
            std::filesystem::path p(path);
            std::filesystem::remove(p.replace_extension("." + part), ec);
            if (ec)
                throw kv::com::ComError(STG_E_ACCESSDENIED, IKvgFeatureClass::iid,
                                        p.string() + " cannot be deleted: " + ec.message());
        }
    }
};

}  // namespace

std::unique_ptr<DataFormat> makeKvgFormat() { return std::make_unique<KvgDataFormat>(); }

}  // namespace kv::engine
