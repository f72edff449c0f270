#pragma once
// The controls of the statistics template (dialog 9300), which both
// statistics windows show: the layer or table, the field, the six figures
// and a status line.
#include <QString>
#include <array>

#include "engine/data/IFields.h"
#include "tables/ValueStatistics.h"

class QComboBox;
class QDialog;
class QLabel;

struct StatisticsControls {
    QLabel* sourceLabel = nullptr;
    QComboBox* fields = nullptr;
    // Count, Minimum, Maximum, Sum, Mean, Standard Dev.
    std::array<QLabel*, 6> results{};
    QLabel* status = nullptr;
};

// Lays the template out on the dialog around its source combo.
StatisticsControls BuildStatisticsTemplate(QDialog* dialog, QComboBox* sourceCombo);
// Every figure "0".
void ShowZeroStatistics(const StatisticsControls& controls);
// The figures in the user's locale: the count and whole numbers without
// decimals, the others with their significant digits (ShownNumberText).
void ShowValueStatistics(const StatisticsControls& controls, int64_t count, const ValueStatistics& figures);
// Lists the numeric fields of the collection, in field order, each with its
// field index; the entry of the wanted field index (else the first) is chosen.
void FillStatisticsFields(QComboBox* combo, IFields* fields, int32_t wanted);
// The field index of the chosen entry; false when none is chosen.
bool ChosenStatisticsField(const QComboBox* combo, int32_t& field);
