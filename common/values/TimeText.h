#pragma once
// Short time stamps for file names.
#include <QString>
#include <cstdint>

// The local time of `time` (seconds since 1970) as "%m%d%H%M%S", two digits
// each; empty when the time cannot be converted.
QString FormatTimestamp(int64_t time);
