#pragma once
// Days of the proleptic Gregorian calendar counted from 1970-01-01, for the
// date values of variants and of the engine's expressions.
#include <cstdint>

namespace kv::com {

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d);
unsigned daysInMonth(int64_t y, unsigned m);

}  // namespace kv::com
