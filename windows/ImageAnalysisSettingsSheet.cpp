/*
 * Builds a tabbed sheet of three pages that edit the NDVI bands, the pan-sharpening type with its
 * weights, and the band stacking method. Values travel through the pages' public fields:
 * OnInitDialog copies them into the controls, and OnApply reads the controls back. A page with
 * typed numbers reads them all into locals first, so a refused entry leaves its fields as they
 * were. The sheet owns its pages as members and keeps the last active tab in a static that the
 * next sheet starts from.
 */
#include "windows/ImageAnalysisSettingsSheet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"
#include "tables/DialogNumbers.h"

namespace {
constexpr int kBandLow = 1, kBandHigh = 99;

QSpinBox* bandBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    // The range is checked when the page is applied, with the usual message.
    box->setRange(-999, 999);
    box->setAlignment(Qt::AlignRight);
    box->setGroupSeparatorShown(false);
    return box;
}

// A band typed into a spin box, refused with the integer-range message.
bool readBand(QSpinBox* box, int32_t& value)
{
    // Works on a copy, so the caller's value changes only when the text is accepted.
    int typed = value;
    // Reads the text of the line edit inside the spin box, because the box's own range is far
    // wider than 1 to 99: a typed 150 fits the box but is refused here.
    if (!kv::tables::ReadIntegerEdit(box->findChild<QLineEdit*>(), typed, kBandLow, kBandHigh)) {
        box->setFocus();
        return false;
    }
    value = typed;
    return true;
}
}  // namespace

CIAPropNDVI::CIAPropNDVI(QWidget* parent) : PropertyPage(kv::ids::IDD_IA_PROP_NDVI, parent)
{
    setCaption(QStringLiteral("NDVI"));
    auto* form = new QFormLayout(this);
    red_ = bandBox(this);
    infrared_ = bandBox(this);
    red_->setObjectName(QStringLiteral("edit1504"));
    infrared_->setObjectName(QStringLiteral("edit1506"));
    form->addRow(QStringLiteral("Red Band:"), red_);
    form->addRow(QStringLiteral("Infrared Band:"), infrared_);
}

bool CIAPropNDVI::OnInitDialog()
{
    red_->setValue(redBand);
    infrared_->setValue(infraredBand);
    return true;
}

bool CIAPropNDVI::OnApply()
{
    int32_t red = redBand, infrared = infraredBand;
    // A refused red band stops the test, so the infrared box is not read and only one entry is
    // refused at a time.
    if (!readBand(red_, red) || !readBand(infrared_, infrared)) return false;
    redBand = red;
    infraredBand = infrared;
    return PropertyPage::OnApply();
}

CIAPropPanSharpen::CIAPropPanSharpen(QWidget* parent) : PropertyPage(kv::ids::IDD_IA_PROP_PAN_SHARPEN, parent)
{
    setCaption(QStringLiteral("Pan Sharpen"));
    auto* form = new QFormLayout(this);
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("list1138"));
    form->addRow(QStringLiteral("Type:"), type_);
    const char* labels[4] = {"Red Weight:", "Green Weight:", "Blue Weight:", "Infrared Weight:"};
    for (int i = 0; i < 4; ++i) {
        weightEdits_[i] = new QLineEdit(this);
        // The names run from edit1508 for red to edit1511 for infrared, in the order of the
        // weights array.
        weightEdits_[i]->setObjectName(QStringLiteral("edit%1").arg(1508 + i));
        form->addRow(QString::fromLatin1(labels[i]), weightEdits_[i]);
    }
}

bool CIAPropPanSharpen::OnInitDialog()
{
    type_->addItems({QStringLiteral("BROVEY"), QStringLiteral("IHS"), QStringLiteral("MEAN")});
    // The index is the position in the list just filled: 2 selects MEAN, while 3 or a negative
    // number leaves the box without a selection.
    type_->setCurrentIndex(method >= 0 && method < 3 ? method : -1);
    // Written in the user's locale with up to 12 significant digits, so a longer weight comes back
    // rounded after OK.
    for (int i = 0; i < 4; ++i) weightEdits_[i]->setText(QLocale().toString(weights[i], 'g', 12));
    return true;
}

bool CIAPropPanSharpen::OnApply()
{
    double typed[4];
    for (int i = 0; i < 4; ++i) {
        typed[i] = weights[i];
        if (!kv::tables::ReadNumberEdit(weightEdits_[i], typed[i])) {
            weightEdits_[i]->setFocus();
            return false;
        }
    }
    // Stored only after all four weights were read; an empty selection is stored as -1.
    method = type_->currentIndex();
    std::copy(typed, typed + 4, weights);
    return PropertyPage::OnApply();
}

CIAPropStackBands::CIAPropStackBands(QWidget* parent) : PropertyPage(kv::ids::IDD_IA_PROP_STACK_BANDS, parent)
{
    setCaption(QStringLiteral("Stack Bands"));
    auto* form = new QFormLayout(this);
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("list1138"));
    form->addRow(QStringLiteral("Method:"), method_);
}

bool CIAPropStackBands::OnInitDialog()
{
    method_->addItems({QStringLiteral("NEAREST"), QStringLiteral("BILINEAR"), QStringLiteral("CUBIC"), QStringLiteral("MAJORITY")});
    // Same rule as the pan-sharpening type: 0 selects NEAREST, 3 MAJORITY, and other values select
    // nothing.
    method_->setCurrentIndex(method >= 0 && method < 4 ? method : -1);
    return true;
}

bool CIAPropStackBands::OnApply()
{
    method = method_->currentIndex();
    return PropertyPage::OnApply();
}

// One value shared by all sheets for the life of the process, returned by reference so that the
// destructor can write it.
int& CIAPropSheet::rememberedPage()
{
    static int page = 0;
    return page;
}

CIAPropSheet::CIAPropSheet(QWidget* parent)
    : PropertySheet(LoadLocalizedString(kv::ids::IDC_IMAGE_ANALYZER_SETTINGS), parent, rememberedPage())
{
    // The order of adding sets the tab indices, which the remembered page and the tab names in
    // OnInitDialog both rely on.
    AddPage(&ndvi);
    AddPage(&panSharpen);
    AddPage(&stackBands);
}

CIAPropSheet::~CIAPropSheet()
{
    // Read while the pages are still in the tab widget, since taking them out changes its current
    // index; no active page counts as the first.
    rememberedPage() = GetActiveIndex() < 0 ? 0 : GetActiveIndex();
    // The pages are members: they leave the tab widget before it deletes its children.
    for (auto* page : {static_cast<QWidget*>(&ndvi), static_cast<QWidget*>(&panSharpen), static_cast<QWidget*>(&stackBands)})
        page->setParent(nullptr);
}

bool CIAPropSheet::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    // No Apply: OK applies.
    if (auto* box = findChild<QDialogButtonBox*>())
        if (QPushButton* apply = box->button(QDialogButtonBox::Apply)) apply->hide();
    // A language package may name the tabs.
    const uint32_t tabs[3] = {kv::ids::IDD_IA_PROP_NDVI, kv::ids::IDD_IA_PROP_PAN_SHARPEN, kv::ids::IDD_IA_PROP_STACK_BANDS};
    if (auto* tabWidget = findChild<QTabWidget*>())
        for (int i = 0; i < 3 && i < tabWidget->count(); ++i)
            tabWidget->setTabText(i, LoadLocalizedStringWithDefault(tabs[i], GetPage(i)->caption()));
    return true;
}
