#pragma once
// A picture from a PNG, JPEG or SVG file stretched over the element's box.
// The file's bytes are stored with the element, so a saved page shows the
// picture without the file.
#include <memory>
#include <string>

#include <QImage>

#include "engine/elements/BoxElement.h"
#include "engine/elements/ElementClassIds.h"

class QSvgRenderer;

namespace kv::engine {

class PictureElement : public BoxElement<CLSID_PictureElement, IPictureElement> {
public:
    PictureElement();
    ~PictureElement() override;

    void draw(IDisplay* display, ICancelTracker* tracker) override;

    void setPicture(const std::string& bytes) override;
    std::string pictureFormat() override { return format_; }
    QSizeF naturalSize() override;

protected:
    void saveOwn(pugi::xml_node e) override;
    void loadOwn(pugi::xml_node e) override;

private:
    std::string bytes_;
    std::string format_;
    QImage image_;                         // PNG and JPEG, decoded once
    std::unique_ptr<QSvgRenderer> svg_;    // SVG, drawn at any size
};

}  // namespace kv::engine
