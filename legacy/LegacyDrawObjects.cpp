/*
 * Reads the list of drawing objects a view stores and copies each one out as plain values. The
 * archive creates the objects itself from the class name tagged in the data and calls their
 * Serialize, which is given the archive but not the format-aware stream. readLegacyDrawObjects
 * therefore registers the classes and sets the thread-local stream before it asks for the first
 * object. Serialize passes that stream and its kind to one switch, whose cases take the fields in
 * file order. Fields that are not kept are still read, because the next field starts where the
 * last one ended.
 */
#include "legacy/LegacyDrawObjects.h"

#include <string>

#include "legacy/LegacyStream.h"
#include "platform/storage/ArchiveObject.h"

namespace kv::legacy {

namespace {

using kv::storage::Archive;
using kv::storage::ArchiveClass;
using kv::storage::ArchiveObject;

// The stream of the list being read: the archive creates the objects itself,
// so they find it here (set only while a list is read).
thread_local LegacyStream* drawStream = nullptr;

// The common record of every drawing object.
void readDrawCommon(LegacyStream& in, LegacyDrawObject& o)
{
    // The unkept reads here and below hold the place of stored fields; dropping one would shift
    // the flags, the name and what follows.
    in.float64();
    o.flags = in.int32();
    in.float64();
    in.int32();
    // At format 3002 the rectangle comes straight after the int32 above, so reading a name there
    // would eat into the rectangle.
    if (in.format() >= 3003) o.name = in.text();
    o.rect = readLegacyRectangle(in);
    o.line = readLegacyLineSymbol(in);
    o.fill = readLegacyFillSymbol(in);
}

// The rectangle record: the common record and the shape flag (older formats
// store a block whose last value replaces it).
void readDrawRect(LegacyStream& in, LegacyDrawObject& o)
{
    readDrawCommon(in, o);
    o.shape = in.int16();
    // Format 3002 stores five values from the shape on (int16, int32, int32, int16, int16), format
    // 3003 only the first.
    if (in.format() < 3003) {
        in.int32();
        in.int32();
        in.int16();
        o.shape = in.int16();
    }
}

void readDrawTextFont(LegacyStream& in, LegacyDrawText& t)
{
    t.text = in.text();
    readLegacyFont(in, t.font);
    // The colour is stored after the font record, so it is filled in here once readLegacyFont is
    // done with the font.
    t.font.colour = in.int32();
    t.alignment = in.int32();
}

// The OLE item class that an embedded object's record names; its item is
// never made, only its class record is read.
const ArchiveClass oleItemClass{"CPelrixCntrItem", 0, nullptr};

// Reads one record according to o.kind, which must be set before the call. There is no default
// case: a kind added to the enum needs its own case here, or its record stays unread in the
// stream.
void readDrawBody(LegacyStream& in, LegacyDrawObject& o)
{
    switch (o.kind) {
    case LegacyDrawKind::Group: {
        readDrawCommon(in, o);
        in.int32();
        // The argument of count is the least number of bytes one entry takes, here one int32. The
        // members' values are read past and not kept.
        const int32_t members = in.count(4);
        for (int32_t i = 0; i < members; ++i) in.int32();
        return;
    }
    case LegacyDrawKind::Rect:
        readDrawRect(in, o);
        return;
    case LegacyDrawKind::Poly:
        readDrawCommon(in, o);
        // The same layout as the shape and its older block in readDrawRect, but nothing is kept,
        // so o.shape stays 0 for polygons.
        in.int16();
        if (in.format() < 3003) {
            in.int32();
            in.int32();
            in.int16();
            in.int16();
        }
        o.polygon = readLegacyPolyPolygon(in);
        return;
    case LegacyDrawKind::Text:
        readDrawRect(in, o);
        o.text.textKind = in.int32();
        readDrawTextFont(in, o.text);
        o.text.anchor = readLegacyPoint(in);
        for (double& v : o.text.margins) v = in.float64();
        return;
    // Shares o.text with the Text kind but stores no text kind, anchor or margins; those keep
    // their defaults.
    case LegacyDrawKind::RectText:
        readDrawRect(in, o);
        readDrawTextFont(in, o.text);
        in.float64();
        return;
    case LegacyDrawKind::Mark:
        readDrawCommon(in, o);
        o.marker = readLegacyPointSymbol(in);
        return;
    case LegacyDrawKind::Ole:
        readDrawCommon(in, o);
        in.rawBytes(8);
        // Reads the class record alone, without creating an object. The five values after it are
        // dropped too, so an embedded object ends up with its common record only.
        in.archive().readClass(&oleItemClass);
        in.int32();
        in.int32();
        in.int32();
        in.int16();
        in.int32();
        return;
    case LegacyDrawKind::North:
        readDrawCommon(in, o);
        // Before format 3003 an extra int32 stands before the angle, and a whole text symbol
        // follows in place of the font name, character and colour. That symbol is read past, so
        // those three fields keep their defaults.
        if (in.format() < 3003) in.int32();
        o.north.angle = in.float64();
        if (in.format() >= 3003) {
            o.north.fontName = in.text();
            o.north.character = in.int32();
            o.north.colour = in.int32();
        } else {
            readLegacyTextSymbol(in);
        }
        return;
    case LegacyDrawKind::Scale: {
        readDrawCommon(in, o);
        LegacyDrawScale& s = o.scale;
        s.style = in.int32();
        s.s1 = in.int32();
        s.s2 = in.int32();
        s.s3 = in.int32();
        s.units = in.int32();
        in.int32();
        s.flag = in.int32();
        s.unitValue = in.int32();
        s.colour = in.int32();
        // B is stored before A, so these two lines must keep this order.
        s.valueB = in.int32();
        s.valueA = in.int32();
        s.frameName = in.text();
        // The old program had eight bar styles and made no bar of any other.
        if (s.style < 0 || s.style > 7)
            refuseRecord("A scale bar has the style " + std::to_string(s.style) +
                         ", which is none of the eight styles of the old program");
        return;
    }
    case LegacyDrawKind::Legend: {
        readDrawCommon(in, o);
        LegacyDrawLegend& l = o.legend;
        // The first value stands before the title and the next four after it. A file of format
        // 3003 fills values[0] to values[4] and leaves the other six at 0; `full` tells those
        // apart from stored zeros.
        l.values[0] = in.int32();
        l.title = in.text();
        for (int i = 1; i < 5; ++i) l.values[i] = in.int32();
        l.full = in.format() >= 3004;
        if (l.full)
            for (int i = 5; i < 11; ++i) l.values[i] = in.int32();
        l.titleSymbol = readLegacyTextSymbol(in);
        l.itemSymbol = readLegacyTextSymbol(in);
        // An entry is two int32 and one int16, 4 + 4 + 2 = 10 bytes, which is the size given to
        // count.
        const int32_t entries = in.count(10);
        for (int32_t i = 0; i < entries; ++i) {
            in.int32();
            in.int32();
            in.int16();
        }
        return;
    }
    case LegacyDrawKind::View: {
        readDrawCommon(in, o);
        LegacyDrawView& v = o.view;
        for (int32_t& option : v.options) option = in.int32();  // V1 to V5
        for (int i = 0; i < 3; ++i) in.int32();                  // V6, two values
        // The index is the property's number less one, so p[0] is P1 and p[15] is P16. Integers
        // are widened to double, which holds any int32 exactly.
        std::array<double, 16>& p = v.properties;
        p[0] = in.int32();
        p[1] = in.float64();
        // Below format 3007 the eight values p[2] to p[9] are absent and stay 0; reading goes on
        // with p[10] in either case.
        v.full = in.format() >= 3007;
        if (v.full) {
            p[2] = in.float64();
            for (int i = 3; i < 6; ++i) p[i] = in.int32();
            p[6] = in.float64();
            for (int i = 7; i < 9; ++i) p[i] = in.int32();
            p[9] = in.float64();
        }
        for (int i = 10; i < 14; ++i) p[i] = in.int32();  // P11 to P14
        v.frameSymbol = readLegacyTextSymbol(in);
        in.int32();
        in.int32();
        // P15 and P16 stand apart from P11 to P14, behind the frame symbol and two values that are
        // not kept.
        p[14] = in.int32();
        p[15] = in.int32();
        in.int32();
        in.int32();
        v.frameName = in.text();
        const int32_t entries = in.count(8);
        for (int32_t i = 0; i < entries; ++i) {
            in.int32();
            in.int32();
        }
        in.int32();
        // This second rectangle is read past; o.rect keeps the one from the common record.
        readLegacyRectangle(in);
        return;
    }
    case LegacyDrawKind::Table:
        // Beyond the rectangle record only the path is kept. The 512 bytes, six values and two
        // symbols are read to bring the stream to the end of the record.
        readDrawRect(in, o);
        o.tablePath = in.text();
        in.rawBytes(512);
        for (int i = 0; i < 6; ++i) in.int32();
        readLegacyTextSymbol(in);
        readLegacyTextSymbol(in);
        return;
    }
}

// The base shared by the records of all kinds: one dynamic_cast to it reaches the object without
// knowing the template argument.
struct LegacyDrawRecord : ArchiveObject {
    LegacyDrawObject object;
};

// One archive class per kind. Its static cls ties the kind's class name to the function that
// creates this same instantiation, so the name found in the file decides which Kind Serialize
// sets.
template <LegacyDrawKind Kind>
struct LegacyDrawClass : LegacyDrawRecord {
    static const ArchiveClass cls;
    const ArchiveClass& archiveClass() const override { return cls; }
    void Serialize(Archive& ar) override
    {
        // Loading works only inside readLegacyDrawObjects, which sets the stream. The kind must be
        // stored before readDrawBody, which switches on it; otherwise the default, Rect, would be
        // read.
        if (!ar.IsLoading() || !drawStream) refuseRecord("A drawing of an old project was read out of place");
        object.kind = Kind;
        readDrawBody(*drawStream, object);
    }
};
template <LegacyDrawKind Kind>
const ArchiveClass LegacyDrawClass<Kind>::cls{legacyDrawClassName(Kind), 0,
                                              &kv::storage::createArchiveObject<LegacyDrawClass<Kind>>};

// Must run before the first readObject. Naming each cls here also instantiates the template for
// that kind, so a new kind needs a line here besides its name and its case in readDrawBody.
void addDrawClasses(Archive& ar)
{
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Group>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Rect>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Poly>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Text>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::RectText>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Mark>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Ole>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::North>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Scale>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Legend>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::View>::cls);
    ar.addClass(LegacyDrawClass<LegacyDrawKind::Table>::cls);
    ar.addClass(oleItemClass);
}

}  // namespace

