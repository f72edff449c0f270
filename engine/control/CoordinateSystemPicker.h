#pragma once
// The coordinate-system picker: PROJ's catalogue browsed by kind and area,
// searched by name or code (a number finds that code of every authority), or
// a system read from a .prj file; the chosen system's well-known text shows
// below the list. The setters are what the controls do, so a test answering
// the dialog through the UiSeam drives it as a user would.
#include <QDialog>
#include <string>

#include "engine/geometry/ISpatialReference.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::engine {

struct CoordinateSystemEntry;

class SpatialReferenceDialog : public QDialog {
public:
    // geographicOnly lists and accepts geographic systems only.
    explicit SpatialReferenceDialog(QWidget* parent = nullptr, bool geographicOnly = false);

    // Shows the picker modally; the chosen system's text ("EPSG:3035", or the
    // well-known text of an imported one), empty when nothing was chosen.
    std::string RunCoordinateSystemPicker();
    kv::com::ComPtr<ISpatialReference> GetPickedCoordinateSystem() const { return picked_; }

    // Types into the search box (an empty text shows the browsing tree again).
    void search(const QString& text);
    // Selects the listed system of that authority code; false when not listed.
    bool choose(const std::string& authorityCode);
    // Reads a .prj file as the chosen system; false (with a message naming the file) when it is none.
    bool importPrj(const QString& path);

private:
    void showBrowsingTree();
    void fillGroup(QTreeWidgetItem* group);
    QTreeWidgetItem* entryItem(const CoordinateSystemEntry& e, size_t index);
    void takeItem(QTreeWidgetItem* item);
    void setPicked(kv::com::ComPtr<ISpatialReference> sr, const std::string& text);

    bool geographicOnly_;
    QLineEdit* searchBox_;
    QTreeWidget* tree_;
    QPlainTextEdit* wktView_;
    QPushButton* ok_;
    kv::com::ComPtr<ISpatialReference> picked_;
    std::string pickedText_;
};

}  // namespace kv::engine
