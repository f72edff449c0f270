#pragma once
// A new dBase table written through the engine's dBase table creator: its
// fields, then its rows one after another inside one edit session, all of
// them or none (see DbfTableCreator).
#include <functional>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFields.h"

namespace kv::engine {

enum class DbfTableFill { Written,
                          Cancelled,
                          Failed };

// nextRow puts the next row's values (in the order of the fields) into its
// argument and answers false when there are no more rows. After each row,
// keepGoing (when given) may stop the fill: the table is then removed.
// Failed with the creator's reason in *error; a ComError that a row throws
// ends the session and goes on to the caller.
DbfTableFill fillNewDbfTable(const std::string& path, IFields* fields,
                             const std::function<bool(std::vector<FieldValue>&)>& nextRow,
                             const std::function<bool()>& keepGoing, std::string* error);

}  // namespace kv::engine