// Works by exclusion: the five surrounds are listed, and a new kind counts as a graphic unless it
// is added to them.
bool legacyDrawIsGraphic(LegacyDrawKind kind)
{
    switch (kind) {
    case LegacyDrawKind::North:
    case LegacyDrawKind::Scale:
    case LegacyDrawKind::Legend:
    case LegacyDrawKind::View:
    case LegacyDrawKind::Table: return false;
    default: return true;
    }
}

// These strings are matched against tags in the file, so they must keep their exact spelling. The
// empty string is returned only for a value outside the enum.
const char* legacyDrawClassName(LegacyDrawKind kind)
{
    switch (kind) {
    case LegacyDrawKind::Group: return "CDrawGroup";
    case LegacyDrawKind::Rect: return "CDrawRect";
    case LegacyDrawKind::Poly: return "CDrawPoly";
    case LegacyDrawKind::Text: return "CDrawText";
    case LegacyDrawKind::RectText: return "CDrawRectText";
    case LegacyDrawKind::Mark: return "CDrawMark";
    case LegacyDrawKind::Ole: return "CDrawOleObj";
    case LegacyDrawKind::North: return "CDrawNorth";
    case LegacyDrawKind::Scale: return "CDrawScale";
    case LegacyDrawKind::Legend: return "CDrawLegend";
    case LegacyDrawKind::View: return "CDrawView";
    case LegacyDrawKind::Table: return "CDrawTable";
    }
    return "";
}

