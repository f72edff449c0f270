#pragma once
// The character type (LC_CTYPE) of the C library for the whole program.

namespace kv::framework {

// Qt's start-up sets every category of the C library's locale from the
// environment. Where the user's locale does not map ASCII letters plainly
// (Turkish and Azeri: 'I' lowers to a dotless i, 'i' uppers to a dotted I),
// the libraries below the program, which compare names and keywords with the
// C library's strcasecmp, stop finding a field "CONTINENT" for "continent",
// the raster driver "GTIFF" or the SQL keyword "like"; GDAL even keys its
// drivers by their names upper-cased as they register ("GTiFF"), so that a
// character type changed later loses "GTiff" as well. Called once after the
// QApplication is made and before GDAL starts, this puts the character type
// alone on C.UTF-8 then: text stays UTF-8, ASCII case is plain, and numbers,
// dates, sorting and messages keep following the user (QLocale reads the
// environment, not the C library). True when it changed the character type.
bool KeepPlainAsciiCaseMapping();

}  // namespace kv::framework
