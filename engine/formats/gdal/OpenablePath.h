#pragma once
// What GDAL may be handed. GDAL opens the file it is given and, by name, the
// files that belong with it (a shapefile's ".dbf", a raster's ".aux.xml", a
// database's "-wal"), or for a folder the files inside it. A pipe, socket or
// device among them would block GDAL's reading for ever, so only regular
// files and folders go through.
#include <string>

namespace kv::engine {

// False (the reason in *why) when path may not be read at all (a GDAL virtual
// file that is no file, a network place not allowed: mayReadDataPath), or
// when path, a name beside it that starts with its name up to the first dot,
// or an entry of the folder it names is neither a regular file nor a folder.
// Other paths that do not exist on disk (archives, allowed URLs, connection
// strings) pass: the opener reports them.
bool isOpenableDataPath(const std::string& path, std::string* why = nullptr);

}  // namespace kv::engine
