#pragma once
// The symbol selector's dialog. It works on a copy of the symbol; the
// setters are what the controls do when the user changes them, so a test
// answering the dialog through the UiSeam drives it as a user would.
#include <QColor>
#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

#include "engine/carto/ISymbol.h"

class QDoubleSpinBox;
class QLabel;
class QListWidget;

namespace kv::framework {
class ColorButton;
}

namespace kv::engine {

enum class SymbolKind { Marker,
                        Line,
                        Fill,
                        Text };

// "MarkSymbol", "LineSymbol", "FillSymbol", "TextSymbol"; "" takes the kind of
// symbol (fill when none). False for any other text.
bool symbolKindFromText(const std::string& text, ISymbol* symbol, SymbolKind* kind);
// The gallery class that holds symbols of the kind.
const char* galleryClassOf(SymbolKind kind);
// The gallery class a caller's category names: "" is the kind's own class,
// "Marker", "Line", "Fill" and "Text" the classes of those kinds, any other
// text a class of that name.
std::string galleryClassOfCategory(const std::string& category, SymbolKind kind);

class SymbolSelectorDialog : public QDialog {
    Q_OBJECT
public:
    // galleryClass as galleryClassOfCategory reads it.
    SymbolSelectorDialog(SymbolKind kind, ISymbol* current, const std::string& galleryClass,
                         const std::vector<QColor>& palette, int columns, QWidget* parent = nullptr);

    SymbolKind kind() const { return kind_; }
    QStringList galleryNames() const;
    // Takes a copy of the gallery item as the symbol being edited; false when
    // the gallery has no item of that name.
    bool chooseGalleryItem(const QString& name);

    // Which edits the symbol being edited takes.
    bool takesSize() const;
    bool takesWidth() const;
    bool takesOutline() const;
    bool takesAngle() const;

    // The colour buttons' entries for no colour and for the colour dialog.
    void setColorTexts(const QString& noColor, const QString& otherColors);

    void setColor(const QColor& color);
    void setSize(double points);
    void setWidth(double points);
    void setOutlineColor(const QColor& color);
    void setOutlineWidth(double points);
    void setAngle(double degrees);

    // The symbol being edited.
    kv::com::ComPtr<ISymbol> symbol() const { return symbol_; }
    // True once the user picked a gallery item or changed a value.
    bool modified() const { return modified_; }

private:
    void fillGallery();
    void showValues();
    void updatePreview();
    void edited();
    // Shows a value the symbol took without applying it again.
    void showValue(QDoubleSpinBox* box, double value);
    kv::com::ComPtr<ILineSymbol> outlineLine(bool create);

    SymbolKind kind_;
    std::string galleryClass_;
    kv::com::ComPtr<ISymbol> symbol_;
    bool modified_ = false;
    bool updating_ = false;

    QListWidget* gallery_ = nullptr;
    QLabel* preview_ = nullptr;
    kv::framework::ColorButton* color_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QLabel* outlineColorLabel_ = nullptr;
    kv::framework::ColorButton* outlineColor_ = nullptr;
    QLabel* outlineWidthLabel_ = nullptr;
    QDoubleSpinBox* outlineWidth_ = nullptr;
    QLabel* angleLabel_ = nullptr;
    QDoubleSpinBox* angle_ = nullptr;
};

}  // namespace kv::engine
