#pragma once
// A picture from a PNG, JPEG or SVG file stretched over the element's box.
// The file's bytes are stored with the element, so a saved page shows the
// picture without the file. Rotate and Flip turn and mirror the picture in
// quarter turns; its box stays upright.
#include <array>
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
    void applyTransform(const QTransform& t) override;

    void setPicture(const std::string& bytes) override;
    std::string pictureFormat() override { return format_; }
    QSizeF naturalSize() override;

protected:
    void saveOwn(pugi::xml_node e) override;
    void loadOwn(pugi::xml_node e) override;

private:
    std::string bytes_;
    std::string base64_;  // bytes_ as stored, made on the first save
    std::string format_;
    QImage image_;                         // PNG and JPEG, decoded once
    std::unique_ptr<QSvgRenderer> svg_;    // SVG, drawn at any size
    // How the picture is turned and mirrored on the page (y up): the page
    // vector of a picture vector (x, y) is (turn_[0] x + turn_[1] y,
    // turn_[2] x + turn_[3] y); every entry is -1, 0 or 1.
    std::array<int, 4> turn_{1, 0, 0, 1};
};

}  // namespace kv::engine
