// Layer files in the format table, so that file dialogs offer them and Add
// Data and dropped files know them; the map module reads them.
#include <filesystem>

#include "engine/formats/BuiltInFormats.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

class LayerFileDataFormat : public DataFormat {
public:
    const char* id() const override { return "layerfile"; }
    std::string displayName() const override { return "Kestrava Layer Files"; }
    std::vector<std::string> endings() const override { return {".kly"}; }
    bool holdsLayers() const override { return true; }
    // Not data of its own: a folder listing shows the data the layers name.
    bool listedInFolder(const std::string&) const override { return false; }

    kv::com::ComPtr<IUnknown> open(const std::string& path, const std::string&) const override
    {
        throw kv::com::ComError(E_NOTIMPL, IFeatureClass::iid,
                                "A layer file holds layers, not data, and is added to a map as it is: " + path);
    }

    void remove(const std::string& path, const std::string&) const override
    {
        std::error_code ec;
        if (!std::filesystem::remove(path, ec) && ec)
            throw kv::com::ComError(E_FAIL, IFeatureClass::iid, path + " could not be deleted: " + ec.message());
    }
};

}  // namespace

std::unique_ptr<DataFormat> makeLayerFileFormat() { return std::make_unique<LayerFileDataFormat>(); }

}  // namespace kv::engine
