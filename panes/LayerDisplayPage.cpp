#include "panes/LayerDisplayPage.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "engine/carto/CartoXml.h"
#include "engine/carto/ISymbol.h"
#include "platform/framework/ColorButton.h"

using kv::com::ComPtr;

namespace {
// Symbol colours are 0x00BBGGRR.
QColor fromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
uint32_t toColorRef(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }
}  // namespace

bool LayerDisplayPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (o.query<IMapLayer>()) {
            selection_ = o.query<IFeatureSelection>();
            return selection_ && o.query<IFeatureLayer>();
        }
    return false;
}

void LayerDisplayPage::Activate(QWidget* parent, const QRect&, bool)
{
    auto* layout = new QVBoxLayout(parent);
    auto* form = new QFormLayout;
    color_ = new kv::framework::ColorButton(parent);
    color_->setObjectName(QStringLiteral("selectionColor"));
    ComPtr<ISymbol> symbol = selection_->selectionSymbol();
    color_->setColor(symbol ? fromColorRef(symbol->color()) : QColor(0, 255, 255));
    form->addRow(QStringLiteral("Show selected features with this colour:"), color_);
    layout->addLayout(form);
    layout->addStretch(1);
    QObject::connect(color_, &kv::framework::ColorButton::colorChanged, parent, [this] {
        changed_ = true;
        MarkDirty();
    });
}

bool LayerDisplayPage::Apply()
{
    if (!color_ || !changed_) return true;
    ComPtr<ISymbol> current = selection_->selectionSymbol();
    // A copy takes the colour: the symbol may be shared with other layers or copies.
    ComPtr<ISymbol> symbol = current ? kv::engine::cartoxml::copyAs<ISymbol>(current.get()) : ComPtr<ISymbol>();
    if (!symbol) return true;
    symbol->setColor(toColorRef(color_->color()));
    selection_->setSelectionSymbol(symbol.get());
    changed_ = false;
    return true;
}
