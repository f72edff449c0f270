#pragma once
// "Buttons" (page 5500 of the Customize dialog): the commands of one of the
// six toolbars as pictures, and the four kinds of new user control (button,
// tool button, edit box, combo box). A cell is dragged onto a toolbar; a new
// control takes the next free user command id there.
#include <vector>

#include "app/CPropertyPageR.h"

class FrameBars;
class CustomizeCellArea;
class QComboBox;
class QLabel;

class CCustPropButton : public CPropertyPageR {
    Q_OBJECT
public:
    explicit CCustPropButton(FrameBars& bars, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnSelchangeToolbar();
    // Loads the commands of a toolbar resource (0: an empty list).
    void LoadToolbarCommands(int resourceId);
    void LoadNewControls();
    // The toolbar resources behind the combo's entries, in its order.
    static const std::vector<int>& toolbarResources();
    // The screen's pixels per inch over 96, 1 when just above 1 (once per run).
    static double screenScale();
    static double ScreenScaleFor(double pixelsPerInch);

    CustomizeCellArea* commandArea() const { return commands_; }
    CustomizeCellArea* newControlArea() const { return newControls_; }
    QComboBox* toolbarCombo() const { return combo_; }
    QLabel* description() const { return description_; }
    // A press on a cell of either area: the description shows the command's
    // prompt; then the drag of the cell onto a toolbar.
    void OnCellPressed(CustomizeCellArea* area, int index);
    void OnCellDragged(CustomizeCellArea* area, int index);

private:
    FrameBars& bars_;
    QComboBox* combo_;
    CustomizeCellArea* commands_;
    CustomizeCellArea* newControls_;
    QLabel* description_;
};
