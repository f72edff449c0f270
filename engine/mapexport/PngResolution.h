#pragma once
// The resolution of a PNG picture: a pHYs chunk (dots per metre) after the
// picture's header chunk, which readers take for its size on paper. The
// writer the exports use leaves it out, so it is added afterwards.
#include <string>

namespace kv::engine {

// Copies the PNG file `from` into `to` with a pHYs chunk of dpi dots per inch
// after its header, leaving out any it had. False, with the reason in error,
// when `from` holds no PNG or a read or a write fails (`to` is then
// incomplete and the caller removes it).
bool CopyPngWithResolution(const std::string& from, const std::string& to, int dpi, std::string& error);

}  // namespace kv::engine
