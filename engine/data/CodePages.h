#pragma once
// Code pages of dBase attribute files: the numbers callers pass, the encoding
// names GDAL understands (.cpg files) and the language driver byte (LDID) of
// the dBase header.
#include <cstdint>
#include <string>

namespace kv::engine {

// 65001 on Linux, where text is UTF-8.
int32_t systemAnsiCodePage();
// "UTF-8", "CP1252", "CP936", ...; "" for 0.
std::string encodingForCodePage(int32_t codePage);
// The code page of an encoding name ("UTF-8" -> 65001, "CP1252"/"1252" -> 1252,
// "LDID/87" -> from the table); 0 when unknown.
int32_t codePageForEncoding(const std::string& encoding);
// dBase language driver id -> code page (0 when unknown) and back (0 when none).
int32_t codePageForLdid(uint8_t ldid);
uint8_t ldidForCodePage(int32_t codePage);

// The code page taken for dBase files that name none (no .cpg beside them and
// no language driver byte); 0, the start: told from their texts.
void setDefaultTableCodePage(int32_t codePage);
int32_t defaultTableCodePage();
// The encoding a shapefile or dBase file at path is opened with because it
// names none of its own: that of the default code page; without a default,
// "" (the bytes as they are) when its texts are UTF-8, else the Western
// Windows code page (1252). "" when the file names one or is of another kind.
std::string defaultEncodingOf(const std::string& path);

}  // namespace kv::engine
