// The framework archive as read from stored streams: the input's first bytes
// choose which reads follow (values, strings in both forms, counts, classes and
// object records of classes that hold other objects), as a reader of any record
// layout would, until the archive refuses the rest.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/storage/Archive.h"

using namespace kv::storage;

namespace {

struct Leaf : ArchiveObject {
    static const ArchiveClass cls;
    int32_t value = 0;
    QString text;
    const ArchiveClass& archiveClass() const override { return cls; }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar << value << text;
        else
            ar >> value >> text;
    }
};
const ArchiveClass Leaf::cls{"CLeaf", 1, &createArchiveObject<Leaf>};

// Holds a counted list of objects, any of which may refer back to an enclosing one.
struct Node : ArchiveObject {
    static const ArchiveClass cls;
    std::vector<std::shared_ptr<ArchiveObject>> children;
    const ArchiveClass& archiveClass() const override { return cls; }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring()) {
            ar.writeCount(children.size());
            for (const auto& c : children) ar.writeObject(c.get());
            return;
        }
        for (uint64_t n = ar.readCount(); n > 0; --n) children.push_back(ar.readObject());
    }
};
const ArchiveClass Node::cls{"CNode", 2 | ArchiveClass::versionableSchema, &createArchiveObject<Node>};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerArchiveClass(Leaf::cls);
    registerArchiveClass(Node::cls);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Archive ar(bytes);
    if (data[0] & 0x80) ar.setCodePage("CP932");
    uint8_t plan = data[0];
    try {
        for (int step = 0; step < 64 && ar.remaining() > 0; ++step) {
            switch ((plan >> (2 * (step % 3))) & 7) {
            case 0: ar.readString(); break;
            case 1: ar.readCount(); break;
            case 2: ar.readObject(); break;
            case 3: ar.readObjectAs<Node>(); break;
            case 4: ar.readClass(); break;
            case 5: {
                double d;
                int16_t s;
                ar >> d >> s;
                break;
            }
            case 6: ar.readBOOL(); break;
            default: ar.readObject(&Leaf::cls); break;
            }
            plan = static_cast<uint8_t>(plan * 33 + 7);
        }
    } catch (const ArchiveError&) {
        // Damaged or cut input is refused with the archive's error.
    }
    return 0;
}
