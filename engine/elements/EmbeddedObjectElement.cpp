#include "engine/elements/EmbeddedObjectElement.h"

#include <QPainter>

namespace kv::engine {

void EmbeddedObjectElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    const QRectF device = elements::deviceBox(display, box_);
    if (device.isEmpty()) return;
    painter->save();
    painter->setClipRect(device, Qt::IntersectClip);
    painter->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(device.adjusted(0.5, 0.5, -0.5, -0.5));
    const QString kind = serverClass_.empty() ? QStringLiteral("Embedded object")
                                              : QStringLiteral("Embedded object: %1").arg(QString::fromStdString(serverClass_));
    painter->setPen(Qt::darkGray);
    painter->drawText(device, Qt::AlignCenter | Qt::TextWordWrap, kind);
    painter->restore();
}

void EmbeddedObjectElement::saveOwn(pugi::xml_node e)
{
    if (!serverClass_.empty()) e.append_child("ServerClass").text().set(serverClass_.c_str());
    if (!item_.empty()) e.append_child("Item").text().set(item_.c_str());
}

void EmbeddedObjectElement::loadOwn(pugi::xml_node e)
{
    // The data is never read here, only written back: it is kept as stored,
    // wrapped or damaged alike, so that one object the program cannot show
    // never costs the page it lies on.
    const std::string item = e.child("Item").text().get();
    serverClass_ = e.child("ServerClass").text().get();
    item_ = item;
}

}  // namespace kv::engine
