#pragma once
// One option page of the Spatial Join dialog, for one pair of geometry kinds:
// its relation radios and, on most pages, the statistics boxes, enabled while
// the first (counting) relation is chosen.
#include <QWidget>
#include <cstdint>
#include <vector>

class QCheckBox;
class QRadioButton;

class CDlgSpatialJoinOP : public QWidget {
    Q_OBJECT
public:
    // pageIndex 0..8: 3 x (source kind - 1) + (join kind - 1).
    CDlgSpatialJoinOP(int pageIndex, QWidget* parent = nullptr);

    int pageIndex() const { return page_; }
    // The index of the checked radio, from 0.
    int GetJoinMode() const;
    // The flags of the checked statistics boxes.
    uint32_t GetStatisticsFlags() const;

private:
    void OnMode();

    int page_;
    std::vector<QRadioButton*> modes_;
    std::vector<QCheckBox*> statistics_;
};
