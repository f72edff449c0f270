#pragma once
// Add Data's choice among the layers of one source that holds several (the
// tables of a GeoPackage, the objects of a TopoJSON file): every layer with
// its geometry, each ticked to be added; all are ticked at first.
#include <QDialog>
#include <QStringList>
#include <vector>

class QPushButton;
class QTreeWidget;

class CDlgChooseDataLayers : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        QString geometry;
    };
    CDlgChooseDataLayers(const QString& source, const std::vector<Entry>& entries, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
    // Positions of the ticked entries, in the source's order.
    std::vector<int> chosen() const;
    void setAllChosen(bool on);

private:
    void updateOk();

    QTreeWidget* list_;
    QPushButton* ok_;
};
