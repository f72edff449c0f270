#pragma once
// A file GDAL reads through a path of ours: every read is told (how far into
// the file the reading is), and once the teller asks to stop, every read
// fails, so that a parse GDAL cannot be told to stop ends at its next read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kv::engine {

class WatchedFileRead {
public:
    // `goOn` hears the part of the file read so far (0..1) after each read
    // that reaches further, on the thread reading; false stops the reading.
    WatchedFileRead(const std::string& path, std::function<bool(double part)> goOn);
    ~WatchedFileRead();
    WatchedFileRead(const WatchedFileRead&) = delete;
    WatchedFileRead& operator=(const WatchedFileRead&) = delete;

    // The path to hand GDAL: the same file, read through this watch. Its
    // last part is the file's own name, which GDAL names its layers by.
    const std::string& path() const { return watchedPath_; }
    // Whether the reading was stopped.
    bool stopped() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::string watchedPath_;
};

}  // namespace kv::engine
