/*
 * Pins the exact bytes that Archive writes and checks that the same bytes read back to equal
 * values. Writing tests mostly go through stored(), which runs a callback on a fresh archive and
 * returns its buffer; reading tests build an Archive over bytes, often hand-written hex, and
 * damaged ones go through failureOf(), which turns a thrown ArchiveError into its cause. TestPoint
 * and TestHolder are the classes the object records carry, and both must be registered before
 * records naming them are read. Objects and classes share one numbering within an archive,
 * starting at 1, so the expected tags depend on the order of the writes.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "platform/storage/Archive.h"

using namespace kv::storage;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Copies the code units in the host's byte order, two bytes each, so it matches the little-endian
// format only on a little-endian host. A character outside the basic plane counts as two units in
// size() and gives four bytes.
QByteArray utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Carries a single four-byte field, so anything in a record beyond the tag, the class description
// and x is the archive's own framing.
struct TestPoint : ArchiveObject {
    static const ArchiveClass cls;
    int32_t x = 0;
    const ArchiveClass& archiveClass() const override { return cls; }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar << x;
        else
            ar >> x;
    }
};
// The name is written in the record after its length: 10 characters, hence the 0a00 in the
// expected bytes. Changing the name or the schema 1 breaks the hand-written hex below.
const ArchiveClass TestPoint::cls{"CTestPoint", 1, &createArchiveObject<TestPoint>};

// Holds another object, so records nest.
struct TestHolder : ArchiveObject {
    static const ArchiveClass cls;
    // Null is a legal value and is stored as the tag 0000. After a load it may share ownership
    // with other readers of the same record, because a reference yields the object already read.
    std::shared_ptr<ArchiveObject> held;
    const ArchiveClass& archiveClass() const override { return cls; }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar.writeObject(held.get());
        else
            held = ar.readObject();
    }
};
// The schema differs from TestPoint's 1, so a test can tell which class's schema the archive
// reports.
const ArchiveClass TestHolder::cls{"CTestHolder", 2, &createArchiveObject<TestHolder>};

// The static object registers both classes before main runs. It must stay below the two cls
// definitions: statics of one source file are built in the order they are defined, and the
// constructor uses both.
struct Registered {
    Registered()
    {
        registerArchiveClass(TestPoint::cls);
        registerArchiveClass(TestHolder::cls);
    }
} registered;

// Each call starts an empty archive, so class and object numbers begin again at 1 and the result
// doesn't depend on earlier calls.
QByteArray stored(const std::function<void(Archive&)>& write)
{
    Archive ar;
    write(ar);
    return ar.buffer();
}

// Returns none when the read completes, so a test that expects a cause fails if damaged input is
// accepted. Only ArchiveError is caught; another exception type leaves the function and fails the
// test.
ArchiveError::Cause failureOf(const QByteArray& bytes, const std::function<void(Archive&)>& read)
{
    Archive ar(bytes);
    try {
        read(ar);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    return ArchiveError::none;
}

}  // namespace

TEST(ArchiveTest, PrimitivesAreLittleEndianWithoutPadding)
{
    const QByteArray bytes = stored([](Archive& ar) {
        // The braces fix the type of each operand and so the width written: -2 gives feff as
        // int16_t but feffffff as int32_t. A plain literal would pick the overload for int.
        ar << uint8_t{0x12} << int16_t{-2} << int32_t{-2} << uint32_t{0x01020304}
           << uint64_t{0x0102030405060708ull} << 1.0 << 1.5f << true;
        // A bool takes one byte, while writeBOOL takes four, so the two aren't interchangeable
        // when a record is read.
        ar.writeBOOL(true);
    });
    EXPECT_EQ(bytes, hex("12"
                         "feff"
                         "feffffff"
                         "04030201"
                         "0807060504030201"
                         "000000000000f03f"
                         "0000c03f"
                         "01"
                         "01000000"));
    Archive in(bytes);
    uint8_t a;
    int16_t b;
    int32_t c;
    uint32_t d;
    uint64_t e;
    double f;
    float g;
    bool h;
    in >> a >> b >> c >> d >> e >> f >> g >> h;
    EXPECT_EQ(c, -2);
    EXPECT_EQ(e, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.0);
    EXPECT_TRUE(in.readBOOL());
    // Nothing is left over only if the reads took as many bytes in total as the writes produced:
    // 1+2+4+4+8+8+4+1+4 = 36.
    EXPECT_EQ(in.remaining(), 0);
}

TEST(ArchiveTest, StringsUseTheFrameworkLengthPrefixes)
{
    struct Case {
        int length;
        const char* prefix;
    };
    // The lengths sit on both sides of each switch of form. After the marker fffeff comes one
    // length byte up to 254; ff there announces 16 bits, and ffff in those announces 32 bits.
    // 0xFFFE already needs the 32-bit form, because the bytes feff in the 16-bit place are part of
    // the marker. fromHex skips the spaces in the prefixes.
    const Case cases[] = {
        {0, "fffeff00"},
        {4, "fffeff04"},
        {254, "fffefffe"},
        {255, "fffeffffff00"},
        {0xFFFD, "fffeffff fdff"},
        {0xFFFE, "fffeffffffff feff0000"},
        {0x10000, "fffeffffffff 00000100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        QString text(c.length, QChar(0x4E2D));  // a non-Latin character
        // Mixes a one-byte letter with a wide one, so a writer that narrowed the text would show.
        // The test for zero is needed because an empty string has no element 0.
        if (c.length) text[0] = QLatin1Char('A');
        const QByteArray bytes = stored([&](Archive& ar) { ar << text; });
        // The text is the last length * 2 bytes, and whatever stands before it is the prefix. For
        // length 0 the whole output is the prefix and the text compared below is empty.
        EXPECT_EQ(bytes.left(bytes.size() - c.length * 2), hex(c.prefix));
        EXPECT_EQ(bytes.mid(bytes.size() - c.length * 2), utf16(text));
        Archive in(bytes);
        EXPECT_EQ(in.readString(), text);
        EXPECT_EQ(in.remaining(), 0);
    }
}

TEST(ArchiveTest, EightBitStringsAreReadInTheCodePage)
{
    QByteArray longText(300, 'q');
    // Without the fffeff marker the length counts bytes of 8-bit text. The 300 letters don't fit
    // one length byte, so ff is followed by 300 = 0x012c as 2c01.
    const QByteArray bytes = hex("04") + "abcd" + hex("02e980") + hex("ff2c01") + longText;
    Archive in(bytes);
    EXPECT_EQ(in.readString(), "abcd");
    EXPECT_EQ(in.readString(), QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"));  // é€ in CP1252
    EXPECT_EQ(in.readString(), QString::fromLatin1(longText));

    // Two bytes form one character here, so the length 02 must be taken as bytes, not characters.
    // The code page has to be set before the string is read.
    Archive big5(hex("02a4a4"));
    big5.setCodePage("BIG5");
    EXPECT_EQ(big5.readString(), QString::fromUtf8("\xE4\xB8\xAD"));
}

TEST(ArchiveTest, BookmarkRecordAndFileHeaderAreByteExact)
{
    // Name, then left, top, right, bottom.
    const QByteArray record = stored([](Archive& ar) {
        ar << QString("Home") << 100.0 << 400.0 << 300.0 << 200.0;
    });
    EXPECT_EQ(record, hex("fffeff04") + utf16("Home") + hex("0000000000005940"
                                                            "0000000000007940"
                                                            "0000000000c07240"
                                                            "0000000000006940"));
    // Four prefix bytes, four letters of two bytes each and four doubles: 4 + 8 + 32 = 44, with
    // nothing between the fields.
    EXPECT_EQ(record.size(), 4 + 2 * 4 + 32);

    const QByteArray header = stored([](Archive& ar) {
        ar << QString("Kestrava Spatial Bookmark 1.0") << int32_t{3};
    });
    EXPECT_EQ(header.left(4), hex("fffeff1d"));
    // The title has 29 characters, 0x1d in the prefix, so it takes 4 + 2 * 29 = 62 bytes and the
    // version number starts at offset 62.
    EXPECT_EQ(header.size(), 62 + 4);
    EXPECT_EQ(header.mid(62), hex("03000000"));
}

TEST(ArchiveTest, CountsEscapeToWiderForms)
{
    // A count takes 16 bits up to 0xFFFE. 0xFFFF is the escape itself, so that value has to be
    // written as ffff followed by 32 bits. Unlike a string length, 0xFFFE still fits the short
    // form.
    const QByteArray bytes = stored([](Archive& ar) {
        ar.writeCount(5);
        ar.writeCount(0xFFFE);
        ar.writeCount(0xFFFF);
        ar.writeCount(0x12345);
    });
    EXPECT_EQ(bytes, hex("0500"
                         "feff"
                         "ffffffff0000"
                         "ffff45230100"));
    // The counts exceed what is left after them, so reading them back is refused.
    EXPECT_EQ(failureOf(hex("0500") + QByteArray(4, 'x'), [](Archive& ar) { ar.readCount(); }),
              ArchiveError::endOfFile);
    // Three bytes follow a count of 3, the largest count that the check against the remaining
    // bytes lets through.
    Archive in(hex("0300") + "abc");
    EXPECT_EQ(in.readCount(), 3u);
}

TEST(ArchiveTest, ObjectRecordsWriteClassesOnceAndReferencesAfter)
{
    auto a = std::make_shared<TestPoint>();
    a->x = 7;
    auto b = std::make_shared<TestPoint>();
    b->x = 8;
    auto holder = std::make_shared<TestHolder>();
    holder->held = a;
    const QByteArray bytes = stored([&](Archive& ar) {
        ar.writeObject(a.get());       // new class (index 1), object 2
        ar.writeObject(b.get());       // class reference, object 3
        ar.writeObject(a.get());       // object reference
        ar.writeObject(nullptr);       // null
        ar.writeObject(holder.get());  // new class 4, object 5, holding a reference to 2
    });
    // ffff introduces a new class: schema, name length, name. A tag with the high bit set refers
    // to a known class and is followed by a new object's fields, so 0180 is class 1. A tag without
    // it refers to a whole object, so 0200 is object 2 and has no fields after it.
    EXPECT_EQ(bytes, hex("ffff"
                         "0100"
                         "0a00") +
                         "CTestPoint" + hex("07000000") + hex("0180"
                                                              "08000000") +
                         hex("0200") + hex("0000") + hex("ffff"
                                                         "0200"
                                                         "0b00") +
                         "CTestHolder" + hex("0200"));

    Archive in(bytes);
    auto ra = in.readObjectAs<TestPoint>();
    auto rb = in.readObjectAs<TestPoint>();
    auto ra2 = in.readObject();
    auto rnull = in.readObject();
    auto rholder = in.readObjectAs<TestHolder>();
    ASSERT_TRUE(ra && rb && rholder);
    EXPECT_EQ(ra->x, 7);
    EXPECT_EQ(rb->x, 8);
    // Compares the pointers: a reference must give back the very object read earlier, not an equal
    // copy, or shared parts would come apart on load.
    EXPECT_EQ(ra2, ra);
    EXPECT_EQ(rnull, nullptr);
    EXPECT_EQ(rholder->held, ra);
    // 2 is TestHolder's schema. The reference to a TestPoint inside the holder must not leave that
    // class's schema 1 behind.
    EXPECT_EQ(in.objectSchema(), 2u);
}

TEST(ArchiveTest, PartsPointingBackAtTheirOwnerDoNotKeepItAlive)
{
    // An owner whose part points back at it, and an object that holds itself.
    auto owner = std::make_shared<TestHolder>();
    auto part = std::make_shared<TestHolder>();
    owner->held = part;
    part->held = owner;
    auto self = std::make_shared<TestHolder>();
    self->held = self;
    const QByteArray bytes = stored([&](Archive& ar) {
        // An object has to get its number before its fields are handled, on both sides. The owner
        // is object 2 and its part object 3, whose held field then refers back to 2 while the
        // owner is still being written; otherwise the writer would recurse without end.
        ar.writeObject(owner.get());
        ar.writeObject(self.get());
    });
    // The originals own each other in a ring, which shared_ptr can't free. Clearing one link of
    // each ring lets them go when the test ends.
    part->held.reset();
    self->held.reset();

    // The weak pointers outlive the block below, while the archive and the strong pointers end
    // with it. After that only a strong ring among the loaded objects could keep one alive, and
    // expired() would then be false.
    std::weak_ptr<ArchiveObject> readOwner, readPart, readSelf;
    {
        Archive in(bytes);
        auto o = in.readObjectAs<TestHolder>();
        auto s = in.readObjectAs<TestHolder>();
        ASSERT_TRUE(o && s);
        auto p = std::dynamic_pointer_cast<TestHolder>(o->held);
        ASSERT_TRUE(p);
        // The back pointer must still lead to the owner while the owner lives; avoiding the ring
        // by leaving it null would fail here.
        EXPECT_EQ(p->held.get(), o.get());
        EXPECT_EQ(s->held.get(), s.get());
        readOwner = o;
        readPart = p;
        readSelf = s;
    }
    EXPECT_TRUE(readOwner.expired());
    EXPECT_TRUE(readPart.expired());
    EXPECT_TRUE(readSelf.expired());
}

TEST(ArchiveTest, ManyObjectsUseTheBigIndexTag)
{
    // writeObject gets a bare pointer, so the vector keeps every point alive until all are
    // written. A freed address could be reused by a later point and be taken for the earlier one.
    std::vector<std::shared_ptr<TestPoint>> points(0x8000);
    Archive out;
    for (size_t i = 0; i < points.size(); ++i) {
        points[i] = std::make_shared<TestPoint>();
        points[i]->x = static_cast<int32_t>(i);
        out.writeObject(points[i].get());
    }
    out.writeObject(points.back().get());  // object index 0x8001
    // The class is number 1 and point i is number i + 2, so the last, i = 0x7FFF, is 0x8001. That
    // would set the bit that marks a class reference, so the tag 7fff is written and the number
    // follows in 32 bits.
    EXPECT_EQ(out.buffer().right(6), hex("ff7f"
                                         "01800000"));

    Archive in(out.buffer());
    std::shared_ptr<ArchiveObject> last;
    for (size_t i = 0; i < points.size(); ++i) last = in.readObject();
    EXPECT_EQ(in.readObject(), last);
    EXPECT_EQ(std::static_pointer_cast<TestPoint>(last)->x, 0x7FFF);
}

TEST(ArchiveTest, NestedRecordsStopAtALimit)
{
    // A holder holding a holder ... `levels` deep, the last holding nothing.
    auto chain = [](int levels) {
        // Only the first level describes the class; each further level is the two-byte reference
        // 0180. Held is the holder's sole field, so the next level's tag follows at once, and the
        // final 0000 is the innermost null.
        QByteArray bytes = hex("ffff0200 0b00") + "CTestHolder";
        for (int i = 1; i < levels; ++i) bytes += hex("0180");
        return bytes + hex("0000");
    };
    Archive fine(chain(Archive::kMaxObjectDepth));
    auto outer = fine.readObjectAs<TestHolder>();
    int depth = 1;
    // The condition assigns the next holder and stops on the null at the bottom. Depth starts at 1
    // for the outermost one, so the count equals the levels in the bytes.
    for (auto h = outer; (h = std::static_pointer_cast<TestHolder>(h->held));) ++depth;
    EXPECT_EQ(depth, Archive::kMaxObjectDepth);
    // One level past the limit checks the boundary. 60000 levels stand for hostile depth: each
    // level nests another readObject inside Serialize and uses stack, so the refusal must come on
    // the way down.
    for (int levels : {Archive::kMaxObjectDepth + 1, 60000}) {
        Archive deep(chain(levels));
        try {
            deep.readObject();
            ADD_FAILURE() << levels << " levels read";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.cause(), ArchiveError::genericException);
            EXPECT_NE(std::string(e.what()).find("nested more than 256 levels"), std::string::npos) << e.what();
        }
    }
}

TEST(ArchiveTest, DamagedInputRaisesArchiveErrors)
{
    // Ends right after the class name, so bytes appended to it are read as the point's x and then
    // as the next record.
    const QByteArray pointClass = hex("ffff0100 0a00") + "CTestPoint";
    struct Case {
        const char* what;
        QByteArray bytes;
        ArchiveError::Cause cause;
        bool object;  // read an object, else a string
    };
    // Each record breaks in one place. For example, fffeff10 promises 16 characters where 4100
    // supplies one, and ff0001 promises 256 bytes where two follow. 0380 names class 3 and 0500
    // object 5 in an archive that has read nothing, and schema 3 meets a class registered with 1.
    const Case cases[] = {
        {"string past the end", hex("fffeff10 4100"), ArchiveError::endOfFile, false},
        {"huge string length", hex("fffeffffffffffffffffffffffffffff7f"), ArchiveError::endOfFile, false},
        {"8-bit string past the end", hex("ff0001") + "ab", ArchiveError::endOfFile, false},
        {"length cut short", hex("fffeffff"), ArchiveError::endOfFile, false},
        {"empty input", QByteArray(), ArchiveError::endOfFile, true},
        {"record cut in the class", hex("ffff0100 0a00") + "CTest", ArchiveError::endOfFile, true},
        {"record cut in the fields", pointClass + hex("0700"), ArchiveError::endOfFile, true},
        {"unknown class", hex("ffff0100 0500") + "CNone", ArchiveError::badClass, true},
        {"other schema", hex("ffff0300 0a00") + "CTestPoint", ArchiveError::badSchema, true},
        {"class name too long", hex("ffff0100 c800") + QByteArray(200, 'C'), ArchiveError::badClass, true},
        {"class reference to nothing", hex("0380"), ArchiveError::badIndex, true},
        {"object reference to nothing", hex("0500"), ArchiveError::badIndex, true},
        {"big tag to nothing", hex("ff7f 00000100"), ArchiveError::badIndex, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.bytes,
                            [&](Archive& ar) {
                                if (c.object)
                                    ar.readObject();
                                else
                                    ar.readString();
                            }),
                  c.cause);
    }
    // An object reference that names a class entry, not an object.
    EXPECT_EQ(failureOf(pointClass + hex("07000000 0100"),
                        [](Archive& ar) {
                            // This read enters the class as number 1 and the point as number 2, so
                            // the second read's tag 0100 lands on the class.
                            ar.readObject();
                            ar.readObject();
                        }),
              ArchiveError::badIndex);
    // A class other than the one required.
    EXPECT_EQ(failureOf(pointClass + hex("07000000"),
                        [](Archive& ar) { ar.readObject(&TestHolder::cls); }),
              ArchiveError::badClass);
    // The typed read must raise the same error as the explicit class check, not hand back null for
    // an object of another class.
    EXPECT_EQ(failureOf(pointClass + hex("07000000"),
                        [](Archive& ar) { ar.readObjectAs<TestHolder>(); }),
              ArchiveError::badClass);
    // The wrong direction.
    EXPECT_EQ(failureOf(hex("00"), [](Archive& ar) { ar << int32_t{1}; }), ArchiveError::readOnly);
    // A default-constructed archive stores, so extracting from it throws before v gets a value.
    Archive out;
    int32_t v;
    EXPECT_THROW(out >> v, ArchiveError);
}

TEST(ArchiveTest, DevicesGiveTheSameBytes)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    auto p = std::make_shared<TestPoint>();
    p->x = -1;
    {
        Archive ar(&buffer, Archive::Mode::Store);
        ar << QString("name") << 2.5;
        ar.writeObject(p.get());
        // Pushes the bytes out to the device while the archive is still in scope, so the
        // comparison doesn't rest on what its destructor does.
        ar.flush();
    }
    const QByteArray expected = stored([&](Archive& ar) {
        ar << QString("name") << 2.5;
        ar.writeObject(p.get());
    });
    EXPECT_EQ(buffer.data(), expected);

    // Storing left the buffer positioned at its end, so loading has to start from a rewind.
    buffer.seek(0);
    Archive in(&buffer, Archive::Mode::Load);
    // Counts the whole device: 12 bytes for the string, 8 for the double and 20 for the point's
    // record make 40.
    EXPECT_EQ(in.remaining(), expected.size());
    EXPECT_EQ(in.readString(), "name");
    double d;
    in >> d;
    EXPECT_EQ(in.readObjectAs<TestPoint>()->x, -1);
    EXPECT_EQ(in.remaining(), 0);
    EXPECT_EQ(failureOf(QByteArray(), [](Archive& ar) { ar.readString(); }), ArchiveError::endOfFile);
}
