/*
 * Keeps a PNG, JPEG or SVG picture as its original bytes together with a decoded form, and draws
 * it stretched to the element's box. Both setPicture and loadOwn pass the bytes through decode,
 * and draw uses whichever of svg_ and image_ that filled. Quarter turns and mirrors are gathered
 * in turn_ apart from the box, so the stored bytes never change. Saving writes the bytes as
 * base64, cached in base64_, which must be cleared whenever bytes_ changes.
 */
#include "engine/elements/PictureElement.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <string>

namespace kv::engine {

namespace {

// Pictures larger than this are refused: a stored document must not make
// the program allocate without bound.
constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;
// Width times height: 10,000 by 10,000 just passes.
constexpr int kMaxPixels = 100'000'000;

struct Decoded {
    std::string format;
    QImage image;
    std::unique_ptr<QSvgRenderer> svg;
};

// An empty format in the result means failure, so format is set only once the picture has been
// read.
Decoded decode(const std::string& bytes)
{
    Decoded d;
    if (bytes.empty() || static_cast<qsizetype>(bytes.size()) > kMaxBytes) return d;
    // Shares the caller's bytes without a copy, which holds because the buffer and reader end with
    // this function. The SVG renderer below gets a copy of its own.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray kind = reader.format();
    if (kind == "png" || kind == "jpeg" || kind == "jpg") {
        // The size is asked before read() so that a huge picture is refused before its pixels are
        // allocated. The product is taken in 64 bits because two int sides could overflow.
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

// The quarter turn or mirror a transformation makes, as signs; none (the
// identity) for moves, sizes and anything else.
std::array<int, 4> quarterTurnOf(const QTransform& t)
{
    // Only signs are kept, so scaling drops out: a 90 degree rotation scaled by 2 has m = {0, -2,
    // 2, 0} and gives {0, -1, 1, 0}. Entries below a billionth of the largest count as zero, as
    // rotations leave tiny rounding remains.
    const double m[4] = {t.m11(), t.m21(), t.m12(), t.m22()};  // x' = m0 x + m1 y, y' = m2 x + m3 y
    const double size = std::max({std::abs(m[0]), std::abs(m[1]), std::abs(m[2]), std::abs(m[3])});
    if (!(size > 0)) return {1, 0, 0, 1};
    std::array<int, 4> s{};
    for (int i = 0; i < 4; ++i) s[i] = std::abs(m[i]) < size * 1e-9 ? 0 : (m[i] > 0 ? 1 : -1);
    const bool turn = (s[0] == 0 && s[3] == 0 && s[1] != 0 && s[2] != 0) ||
                      (s[1] == 0 && s[2] == 0 && s[0] != 0 && s[3] != 0);
    return turn ? s : std::array<int, 4>{1, 0, 0, 1};
}

// One diagonal must be zero and the other wholly non-zero, which leaves eight turns and mirrors.
bool validTurn(const std::array<int, 4>& s)
{
    for (int v : s)
        if (v < -1 || v > 1) return false;
    return (s[0] == 0 && s[3] == 0 && s[1] != 0 && s[2] != 0) || (s[1] == 0 && s[2] == 0 && s[0] != 0 && s[3] != 0);
}

}  // namespace

// Defined here, where QSvgRenderer is a complete type, which the owning pointer needs to delete
// it.
PictureElement::PictureElement() = default;
PictureElement::~PictureElement() = default;

void PictureElement::setPicture(const std::string& bytes)
{
    // Decoded before any member changes, so a refused picture leaves the old one in place. The
    // turn is kept for the new picture.
    Decoded d = decode(bytes);
    if (d.format.empty())
        throw kv::com::ComError(E_INVALIDARG, IPictureElement::iid, "The file holds no PNG, JPEG or SVG picture.");
    bytes_ = bytes;
    base64_.clear();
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

void PictureElement::applyTransform(const QTransform& t)
{
    BoxElement::applyTransform(t);
    // The matrix product q times o puts the new turn after the old one: {0, -1, 1, 0} applied
    // twice gives {-1, 0, 0, -1}, a half turn.
    const std::array<int, 4> q = quarterTurnOf(t), o = turn_;
    turn_ = {q[0] * o[0] + q[1] * o[2], q[0] * o[1] + q[1] * o[3], q[2] * o[0] + q[3] * o[2], q[2] * o[1] + q[3] * o[3]};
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
    // The turn on the screen (y down), about the box's centre; a quarter turn
    // lays the picture's width along the box's height.
    const bool across = turn_[0] == 0;
    // A box of 200 by 100 pixels gives a 100 by 200 rectangle here, which the turn then lays
    // exactly over the box.
    const QSizeF size = across ? device.size().transposed() : device.size();
    const QRectF picture(QPointF(-size.width() / 2, -size.height() / 2), size);
    painter->translate(device.center());
    // Flipping the y axis changes the sign of the two off-diagonal terms. The true argument adds
    // the turn to the translation instead of replacing it.
    painter->setTransform(QTransform(turn_[0], -turn_[2], -turn_[1], turn_[3], 0, 0), true);
    if (svg_) {
        svg_->render(painter, picture);
    } else if (!image_.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(picture, image_);
    } else {
        // A picture that could not be read shows as a crossed box.
        painter->setPen(QPen(Qt::darkGray, 1));
        painter->drawRect(picture);
        painter->drawLine(picture.topLeft(), picture.bottomRight());
        painter->drawLine(picture.bottomLeft(), picture.topRight());
    }
    painter->restore();
}

void PictureElement::saveOwn(pugi::xml_node e)
{
    if (turn_ != std::array<int, 4>{1, 0, 0, 1})
        e.append_attribute("turn") =
            (std::to_string(turn_[0]) + ' ' + std::to_string(turn_[1]) + ' ' + std::to_string(turn_[2]) + ' ' +
             std::to_string(turn_[3]))
                .c_str();
    if (bytes_.empty()) return;
    // Encoded once: the page's undo steps store the element again and again.
    if (base64_.empty())
        base64_ = QByteArray::fromRawData(bytes_.data(), static_cast<qsizetype>(bytes_.size())).toBase64().toStdString();
    e.append_child("Picture").text().set(base64_.c_str());
}

void PictureElement::loadOwn(pugi::xml_node e)
{
    // Everything is read into locals and checked first; the members change only once all of it has
    // passed.
    std::array<int, 4> turn{1, 0, 0, 1};
    if (pugi::xml_attribute a = e.attribute("turn")) {
        const std::vector<double> v = elements::pointsFromText(a.value());
        if (v.size() != 4) cartoxml::fail("A picture element's turn needs four numbers.");
        // Any other number, such as 0.5, becomes 2, which validTurn refuses, so nothing is rounded
        // into a turn.
        for (size_t i = 0; i < 4; ++i) turn[i] = v[i] == -1 ? -1 : v[i] == 0 ? 0 : v[i] == 1 ? 1 : 2;
        if (!validTurn(turn)) cartoxml::fail("A picture element's turn is no quarter turn or mirror.");
    }
    const char* text = e.child("Picture").text().get();
    // A missing or empty Picture is no error: the element then has no picture and draws as the
    // crossed box.
    if (!*text) {
        turn_ = turn;
        bytes_.clear();
        base64_.clear();
        format_.clear();
        image_ = {};
        svg_.reset();
        return;
    }
    // Stops at the first bad character, where the default decoding would skip it and yield altered
    // bytes.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) cartoxml::fail("A picture element's picture is not valid base64.");
    std::string bytes = decoded.decoded.toStdString();
    Decoded d = decode(bytes);
    if (d.format.empty()) cartoxml::fail("A picture element holds no PNG, JPEG or SVG picture.");
    bytes_ = std::move(bytes);
    base64_.clear();
    format_ = d.format;
    image_ = std::move(d.image);
    svg_ = std::move(d.svg);
    turn_ = turn;
}

}  // namespace kv::engine
