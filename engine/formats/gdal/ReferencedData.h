#pragma once
// What reading a local file reaches besides the file itself. Some formats
// are descriptions of other data: a virtual dataset lists the files, URLs
// or database tables it is built from, a service description names the
// server whose tiles or features it reads. Such a file reaches whatever it
// names, so a path to it is judged by what it names too.
#include <string>

#include "engine/formats/gdal/DataPathReach.h"

namespace kv::engine {

// dataPathReach(path), and for a local file that describes other data (and
// for a description given in place of a path) the reach of what it names,
// read within bounds (size of the file, depth of descriptions naming other
// descriptions): a refused source refuses the whole, network sources make it
// read over the network from all their places.
DataPathReach dataReach(const std::string& path);

}  // namespace kv::engine
