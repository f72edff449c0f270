/*
 * Edits the transparency of a feature or raster layer and, where the layer offers them, its
 * hyperlink field, map tips and selection colour. SetObjects asks the layer for each of these
 * interfaces, and the pointers it keeps decide which controls Activate builds. A control that was
 * not built stays null, which tells Apply to skip its setting. One changed_ flag serves the whole
 * page, so Apply compares each value with the layer's before setting it.
 */
#include "panes/LayerDisplayPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/carto/CartoXml.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/IFields.h"
#include "platform/framework/UiSeam.h"
#include "engine/carto/ISymbol.h"
#include "platform/framework/ColorButton.h"

using kv::com::ComPtr;

namespace {
// Symbol colours are 0x00BBGGRR.
QColor fromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// The inverse of fromColorRef, with red in the lowest byte: red 255, green 128, blue 0 gives
// 0x000080FF.
uint32_t toColorRef(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }
}  // namespace

bool LayerDisplayPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (o.query<IMapLayer>()) {
            features_ = o.query<IFeatureLayer>();
            selection_ = features_ ? o.query<IFeatureSelection>() : nullptr;
            hyperlink_ = features_ ? o.query<IHyperlinkField>() : nullptr;
            // A raster's map tips show its pixel values.
            infos_ = o.query<IFieldInfos>();
            transparency_ = o.query<ILayerTransparency>();
            // A feature layer must offer a selection symbol, while a raster layer passes without
            // one. Both need transparency, because Activate reads it without a test.
            return (selection_ || o.query<IRasterLayer>()) && transparency_;
        }
    return false;
}

void LayerDisplayPage::Activate(QWidget* parent, const QRect&, bool)
{
    auto* layout = new QVBoxLayout(parent);
    auto* form = new QFormLayout;
    percent_ = new QSpinBox(parent);
    percent_->setObjectName(QStringLiteral("transparency"));
    percent_->setRange(0, 100);
    percent_->setSuffix(QStringLiteral(" %"));
    percent_->setValue(transparency_->transparency());
    form->addRow(QStringLiteral("Transparent:"), percent_);
    // Connected after the range and value are set, so that opening the page does not mark it as
    // changed.
    QObject::connect(percent_, &QSpinBox::valueChanged, parent, [this] {
        changed_ = true;
        MarkDirty();
    });
    if (hyperlink_) {
        linkField_ = new QComboBox(parent);
        linkField_->setObjectName(QStringLiteral("hyperlinkField"));
        // The row's data is an empty string, and Apply reads the data rather than the label, so
        // this choice clears the hyperlink field.
        linkField_->addItem(QStringLiteral("<None>"), QString());
        if (auto fc = features_->featureClass())
            for (int32_t i = 0; i < fc->fields()->count(); ++i) {
                const QString name = QString::fromStdString(fc->fields()->field(i)->name());
                linkField_->addItem(name, name);
            }
        const QString current = QString::fromStdString(hyperlink_->hyperlinkField());
        // A field of data that cannot be opened now stays listed.
        if (!current.isEmpty() && linkField_->findData(current) < 0) linkField_->addItem(current, current);
        // findData gives -1 when nothing matches; the floor of 0 then shows <None>.
        linkField_->setCurrentIndex(std::max(0, linkField_->findData(current)));
        form->addRow(QStringLiteral("Hyperlinks use field:"), linkField_);
        QObject::connect(linkField_, &QComboBox::currentIndexChanged, parent, [this] {
            changed_ = true;
            MarkDirty();
        });
    }
    if (infos_) {
        mapTips_ = new QCheckBox(features_ ? QStringLiteral("Show map tips using the display field")
                                           : QStringLiteral("Show map tips with the pixel values"),
                                 parent);
        mapTips_->setObjectName(QStringLiteral("mapTips"));
        mapTips_->setChecked(infos_->mapTips());
        form->addRow(mapTips_);
        QObject::connect(mapTips_, &QCheckBox::toggled, parent, [this] {
            changed_ = true;
            MarkDirty();
        });
    }
    // A raster layer's page ends here, and color_ stays null.
    if (!selection_) {
        layout->addLayout(form);
        layout->addStretch(1);
        return;
    }
    color_ = new kv::framework::ColorButton(parent);
    color_->setObjectName(QStringLiteral("selectionColor"));
    ComPtr<ISymbol> symbol = selection_->selectionSymbol();
    // Cyan is shown when the layer has no selection symbol.
    color_->setColor(symbol ? fromColorRef(symbol->color()) : QColor(0, 255, 255));
    form->addRow(QStringLiteral("Show selected features with this color:"), color_);
    layout->addLayout(form);
    layout->addStretch(1);
    QObject::connect(color_, &kv::framework::ColorButton::colorChanged, parent, [this] {
        changed_ = true;
        MarkDirty();
    });
}

bool LayerDisplayPage::Apply()
{
    // Activate builds percent_ for every layer, so null means that the page was never shown.
    if (!percent_ || !changed_) return true;
    if (percent_->value() != transparency_->transparency()) transparency_->setTransparency(percent_->value());
    if (linkField_) {
        const std::string field = linkField_->currentData().toString().toStdString();
        if (field != hyperlink_->hyperlinkField()) hyperlink_->setHyperlinkField(field);
    }
    if (mapTips_ && mapTips_->isChecked() != infos_->mapTips()) infos_->setMapTips(mapTips_->isChecked());
    changed_ = false;
    if (!color_) return true;
    ComPtr<ISymbol> current = selection_->selectionSymbol();
    // A copy takes the colour: the symbol may be shared with other layers or copies.
    ComPtr<ISymbol> symbol = current ? kv::engine::cartoxml::copyAs<ISymbol>(current.get()) : ComPtr<ISymbol>();
    if (!symbol) return true;
    const uint32_t colour = toColorRef(color_->color());
    // Setting an equal colour would swap the layer's symbol for a copy without need.
    if (colour == current->color()) return true;
    symbol->setColor(colour);
    // The new colour is on the copy only, so the layer has to be given that copy.
    selection_->setSelectionSymbol(symbol.get());
    return true;
}
