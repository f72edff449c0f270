#pragma once
// The numeric fields a chart or dot renderer draws, each with a symbol of its
// own: the user adds a field from the layer's numeric fields, removes the
// selected ones, and changes a field's symbol by a double click on it.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "engine/carto/ISymbol.h"
#include "engine/data/IFeature.h"

class QComboBox;
class QIcon;
class QTreeWidget;

// The picture of a symbol in a row of a list (36 x 18).
QIcon symbolRowIcon(ISymbol* symbol);

class SymbolFieldList : public QWidget {
public:
    struct Entry {
        std::string field;
        kv::com::ComPtr<ISymbol> symbol;
    };

    // Child controls are named name + "Choice", name (the list), name + "Add"
    // and name + "Remove".
    SymbolFieldList(QWidget* parent, const char* name, IFeatureClass* featureClass);

    // The selector: the new symbol, current when unchanged, none when cancelled.
    std::function<kv::com::ComPtr<ISymbol>(ISymbol* current)> choose;
    // The symbol of a field added as the index-th one.
    std::function<kv::com::ComPtr<ISymbol>(int index)> make;
    // Told after every change the user makes.
    std::function<void()> changed;

    const std::vector<Entry>& entries() const { return entries_; }
    void setEntries(std::vector<Entry> entries);

private:
    void fill();
    void add();
    void removeSelected();
    void tell();

    QComboBox* choice_ = nullptr;
    QTreeWidget* list_ = nullptr;
    std::vector<Entry> entries_;
};
