/*
 * Builds three labelled controls, loads them from the public members when the dialog initialises
 * and stores the choices in those same members on OK. The caller sets the colour and the symbol
 * between construction and showing, so the constructor leaves the controls unfilled and
 * OnInitDialog loads them. OnOK alone writes the members back, so a cancelled dialog leaves them
 * as the caller set them.
 */
#include "windows/CDlgOverviewProp.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/controls/CLayerComboBox.h"
#include "common/controls/CSymbolButton.h"
#include "common/controls/ColorButtons.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/ControlId.h"

namespace {
constexpr int kOverviewPropTemplate = 7300;
}

CDlgOverviewProp::CDlgOverviewProp(IMap* map, IMapLayer* reference, QWidget* parent)
    : CKvDialog(kOverviewPropTemplate, parent), referenceLayer(reference), map_(map)
{
    setWindowTitle(tr("Overview Properties"));
    layers_ = new CLayerComboBox(this);
    colorButton_ = new kv::framework::ColorButton(this);
    symbolButton_ = new CSymbolButton(this);
    symbolButton_->kind = "FillSymbol";
    symbolButton_->setMinimumSize(60, 28);
    kv::framework::setControlId(layers_, 1011);
    kv::framework::setControlId(colorButton_, 1042);
    kv::framework::setControlId(symbolButton_, 1139);

    auto* form = new QFormLayout;
    // The buddy gives each label's & shortcut a target: pressing it moves the focus to the control
    // beside the label.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(tr("&Reference Layer:"), layers_), layers_);
    form->addRow(label(tr("&Background Color:"), colorButton_), colorButton_);
    form->addRow(label(tr("&Extent Symbol:"), symbolButton_), symbolButton_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}

bool CDlgOverviewProp::OnInitDialog()
{
    if (!CKvDialog::OnInitDialog()) return false;
    // Layers by the names the user gave them, as the map contents show them.
    layers_->useName = 0;
    layers_->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon | CLayerComboBox::kRaster;
    // The map and the filter are set before the fill. A reference layer that is null or not in the
    // filled list falls back to the first entry; an empty list is left without a choice.
    layers_->SetMap(map_.get());
    layers_->FillLayerCombo();
    if (!referenceLayer || layers_->SelectLayer(referenceLayer.get()) < 0)
        if (layers_->count() > 0) layers_->setCurrentIndex(0);
    // White is the automatic choice.
    SetupColorButton(0xFFFFFF, colorButton_);
    colorButton_->setColor(ColorFromColorref(color));
    symbolButton_->setSymbol(extentSymbol.get());
    return true;
}

bool CDlgOverviewProp::OnOK()
{
    referenceLayer = layers_->GetComboLayer();
    const QColor chosen = colorButton_->color();
    // A button without a valid colour yields white, so the caller gets a usable colour either way.
    color = chosen.isValid() ? ColorrefFromColor(chosen) : 0xFFFFFFu;
    extentSymbol = symbolButton_->symbol();
    return true;
}
