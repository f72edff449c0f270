#pragma once
// Writes byte streams of the old 3.0 program's projects as its object archive
// laid them out, for the tests: every string form, the count escape, class
// tags and their reuse, and the records the importer reads (version record,
// main frame, layers, coordinate systems, symbols, links). No old project file
// is needed: each test builds exactly the bytes it reads.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {

struct LegacyCoordSystemSpec {
    QByteArray projectedName;   // from format 3005: both names
    QByteArray geographicName;  // before 3005 the single name is this one, else projectedName
    int32_t primeMeridian = 5;
    int32_t angularUnit = 0;
    bool projection = false;
    QByteArray projectionName;
    std::vector<QByteArray> parameterNames;
    std::vector<double> parameterValues;
    QByteArray datumName = "D_WGS_1984";
    QByteArray spheroidName = "WGS_1984";
    double spheroidFirst = 6378137.0, spheroidSecond = 298.257223563;
};

struct LegacyCadEntitySpec {
    QByteArray name;
    int32_t part = 0;
};

struct LegacyLayerSpec {
    int32_t code = 21;  // the type code before the record (21: group)
    QByteArray path;
    QByteArray name;
    int32_t visible = 1;
    QByteArray thirdText;
    double maxRatio = 0, minRatio = 0, thirdRatio = 0;
    int16_t transparency = 0;
    int32_t fieldDisplay = 0;
    std::optional<LegacyCoordSystemSpec> coordSystem;
    std::array<double, 4> extent{0, 10, 10, 0};
    // Groups.
    std::vector<LegacyLayerSpec> children;
    int32_t trailer = 7;
    // CAD layers (codes 14 to 17).
    std::vector<LegacyCadEntitySpec> entities;
    std::vector<std::pair<int32_t, QByteArray>> blocks;
};

struct LegacyToolBarSpec {
    QByteArray title = "Standard";
    // Button identifiers; a block of these bytes follows the ones that carry one.
    std::vector<std::pair<int32_t, std::optional<QByteArray>>> buttons;
};

struct LegacyMainFrameSpec {
    bool big5 = false;  // the Chinese program's About caption
    std::vector<std::array<uint8_t, 16>> extensionCommands;
    int customButtons = 2;
    std::vector<LegacyToolBarSpec> toolBars{LegacyToolBarSpec{}};
};

class LegacyProjectWriter {
public:
    explicit LegacyProjectWriter(int32_t format = 3008) : format_(format) {}

    const QByteArray& bytes() const { return bytes_; }
    int32_t format() const { return format_; }

    LegacyProjectWriter& i32(int32_t v) { return put(v); }
    LegacyProjectWriter& i16(int16_t v) { return put(v); }
    LegacyProjectWriter& u16(uint16_t v) { return put(v); }
    LegacyProjectWriter& u8(uint8_t v) { return put(v); }
    LegacyProjectWriter& f64(double v) { return put(v); }
    LegacyProjectWriter& raw(const QByteArray& b)
    {
        bytes_ += b;
        return *this;
    }
    // 8-bit text in the shortest form: one length byte below 255, else FF and
    // a 16-bit length, else FF FFFF and a 32-bit length.
    LegacyProjectWriter& ansi(const QByteArray& text);
    // UTF-16 text: FF FFFE, then the length with the same escapes.
    LegacyProjectWriter& unicode(const QString& text);
    // Collection count: 16 bits, FFFF escaping to 32 bits.
    LegacyProjectWriter& count(uint32_t n);
    // An object's class tag: the first object of a class writes the class
    // (FFFF, schema, name), later ones 0x8000 plus the class's index.
    LegacyProjectWriter& object(const char* className, uint16_t schema);

    // Records.
    LegacyProjectWriter& version(int32_t format);
    // A menu tree whose last item is the About item, then the frame's tail.
    LegacyProjectWriter& mainFrame(const LegacyMainFrameSpec& spec);
    LegacyProjectWriter& mainFrameTail(const LegacyMainFrameSpec& spec);
    LegacyProjectWriter& coordSystem(const LegacyCoordSystemSpec& cs);
    LegacyProjectWriter& layerCommon(const LegacyLayerSpec& layer);
    // A layer record by its code (group, CAD, or the common part alone).
    LegacyProjectWriter& layer(const LegacyLayerSpec& layer);
    LegacyProjectWriter& rectangle(double left, double top, double right, double bottom);

    // A whole project: a few bytes of the old file's head, the version record,
    // more bytes, the main frame, the root group, the rectangle and some bytes
    // standing for the view records.
    static QByteArray project(const LegacyLayerSpec& root, int32_t format = 3008, const LegacyMainFrameSpec& frame = {});

private:
    template <class T>
    LegacyProjectWriter& put(T v)
    {
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    LegacyProjectWriter& length(uint64_t n);

    int32_t format_;
    QByteArray bytes_;
    uint32_t mapCount_ = 1;
    std::map<std::string, uint32_t> classes_;
};

// A group layer record holding the children.
LegacyLayerSpec legacyGroup(const QByteArray& name, std::vector<LegacyLayerSpec> children = {});

}  // namespace kv::test
