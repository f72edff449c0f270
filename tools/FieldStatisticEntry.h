#pragma once
// Which statistics a field of a dissolve carries into the output.
#include <QString>

namespace kv::tools {

struct FieldStatisticEntry {
    QString field;
    bool used = false;
    bool count = false;
    bool first = false;
    bool last = false;
    bool sum = false;
    bool mean = false;
    bool min = false;
    bool max = false;
    bool std = false;
    bool range = false;
};

}  // namespace kv::tools
