#pragma once
// The Measure window: the results of the map view's measure tools in the
// distance and area units chosen from its units menu, with running sums when
// asked. The map view keeps one, made the first time a measure tool is chosen.
#include <QPointer>
#include <QString>

#include "app/CKvDialog.h"

class CKestrava3View;
class QPlainTextEdit;
class QToolButton;
struct IGeometry;

class CDlgMeasure : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgMeasure(CKestrava3View* view);

    // The view's window, made (and kept as the view's child) on first use; shown.
    static CDlgMeasure* Show(CKestrava3View* view);
    // The view's window when it was made.
    static CDlgMeasure* Find(CKestrava3View* view);

    // A result of the line tool (area 0) or the area tool, in metres when the
    // display has a coordinate system, else in map units. A result that is
    // not finished (the line is still drawn) shows without entering the sums.
    void ShowMeasureResult(double segment, double total, double area, bool finished = true);
    // The length, perimeter and area of a feature's shape, or a point's coordinates.
    void ShowFeatureMeasure(IGeometry* geometry);

    void OnShowSum();
    void OnChangeUnits();
    void OnSnapToFeatures();
    void OnClearResults();
    // Ends the measurement in progress and hides the window.
    void CancelMeasuring();

    // The text shown, lines joined with CR LF.
    const QString& resultText() const { return text_; }
    int distanceMenuId() const { return distanceMenuId_; }
    int areaMenuId() const { return areaMenuId_; }
    // The unit codes results are shown in (the area code is 0 on a map in
    // decimal degrees).
    int distanceUnit() const;
    int areaUnit() const;
    bool showSum() const { return showSum_; }
    // The running sums in the measured values' own units (metres, or map
    // units on a map without a coordinate system), whatever unit is shown.
    double lengthSum() const { return lengthSum_; }
    double areaSum() const { return areaSum_; }
    int measuredKind() const { return kind_; }
    QToolButton* button(int id) const;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool event(QEvent* e) override;

private:
    bool mapInDecimalDegrees() const;
    // Whether the view's display has a coordinate system (results are metres then).
    bool displayHasSystem() const;
    // What a map unit is in metres by the view's document (its map units, where
    // the display has no system); 0 where that is not known.
    double documentMetersPerMapUnit() const;
    void clearResults();
    void setText(const QString& text);
    // Tells the current line or area tool to end its measurement; its last
    // result is not shown again.
    void endToolMeasurement();

    QPointer<CKestrava3View> view_;
    QToolButton* showSumButton_;
    QToolButton* unitsButton_;
    QToolButton* snapButton_;
    QToolButton* clearButton_;
    QPlainTextEdit* edit_;
    QString text_;
    bool showSum_ = false;
    double lastLength_ = 0, lastArea_ = 0;
    double lengthSum_ = 0, areaSum_ = 0;
    int distanceMenuId_;
    int areaMenuId_;
    int kind_ = 0;
    bool ending_ = false;
};
