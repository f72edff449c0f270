// Picture formats in the format table: what the map or the page is exported
// to. They only write; reading a PNG or a TIFF back is the raster format's.
#include <cstdio>

#include "engine/formats/BuiltInFormats.h"
#include "engine/data/IRaster.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

// Describes the picture types an export can write, as entries of the format table. One class
// serves them all, and the entries differ only in the values given to its constructor.
// makePictureFormats builds one entry per type and hands the list to its caller, which then owns
// the entries. An entry encodes no picture itself: it only tells the kind and, for raster kinds,
// the driver name.
class PictureDataFormat : public DataFormat {
public:
    PictureDataFormat(const char* id, const char* name, std::vector<std::string> endings, PictureKind kind,
                      const char* driver)
        : id_(id), name_(name), endings_(std::move(endings)), kind_(kind), driver_(driver)
    {
    }

    const char* id() const override { return id_; }
    std::string displayName() const override { return name_; }
    std::vector<std::string> endings() const override { return endings_; }
    PictureKind pictureKind() const override { return kind_; }
    const char* pictureDriver() const override { return driver_; }
    // Claims no path, whatever its ending, since open() would only refuse it.
    bool identify(const std::string&) const override { return false; }
    bool listedInFolder(const std::string&) const override { return false; }

    kv::com::ComPtr<IUnknown> open(const std::string& path, const std::string&) const override
    {
        throw kv::com::ComError(E_NOTIMPL, IRasterDataset::iid, name_ + " are written, not read: " + path);
    }

    void remove(const std::string& path, const std::string&) const override
    {
        std::remove(path.c_str());
        // The world file goes with its picture; an empty path means there is none to delete.
        const std::string world = worldFilePath(path);
        if (!world.empty()) std::remove(world.c_str());
    }

private:
    // Kept as a bare pointer, like driver_, so the text must outlive the entry; string literals
    // do.
    const char* id_;
    std::string name_;
    std::vector<std::string> endings_;
    PictureKind kind_;
    // Null for the kinds given no driver: SVG, EMF and PDF.
    const char* driver_;
};

}  // namespace

std::vector<std::unique_ptr<DataFormat>> makePictureFormats()
{
    std::vector<std::unique_ptr<DataFormat>> out;
    // Entries are added one by one because a vector of unique_ptr cannot be filled from a braced
    // list, which would copy them.
    auto add = [&](const char* id, const char* name, std::vector<std::string> endings, PictureKind kind,
                   const char* driver = nullptr) {
        out.push_back(std::make_unique<PictureDataFormat>(id, name, std::move(endings), kind, driver));
    };
    add("picture-svg", "SVG Files", {".svg"}, PictureKind::Svg);
    add("picture-emf", "EMF Files", {".emf"}, PictureKind::Metafile);
    add("picture-bmp", "Bitmap Files", {".bmp", ".dib"}, PictureKind::Raster, "BMP");
    add("picture-jpeg", "JPEG Files", {".jpg", ".jpeg"}, PictureKind::Raster, "JPEG");
    add("picture-png", "PNG Files", {".png"}, PictureKind::Raster, "PNG");
    add("picture-tiff", "TIFF Files", {".tif", ".tiff"}, PictureKind::Raster, "GTiff");
    add("picture-gif", "GIF Files", {".gif"}, PictureKind::Raster, "GIF");
    add("picture-pdf", "PDF Files", {".pdf"}, PictureKind::Pdf);
    return out;
}

}  // namespace kv::engine