void readLegacyDrawObjects(LegacyStream& in, std::vector<LegacyDrawObject>& out)
{
    Archive& ar = in.archive();
    addDrawClasses(ar);
    // The destructor clears the pointer also when an archive error leaves the function, so no
    // later read finds a stream that is gone. It sets null and does not restore an earlier value,
    // so calls must not be nested on one thread.
    struct Scope {
        explicit Scope(LegacyStream* s) { drawStream = s; }
        ~Scope() { drawStream = nullptr; }
    } scope(&in);
    const uint64_t count = ar.readCount();
    std::vector<const ArchiveObject*> seen;
    for (uint64_t i = 0; i < count; ++i) {
        const std::shared_ptr<ArchiveObject> read = ar.readObject();
        const auto* record = dynamic_cast<const LegacyDrawRecord*>(read.get());
        // The cast gives null both for a null object and for one of a foreign class. Testing
        // `read` first skips the former and leaves only the latter to be refused.
        if (!read) continue;
        if (!record) refuseRecord(std::string("A view holds an object of the class ") + read->archiveClass().name +
                                  ", which is no drawing");
        // Objects are compared by address, not by content: a list of A, null, A, B gives A and B,
        // while two separate objects with equal values are both kept.
        bool again = false;
        for (const ArchiveObject* s : seen) again = again || s == record;
        if (again) continue;
        seen.push_back(record);
        out.push_back(record->object);
    }
}

}  // namespace kv::legacy
