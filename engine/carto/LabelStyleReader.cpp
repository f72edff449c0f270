/*
 * Overrides a text symbol's font, size and colour from feature fields, touching the symbol only
 * when a value differs from what it already shows. The constructor finds the field positions and
 * notes the symbol's own style, each apply starts again from that style, and the destructor
 * restores it.
 */
#include "engine/carto/LabelStyleReader.h"

#include <cmath>

#include "engine/data/FieldValue.h"

namespace kv::engine {

LabelStyleReader::LabelStyleReader(const LabelStyleFields& fields, IFields* classFields, ITextSymbol* symbol)
    : symbol_(symbol)
{
    if (!symbol_) return;
    base_ = current_ = symbol_->font();
    baseColor_ = currentColor_ = symbol_->color();
    if (!classFields) return;
    const std::pair<const std::string*, int32_t*> wanted[] = {
        {&fields.angle, &angle_}, {&fields.font, &font_}, {&fields.size, &size_}, {&fields.color, &color_}};
    for (const auto& [name, index] : wanted) {
        if (name->empty()) continue;
        *index = classFields->find(*name);
        // A field the class lacks keeps a negative index and is not requested; "Size" and "Angle"
        // found give "[Size],[Angle],".
        if (*index >= 0) subFields_ += "[" + *name + "],";
    }
}

LabelStyleReader::~LabelStyleReader()
{
    if (symbol_ && any()) put(base_, baseColor_);
}

void LabelStyleReader::put(const TextFont& font, uint32_t color)
{
    if (font.name != current_.name || font.size != current_.size) {
        symbol_->setFont(font);
        current_ = font;
    }
    if (color != currentColor_) {
        symbol_->setColor(color);
        currentColor_ = color;
    }
}

double LabelStyleReader::apply(IFeature* f)
{
    if (!symbol_ || !f || !any()) return 0;
    // Starting from the base, not the current style, keeps one feature's values from leaking into
    // the next.
    TextFont font = base_;
    uint32_t color = baseColor_;
    double turn = 0;
    // An empty or unreadable value keeps the symbol's own.
    if (font_ >= 0)
        if (const FieldValue v = f->value(font_); const std::string* name = std::get_if<std::string>(&v))
            if (!name->empty()) font.name = *name;
    if (size_ >= 0)
        if (const auto points = toNumber(f->value(size_)); points && *points > 0 && std::isfinite(*points)) font.size = *points;
    // Only 0 to 0xFFFFFF is taken, checked before the cast to unsigned; -1 leaves the base colour.
    if (color_ >= 0)
        if (const auto c = toNumber(f->value(color_)); c && *c >= 0 && *c <= 0xFFFFFF) color = uint32_t(*c);
    if (angle_ >= 0)
        if (const auto a = toNumber(f->value(angle_)); a && std::isfinite(*a)) turn = *a;
    put(font, color);
    return turn;
}

KeptLabelStyle LabelStyleReader::kept() const
{
    if (!any()) return {};
    return {true, current_.name, current_.size, currentColor_};
}

void LabelStyleReader::apply(const KeptLabelStyle& style)
{
    if (!symbol_ || !style.own) return;
    // Font settings other than name and size come from the base.
    TextFont font = base_;
    font.name = style.font;
    font.size = style.size;
    put(font, style.color);
}

}  // namespace kv::engine
