#include "document/CDlgCalloutStyle.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/controls/CSymbolButton.h"
#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

CDlgCalloutStyle::CDlgCalloutStyle(IFillSymbol* fill, int margin, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadLocalizedString(IDS_CALLOUT_STYLE_CAPTION));
    auto* fillGroup = new QGroupBox(LoadLocalizedString(IDS_DEFAULT_STYLE_FILL), this);
    fill_ = new CSymbolButton(fillGroup);
    fill_->setObjectName(QStringLiteral("calloutFill"));
    fill_->kind = "FillSymbol";
    fill_->setMinimumSize(72, 48);
    // The dialog edits a copy: Cancel leaves the default styles alone.
    fill_->setSymbol(CloneObject(kv::com::ComPtr<IFillSymbol>(fill)).query<ISymbol>().get());
    auto* fillLayout = new QHBoxLayout(fillGroup);
    fillLayout->addWidget(fill_);

    auto* marginGroup = new QGroupBox(LoadLocalizedString(IDS_CALLOUT_STYLE_MARGIN), this);
    margin_ = new QSpinBox(marginGroup);
    margin_->setObjectName(QStringLiteral("margin"));
    margin_->setRange(0, 99);
    margin_->setValue(margin);
    auto* marginLayout = new QFormLayout(marginGroup);
    marginLayout->addRow(LoadLocalizedString(IDS_CALLOUT_STYLE_MARGIN_LABEL), margin_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(fillGroup);
    row->addWidget(marginGroup);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

kv::com::ComPtr<IFillSymbol> CDlgCalloutStyle::fill() const { return fill_->symbol().query<IFillSymbol>(); }

int CDlgCalloutStyle::margin() const { return margin_->value(); }
