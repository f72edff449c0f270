#pragma once
// Streams over a block of memory (CreateStreamOnHGlobal). The block is shared
// by the stream and its clones and lives as long as any of them or any holder of
// it; blockOf gives the whole content whatever the stream's position (Base64 of
// a saved object encodes all of it).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/com/Stream.h"

namespace kv::com {

struct MemoryBlock {
    std::vector<uint8_t> bytes;
};

// The interface by which a memory stream gives its block.
struct IMemoryBlockStream : IStream {
    static constexpr IID iid = kv::com::guid("{5C0E38B2-7B6E-4B0F-9E3A-2B7D0E5A9C11}");
    using Base = IStream;
    virtual std::shared_ptr<MemoryBlock> block() = 0;
};

// A stream at position 0 over `block` (a new empty block when null).
HRESULT CreateStreamOnHGlobal(std::shared_ptr<MemoryBlock> block, IStream** ppstm) noexcept;
ComPtr<IStream> createMemoryStream(std::vector<uint8_t> initial = {});
ComPtr<IStream> createMemoryStream(std::span<const uint8_t> initial);
// GetHGlobalFromStream: the block of a memory stream; E_INVALIDARG for others.
HRESULT GetHGlobalFromStream(IStream* stream, std::shared_ptr<MemoryBlock>* block) noexcept;

// The whole content of any stream: a memory stream's block as it is, otherwise
// read from the start (the position is put back). Raises ComError on failure.
std::vector<uint8_t> streamContent(IStream* stream);

}  // namespace kv::com
