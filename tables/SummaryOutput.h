#pragma once
// Writing a summary table: comma-separated text (".txt", ".csv") or a new
// dBase table (".dbf", through the engine's dBase table creator). Either the
// whole file is written or the old file stays as it was.
#include <QString>
#include <vector>

#include "engine/data/FieldValue.h"

namespace kv::tables {

struct SummaryTable {
    std::vector<QString> names;  // column names
    std::vector<int> types;      // kSummaryText, kSummaryInteger, kSummaryDouble
    std::vector<std::vector<kv::engine::FieldValue>> rows;
};

enum class SummaryOutputKind { None,
                               Text,
                               Dbase };
// By the path's ending, without regard to case.
SummaryOutputKind summaryOutputKind(const QString& path);

// Text output: the names, then one line per row; lines end in CR LF, the last
// one without. Text cells are quoted (inner quotes doubled), and one that
// starts with =, +, -, @, a tab or a carriage return gets a leading apostrophe
// so that spreadsheets show it instead of running it; numbers go unquoted
// with a point as decimal sign; null cells are empty. UTF-8, no byte-order mark.
QByteArray SummaryCsvText(const SummaryTable& table);
// False with the reason, naming the file, in *reason.
bool WriteSummaryText(const QString& path, const SummaryTable& table, QString* reason);
// Text columns are as wide as their longest text (at least 50 bytes, at most
// 254); real columns keep 11 decimals where the largest number leaves room.
bool WriteSummaryDbase(const QString& path, const SummaryTable& table, QString* reason);

}  // namespace kv::tables
