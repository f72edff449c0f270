#pragma once
// A stream of a compound file, held in memory. Reads past the end return fewer
// bytes; writes past the end grow the stream. A stream of a file opened
// read-only refuses writes (STG_E_ACCESSDENIED).
#include <QByteArray>
#include <cstdint>
#include <string>

namespace kv::storage {

class CompoundStream {
public:
    CompoundStream(std::string name, bool readOnly) : name_(std::move(name)), readOnly_(readOnly) {}

    const std::string& name() const { return name_; }
    bool readOnly() const { return readOnly_; }

    uint64_t size() const { return static_cast<uint64_t>(data_.size()); }
    uint64_t position() const { return pos_; }
    void seek(uint64_t position) { pos_ = position; }

    // Copies up to `count` bytes from the position; returns how many.
    size_t read(void* buffer, size_t count);
    void write(const void* data, size_t count);
    void setSize(uint64_t size);

    // The whole content, whatever the position.
    const QByteArray& data() const { return data_; }
    void setData(const QByteArray& bytes);

private:
    void requireWritable() const;

    std::string name_;
    bool readOnly_ = false;
    QByteArray data_;
    uint64_t pos_ = 0;

    friend class CompoundStorage;
    friend class CompoundFile;
};

}  // namespace kv::storage
