/*
 * Writes the scale of the followed map frame as a ratio, black and centred in the box. draw()
 * prints what text() returns, and text() rounds scaleDenominator(), so the printed and reported
 * scales agree. Without a frame the scale is 0 and the text empty, leaving just the background.
 */
#include "engine/elements/ScaleTextElement.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QLocale>
#include <QPainter>

namespace kv::engine {

double ScaleTextElement::scaleDenominator()
{
    // Page units are millimetres: a millimetre on paper stands for that
    // many metres, a thousand times as many millimetres.
    return groundMetresPerPageUnit() * 1000.0;
}

std::string ScaleTextElement::text()
{
    const double d = scaleDenominator();
    if (!(d > 0)) return {};
    // The locale is fixed to English so that commas group the digits everywhere: 25000.4 becomes
    // "1:25,000".
    return ("1:" + QLocale(QLocale::English).toString(static_cast<qlonglong>(std::llround(d)))).toStdString();
}

void ScaleTextElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    const std::string t = text();
    const QRectF device = elements::deviceBox(display, box_);
    if (t.empty() || device.height() < 2) return;
    const double pixelsPerUnit = device.height() / (box_.maxy - box_.miny);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(std::max(1, int(std::min(pointsToPage(10) * pixelsPerUnit, device.height() * 0.8))));
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(device, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(t));
    painter->restore();
}

}  // namespace kv::engine
