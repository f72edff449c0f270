#include "legacy/LegacyMainFrame.h"

#include <cstring>
#include <memory>

#include "legacy/LegacyStream.h"
#include "platform/storage/ArchiveObject.h"

namespace kv::legacy {

namespace {

// What a toolbar needs while it is read: the stream (for the format number)
// and the extension-command table. The archive creates the toolbars itself, so
// they find it here; set only while the toolbar array is read.
struct ToolBarContext {
    LegacyStream* stream = nullptr;
    QByteArray commands;  // 16 bytes per extension command
};
thread_local ToolBarContext* currentToolBars = nullptr;

bool carriesBlock(const ToolBarContext& context, int32_t id)
{
    if (context.stream->format() < 3005) return false;
    if (id < kLegacyFirstExtensionCommand || id > kLegacyLastExtensionCommand) return false;
    // A record number beyond the table has no record: no block.
    const qsizetype record = id - kLegacyFirstExtensionCommand;
    if ((record + 1) * 16 > context.commands.size()) return false;
    return std::memcmp(context.commands.constData() + record * 16, kLegacyBlockCommand, 16) == 0;
}

struct LegacyCustomButton : kv::storage::ArchiveObject {
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
    void Serialize(kv::storage::Archive& ar) override
    {
        if (!ar.IsLoading()) refuseRecord("Old projects are never written");
        int32_t value = 0;
        QString text;
        // The button, the custom control and the button class parts.
        ar >> value >> value >> value >> text >> text;
        ar >> value >> text;
        ar >> value >> text;
    }
};
const kv::storage::ArchiveClass LegacyCustomButton::cls{kLegacyCustomButtonClass, kLegacyCustomButtonSchema,
                                                        &kv::storage::createArchiveObject<LegacyCustomButton>};

struct LegacyToolBar : kv::storage::ArchiveObject {
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
    void Serialize(kv::storage::Archive& ar) override
    {
        if (!ar.IsLoading() || !currentToolBars) refuseRecord("A toolbar of an old project was read out of place");
        LegacyStream& in = *currentToolBars->stream;
        in.text();  // title
        for (int i = 0; i < 7; ++i) in.int32();
        in.rawBytes(16);
        const int32_t buttons = in.count(5);
        for (int32_t i = 0; i < buttons; ++i) {
            const int32_t id = in.int32();
            in.uint8();
            if (carriesBlock(*currentToolBars, id)) in.rawBytes(in.int32());
        }
    }
};
const kv::storage::ArchiveClass LegacyToolBar::cls{kLegacyToolBarClass, kLegacyToolBarSchema,
                                                   &kv::storage::createArchiveObject<LegacyToolBar>};

}  // namespace

void readLegacyMainFrameTail(LegacyStream& in)
{
    kv::storage::Archive& ar = in.archive();
    ar.addClass(LegacyCustomButton::cls);
    ar.addClass(LegacyToolBar::cls);

    ToolBarContext context;
    context.stream = &in;
    const int32_t commands = in.count(16);
    if (commands > 0) context.commands = in.rawBytes(int64_t{commands} * 16);

    const uint64_t buttons = ar.readCount();
    for (uint64_t i = 0; i < buttons; ++i) ar.readObject(&LegacyCustomButton::cls);

    struct Scope {
        explicit Scope(ToolBarContext* c) { currentToolBars = c; }
        ~Scope() { currentToolBars = nullptr; }
    } scope(&context);
    const uint64_t toolBars = ar.readCount();
    for (uint64_t i = 0; i < toolBars; ++i) ar.readObject(&LegacyToolBar::cls);
}

}  // namespace kv::legacy
