/*
 * Builds the print setup dialog and carries its values between the controls, the shared layout
 * page set-up and the printer. The constructor makes the controls, OnInitDialog fills them, the
 * handlers keep them in step, and OnOK checks the size and writes the result back. Width and
 * height are numbers, each held in the unit recorded beside it, and the boxes show only a rounded
 * text of them. A handler that puts a number in another unit must record that unit too and then
 * call ShowBoxes, which converts to the units chosen in the lists.
 */
#include "layout/CDlgPrintSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/strings/LocalizedStrings.h"
#include "common/values/NumberText.h"
#include "layout/LayoutPageSetup.h"
#include "layout/PageLimits.h"
#include "layout/PaperSizes.h"
#include "platform/com/NumberChars.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace {

// Typed numbers read as far as they are numbers, with a point as decimal sign.
double boxNumber(const QLineEdit* box) { return kv::com::leadingDoubleFromChars(box->text().trimmed().toStdString()); }

// Inches are the halfway unit for OnUnit: 210 with unit 2 gives 8.2677. An index other than 1 or 2
// counts as inches and the value comes back as it is.
double toInches(double value, int unit)
{
    if (unit == 1) return value / 2.54;
    if (unit == 2) return value / 25.4;
    return value;
}

double fromInches(double inches, int unit)
{
    if (unit == 1) return inches * 2.54;
    if (unit == 2) return inches * 25.4;
    return inches;
}

// Goes straight to millimetres without the step through inches: 21 cm becomes 210, and 8.5 inches
// become 215.9. OnOK uses it both for the size check and for the stored sizes.
double toMillimetres(double value, int unit)
{
    if (unit == 0) return value * 25.4;
    if (unit == 1) return value * 10;
    return value;
}

// Two decimals, rounded half away from zero, without trailing zeros.
QString boxText(double value)
{
    // 8.267716 becomes 826.77, then 827, then 8.27. Only the text is rounded; the number behind
    // the box keeps its precision, so switching units back and forth does not wear it down.
    const double rounded = std::round(value * 100) / 100;
    QString text = QString::number(rounded, 'f', 6);
    TrimTrailingZeros(text);
    return text;
}

// A printer that writes PDF files stands for "no printer of the system".
const char* const kPdfPrinter = "PDF file";

}  // namespace

