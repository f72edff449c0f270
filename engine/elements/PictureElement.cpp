#include "engine/elements/PictureElement.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace kv::engine {

namespace {

// Pictures larger than this are refused: a stored document must not make
// the program allocate without bound.
constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;
constexpr int kMaxPixels = 100'000'000;

struct Decoded {
    std::string format;
    QImage image;
    std::unique_ptr<QSvgRenderer> svg;
};

Decoded decode(const std::string& bytes)
{
    Decoded d;
    if (bytes.empty() || static_cast<qsizetype>(bytes.size()) > kMaxBytes) return d;
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray kind = reader.format();
    if (kind == "png" || kind == "jpeg" || kind == "jpg") {
        const QSize size = reader.size();
        if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels) return d;
        QImage image = reader.read();
        if (image.isNull()) return d;
        d.format = kind == "png" ? "png" : "jpeg";
        d.image = std::move(image);
        return d;
    }
    auto svg = std::make_unique<QSvgRenderer>(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (svg->isValid()) {
        d.format = "svg";
        d.svg = std::move(svg);
    }
    return d;
}

}  // namespace

PictureElement::PictureElement() = default;
PictureElement::~PictureElement() = default;

void PictureElement::setPicture(const std::string& bytes)
{
    Decoded d = decode(bytes);
    if (d.format.empty())
        throw kv::com::ComError(E_INVALIDARG, IPictureElement::iid, "The file holds no PNG, JPEG or SVG picture.");
    bytes_ = bytes;
    format_ = d.format;
    image_ = std::move(d.image);
    svg_ = std::move(d.svg);
    dirty_ = true;
}

QSizeF PictureElement::naturalSize()
{
    if (svg_) return svg_->defaultSize();
    return image_.size();
}

void PictureElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    const QRectF device = elements::deviceBox(display, box_);
    if (device.isEmpty()) return;
    painter->save();
    painter->setClipRect(device, Qt::IntersectClip);
    if (svg_) {
        svg_->render(painter, device);
    } else if (!image_.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(device, image_);
    } else {
        // A picture that could not be read shows as a crossed box.
        painter->setPen(QPen(Qt::darkGray, 1));
        painter->drawRect(device);
        painter->drawLine(device.topLeft(), device.bottomRight());
        painter->drawLine(device.bottomLeft(), device.topRight());
    }
    painter->restore();
}

void PictureElement::saveOwn(pugi::xml_node e)
{
    if (bytes_.empty()) return;
    const QByteArray data = QByteArray::fromRawData(bytes_.data(), static_cast<qsizetype>(bytes_.size()));
    e.append_child("Picture").text().set(data.toBase64().constData());
}

void PictureElement::loadOwn(pugi::xml_node e)
{
    const char* text = e.child("Picture").text().get();
    if (!*text) {
        bytes_.clear();
        format_.clear();
        image_ = {};
        svg_.reset();
        return;
    }
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) cartoxml::fail("A picture element's picture is not valid base64.");
    std::string bytes = decoded.decoded.toStdString();
    Decoded d = decode(bytes);
    if (d.format.empty()) cartoxml::fail("A picture element holds no PNG, JPEG or SVG picture.");
    bytes_ = std::move(bytes);
    format_ = d.format;
    image_ = std::move(d.image);
    svg_ = std::move(d.svg);
}

}  // namespace kv::engine
