#pragma once
// The sorted lists of record positions (0 = a table's first record) that a
// stand-alone table window keeps for its selected and highlighted records.
#include <cstdint>
#include <vector>

namespace kv::tables {

// The positions from 0 to count - 1 that the sorted list does not hold, in
// ascending order, built in one pass.
std::vector<int32_t> ComplementPositions(const std::vector<int32_t>& sorted, int32_t count);

// After the record at position was deleted: the list loses that position and
// every later position moves down by one, so it still names the same records.
void ForgetDeletedPosition(std::vector<int32_t>& sorted, int32_t position);

// Sorted ascending without repeats.
void NormalisePositions(std::vector<int32_t>& positions);

}  // namespace kv::tables
