/*
 * Implements streams over a shared, growable block of bytes, and the functions that create them
 * and get their bytes back. Each stream has its own position but only shares the block, so a write
 * or resize through one stream is seen by its clones and by whoever else holds the block. The
 * interface methods report failure as result codes and turn bad_alloc into E_OUTOFMEMORY, while
 * the vector-based helpers raise. Nothing here takes a lock, so threads that share a block must
 * order their calls themselves.
 */
#include "platform/com/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

namespace kv::com {

namespace {

// Largest size a memory stream grows to; beyond it writes fail with
// STG_E_MEDIUMFULL rather than exhausting memory on a bad seek.
constexpr uint64_t kMaxSize = uint64_t(1) << 40;

class MemoryStream : public ComObject<IMemoryBlockStream> {
public:
    explicit MemoryStream(std::shared_ptr<MemoryBlock> block, uint64_t position = 0)
        : block_(std::move(block)), pos_(position)
    {
    }

    std::shared_ptr<MemoryBlock> block() override { return block_; }

    HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) override
    {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        const uint64_t size = block_->bytes.size();
        // A position past the end reads nothing. With 10 bytes, position 8 and cb 4, n is 2 and
        // the call returns S_FALSE; asking for 0 bytes gives S_OK.
        const uint64_t n = pos_ >= size ? 0 : std::min<uint64_t>(cb, size - pos_);
        if (n) std::memcpy(pv, block_->bytes.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        if (pcbRead) *pcbRead = static_cast<uint32_t>(n);
        return n == cb ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) override
    {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (cb == 0) return S_OK;
        // The limit is tested by subtraction, so a huge position cannot wrap the sum. The first
        // test keeps the subtraction from going below zero.
        if (pos_ > kMaxSize || cb > kMaxSize - pos_) return STG_E_MEDIUMFULL;
        try {
            auto& bytes = block_->bytes;
            const auto* src = static_cast<const uint8_t*>(pv);
            if (pos_ > bytes.size()) bytes.resize(static_cast<size_t>(pos_));  // gap filled with zeros
            // The part that overlaps existing bytes is overwritten and the rest appended. With 10
            // bytes, position 8 and cb 5, 2 bytes are replaced, 3 are added and the size becomes
            // 13.
            const size_t inPlace = static_cast<size_t>(std::min<uint64_t>(cb, bytes.size() - pos_));
            if (inPlace) std::memcpy(bytes.data() + pos_, src, inPlace);
            bytes.insert(bytes.end(), src + inPlace, src + cb);  // appends without zero-filling first
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // Reached only when all bytes are stored; after a failed allocation the position stays and
        // the reported count remains 0.
        pos_ += cb;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override
    {
        int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(block_->bytes.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        int64_t target;
        // Overflow and targets before the start are refused with the position unchanged. A target
        // past the end is accepted and does not grow the block; a later write fills the gap.
        if (__builtin_add_overflow(base, move, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<uint64_t>(target);
        if (newPosition) *newPosition = pos_;
        return S_OK;
    }

    // Changes the block for every stream that shares it and moves no position, so after shrinking,
    // a position may lie past the end. Added bytes are zero.
    HRESULT SetSize(uint64_t size) override
    {
        if (size > kMaxSize) return STG_E_MEDIUMFULL;
        try {
            block_->bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT CopyTo(IStream* target, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten) override
    {
        if (pcbRead) *pcbRead = 0;
        if (pcbWritten) *pcbWritten = 0;
        if (!target) return STG_E_INVALIDPOINTER;
        const uint64_t size = block_->bytes.size();
        const uint64_t available = pos_ >= size ? 0 : size - pos_;
        // Fixed before the loop, so bytes that the target appends to this same block do not
        // lengthen the copy. A cb larger than the rest means "to the end".
        uint64_t left = std::min(cb, available);
        uint64_t read = 0, written = 0;
        // Chunks, so a clone of this stream as target never sees a moving buffer.
        std::vector<uint8_t> chunk;
        while (left) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, 65536));
            chunk.assign(block_->bytes.begin() + static_cast<ptrdiff_t>(pos_),
                         block_->bytes.begin() + static_cast<ptrdiff_t>(pos_ + n));
            pos_ += n;
            read += n;
            left -= n;
            uint32_t done = 0;
            const HRESULT hr = target->Write(chunk.data(), n, &done);
            written += done;
            // Both counts are reported on failure too. The position has already moved past the
            // chunk that failed, so read can exceed written.
            if (FAILED(hr)) {
                if (pcbRead) *pcbRead = read;
                if (pcbWritten) *pcbWritten = written;
                return hr;
            }
        }
        if (pcbRead) *pcbRead = read;
        if (pcbWritten) *pcbWritten = written;
        return S_OK;
    }

    // Writes go straight into the block, so Commit has nothing to flush and Revert undoes nothing.
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, uint32_t) override
    {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize = block_->bytes.size();
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }

    // The clone starts at the current position and then moves on its own, over the same bytes.
    HRESULT Clone(IStream** out) override
    {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        try {
            ComPtr<MemoryStream> clone = make<MemoryStream>(block_, pos_);
            *out = clone.detach();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    std::shared_ptr<MemoryBlock> block_;
    uint64_t pos_;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(std::shared_ptr<MemoryBlock> block, IStream** ppstm) noexcept
{
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    try {
        // Without a block from the caller the stream starts on a new, empty one.
        if (!block) block = std::make_shared<MemoryBlock>();
        *ppstm = make<MemoryStream>(std::move(block)).detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

ComPtr<IStream> createMemoryStream(std::vector<uint8_t> initial)
{
    auto block = std::make_shared<MemoryBlock>();
    block->bytes = std::move(initial);
    return make<MemoryStream>(std::move(block));
}

ComPtr<IStream> createMemoryStream(std::span<const uint8_t> initial)
{
    return createMemoryStream(std::vector<uint8_t>(initial.begin(), initial.end()));
}

HRESULT GetHGlobalFromStream(IStream* stream, std::shared_ptr<MemoryBlock>* block) noexcept
{
    if (!block) return E_INVALIDARG;
    // Cleared first, so a failure leaves the caller with no block instead of an old one.
    block->reset();
    ComPtr<IMemoryBlockStream> memory = query<IMemoryBlockStream>(stream);
    if (!memory) return E_INVALIDARG;
    *block = memory->block();
    return S_OK;
}

std::vector<uint8_t> streamContent(IStream* stream)
{
    checkPointer<IStream>(stream);
    std::shared_ptr<MemoryBlock> block;
    // A memory stream gives a copy of its whole block, whatever its position, and is not moved.
    if (SUCCEEDED(GetHGlobalFromStream(stream, &block))) return block->bytes;

    // Any other stream is read from its start, so its position is noted here to be put back
    // afterwards.
    uint64_t position = 0;
    check<IStream>(stream->Seek(0, STREAM_SEEK_CUR, &position));
    check<IStream>(stream->Seek(0, STREAM_SEEK_SET, nullptr));
    std::vector<uint8_t> all;
    uint8_t buf[4096];
    HRESULT hr;
    for (;;) {
        uint32_t n = 0;
        hr = stream->Read(buf, sizeof buf, &n);
        // Only a failure or an empty read ends the loop; a short read is kept and reading goes on.
        if (FAILED(hr) || n == 0) break;
        all.insert(all.end(), buf, buf + n);
    }
    // The position is restored before hr is checked, so it is put back even when a read failed and
    // the next line raises.
    stream->Seek(static_cast<int64_t>(position), STREAM_SEEK_SET, nullptr);
    check<IStream>(hr);
    return all;
}

}  // namespace kv::com
