#pragma once
// Copy Parallel Line (dialog 5400): distance, side and corners of the
// parallel copies, and whether the selected lines, when they join end to end,
// are copied as one line (and cut back into one copy per line). While it is
// open the map shows the direction of the lines.
#include <functional>

#include "app/CKvDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CDlgCopyParallel : public CKvDialog {
    Q_OBJECT
public:
    // showDirection draws the arrows along the joined line (true) or along
    // each line (false).
    CDlgCopyParallel(bool joinable, std::function<void(bool joined)> showDirection, QWidget* parent = nullptr);

    bool m_joinable = false;
    int m_corners = 0;  // 0 mitered, 1 beveled, 2 rounded
    int m_side = 2;     // 0 left, 1 right, 2 both
    bool m_singleLine = false;
    bool m_eachSelection = false;
    double m_distance = 10;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void singleLineChanged();

    std::function<void(bool)> showDirection_;
    QLineEdit* distance_;
    QComboBox* side_;
    QComboBox* corners_;
    QCheckBox* singleLine_;
    QCheckBox* eachSelection_;
};
