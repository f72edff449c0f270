/*
 * Keeps a ruler's guides as a plain list of positions, turns the list into stored text and back,
 * and finds where a dragged box snaps to it. SerializeRulerXml writes through GuidePosText and
 * reads through ParseGuidePos. Only AddGuide tests for duplicates; loading appends the stored
 * positions as they stand.
 */
#include "layout/PageGuides.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/xml/XmlNodes.h"

namespace kv::layout {

bool AddGuide(std::vector<double>& guides, double mm)
{
    // The comparison is exact, so 25.4 and 25.4000001 are two guides.
    if (!std::isfinite(mm) || std::find(guides.begin(), guides.end(), mm) != guides.end()) return false;
    guides.push_back(mm);
    return true;
}

std::string GuidePosText(const std::vector<double>& guides)
{
    std::string text;
    char buffer[64];
    for (size_t i = 0; i < guides.size(); ++i) {
        if (i) text += ',';
        // to_chars ignores the locale, so the decimal mark is a point and cannot be taken for the
        // separating comma.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, guides[i], std::chars_format::fixed, 6);
        text.append(buffer, r.ptr);
    }
    return text;
}

std::vector<double> ParseGuidePos(std::string_view text)
{
    std::vector<double> out;
    if (text.empty()) return out;
    size_t start = 0;
    // With <= a trailing comma still yields a last, empty piece: "5," gives 5 and 0.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        std::string_view piece = text.substr(start, comma - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t' || piece.front() == '\n' || piece.front() == '\r'))
            piece.remove_prefix(1);
        // from_chars does not accept a leading plus sign.
        if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
        double value = 0;
        // Reading stops at the first character that does not fit, so "12.5mm" gives 12.5. An
        // unreadable or infinite piece becomes 0 instead of being dropped, which keeps the later
        // guides at their index.
        if (std::from_chars(piece.data(), piece.data() + piece.size(), value).ec != std::errc() || !std::isfinite(value))
            value = 0;
        out.push_back(value);
        if (comma == text.size()) break;
        start = comma + 1;
    }
    return out;
}

void SerializeRulerXml(XmlNode layout, bool loading, bool horizontalRuler, std::vector<double>& guides)
{
    if (!layout) return;
    const char* name = horizontalRuler ? "HorizontalRuler" : "VerticalRuler";
    if (!loading) {
        if (XmlNode ruler = AppendChildElement(layout, name))
            if (XmlNode pos = AppendChildElement(ruler, "GuidePos")) SetXmlNodeText(pos, GuidePosText(guides));
        return;
    }
    XmlNode ruler = SelectSingleElement(layout, name);
    if (!ruler) return;
    for (double g : ParseGuidePos(GetXmlNodeTextString(ruler.child("GuidePos")))) guides.push_back(g);
}

double SnapOffset(const std::vector<double>& guides, std::span<const double> edges, double offset, double tolerance)
{
    double best = tolerance;
    double snapped = offset;
    bool found = false;
    for (double edge : edges)
        for (double g : guides) {
            const double d = std::abs(edge + offset - g);
            // A distance equal to the tolerance still snaps, and on a tie the first pair found
            // wins. Edges 10 and 60 with offset 4, guides 15 and 63 and tolerance 2 are both 1
            // away; the result is 15 - 10 = 5.
            if (d <= best && (!found || d < best)) {
                best = d;
                snapped = g - edge;
                found = true;
            }
        }
    return snapped;
}

}  // namespace kv::layout
