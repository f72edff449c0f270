#pragma once
// "Scale List" (page 5800 of the Customize dialog): the map scales that the
// scale boxes offer, kept in "scalelist.txt" (one denominator a line,
// ascending, no duplicates). The user's own copy is written (whole or not at
// all) in the user data folder; the copy beside the program is read when the
// user has none.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/CPropertyPageR.h"

class CKestrava3View;
class QCheckBox;
class QLineEdit;
class QListWidget;

class CCustPropScale : public CPropertyPageR {
    Q_OBJECT
public:
    // mapView: the map view shown now (none when there is none), whose
    // scale "Add Current" adds.
    explicit CCustPropScale(std::function<CKestrava3View*()> mapView, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void LoadScaleList();
    // False (after a message naming the file) when the file was not written.
    bool SaveScaleList();
    void AddScale(int64_t value);
    void OnAddCurrentScale();
    void OnAdd();
    void OnDelete();
    void OnReset();
    void OnThousandsSeparator();

    const std::vector<int64_t>& scales() const { return scales_; }
    QListWidget* list() const { return list_; }
    QLineEdit* edit() const { return edit_; }
    QCheckBox* separators() const { return separators_; }
    // The file written; the one read is this one when it exists.
    static QString userScaleListPath();

private:
    void saveAndReload();

    std::function<CKestrava3View*()> mapView_;
    QListWidget* list_;
    QLineEdit* edit_;
    QCheckBox* separators_;
    std::vector<int64_t> scales_;
};
