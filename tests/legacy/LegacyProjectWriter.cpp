/*
 * Appends records field by field to one growing byte buffer; the methods return the writer, so
 * chained calls read in stream order. Big records are built from small ones: project() runs the
 * version, frame, layer and view records, layers call renderers and placers, and those call the
 * symbol methods. Two pieces of state steer the output: the format number, which adds, drops or
 * moves fields, and the class map with its running index, which makes each class tag depend on the
 * tags before it. One writer must therefore produce a whole stream, in order. Numbers are copied
 * as they lie in memory, so byte examples below assume a little-endian machine.
 */
#include "tests/legacy/LegacyProjectWriter.h"

#include <cstring>

namespace kv::test {

// Picks the shortest form that holds n: 5 gives 05, 300 gives FF 2C 01, and 70000 gives FF FF FF
// 70 11 01 00. The value 255 already needs the 16-bit form, because FF as the first byte is the
// escape.
LegacyProjectWriter& LegacyProjectWriter::length(uint64_t n)
{
    if (n < 0xFF) return u8(static_cast<uint8_t>(n));
    u8(0xFF);
    // The limit is FFFE and not FFFF because FF FFFE is the mark that unicode() writes. A text of
    // 65534 bytes thus goes to the 32-bit form, or its length would read as that mark.
    if (n < 0xFFFE) return u16(static_cast<uint16_t>(n));
    u16(0xFFFF);
    return put(static_cast<uint32_t>(n));
}

LegacyProjectWriter& LegacyProjectWriter::ansi(const QByteArray& text)
{
    length(static_cast<uint64_t>(text.size()));
    return raw(text);
}

// The length counts UTF-16 units, not bytes or visible characters, so twice as many bytes follow
// it. A character outside the basic plane counts as two.
LegacyProjectWriter& LegacyProjectWriter::unicode(const QString& text)
{
    u8(0xFF);
    u16(0xFFFE);
    length(static_cast<uint64_t>(text.size()));
    bytes_.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return *this;
}

LegacyProjectWriter& LegacyProjectWriter::count(uint32_t n)
{
    // 65535 itself must take the long form, since FFFF is the escape: it is written as FF FF FF FF
    // 00 00.
    if (n < 0xFFFF) return u16(static_cast<uint16_t>(n));
    u16(0xFFFF);
    return put(n);
}

// Classes and objects draw their indexes from one counter that starts at 1. The first object of
// class A makes the class 1 and the object 2; a second A writes 0x8001 and becomes 3; a first B
// then gets class index 4.
LegacyProjectWriter& LegacyProjectWriter::object(const char* className, uint16_t schema)
{
    const auto it = classes_.find(className);
    if (it != classes_.end()) {
        // The top bit marks a reference to a known class, which leaves 15 bits for the index.
        u16(static_cast<uint16_t>(0x8000 | it->second));
    } else {
        u16(0xFFFF);
        u16(schema);
        u16(static_cast<uint16_t>(std::strlen(className)));
        raw(QByteArray(className));
        classes_[className] = mapCount_++;
    }
    // Objects are never referred to by index here, but they still use one up. Without this step
    // the index of the next new class would be too low.
    ++mapCount_;  // the object itself
    return *this;
}

// The format written here is the argument, not format_, so a test can state a version that differs
// from the layout of the other records.
LegacyProjectWriter& LegacyProjectWriter::version(int32_t format)
{
    ansi("1.0.1.4");
    return i32(format);
}

LegacyProjectWriter& LegacyProjectWriter::mainFrame(const LegacyMainFrameSpec& spec)
{
    // Menu tree: "&File" with a submenu of one item, then the About item last.
    i32(2);
    // An item is its identifier, its text, a zero and a flag that says whether a submenu follows.
    // With the flag at 1, the submenu's own item count comes next and its items are written before
    // the next item of the outer level.
    i32(100).ansi("&File").i32(0).i32(1);
    i32(1).i32(101).ansi("E&xit").i32(0).i32(0);
    i32(102);
    if (spec.big5)
        ansi(QByteArray("\xC3\xF6\xA9\xF3\x20\x4B\x65\x73\x74\x72\x61\x76\x61"));
    else
        ansi("&About Kestrava...");
    i32(0).i32(0);
    return mainFrameTail(spec);
}

LegacyProjectWriter& LegacyProjectWriter::mainFrameTail(const LegacyMainFrameSpec& spec)
{
    i32(static_cast<int32_t>(spec.extensionCommands.size()));
    for (const auto& c : spec.extensionCommands) raw(QByteArray(reinterpret_cast<const char*>(c.data()), 16));
    // This count and the tool bars' use the 16-bit form with its escape, while the extension
    // commands above have a plain 32-bit count.
    count(static_cast<uint32_t>(spec.customButtons));
    for (int i = 0; i < spec.customButtons; ++i) {
        // In a stream from project() these are the first tagged objects. With the default two
        // buttons, the class gets index 1 and the buttons 2 and 3, so the tool bar class gets 4
        // and its first bar 5.
        object("CCustButton", 2);
        i32(1).i32(2).i32(3).ansi("Tip").ansi("Text");
        i32(4).ansi("Control");
        i32(5).ansi("Button");
    }
    count(static_cast<uint32_t>(spec.toolBars.size()));
    for (const LegacyToolBarSpec& bar : spec.toolBars) {
        object("CToolBarEx", 0);
        ansi(bar.title);
        for (int i = 0; i < 6; ++i) i32(i);
        i32(9);
        raw(QByteArray(16, '\x11'));
        i32(static_cast<int32_t>(bar.buttons.size()));
        for (const auto& [id, block] : bar.buttons) {
            // The byte after the identifier is 0 with or without a block, so the stream itself
            // does not say whether one follows.
            i32(id).u8(0);
            if (block) i32(static_cast<int32_t>(block->size())).raw(*block);
        }
    }
    return *this;
}

// Before format 3005 one name is stored and the meridian and angular unit are left out. The
// projection flag comes in every format, and its record follows only when the flag is 1.
LegacyProjectWriter& LegacyProjectWriter::coordSystem(const LegacyCoordSystemSpec& cs)
{
    if (format_ < 3005) {
        ansi(cs.projectedName.isEmpty() ? cs.geographicName : cs.projectedName);
    } else {
        ansi(cs.projectedName).ansi(cs.geographicName);
        i32(cs.primeMeridian).i32(cs.angularUnit);
    }
    i32(cs.projection ? 1 : 0);
    if (cs.projection) {
        ansi(cs.projectionName).i32(0);
        // Names and values have separate counts, so a test can give the two lists different
        // lengths.
        i32(static_cast<int32_t>(cs.parameterNames.size()));
        for (const QByteArray& n : cs.parameterNames) ansi(n);
        i32(static_cast<int32_t>(cs.parameterValues.size()));
        for (double v : cs.parameterValues) f64(v);
    }
    ansi(cs.datumName).i32(0);
    for (int i = 0; i < 7; ++i) f64(i * 1.5);
    f64(cs.spheroidFirst).f64(cs.spheroidSecond).ansi(cs.spheroidName).i32(0);
    return *this;
}

LegacyProjectWriter& LegacyProjectWriter::layerCommon(const LegacyLayerSpec& l)
{
    ansi(l.path).ansi(l.name);
    // The type code stands inside the common record too. A child of a group thus has its code
    // twice, once before its record and once here, while a root layer has it only here.
    i32(l.visible).i32(l.code).i32(0);
    ansi(l.thirdText);
    f64(l.maxRatio).f64(l.minRatio).f64(l.thirdRatio);
    i16(l.transparency);
    i32(0).i32(l.fieldDisplay).i32(0).i32(0);
    i32(l.coordSystem ? 1 : 0);
    if (l.coordSystem) coordSystem(*l.coordSystem);
    return rectangle(l.extent[0], l.extent[1], l.extent[2], l.extent[3]);
}

// Writes the common part, then the part that belongs to the code. A code without a branch below
// ends after the common part.
LegacyProjectWriter& LegacyProjectWriter::layer(const LegacyLayerSpec& l)
{
    layerCommon(l);
    if (l.code == 21) {
        i32(static_cast<int32_t>(l.children.size()));
        for (const LegacyLayerSpec& child : l.children) {
            i32(child.code);
            // Children with other codes, such as 5, 18 or 22 to 30, are written as the bare code
            // and nothing more. The group's child count still includes them.
            const bool hasRecord = (child.code >= 1 && child.code <= 4) || (child.code >= 6 && child.code <= 17) ||
                                   (child.code >= 19 && child.code <= 21) || (child.code >= 31 && child.code <= 34);
            if (hasRecord) layer(child);
        }
        // The trailer follows all the children, so a nested group writes its own before the outer
        // group goes on.
        if (format_ >= 3008) i32(l.trailer);
    } else if ((l.code >= 1 && l.code <= 4) || (l.code >= 31 && l.code <= 33)) {
        featureLayer(l.feature, l.code);
    } else if ((l.code >= 6 && l.code <= 13) || l.code == 34) {
        imageRenderer(l.image).i16(l.imageValues[0]).i16(l.imageValues[1]).i16(l.imageValues[2]);
    } else if (l.code == 20) {
        // Only code 0 brings a full renderer record here. For the others the code stands alone,
        // although imageRenderer() would write records for 1 to 4.
        if (l.image.code == 0)
            imageRenderer(l.image);
        else
            i32(l.image.code);
        // Sixteen identifier bytes laid out as 4, 2, 2 and 8, then a data length of 3 and the
        // three bytes it announces.
        i32(0x06985892).u16(0x77A7).u16(0x40FE);
        raw(QByteArray("\x8E\x9E\x92\x83\x8E\xC9\x58\xBA", 8));
        i32(3).raw("abc");
    } else if (l.code == 19) {
        userFeatureLayer(l.feature);
    } else if (l.code >= 14 && l.code <= 17) {
        i32(static_cast<int32_t>(l.entities.size()));
        for (const LegacyCadEntitySpec& e : l.entities) ansi(e.name).i32(1).i32(2).i32(e.part);
        i32(static_cast<int32_t>(l.blocks.size()));
        for (const auto& [value, name] : l.blocks) i32(value).ansi(name);
    }
    return *this;
}

LegacyProjectWriter& LegacyProjectWriter::rectangle(double left, double top, double right, double bottom)
{
    return f64(left).f64(top).f64(right).f64(bottom);
}

// Symbol records open with their own number: 0 point, 1 line, 2 fill, 3 text. They also nest: a
// point ends with a fill, and a fill ends with its outline as a line. A field added here therefore
// shows up in all three.
LegacyProjectWriter& LegacyProjectWriter::lineSymbol(const LegacyLineSpec& s)
{
    i32(1).i32(s.style).f64(s.width).i32(int32_t(s.colour)).i32(0).i32(0).i32(0).u8(0);
    return ansi("line");
}

LegacyProjectWriter& LegacyProjectWriter::fillSymbol(const LegacyFillSpec& s)
{
    i32(2).i32(s.style).i32(int32_t(s.colour)).i32(0).u8(0).u8(0).ansi("fill");
    return lineSymbol(s.outline);
}

LegacyProjectWriter& LegacyProjectWriter::pointSymbol(const LegacyPointSpec& s)
{
    i32(0).i32(s.style).f64(s.size).f64(s.angle).f64(0).f64(0).ansi("marker").ansi(s.font);
    i32(s.character).i32(int32_t(s.colour));
    return fillSymbol(s.fill);
}

LegacyProjectWriter& LegacyProjectWriter::textSymbol(int32_t height, const QByteArray& face, uint32_t colour, int32_t weight)
{
    i32(3).i32(height).i32(0).i32(0).i32(0).i32(weight);
    u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    // Pads or cuts the face name to exactly 32 bytes. Together with the fixed fields this makes a
    // text symbol 100 bytes long whatever the name.
    raw(face.leftJustified(32, '\0', true));
    return i32(int32_t(colour)).i32(0).i32(0).i32(0).f64(0).i32(0).i32(0).i32(0);
}

// The kind comes before the symbol's own opening number, so a fill starts with 2 twice. A kind
// outside 0 to 2 is written alone.
LegacyProjectWriter& LegacyProjectWriter::anySymbol(const LegacySymbolSpec& s)
{
    i32(s.kind);
    switch (s.kind) {
    case 0: return pointSymbol(s.point);
    case 1: return lineSymbol(s.line);
    case 2: return fillSymbol(s.fill);
    default: return *this;
    }
}

LegacyProjectWriter& LegacyProjectWriter::renderer(const LegacyRendererSpec& r)
{
    i32(r.code);
    if (r.code < 0 || r.code > 7) return *this;
    const bool current = format_ >= 3003;
    i32(r.kind).i32(0);
    anySymbol(r.defaultSymbol).ansi(r.defaultLabel);
    // From format 3003 the default flag stands here for all codes. Before that it follows the
    // entries, and only for codes 1, 2, 6 and 7; the other codes leave it out.
    if (current) i32(r.defaultFlag);
    // This local name hides the count() method, and the entry numbers below are plain 32-bit
    // values without the escape.
    const auto count = static_cast<int32_t>(r.entries.size());
    switch (r.code) {
    case 1:
    case 6:
        i32(count);
        for (const auto& e : r.entries) anySymbol(e.symbol).ansi(e.label).f64(e.lower).f64(e.upper);
        if (!current) i32(r.defaultFlag);
        ansi("first").ansi(r.field).ansi(r.normalisationField).i32(r.option).i32(0);
        if (current) f64(r.optionValue);
        break;
    case 2:
    case 7:
        i32(count);
        for (const auto& e : r.entries) anySymbol(e.symbol).ansi(e.label).ansi(e.value);
        if (!current) i32(r.defaultFlag);
        ansi("first").ansi(r.field);
        // Code 7 is the several-field form of code 2: the layout is the same but for two more
        // field names at the end.
        if (r.code == 7) ansi(r.secondField).ansi(r.thirdField);
        break;
    case 3:
    case 4:
    case 5:
        i32(count);
        for (const auto& e : r.entries) {
            // Chart entries carry no kind number before the symbol, unlike those written by
            // anySymbol(). The renderer's kind, not its code, selects markers or fills.
            if (r.kind == 3)
                pointSymbol(e.symbol.point);
            else
                fillSymbol(e.symbol.fill);
            ansi(e.value);
        }
        // Older formats go straight from the entries to the numbers of the chart code.
        if (current) {
            i32(r.chartFlag).i32(r.outlineFlag);
            lineSymbol({});
        }
        if (r.code == 3) f64(r.dotValue);
        if (r.code == 5) {
            i32(r.baseSize).i32(r.barFlag).i32(r.barWidth).i32(r.barGap).i32(r.barOutlineFlag).i32(r.variantOption);
            ansi(r.normalisationField);
            lineSymbol({});
        }
        if (r.code == 4) {
            i32(r.pieSize).i32(r.pieValue).i32(r.pieOption).i32(r.orientation);
            if (current) i32(r.sizeMode).ansi(r.sizeField).ansi(r.normalisationField);
        }
        break;
    default: break;
    }
    return *this;
}

// The start is shared, and the geometry decides the end: polygons stop early, lines add three
// numbers, and points add a mode, eight position bytes, a value list, a text and an option.
LegacyProjectWriter& LegacyProjectWriter::placer(const LegacyPlacerSpec& p, int geometry)
{
    const bool current = format_ >= 3003;
    i32(0).f64(p.firstScale).f64(p.secondScale).i32(p.labelsOn).ansi(p.field).ansi("second");
    if (!current) i32(p.flagA).i32(p.flagB);
    textSymbol(p.height, p.face, p.colour);
    if (current) f64(p.placementNumber).i32(p.negated).i32(p.mode).i32(p.shortFlag).i32(p.option);
    // This test must stay ahead of the next one, because polygons in older formats do not get the
    // three zeros that points and lines do.
    if (geometry == 3) return *this;
    if (!current) return i32(0).i32(0).i32(0);
    if (geometry == 2) return i32(p.firstLineCode).i32(p.secondLineCode).i32(p.lineValue);
    i32(p.pointMode);
    for (uint8_t v : p.positions) u8(v);
    count(static_cast<uint32_t>(p.values.size()));
    for (double v : p.values) f64(v);
    return ansi(p.pointText).i32(p.pointOption);
}

LegacyProjectWriter& LegacyProjectWriter::featureLayer(const LegacyFeatureSpec& f, int32_t code)
{
    // Codes 3 and 32 are lines, 4 and 33 polygons, and the rest, 1, 2 and 31, points. The result
    // selects both the selection symbol and the end of the placer record.
    const int geometry = (code == 3 || code == 32) ? 2 : (code == 4 || code == 33) ? 3 : 1;
    renderer(f.renderer);
    if (geometry == 1)
        pointSymbol(f.selection.point);
    else if (geometry == 2)
        lineSymbol(f.selection.line);
    else
        fillSymbol(f.selection.fill);
    placer(f.placer, geometry);
    i32(0).ansi(f.firstDisplay).ansi(f.secondDisplay).i32(0);
    i32(1).i32(2).i32(3).i32(4);
    return featureLists(f);
}

LegacyProjectWriter& LegacyProjectWriter::userFeatureLayer(const LegacyFeatureSpec& f)
{
    i32(f.userKind);
    // Kind -1 goes straight to the display texts, with no renderer code at all. Only kind 4 adds a
    // selection symbol and a placer, both in their line form.
    if (f.userKind != -1) {
        // The chart codes carry no record here.
        if (f.renderer.code == 4 || f.renderer.code == 5)
            i32(f.renderer.code);
        else
            renderer(f.renderer);
        if (f.userKind == 4) lineSymbol(f.selection.line).placer(f.placer, 2);
    }
    i32(0).ansi(f.firstDisplay).ansi(f.secondDisplay).i32(0);
    featureLists(f);
    // The identifier is 4, 2, 2 and 8 bytes long. Only its first four bytes come from the spec,
    // and the cast to a signed type keeps their bits.
    i32(int32_t(f.pluginData1)).u16(0x3E8F).u16(0x4142);
    raw(QByteArray("\x86\x42\xA7\xF2\xBB\x87\xB5\xDA", 8));
    i32(static_cast<int32_t>(f.pluginData.size()));
    return raw(f.pluginData);
}

LegacyProjectWriter& LegacyProjectWriter::imageRenderer(const LegacyImageRendererSpec& r)
{
    i32(r.code);
    if (r.code < 0 || r.code > 4) return *this;
    i32(0).ansi(r.commonText).i32(r.commonInteger);
    // The run of zeros matches fillSymbol() and its outline field for field, with even the opening
    // symbol numbers set to 0. A change to the layout of fillSymbol() or lineSymbol() has to be
    // made here as well.
    if (r.emptyFill)
        i32(0).i32(0).i32(0).i32(0).u8(0).u8(0).ansi("").i32(0).i32(0).f64(0).i32(0).i32(0).i32(0).i32(0).u8(0).ansi("");
    else
        fillSymbol({});
    i32(r.optionA).i32(0).i32(r.valueC);
    if (format_ >= 3002) i32(int32_t(r.colourValue));
    // Writes seven lists, each with its own count and three doubles per point, the third being 0.
    // Two shared points give 7 × (4 + 48) = 364 bytes, and empty lists still write seven zero
    // counts.
    const auto points = [this, &r] {
        for (int list = 0; list < 7; ++list) {
            const auto& points = r.lists ? (*r.lists)[size_t(list)] : r.points;
            i32(static_cast<int32_t>(points.size()));
            for (const auto& [x, y] : points) f64(x).f64(y).f64(0);
        }
    };
    switch (r.code) {
    case 0:
        for (int32_t f : r.channelFlags) i32(f);
        for (int32_t b : r.bands) i32(b);
        i32(r.displayFlag).ansi(r.texts[0]).ansi(r.texts[1]).ansi(r.texts[2]);
        i32(r.rgbValue).i32(r.stretchKind).f64(r.stretchFactor);
        points();
        break;
    case 1:
        i32(r.displayFlag).ansi(r.texts[0]).ansi(r.texts[1]).ansi(r.texts[2]);
        i32(0).i32(r.stretchKind).f64(r.stretchFactor).f64(r.stretchedValue);
        i32(r.band).f64(r.minimum).f64(r.maximum);
        // The ramp kind sits between the number of colours and the colours themselves.
        i32(static_cast<int32_t>(r.colours.size())).i32(r.rampKind);
        for (uint32_t c : r.colours) i32(int32_t(c));
        points();
        break;
    default:
        i32(static_cast<int32_t>(r.classes.size()));
        for (const auto& [colour, label, a, b] : r.classes) {
            i32(int32_t(colour)).ansi(label);
            // Code 2 stores both bounds and code 3 a single value, while code 4 stops after the
            // label and ignores the two numbers.
            if (r.code == 2) f64(a).f64(b);
            if (r.code == 3) f64(a);
        }
        if (r.code == 2) i32(0).i32(0).ansi("spare");
        if (r.code == 3) ansi("spare");
        break;
    }
    return *this;
}

LegacyProjectWriter& LegacyProjectWriter::featureLists(const LegacyFeatureSpec& f)
{
    i32(static_cast<int32_t>(f.hyperlinks.size()));
    for (const auto& [id, links] : f.hyperlinks) {
        i32(id).i32(static_cast<int32_t>(links.size()));
        for (const QByteArray& link : links) ansi(link);
    }
    // An explicit count replaces only the number, not the list: with ids 4 and 9 and a count of
    // 1000, the stream holds 1000 and then just the two ids. What follows would then be taken for
    // further ids.
    i32(f.selectedCount.value_or(static_cast<int32_t>(f.selected.size())));
    for (int32_t id : f.selected) i32(id);
    // The number of texts per entry, four for a join and five for a relate, is fixed and not
    // stored.
    i32(static_cast<int32_t>(f.joins.size()));
    for (const auto& j : f.joins)
        for (const QByteArray& t : j) ansi(t);
    i32(static_cast<int32_t>(f.relates.size()));
    for (const auto& r : f.relates)
        for (const QByteArray& t : r) ansi(t);
    return *this;
}

LegacyProjectWriter& LegacyProjectWriter::mapView(const LegacyMapViewSpec& v)
{
    // The graphics: rectangles inside the extent, each a little smaller.
    count(v.drawings);
    for (uint32_t i = 0; i < v.drawings; ++i) {
        LegacyDrawSpec d;
        // Each step moves every side inwards by an eighth of the extent. For a width of 80 from 0,
        // the rectangles span 10 to 70, 20 to 60 and 30 to 50; a fourth would shrink to the centre
        // point.
        const double w = (v.right - v.left) / 8 * (i + 1), h = (v.top - v.bottom) / 8 * (i + 1);
        d.rect = {v.left + w, v.top - h, v.right - w, v.bottom + h};
        // Red is the lowest byte of a colour value.
        d.fill.colour = 0x0000FF;
        drawObject(d);
    }
    f64(1.0);
    if (format_ >= 3003) f64(2.0);
    rectangle(v.left, v.top, v.right, v.bottom);
    i32(1).i32(2).i32(3).f64(4.0).i32(5).i32(6);
    if (format_ >= 3003) {
        i32(7).raw(QByteArray(16, '\x22')).i32(8).i32(9);
        fillSymbol({});
        i32(10).raw(QByteArray(16, '\x33')).i32(11).i32(12).i32(13);
    }
    return fillSymbol({});
}

// Shares the class map and the counter with object(), but uses up no index for an object. A new
// class moves the counter by one and a known class leaves it alone.
LegacyProjectWriter& LegacyProjectWriter::classTag(const char* className, uint16_t schema)
{
    const auto it = classes_.find(className);
    if (it != classes_.end()) return u16(static_cast<uint16_t>(0x8000 | it->second));
    u16(0xFFFF).u16(schema).u16(static_cast<uint16_t>(std::strlen(className))).raw(QByteArray(className));
    classes_[className] = mapCount_++;
    return *this;
}

// Writes the class tag, the common record and then the part for the class name. An unknown name
// still gives a tag and the common record, with nothing after them.
LegacyProjectWriter& LegacyProjectWriter::drawObject(const LegacyDrawSpec& d)
{
    const std::string& c = d.cls;
    object(c.c_str(), 0);
    // The common record.
    f64(1.5).i32(d.flags).f64(2.5).i32(3);
    if (format_ >= 3003) ansi(d.name);
    rectangle(d.rect[0], d.rect[1], d.rect[2], d.rect[3]);
    lineSymbol(d.line);
    fillSymbol(d.fill);
    // For shape 2, format 3008 stores the single 16-bit value 2, while format 3002 stores 7, 0, 0,
    // 0, 2 in 14 bytes. The leading 7 lets a test notice a reader that takes the first value.
    const auto rect = [&] {
        // Older formats store a block whose last value is the flag that counts.
        i16(format_ < 3003 ? int16_t(7) : d.shape);
        if (format_ < 3003) i32(0).i32(0).i16(0).i16(d.shape);
    };
    // Has the same 60-byte font block as textSymbol(), but without a symbol number in front and
    // with the italic and underline bytes taken from the spec. The text comes before it, the
    // colour and alignment after.
    const auto font = [&] {
        ansi(d.text);
        i32(d.height).i32(0).i32(0).i32(0).i32(d.weight);
        u8(d.italic).u8(d.underline).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
        raw(d.face.leftJustified(32, '\0', true));
        i32(int32_t(d.colour)).i32(d.alignment);
    };
    if (c == "CDrawGroup") {
        i32(0).i32(3).i32(1).i32(2).i32(3);
    } else if (c == "CDrawRect") {
        rect();
    } else if (c == "CDrawPoly") {
        i16(0);
        // The same older block as in rect(), but with zeros throughout, since d.shape is not used
        // for this class.
        if (format_ < 3003) i32(0).i32(0).i16(0).i16(0);
        i32(d.closed).i32(d.noParts ? 0 : 1);
        if (!d.noParts) {
            i32(static_cast<int32_t>(d.points.size()));
            for (const auto& [x, y] : d.points) f64(x).f64(y).f64(0);
        }
    } else if (c == "CDrawText") {
        rect();
        i32(d.textKind);
        font();
        for (double v : d.anchor) f64(v);
        for (double v : d.margins) f64(v);
    } else if (c == "CDrawRectText") {
        rect();
        font();
        f64(0);
    } else if (c == "CDrawMark") {
        pointSymbol(d.marker);
    } else if (c == "CDrawOleObj") {
        raw(QByteArray(8, '\x11'));
        // The item's class goes into the shared map, so a second such object in the stream refers
        // back to it by index.
        classTag("CPelrixCntrItem", 0);
        i32(1).i32(2).i32(3).i16(4).i32(5);
    } else if (c == "CDrawNorth") {
        // Before 3003 a whole text symbol stands where the face, character and colour are now, and
        // the character is not stored.
        if (format_ < 3003) i32(0);
        f64(d.angle);
        if (format_ >= 3003)
            ansi(d.face).i32(d.character).i32(int32_t(d.colour));
        else
            textSymbol(d.height, d.face, d.colour);
    } else if (c == "CDrawScale") {
        i32(d.style).i32(d.divisions).i32(d.subdivisions).i32(d.labelStep).i32(d.units).i32(0).i32(d.scaleFlag).i32(1);
        i32(int32_t(d.colour));
        i32(2).i32(3).ansi(d.frameName);
    } else if (c == "CDrawLegend") {
        const auto& v = d.legendValues;
        i32(v[0]).ansi(d.title).i32(v[1]).i32(v[2]).i32(v[3]).i32(v[4]);
        // The last six values exist from format 3004 on; the first five are written in every
        // format, with the title after the first of them.
        if (format_ >= 3004)
            for (int i = 5; i < 11; ++i) i32(v[size_t(i)]);
        // The title in the drawing's colour, the rows in black.
        textSymbol(-16, d.face, d.colour, d.weight).textSymbol(-13, d.face, 0);
        i32(2).i32(1).i32(1).i16(1).i32(2).i32(2).i16(2);
    } else if (c == "CDrawView") {
        for (int i = 0; i < 8; ++i) i32(i);
        i32(1).f64(2);
        // Format 3007 puts these fields in the middle of the record, so the ones after them move
        // by 52 bytes.
        if (format_ >= 3007) f64(3).i32(4).i32(5).i32(6).f64(7).i32(8).i32(9).f64(10);
        i32(11).i32(12).i32(13).i32(14);
        textSymbol(-13, d.face, 0);
        for (int i = 0; i < 6; ++i) i32(i);
        ansi(d.frameName);
        i32(1).i32(7).i32(8).i32(0);
        rectangle(0, 1, 1, 0);
    } else if (c == "CDrawTable") {
        rect();
        ansi(d.tablePath);
        raw(QByteArray(512, '\0'));
        for (int i = 0; i < 6; ++i) i32(i);
        textSymbol(-13, d.face, 0).textSymbol(-13, d.face, 0);
    }
    return *this;
}

LegacyProjectWriter& LegacyProjectWriter::layoutView(const LegacyLayoutSpec& l)
{
    count(static_cast<uint32_t>(l.drawings.size()));
    for (const LegacyDrawSpec& d : l.drawings) drawObject(d);
    f64(1.0);
    if (format_ >= 3003) f64(2.0);
    rectangle(-10, 307, 220, -10);
    i32(l.landscape).i32(0);
    if (format_ >= 3004) {
        // Width is right less left and height is top less bottom, as the page's y axis points up:
        // the default sheet gives 210 and 297.
        i32(0).i32(l.paperSize).f64(l.page[2] - l.page[0]).f64(l.page[1] - l.page[3]);
        // The orientation is repeated here from format 3004 on, in addition to the value above
        // that all formats carry.
        i32(l.unit).i32(l.landscape).i32(l.printerMargin).u16(0);
    }
    rectangle(l.page[0], l.page[1], l.page[2], l.page[3]);
    // Four number lists, the second holding two values.
    return i32(0).i32(2).f64(0.5).f64(1.5).i32(0).i32(0);
}

LegacyProjectWriter& LegacyProjectWriter::legendView() { return ansi("Legend").ansi("Layers").i32(3).raw("abc"); }

QByteArray LegacyProjectWriter::project(const LegacyLayerSpec& root, int32_t format, const LegacyMainFrameSpec& frame,
                                       const std::optional<LegacyMapViewSpec>& view, const LegacyLayoutSpec& layout)
{
    // The same number goes to the constructor and to version(), which keeps the stated format in
    // step with the layout of the records that follow.
    LegacyProjectWriter w(format);
    w.raw(QByteArray("\xD0\xCF\x11\xE0 old head", 13));
    w.version(format);
    w.raw(QByteArray("skipped records", 15));
    w.mainFrame(frame);
    // No type code is written ahead of the root, as a group does for its children.
    w.layer(root);
    w.rectangle(-180, 90, 180, -90);
    // Without a view the layout argument is ignored, as its record is only written behind a map
    // view.
    if (view) {
        w.mapView(*view);
        w.layoutView(layout);
        w.legendView();
    } else {
        w.raw(QByteArray(24, '\0'));
    }
    return w.bytes_;
}

// Takes the children by value and moves them in, so a nested tree can be written as one
// expression. The other fields keep their defaults.
LegacyLayerSpec legacyGroup(const QByteArray& name, std::vector<LegacyLayerSpec> children)
{
    LegacyLayerSpec g;
    g.code = 21;
    g.name = name;
    g.children = std::move(children);
    return g;
}

}  // namespace kv::test
