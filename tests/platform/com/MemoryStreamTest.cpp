/*
 * Exercises an in-memory IStream at its edges, with sharing between clones, and with objects saved
 * to it and created again from it. Small helpers wrap Seek, Read and Write, so a test can compare
 * positions and texts directly. The object test registers one class under two identifiers, with
 * different flags, and sends it through the same save and load path. Position matters throughout:
 * a write leaves the stream after its last byte, so each test seeks back before it reads.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/Activation.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Persist.h"

using namespace kv::com;

namespace {

// A seek of zero from the current position moves nothing and only reports where the stream stands.
uint64_t position(IStream* s)
{
    uint64_t pos = 0;
    EXPECT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
    return pos;
}

// The result is cut to the byte count that Read reports, so a short read shows up as a shorter
// text.
std::string readText(IStream* s, uint32_t n, HRESULT* hr = nullptr)
{
    std::string buf(n, '\0');
    uint32_t got = 0;
    const HRESULT r = s->Read(buf.data(), n, &got);
    if (hr) *hr = r;
    buf.resize(got);
    return buf;
}

// Returns void because the ASSERT macros need it; a failed one leaves this helper only, not the
// calling test.
void writeText(IStream* s, const std::string& text)
{
    uint32_t written = 0;
    ASSERT_EQ(s->Write(text.data(), static_cast<uint32_t>(text.size()), &written), S_OK);
    ASSERT_EQ(written, text.size());
}

}  // namespace

TEST(MemoryStream, SeekReadAndWriteAtTheEdges)
{
    ComPtr<IStream> s = createMemoryStream();
    writeText(s.get(), "hello");
    HRESULT hr;
    // Reading at the end gives nothing and says so.
    EXPECT_EQ(readText(s.get(), 4, &hr), "");
    EXPECT_EQ(hr, S_FALSE);

    uint64_t pos = 0;
    // Two back from the end of five bytes is 3, so the next read asks for ten bytes and gets two.
    ASSERT_EQ(s->Seek(-2, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(readText(s.get(), 10, &hr), "lo");  // short read
    EXPECT_EQ(hr, S_FALSE);
    ASSERT_EQ(s->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(readText(s.get(), 3, &hr), "ell");
    EXPECT_EQ(hr, S_OK);

    // Before the start: refused, the position stays.
    EXPECT_EQ(s->Seek(-5, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    // The last read began at 1 and took three bytes, giving 4; five back from there would be -1.
    EXPECT_EQ(position(s.get()), 4u);
    EXPECT_EQ(s->Seek(INT64_MIN, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Seek(INT64_MAX, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);  // overflow
    // 7 is none of the three seek origins.
    EXPECT_EQ(s->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);

    // Past the end: reads nothing, a write fills the gap with zeros.
    ASSERT_EQ(s->Seek(8, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(readText(s.get(), 1), "");
    STATSTG stat;
    ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    // Neither the seek to 8 nor the empty read has grown the five bytes; only a write does.
    EXPECT_EQ(stat.cbSize, 5u);
    writeText(s.get(), "!");
    std::vector<uint8_t> all = streamContent(s.get());
    // Bytes 5 to 7 are the filled gap and "!" lands at 8. The length 9 is given because the
    // literal would otherwise end at its first zero.
    EXPECT_EQ(std::string(all.begin(), all.end()), std::string("hello\0\0\0!", 9));
    // A write that would grow the stream beyond any sane size fails cleanly.
    ASSERT_EQ(s->Seek(INT64_MAX - 2, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_MEDIUMFULL);
    ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    // The refused write left the nine bytes as they were.
    EXPECT_EQ(stat.cbSize, 9u);

    // Shrinking keeps the position beyond the new end.
    ASSERT_EQ(s->Seek(6, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->SetSize(2), S_OK);
    EXPECT_EQ(position(s.get()), 6u);
    EXPECT_EQ(readText(s.get(), 1), "");
    EXPECT_EQ(s->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, ClonesShareBytesAndTheBlockHoldsEverything)
{
    auto block = std::make_shared<MemoryBlock>();
    ComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(block, s.put()), S_OK);
    writeText(s.get(), "abcdef");
    ComPtr<IStream> clone;
    ASSERT_EQ(s->Clone(clone.put()), S_OK);
    // A clone starts at the position its source had when it was cloned; from then on the two move
    // apart.
    EXPECT_EQ(position(clone.get()), 6u);
    ASSERT_EQ(clone->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(readText(clone.get(), 3), "abc");
    EXPECT_EQ(position(s.get()), 6u);  // own position
    writeText(s.get(), "gh");
    // The clone stood at 3, so it reads the rest, including "gh" written through the other stream
    // after cloning.
    EXPECT_EQ(readText(clone.get(), 10), "defgh");

    // The whole content whatever the position.
    std::shared_ptr<MemoryBlock> got;
    ASSERT_EQ(GetHGlobalFromStream(clone.get(), &got), S_OK);
    EXPECT_EQ(got, block);
    EXPECT_EQ(std::string(block->bytes.begin(), block->bytes.end()), "abcdefgh");
    s = nullptr;
    clone = nullptr;
    EXPECT_EQ(block->bytes.size(), 8u);  // the holder keeps the block

    // CopyTo moves from the current position, at most the count asked.
    ComPtr<IStream> source = createMemoryStream(std::vector<uint8_t>{'1', '2', '3', '4', '5'});
    ComPtr<IStream> target = createMemoryStream();
    ASSERT_EQ(source->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
    uint64_t read = 0, written = 0;
    ASSERT_EQ(source->CopyTo(target.get(), 3, &read, &written), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(written, 3u);
    // The first copy took "234"; a count far beyond the end copies the one byte left and still
    // succeeds.
    ASSERT_EQ(source->CopyTo(target.get(), UINT64_MAX, &read, &written), S_OK);
    EXPECT_EQ(read, 1u);
    auto copied = streamContent(target.get());
    EXPECT_EQ(std::string(copied.begin(), copied.end()), "2345");
    EXPECT_EQ(position(target.get()), 4u);
}

namespace {

struct INote : IUnknown {
    static constexpr IID iid = guid("{D1E2F3A4-0004-4000-8000-00000000F001}");
    using Base = IUnknown;
    virtual std::string& text() = 0;
};

// Both identifiers stand for Note; they differ in registration, since only kNote gets
// ClassPersistable.
constexpr CLSID kNote = guid("{D1E2F3A4-0004-4000-8000-00000000F0C1}");
constexpr CLSID kScratch = guid("{D1E2F3A4-0004-4000-8000-00000000F0C2}");

// Saves a length-prefixed text.
class Note : public ComObject<INote, IPersistStream> {
public:
    explicit Note(CLSID clsid = kNote) : clsid_(clsid) {}
    std::string& text() override { return text_; }
    HRESULT GetClassID(CLSID* id) override
    {
        *id = clsid_;
        return S_OK;
    }
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    // Reads a four-byte count, then that many bytes. The member is assigned last, so a failed load
    // keeps the old text.
    HRESULT Load(IStream* s) override
    {
        uint32_t n = 0, got = 0;
        if (FAILED(s->Read(&n, 4, &got)) || got != 4) return STG_E_READFAULT;
        // A count above 1024 is not used as a size: the string stays empty and the next line
        // refuses the stream, so a corrupt count cannot cause a huge allocation.
        std::string t(n > 1024 ? 0 : n, '\0');
        if (n > 1024) return STG_E_DOCFILECORRUPT;
        if (FAILED(s->Read(t.data(), n, &got)) || got != n) return STG_E_READFAULT;
        text_ = t;
        return S_OK;
    }
    HRESULT Save(IStream* s, bool clearDirty) override
    {
        const uint32_t n = static_cast<uint32_t>(text_.size());
        s->Write(&n, 4, nullptr);
        s->Write(text_.data(), n, nullptr);
        if (clearDirty) dirty_ = false;
        return S_OK;
    }
    // Four bytes for the count plus the text, so "remember" needs 12.
    HRESULT GetSizeMax(uint64_t* size) override
    {
        *size = 4 + text_.size();
        return S_OK;
    }

private:
    CLSID clsid_;
    std::string text_;
    // Starts true so that S_FALSE from IsDirty after saving proves that Save ran and was asked to
    // clear it.
    bool dirty_ = true;
};

}  // namespace

TEST(MemoryStream, ObjectsRoundTripOnlyForPersistableClasses)
{
    auto& registry = ClassRegistry::instance();
    ASSERT_EQ(registry.registerClass<Note>(kNote, "KvTest.Note", ClassPersistable), S_OK);
    // The factory passes kScratch on, so the object reports the identifier it is registered under.
    ASSERT_EQ(registry.registerClass(ClassInfo{kScratch, "KvTest.Scratch", {}, {}, ClassFlagsNone, classFactory([] { return ComPtr<IUnknown>(make<Note>(kScratch)->identity()); })}),
              S_OK);

    auto note = make<Note>();
    note->text() = "remember";
    ComPtr<IStream> s = createMemoryStream();
    ASSERT_EQ(saveObjectToStream(note.get(), s.get()), S_OK);
    EXPECT_EQ(note->IsDirty(), S_FALSE);
    // Saving left the position at the end; without this the load would find nothing to read.
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ComPtr<INote> loaded = loadObjectFromStream(s.get()).query<INote>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->text(), "remember");

    // A class that is not on the allow-list is never created from a stream.
    auto scratch = make<Note>(kScratch);
    ComPtr<IStream> s2 = createMemoryStream();
    // Saving an unlisted class works; the refusal comes on loading, as an exception.
    ASSERT_EQ(saveObjectToStream(scratch.get(), s2.get()), S_OK);
    s2->Seek(0, STREAM_SEEK_SET, nullptr);
    try {
        loadObjectFromStream(s2.get());
        ADD_FAILURE() << "unlisted class created";
    } catch (const ComError& e) {
        EXPECT_EQ(e.result(), E_ACCESSDENIED);
    }

    // Truncated streams: in the class identifier, and in the object's data.
    auto bytes = streamContent(s.get());
    // A class identifier has 16 bytes, so 0 and 10 end inside it, 18 ends inside the text's count,
    // and the last cut loses the final byte.
    for (size_t cut : {size_t(0), size_t(10), size_t(18), bytes.size() - 1}) {
        ComPtr<IStream> t = createMemoryStream(std::span<const uint8_t>(bytes.data(), cut));
        try {
            loadObjectFromStream(t.get());
            ADD_FAILURE() << "loaded from " << cut << " bytes";
        } catch (const ComError& e) {
            EXPECT_EQ(e.result(), STG_E_READFAULT) << cut;
        }
    }
    // The registry is shared by the whole process, so both classes are taken out again for tests
    // that run later.
    registry.unregisterClass(kNote);
    registry.unregisterClass(kScratch);
}
