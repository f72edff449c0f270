/*
 * Turns field values into display text in the program's locale, with the decimals, grouping and
 * padding that the setters keep within their ranges. Whole numbers, other numbers and plain texts
 * take separate ways through format. Load checks each attribute before it changes the object,
 * while Save writes them back with locale-free digits. The setters raise the dirty flag only on a
 * real change; Load and Save clear it.
 */
#include "engine/data/NumberFormat.h"

#include <QLocale>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;

namespace {

constexpr int32_t kMaxDecimals = 15;
constexpr int32_t kMaxWidth = 64;

// A missing attribute gives the fallback, but one that is present must be right: from_chars has to
// use up the whole text, so "2x", " 2" and the empty text raise the error as an out-of-range
// number does. from_chars ignores the locale.
int32_t readWhole(pugi::xml_node element, const char* name, int32_t fallback, int32_t low, int32_t high)
{
    const pugi::xml_attribute a = element.attribute(name);
    if (!a) return fallback;
    const char* text = a.value();
    const char* end = text + std::strlen(text);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || p != end || v < low || v > high)
        throw ComError(E_INVALIDARG, IPersistXML::iid,
                       std::string("The number format's ") + name + " \"" + text + "\" is not a whole number from " +
                           std::to_string(low) + " to " + std::to_string(high));
    return v;
}

std::string writeWhole(int32_t v)
{
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room
    // here.
    char buf[16];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

}  // namespace

void NumberFormat::setDecimals(int32_t decimals)
{
    if (decimals < 0 || decimals > kMaxDecimals)
        throw ComError(E_INVALIDARG, INumberFormat::iid, "Decimal places go from 0 to 15, not " + std::to_string(decimals));
    // Or-ed in, so setting the same value again does not clear a change still waiting to be
    // stored.
    dirty_ |= decimals != decimals_;
    decimals_ = decimals;
}

void NumberFormat::setThousandsSeparators(bool on)
{
    dirty_ |= on != thousands_;
    thousands_ = on;
}

void NumberFormat::setAlignment(int32_t alignment)
{
    if (alignment != kNumberAlignLeft && alignment != kNumberAlignRight)
        throw ComError(E_INVALIDARG, INumberFormat::iid, "Unknown alignment " + std::to_string(alignment));
    dirty_ |= alignment != alignment_;
    alignment_ = alignment;
}

void NumberFormat::setWidth(int32_t characters)
{
    if (characters < 0 || characters > kMaxWidth)
        throw ComError(E_INVALIDARG, INumberFormat::iid, "A width goes from 0 to 64 characters, not " + std::to_string(characters));
    dirty_ |= characters != width_;
    width_ = characters;
}

std::string NumberFormat::format(const FieldValue& value)
{
    if (isNull(value)) return {};
    QLocale locale;
    // Only the grouping bit is switched; the locale's other number options stay as they are.
    locale.setNumberOptions(thousands_ ? locale.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator)
                                       : locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text;
    // Whole numbers are written without passing through double, which cannot hold every integer
    // beyond 2^53. With decimals asked for, they take the other branch, and 5 becomes 5.00 at two
    // places in a locale with a decimal point.
    if (const auto* whole = std::get_if<int64_t>(&value); whole && decimals_ == 0) {
        text = locale.toString(static_cast<qlonglong>(*whole));
    } else {
        const auto number = toNumber(value);
        // Text that is not a number goes back unpadded, whatever the width.
        if (!number) return toText(value);
        // The limit is half of the last shown place. With two decimals that is 0.005, so -0.004 is
        // set to 0, while -0.006 stays and shows as -0.01.
        double v = *number;
        // No "-0.00" for a small negative number that rounds to nothing.
        if (std::isfinite(v) && std::fabs(v) < 0.5 * std::pow(10.0, -decimals_)) v = 0;
        text = locale.toString(v, 'f', decimals_);
    }
    // Width is a minimum: longer text is never cut, and group and decimal signs count towards it.
    if (width_ > text.size())
        text = alignment_ == kNumberAlignRight ? text.rightJustified(width_) : text.leftJustified(width_);
    return text.toStdString();
}

std::string NumberFormat::name()
{
    // With 1 decimal, grouping and a right-aligned width of 12 this gives "1 decimal place,
    // thousands separated, right in 12 characters".
    std::string out = std::to_string(decimals_) + (decimals_ == 1 ? " decimal place" : " decimal places");
    if (thousands_) out += ", thousands separated";
    if (width_ > 0)
        out += std::string(alignment_ == kNumberAlignRight ? ", right" : ", left") + " in " +
               std::to_string(width_) + " characters";
    return out;
}

void NumberFormat::Load(pugi::xml_node element)
{
    const int32_t decimals = readWhole(element, "decimals", 2, 0, kMaxDecimals);
    const int32_t width = readWhole(element, "width", 0, 0, kMaxWidth);
    bool thousands = false;
    if (const pugi::xml_attribute a = element.attribute("thousands")) {
        const std::string t = a.value();
        if (t != "true" && t != "false")
            throw ComError(E_INVALIDARG, IPersistXML::iid, "The number format's thousands \"" + t + "\" is not true or false");
        thousands = t == "true";
    }
    int32_t alignment = kNumberAlignRight;
    if (const pugi::xml_attribute a = element.attribute("alignment")) {
        const std::string t = a.value();
        if (t != "left" && t != "right")
            throw ComError(E_INVALIDARG, IPersistXML::iid, "The number format's alignment \"" + t + "\" is not left or right");
        alignment = t == "left" ? kNumberAlignLeft : kNumberAlignRight;
    }
    // Members are set only after every attribute has passed, so a Load that throws leaves the
    // former format whole.
    decimals_ = decimals;
    width_ = width;
    thousands_ = thousands;
    alignment_ = alignment;
    dirty_ = false;
}

void NumberFormat::Save(pugi::xml_node element)
{
    element.append_attribute("decimals") = writeWhole(decimals_).c_str();
    element.append_attribute("thousands") = thousands_ ? "true" : "false";
    element.append_attribute("alignment") = alignment_ == kNumberAlignLeft ? "left" : "right";
    element.append_attribute("width") = writeWhole(width_).c_str();
    dirty_ = false;
}

kv::com::ComPtr<IUnknown> NumberFormat::Copy()
{
    // The copy takes the four settings but not the dirty flag, so it starts out unchanged.
    auto copy = kv::com::make<NumberFormat>();
    copy->decimals_ = decimals_;
    copy->thousands_ = thousands_;
    copy->alignment_ = alignment_;
    copy->width_ = width_;
    return copy.query<IUnknown>();
}

}  // namespace kv::engine