// Only builds and connects the controls; the lists stay empty until OnInitDialog. The two
// orientation pairs sit in different group boxes, so Qt keeps each pair exclusive by itself and
// the printer may be landscape while the page is portrait.
CDlgPrintSetup::CDlgPrintSetup(QPrinter* printer, QWidget* parent) : CKvDialog(kv::ids::IDD_PRINT_SETUP, parent), printer_(printer)
{
    setWindowTitle(tr("Print Setup"));
    auto* outer = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(tr("Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    printerName_ = new QComboBox(printerBox);
    printerName_->setObjectName(QStringLiteral("printerName"));
    printerForm->addRow(tr("&Name:"), printerName_);
    printerPaper_ = new QComboBox(printerBox);
    printerPaper_->setObjectName(QStringLiteral("printerPaper"));
    printerForm->addRow(tr("Si&ze:"), printerPaper_);
    auto* printerOrientation = new QHBoxLayout;
    printerPortrait_ = new QRadioButton(tr("P&ortrait"), printerBox);
    printerPortrait_->setObjectName(QStringLiteral("printerPortrait"));
    printerLandscape_ = new QRadioButton(tr("L&andscape"), printerBox);
    printerLandscape_->setObjectName(QStringLiteral("printerLandscape"));
    printerOrientation->addWidget(printerPortrait_);
    printerOrientation->addWidget(printerLandscape_);
    printerForm->addRow(tr("Orientation:"), printerOrientation);
    outer->addWidget(printerBox);

    auto* pageBox = new QGroupBox(tr("Layout Page"), this);
    auto* pageLayout = new QVBoxLayout(pageBox);
    useCustom_ = new QCheckBox(tr("&Use custom page setting"), pageBox);
    useCustom_->setObjectName(QStringLiteral("useCustomPage"));
    pageLayout->addWidget(useCustom_);
    auto* form = new QFormLayout;
    standardPaper_ = new QComboBox(pageBox);
    standardPaper_->setObjectName(QStringLiteral("standardPaper"));
    form->addRow(tr("S&tandard Paper:"), standardPaper_);
    // Hands the new box and unit list back through the member references, so the members are set
    // before the labels below take them as buddies.
    auto sizeRow = [&](QLineEdit*& box, QComboBox*& unit, const char* boxName, const char* unitName) {
        auto* row = new QHBoxLayout;
        box = new QLineEdit(pageBox);
        box->setObjectName(QLatin1String(boxName));
        unit = new QComboBox(pageBox);
        unit->setObjectName(QLatin1String(unitName));
        row->addWidget(box);
        row->addWidget(unit);
        return row;
    };
    // Labels of rows that hold more than one control name their box.
    auto labelFor = [pageBox](const QString& text, QWidget* buddy) {
        // A form row that is given a layout gets no buddy from Qt, so without this the label's
        // shortcut letter would lead nowhere.
        auto* label = new QLabel(text, pageBox);
        label->setBuddy(buddy);
        return label;
    };
    QHBoxLayout* widthRow = sizeRow(widthBox_, widthUnitList_, "width", "widthUnit");
    form->addRow(labelFor(tr("&Width:"), widthBox_), widthRow);
    QHBoxLayout* heightRow = sizeRow(heightBox_, heightUnitList_, "height", "heightUnit");
    form->addRow(labelFor(tr("&Height:"), heightBox_), heightRow);
    auto* orientation = new QHBoxLayout;
    portrait_ = new QRadioButton(tr("Portrait"), pageBox);
    portrait_->setObjectName(QStringLiteral("portrait"));
    landscape_ = new QRadioButton(tr("Landscape"), pageBox);
    landscape_->setObjectName(QStringLiteral("landscape"));
    // The ids are the values orientation_ takes, 0 portrait and 1 landscape, so idClicked can pass
    // them straight to OnOrientation.
    auto* orientationGroup = new QButtonGroup(this);
    orientationGroup->addButton(portrait_, 0);
    orientationGroup->addButton(landscape_, 1);
    orientation->addWidget(portrait_);
    orientation->addWidget(landscape_);
    form->addRow(labelFor(tr("O&rientation:"), portrait_), orientation);
    pageLayout->addLayout(form);
    outer->addWidget(pageBox);

    showMargin_ = new QCheckBox(tr("Show Printer &Margin"), this);
    showMargin_->setObjectName(QStringLiteral("showPrinterMargin"));
    outer->addWidget(showMargin_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // activated and idClicked come only from the user, not from setCurrentIndex or setChecked, so
    // handlers can set these controls without setting each other off. textChanged and toggled are
    // also sent for changes made by code.
    connect(standardPaper_, &QComboBox::activated, this, &CDlgPrintSetup::OnStandardPaper);
    connect(widthUnitList_, &QComboBox::activated, this, [this](int unit) { OnUnit(true, unit); });
    connect(heightUnitList_, &QComboBox::activated, this, [this](int unit) { OnUnit(false, unit); });
    connect(widthBox_, &QLineEdit::textChanged, this, [this] { OnBoxEdited(true); });
    connect(heightBox_, &QLineEdit::textChanged, this, [this] { OnBoxEdited(false); });
    connect(useCustom_, &QCheckBox::toggled, this, &CDlgPrintSetup::OnCustomPage);
    connect(orientationGroup, &QButtonGroup::idClicked, this, &CDlgPrintSetup::OnOrientation);
}

int CDlgPrintSetup::widthUnit() const { return widthUnitList_->currentIndex(); }
int CDlgPrintSetup::heightUnit() const { return heightUnitList_->currentIndex(); }

bool CDlgPrintSetup::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // The printers of the system, and the PDF printer that is always there.
    const QString current = printer_ && printer_->outputFormat() == QPrinter::NativeFormat ? printer_->printerName() : QString();
    // The name goes in as data as well as text, because OnOK reads the data. The PDF entry's text
    // is translated, so its missing name is what marks it.
    for (const QString& name : QPrinterInfo::availablePrinterNames()) printerName_->addItem(name, name);
    printerName_->addItem(tr(kPdfPrinter), QString());
    const int found = printerName_->findData(current);
    // No printer, one that writes PDF, or a name missing from the list ends at the last entry, the
    // PDF one.
    printerName_->setCurrentIndex(found >= 0 && !current.isEmpty() ? found : printerName_->count() - 1);
    const QPageLayout layout = printer_ ? printer_->pageLayout() : QPageLayout();
    const QPageSize::PageSizeId papers[] = {QPageSize::A0,     QPageSize::A1,    QPageSize::A2,
                                            QPageSize::A3,     QPageSize::A4,    QPageSize::A5,
                                            QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid};
    for (QPageSize::PageSizeId id : papers) printerPaper_->addItem(QPageSize::name(id), int(id));
    // The search is by id, so a named paper outside this list, such as B5, also gets an entry of
    // its own with the Custom id. OnOK leaves the printer's page size alone for that id.
    const int paper = printerPaper_->findData(int(layout.pageSize().id()));
    if (paper >= 0) {
        printerPaper_->setCurrentIndex(paper);
    } else {
        // A paper of its own: kept as it is unless another is chosen.
        printerPaper_->addItem(layout.pageSize().name(), int(QPageSize::Custom));
        printerPaper_->setCurrentIndex(printerPaper_->count() - 1);
    }
    (layout.orientation() == QPageLayout::Landscape ? printerLandscape_ : printerPortrait_)->setChecked(true);

    const kv::layout::LayoutPageSetup& setup = kv::layout::layoutPageSetup();
    for (int i = 0; i < kv::layout::kStandardPaperCount; ++i) standardPaper_->addItem(kv::layout::StandardPaperName(i));
    // An index outside the list is pulled to its nearest end.
    standardPaper_->setCurrentIndex(std::clamp(setup.Size, 0, kv::layout::kStandardPaperCount - 1));
    for (QComboBox* list : {widthUnitList_, heightUnitList_})
        for (uint32_t id : {kv::ids::IDS_INCHES, kv::ids::IDS_CENTIMETERS, kv::ids::IDS_MILLIMETERS})
            list->addItem(LoadLocalizedString(id));
    width_ = setup.customWidth;
    height_ = setup.customHeight;
    // OnOK stores the sizes in millimetres, so the recorded unit starts as 2 whatever unit is
    // shown. ShowBoxes must come after the lists are set: with centimetres chosen it turns 210
    // into 21.
    widthUnitBefore_ = heightUnitBefore_ = 2;
    const int unit = std::clamp(setup.Unit, 0, 2);
    widthUnitList_->setCurrentIndex(unit);
    heightUnitList_->setCurrentIndex(unit);
    ShowBoxes();
    orientation_ = setup.customOrientation == 1 ? 1 : 0;
    (orientation_ == 1 ? landscape_ : portrait_)->setChecked(true);
    showMargin_->setChecked(setup.ShowPrinterMargin);
    useCustom_->setChecked(setup.UseCustomPage);
    // toggled is not sent when the check box already had this state, so the direct call also sets
    // up the controls for an unchecked start. It comes after showMargin_ is filled, since a custom
    // page clears that again.
    OnCustomPage(setup.UseCustomPage);
    return true;
}

void CDlgPrintSetup::OnStandardPaper(int index)
{
    const auto size = kv::layout::StandardPaperSize(index);
    if (!size) return;  // "Custom" keeps the numbers
    // Paper sizes come in millimetres and are held as inches here, with both units set to 0 to
    // match. A4 gives 8.2677 by 11.6929, which ShowBoxes turns back into 210 by 297 if the lists
    // show millimetres.
    width_ = size->width() / 25.4;
    height_ = size->height() / 25.4;
    widthUnitBefore_ = heightUnitBefore_ = 0;
    ShowBoxes();
    // Set directly, not through OnOrientation, which would swap the two sides.
    orientation_ = 0;
    portrait_->setChecked(true);
}

void CDlgPrintSetup::ShowBoxes()
{
    OnUnit(true, widthUnitList_->currentIndex());
    OnUnit(false, heightUnitList_->currentIndex());
}

void CDlgPrintSetup::OnUnit(bool widthBox, int unit)
{
    // A list without a selection gives -1; the number and its unit then stay as they are.
    if (unit < 0) return;
    double& value = widthBox ? width_ : height_;
    int& before = widthBox ? widthUnitBefore_ : heightUnitBefore_;
    // From the old unit to inches to the new one: 29.7 with unit 1 becomes 11.6929 and then 297
    // with unit 2. The recorded unit changes only at the end, as the conversion needs the old one.
    value = fromInches(toInches(value, before), unit);
    // setText sends textChanged at once. Unguarded, OnBoxEdited would read the rounded text back
    // into the number and switch the paper to the last entry.
    settingText_ = true;
    (widthBox ? widthBox_ : heightBox_)->setText(boxText(value));
    settingText_ = false;
    before = unit;
}

void CDlgPrintSetup::OnBoxEdited(bool widthBox)
{
    if (settingText_) return;
    (widthBox ? width_ : height_) = boxNumber(widthBox ? widthBox_ : heightBox_);
    // A size typed by hand is a page of its own.
    standardPaper_->setCurrentIndex(kv::layout::kStandardPaperCount - 1);
}

void CDlgPrintSetup::OnCustomPage(bool checked)
{
    for (QWidget* w : std::initializer_list<QWidget*>{standardPaper_, widthBox_, heightBox_, portrait_, landscape_})
        w->setEnabled(checked);
    showMargin_->setEnabled(!checked);
    // A page of its own has no printer margin to show.
    if (checked) showMargin_->setChecked(false);
}

void CDlgPrintSetup::OnOrientation(int orientation)
{
    // A click on the button already chosen also sends idClicked; without this test it would swap
    // the sides again.
    if (orientation == orientation_) return;
    orientation_ = orientation;
    // Each value stays in its own box's unit.
    std::swap(width_, height_);
    // The units travel with the numbers. A width of 21 cm and a height of 297 mm become 297 mm and
    // 21 cm, and ShowBoxes then shows 29.7 in the centimetre box and 210 in the millimetre one.
    std::swap(widthUnitBefore_, heightUnitBefore_);
    ShowBoxes();
}

bool CDlgPrintSetup::OnOK()
{
    // A page of its own needs a size a page may have: the dialog stays open until it has one.
    auto sizeAllowed = [](double mm) { return mm >= 1 && mm <= kv::layout::kMaxPageSideMm; };
    // The check runs before anything is written, so a refused size leaves the set-up and the
    // printer untouched.
    if (useCustom_->isChecked() &&
        !(sizeAllowed(toMillimetres(width_, widthUnitBefore_)) && sizeAllowed(toMillimetres(height_, heightUnitBefore_)))) {
        // When both sides are out of range, the width is the one to correct first.
        QLineEdit* box = sizeAllowed(toMillimetres(width_, widthUnitBefore_)) ? heightBox_ : widthBox_;
        kv::framework::UiSeam::messageBox(
            QStringLiteral("The page needs a width and a height of at least 1 mm and at most %1 mm (%2 m).")
                .arg(QLocale().toString(kv::layout::kMaxPageSideMm, 'f', 0))
                .arg(QLocale().toString(kv::layout::kMaxPageSideMm / 1000, 'f', 0)),
            QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        box->setFocus();
        box->selectAll();
        return false;
    }
    kv::layout::LayoutPageSetup& setup = kv::layout::layoutPageSetup();
    setup.UseCustomPage = useCustom_->isChecked();
    setup.Size = standardPaper_->currentIndex();
    // One unit is kept, that of the width; both lists open with it the next time.
    setup.Unit = widthUnitList_->currentIndex();
    setup.customWidth = toMillimetres(width_, widthUnitBefore_);
    setup.customHeight = toMillimetres(height_, heightUnitBefore_);
    setup.customOrientation = orientation_;
    setup.ShowPrinterMargin = showMargin_->isChecked();
    if (printer_) {
        const QString name = printerName_->currentData().toString();
        if (name.isEmpty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
        } else {
            printer_->setOutputFormat(QPrinter::NativeFormat);
            printer_->setPrinterName(name);
        }
        // Paper and orientation follow the choice of printer, so that they are set on the printer
        // just chosen.
        const auto id = QPageSize::PageSizeId(printerPaper_->currentData().toInt());
        if (id != QPageSize::Custom) printer_->setPageSize(QPageSize(id));
        printer_->setPageOrientation(printerLandscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    return true;
}
