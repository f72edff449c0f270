/*
 * Shows the active map's raster layers in a checkable list and edits the display settings of the
 * selected ones, or hands them to a processing operation. The list rows and rasterLayers_ run in
 * parallel, so a row number is also the layer's index. User changes restart a short timer, whose
 * handler then writes only what differs and asks for one map redraw. Changes the pane itself makes
 * to sliders and edits are made under showing_, so they do not count as user input. While busy_ is
 * set, list refills are postponed until the work has ended.
 */
#include "windows/ImageAnalysisPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/CommandIconSet.h"
#include "app/DialogIconSet.h"
#include "common/controls/ImageAnalyzerCommandStates.h"
#include "common/layers/RasterLayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/RasterResolution.h"
#include "engine/carto/RasterDisplayFilter.h"
#include "engine/data/IRaster.h"
#include "panes/CKvMCC.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "windows/ImageAnalysisLayerList.h"
#include "windows/ImageAnalysisSettingsSheet.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

constexpr int kContrastSlider = 1492, kBrightnessSlider = 1493, kTransparencySlider = 1494;
constexpr int kContrastEdit = 1501, kBrightnessEdit = 1014, kTransparencyEdit = 1502;
// The bar shows activity, not a share of work done: the timer steps it every 200 ms from 0 to 20
// and starts over, so one sweep takes about four seconds.
constexpr int kProgressTop = 20;

// The picture of the dialog icon set that each button and slider sign shows.
struct ButtonIcon {
    int control;
    int icon;
};
constexpr ButtonIcon kButtonIcons[] = {
    {IDC_IMAGE_ANALYZER_SETTINGS, 374},
    {IDC_ZOOM_TO_RASTER_RESOLUTION, 365},
    {IDC_FILTER, 370},
    {IDC_CLIP, 366},
    {IDC_MASK, 371},
    {IDC_STACK_BANDS, 375},
    {IDC_NDVI, 372},
    {IDC_COLORMAP_TO_RGB, 376},
    {IDC_DIFFERENCE, 368},
    {IDC_PAN_SHARPENING, 373},
    {IDC_EXPORT_RASTER, 369},
    {IDC_CONTRAST, 367},
    {IDC_BRIGHTNESS, 378},
    {IDC_TRANSPARENCY, 377},
};

// The set's picture of a control, else the program's picture of its command.
QIcon buttonIcon(int control)
{
    for (const ButtonIcon& b : kButtonIcons)
        if (b.control == control) {
            QIcon icon = LoadIconFromIconSet(b.icon);
            // A picture that cannot be loaded from the set falls through to the command's own
            // picture, just as a control without a table entry does.
            if (!icon.isNull()) return icon;
        }
    return CommandIconSet::pictureOf(control, 16, LoadLocalizedString(uint32_t(control))).icon;
}

int sliderOfEdit(int edit)
{
    return edit == kContrastEdit ? kContrastSlider : edit == kBrightnessEdit ? kBrightnessSlider : kTransparencySlider;
}
int editOfSlider(int slider)
{
    return slider == kContrastSlider ? kContrastEdit : slider == kBrightnessSlider ? kBrightnessEdit : kTransparencyEdit;
}

// Half away from zero, as the program rounds.
int32_t roundHalfAway(double v) { return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5); }

// The background of an RGB or a stretched renderer, the two kinds that have
// one; empty for other renderers.
struct RendererBackground {
    ComPtr<IRasterRGBRenderer> rgb;
    ComPtr<IRasterStretchRenderer> stretched;

    // Must be tested first: the other members use stretched whenever rgb is null, so on an empty
    // object they would go through a null pointer.
    explicit operator bool() const { return rgb || stretched; }
    bool on() const { return rgb ? rgb->backgroundOn() : stretched->backgroundOn(); }
    void setOn(bool value) const { rgb ? rgb->setBackgroundOn(value) : stretched->setBackgroundOn(value); }
    double value() const { return rgb ? static_cast<double>(rgb->backgroundValue()) : stretched->backgroundValue(); }
    uint32_t color() const { return rgb ? rgb->backgroundColor() : stretched->backgroundColor(); }
    void setColor(uint32_t colorref) const
    {
        rgb ? rgb->setBackgroundColor(colorref) : stretched->setBackgroundColor(colorref);
    }
    // Writes value when it differs from the renderer's: an RGB renderer keeps
    // whole numbers only (the value truncated toward zero). True when written.
    bool putValue(double wanted) const
    {
        if (stretched) {
            if (stretched->backgroundValue() == wanted) return false;
            stretched->setBackgroundValue(wanted);
            return true;
        }
        if (static_cast<double>(rgb->backgroundValue()) == wanted) return false;
        // For a wanted 12.7 the RGB renderer gets 12. On the next pass 12 still differs from 12.7,
        // so the whole number is compared again below; without that the layer would count as
        // changed, and be redrawn, each time. Negative values become 0 and values beyond 32 bits
        // become the largest 32-bit number.
        const double whole = std::trunc(wanted);
        const auto value = whole <= 0 ? 0u : whole >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(whole);
        if (rgb->backgroundValue() == value) return false;
        rgb->setBackgroundValue(value);
        return true;
    }
};

RendererBackground backgroundOf(IRasterLayer* layer)
{
    auto renderer = layer ? layer->renderer() : nullptr;
    if (!renderer) return {};
    // An interface the renderer lacks stays null, so a renderer of another kind gives an empty
    // result, as a null layer does above.
    return {renderer.query<IRasterRGBRenderer>(), renderer.query<IRasterStretchRenderer>()};
}

int32_t filterPercent(IMapLayer* layer)
{
    auto settings = layer ? layer->displayFilter().query<IDisplayFilterSettings>() : nullptr;
    // A layer without a filter, or whose filter has no transparency setting, counts as 0 percent.
    // OnDisplayTimer fits in with this by taking the filter away for 0 instead of storing a zero.
    return settings ? DlgImageAnalyzer::TransparencyPercent(settings->transparency()) : 0;
}

// The raster's band has a colour table (the colour map of a one-band raster).
bool hasColorTable(IRasterLayer* layer)
{
    auto raster = kv::com::query<IRaster>(layer->raster().get());
    if (!raster || raster->bandCount() != 1) return false;
    auto band = raster->band(0);
    return band && !band->colorMap().empty();
}

}  // namespace

// Several bytes share one percent: 51 and 52 both show as 20, and 20 is written back as 51. The
// other way round nothing is lost: each percent from 0 to 100 gives a byte that reads back as the
// same percent, so a value just written does not look changed on the next comparison.
int32_t DlgImageAnalyzer::TransparencyPercent(int32_t byte) { return roundHalfAway(byte / 2.55); }
uint8_t DlgImageAnalyzer::TransparencyByte(int32_t percent) { return static_cast<uint8_t>(roundHalfAway(percent * 2.55) & 0xFF); }

std::map<int, DlgImageAnalyzer::Operation>& DlgImageAnalyzer::operations()
{
    // Created at the first call, so an operation can be entered from another file's static
    // initialisation whatever the order. The table is shared by all instances of the pane.
    static std::map<int, Operation> table;
    return table;
}

void DlgImageAnalyzer::setView(CKestrava3View* view) { view_ = view; }

CKestrava3View* DlgImageAnalyzer::view() const { return view_; }

DlgImageAnalyzer::DlgImageAnalyzer(QWidget* parent) : QWidget(parent)
{
    options = ImageAnalysisOptions::Load();
    // The controls must exist before the UpdateControls call at the end, which fills them and
    // enables or disables them.
    buildControls();
    progressTimer_.setInterval(200);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        progress_->setValue(progressStep_);
        if (++progressStep_ > kProgressTop) progressStep_ = 0;
    });
    // A single-shot timer that is restarted on each change collects changes: ticking three boxes
    // in quick succession gives one write and one redraw, 250 ms after the last click. The display
    // timer below works alike with 500 ms.
    visibilityTimer_.setSingleShot(true);
    visibilityTimer_.setInterval(250);
    connect(&visibilityTimer_, &QTimer::timeout, this, &DlgImageAnalyzer::OnVisibilityTimer);
    displayTimer_.setSingleShot(true);
    displayTimer_.setInterval(500);
    connect(&displayTimer_, &QTimer::timeout, this, &DlgImageAnalyzer::OnDisplayTimer);
    UpdateControls();
}

DlgImageAnalyzer::~DlgImageAnalyzer() = default;

void DlgImageAnalyzer::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // Each button is filed under its command id in buttons_, which lets UpdateControls look up the
    // rule for it; the click passes the same id to OnButton.
    auto makeButton = [&](int id, QWidget* parent) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        b->setIcon(buttonIcon(id));
        b->setToolTip(LoadLocalizedString(uint32_t(id)));
        b->setAutoRaise(true);
        b->setProperty(kCommandIdProperty, id);
        buttons_[id] = b;
        connect(b, &QToolButton::clicked, this, [this, id] { OnButton(id); });
        return b;
    };

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Layers:"), this));
    top->addStretch();
    top->addWidget(makeButton(IDC_IMAGE_ANALYZER_SETTINGS, this));
    outer->addLayout(top);
    list_ = new CCheckListBox2(this);
    list_->setObjectName(QStringLiteral("list1355"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    outer->addWidget(list_, 1);
    connect(list_, &QListWidget::itemSelectionChanged, this, &DlgImageAnalyzer::UpdateControls);
    connect(list_, &CCheckListBox2::checkChanged, this, &DlgImageAnalyzer::OnLayerCheckChanged);
    connect(list_, &CCheckListBox2::rowRightClicked, this, &DlgImageAnalyzer::OnLayerRightClick);
    connect(list_, &QWidget::customContextMenuRequested, this, &DlgImageAnalyzer::OnContextMenu);
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { OnLayerProperties(list_->row(it)); });

    display_ = new QGroupBox(QStringLiteral("Display"), this);
    auto* grid = new QGridLayout(display_);
    const struct {
        int label, slider, edit, low;
    } rows[] = {{IDC_CONTRAST, kContrastSlider, kContrastEdit, -100},
                {IDC_BRIGHTNESS, kBrightnessSlider, kBrightnessEdit, -100},
                {IDC_TRANSPARENCY, kTransparencySlider, kTransparencyEdit, 0}};
    int r = 0;
    for (const auto& row : rows) {
        // An icon with a tooltip that names the slider; it never clicks.
        auto* label = new QLabel(display_);
        label->setPixmap(buttonIcon(row.label).pixmap(16, 16));
        label->setToolTip(LoadLocalizedString(uint32_t(row.label)));
        auto* slider = new QSlider(Qt::Horizontal, display_);
        slider->setObjectName(QStringLiteral("slider%1").arg(row.slider));
        slider->setRange(row.low, 100);
        slider->setPageStep(10);
        slider->setTickInterval(32);
        slider->setTickPosition(QSlider::NoTicks);
        auto* edit = new QLineEdit(QStringLiteral("0"), display_);
        edit->setObjectName(QStringLiteral("edit%1").arg(row.edit));
        edit->setMaximumWidth(48);
        sliders_[row.slider] = slider;
        edits_[row.edit] = edit;
        // The lambdas outlive this loop and its table, so they capture copies of the ids and not
        // the row reference.
        const int sliderId = row.slider, editId = row.edit;
        // setValue and setText emit these signals as well; showing_ tells the pane's own changes
        // from the user's, so that merely displaying a layer's numbers does not start a write.
        connect(slider, &QSlider::valueChanged, this, [this, sliderId](int v) {
            if (!showing_) OnSliderMoved(sliderId, v);
        });
        connect(edit, &QLineEdit::textChanged, this, [this, editId] {
            if (!showing_) OnEditChanged(editId);
        });
        grid->addWidget(label, r, 0);
        grid->addWidget(slider, r, 1);
        grid->addWidget(edit, r, 2);
        ++r;
    }
    background_ = new QCheckBox(QStringLiteral("Background"), display_);
    background_->setObjectName(QStringLiteral("check29401"));
    // QCheckBox emits clicked for user action but not for setChecked, so UpdateControls can show a
    // layer's state without starting the timer. The same holds for activated of the resampling box
    // below and its setCurrentIndex.
    connect(background_, &QCheckBox::clicked, this, &DlgImageAnalyzer::OnDisplayOptionChanged);
    grid->addWidget(background_, r, 0, 1, 2);
    grid->addWidget(makeButton(IDC_ZOOM_TO_RASTER_RESOLUTION, display_), r, 2);
    ++r;
    grid->addWidget(new QLabel(QStringLiteral("Resample:"), display_), r, 0);
    resample_ = new QComboBox(display_);
    resample_->setObjectName(QStringLiteral("combo1496"));
    // The index of an entry is used directly as the resampling kind by UpdateControls and
    // OnDisplayTimer, so the string ids must stay consecutive and in the order of the kinds.
    for (uint32_t id = IDS_NEAREST_NEIGHBOR; id <= IDS_MAJORITY; ++id) resample_->addItem(LoadLocalizedString(id));
    connect(resample_, &QComboBox::activated, this, &DlgImageAnalyzer::OnDisplayOptionChanged);
    grid->addWidget(resample_, r, 1, 1, 2);
    outer->addWidget(display_);

    auto* processing = new QGroupBox(QStringLiteral("Processing"), this);
    auto* pgrid = new QGridLayout(processing);
    pgrid->addWidget(new QLabel(QStringLiteral("Filter:"), processing), 0, 0);
    filter_ = new QComboBox(processing);
    filter_->setObjectName(QStringLiteral("combo1499"));
    for (uint32_t id = IDS_GRADIENT_EAST; id <= IDS_POINT_SPREAD; ++id) filter_->addItem(LoadLocalizedString(id));
    pgrid->addWidget(filter_, 0, 1, 1, 4);
    int col = 0, prow = 1;
    // Counts through consecutive command ids, so their numeric order decides the places on the
    // grid, five buttons to a row. An id inserted into this range would get a button too.
    for (int id = IDC_FILTER; id <= IDC_EXPORT_RASTER; ++id) {
        pgrid->addWidget(makeButton(id, processing), prow, col);
        if (++col == 5) {
            col = 0;
            ++prow;
        }
    }
    outer->addWidget(processing);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, kProgressTop);
    progress_->setTextVisible(false);
    progress_->hide();
    outer->addWidget(progress_);
}

QSlider* DlgImageAnalyzer::slider(int id) const
{
    // An unknown id gives null. The calls in this class pass one of the three slider or edit ids
    // and use the result unchecked.
    auto it = sliders_.find(id);
    return it == sliders_.end() ? nullptr : it->second;
}
QLineEdit* DlgImageAnalyzer::edit(int id) const
{
    auto it = edits_.find(id);
    return it == edits_.end() ? nullptr : it->second;
}
QToolButton* DlgImageAnalyzer::button(int id) const
{
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

int DlgImageAnalyzer::filterIndex() const { return filter_->currentIndex(); }

std::vector<int> DlgImageAnalyzer::GetSelectedIndices() const
{
    std::vector<int> rows;
    // Walking the rows gives list order whatever the order of clicking. This matters because the
    // first selected layer supplies the numbers the controls show, and the operations get their
    // inputs in this order.
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

std::vector<ComPtr<IRasterLayer>> DlgImageAnalyzer::SelectedLayers() const
{
    std::vector<ComPtr<IRasterLayer>> layers;
    for (int i : GetSelectedIndices())
        if (size_t(i) < rasterLayers_.size()) layers.push_back(rasterLayers_[size_t(i)]);
    return layers;
}

void DlgImageAnalyzer::RefreshLayerList(IMap* map)
{
    // Running work must not see the list change under it, so the request is only noted and EndBusy
    // makes up for it. The map passed in is not kept: the later refill takes the view's active
    // map.
    if (busy_) {
        refreshPending_ = true;
        return;
    }
    // Cleared before applyPendingNow, which can run OnDisplayTimer: its EndBusy would start
    // another refill inside this one if the flag were still set.
    refreshPending_ = false;
    // Changes the user made and the pane has not written yet go to the
    // layers first: the refill shows the layers' settings afresh.
    applyPendingNow();
    // Remembered as layers and not as rows, since the new list may be shorter or in another order.
    // The references also keep the layers alive while rasterLayers_ is emptied.
    const auto selected = SelectedLayers();
    ComPtr<IMap> source(map);
    if (!source && view_) source = view_->GetActiveMap();
    rasterLayers_.clear();
    {
        // Without the block, clearing and filling would report selection changes while rows and
        // rasterLayers_ are out of step, and UpdateControls would run on a half-filled list.
        const QSignalBlocker block(list_);
        list_->clear();
        LayerArray found;
        if (source) CountRasterLayers(source.query<ILayerGroup>().get(), found, true, false);
        for (const auto& layer : found) {
            auto raster = layer.query<IRasterLayer>();
            // A layer without the raster interface gets neither an entry nor a row, which keeps
            // both numberings equal.
            if (!raster) continue;
            rasterLayers_.push_back(raster);
            auto* item = new QListWidgetItem(QString::fromStdString(layer->title()), list_);
            list_->setChecked(list_->count() - 1, layer->visible());
            for (const auto& s : selected)
                if (kv::com::sameObject(s, raster)) item->setSelected(true);
        }
    }
    // Called by hand because the selection signal was blocked during the refill.
    UpdateControls();
}

void DlgImageAnalyzer::RefreshFromActiveMap()
{
    if (view_) RefreshLayerList(view_->GetActiveMap().get());
}

void DlgImageAnalyzer::UpdateLayerName(IUnknown* layer)
{
    auto raster = kv::com::query<IRasterLayer>(layer);
    if (!raster) return;
    for (size_t i = 0; i < rasterLayers_.size(); ++i) {
        if (!kv::com::sameObject(rasterLayers_[i], raster)) continue;
        auto mapLayer = raster.query<IMapLayer>();
        bool wasSelected = false;
        {
            const QSignalBlocker block(list_);
            wasSelected = list_->item(int(i)) && list_->item(int(i))->isSelected();
            // takeItem passes ownership of the old item to the caller, hence the delete. The new
            // item goes in at the same index, so rasterLayers_ needs no change.
            delete list_->takeItem(int(i));
            list_->insertItem(int(i), QString::fromStdString(mapLayer->title()));
            list_->setChecked(int(i), mapLayer->visible());
        }
        // The item comes back unselected: the controls follow the selection.
        if (wasSelected) UpdateControls();
        return;
    }
}

void DlgImageAnalyzer::showNumbers()
{
    // Each setter below would otherwise be taken for user input and start the timer that writes
    // the numbers back to the layers.
    showing_ = true;
    slider(kContrastSlider)->setValue(contrast_);
    slider(kBrightnessSlider)->setValue(brightness_);
    slider(kTransparencySlider)->setValue(transparency_);
    edit(kContrastEdit)->setText(QString::number(contrast_));
    edit(kBrightnessEdit)->setText(QString::number(brightness_));
    edit(kTransparencyEdit)->setText(QString::number(transparency_));
    showing_ = false;
}

void DlgImageAnalyzer::UpdateControls()
{
    const auto selected = SelectedLayers();
    const size_t n = selected.size();
    // These defaults stand for an empty selection and for settings the selected layers do not
    // offer.
    backgroundValue_ = 0;
    backgroundColor_ = 0xFFFFFF;
    contrast_ = brightness_ = transparency_ = 0;
    int32_t kind = kv::engine::kResampleNearest;
    bool backgroundOn = false, backgroundPossible = false;
    for (const auto& layer : selected) {
        // The background comes from the first selected layer that has one. If the first layer's
        // renderer has none and the second's does, the second's value and colour are kept here,
        // and OnDisplayTimer copies them to the other selected layers that can take them.
        if (const RendererBackground background = backgroundOf(layer.get())) {
            backgroundPossible = true;
            backgroundOn = background.on();
            backgroundValue_ = background.value();
            backgroundColor_ = background.color();
            break;
        }
    }
    // The numbers are those of the first selected layer alone, even where the others differ. The
    // others are brought into line only when a later display change is written.
    if (n >= 1) {
        const auto& first = selected.front();
        transparency_ = filterPercent(first.query<IMapLayer>().get());
        if (auto adjust = first.query<IRasterAdjustment>()) {
            brightness_ = adjust->brightness();
            contrast_ = adjust->contrast();
        }
        if (auto resampling = first.query<IRasterResampling>())
            kind = kv::engine::ResamplingKind(resampling->resampler().get());
    }
    resample_->setCurrentIndex(kind);
    showNumbers();
    background_->setChecked(backgroundOn);

    for (auto& [id, s] : sliders_) s->setEnabled(n >= 1);
    for (auto& [id, e] : edits_) e->setEnabled(n >= 1);
    background_->setEnabled(backgroundPossible);
    resample_->setEnabled(n >= 1);
    filter_->setEnabled(n >= 1);
    for (auto& [id, b] : buttons_) {
        // The settings do not depend on the selection, so this button stays enabled even with an
        // empty list.
        if (id == IDC_IMAGE_ANALYZER_SETTINGS) continue;
        b->setEnabled(buttonRuleHolds(id, selected));
    }
    SyncImageAnalyzerCommandStates(this, reportCommandState);
}

bool DlgImageAnalyzer::buttonRuleHolds(int id, const std::vector<ComPtr<IRasterLayer>>& selected) const
{
    const size_t n = selected.size();
    // Indexes without a check, so each rule has to test n before it calls this.
    auto bands = [&](size_t i) { return selected[i]->bandCount(); };
    if (id == IDC_ZOOM_TO_RASTER_RESOLUTION) return n == 1;
    // A processing button works only when its operation is there.
    if (operations().find(id) == operations().end()) return false;
    switch (id) {
    case IDC_FILTER:
    case IDC_CLIP:
    case IDC_MASK: return n >= 1;
    case IDC_STACK_BANDS: return n >= 2;
    // Either one raster that holds several bands, from which the options pick the red and the
    // infrared one, or two rasters of one band each.
    case IDC_NDVI: return (n == 1 && bands(0) > 1) || (n == 2 && bands(0) == 1 && bands(1) == 1);
    case IDC_COLORMAP_TO_RGB: return n == 1 && bands(0) == 1 && hasColorTable(selected[0].get());
    case IDC_DIFFERENCE: return n == 2 && bands(0) == bands(1);
    case IDC_PAN_SHARPENING:
        // One layer must have a single band and the other at least three, in either order: band
        // counts 1 and 3 or 4 and 1 will do, 1 and 2 will not.
        return n == 2 && ((bands(0) == 1 && bands(1) > 2) || (bands(1) == 1 && bands(0) > 2));
    case IDC_EXPORT_RASTER: return n == 1;
    default: return false;
    }
}

void DlgImageAnalyzer::OnButton(int id)
{
    if (id == IDC_IMAGE_ANALYZER_SETTINGS) {
        OnSettings();
        return;
    }
    const auto selected = SelectedLayers();
    if (id == IDC_ZOOM_TO_RASTER_RESOLUTION) {
        if (!selected.empty()) ZoomToRasterResolution(selected.front().get(), view_);
        return;
    }
    auto it = operations().find(id);
    // The rule is tested again on the present selection, so a call that does not come from an
    // enabled button is turned away as well.
    if (it == operations().end() || !buttonRuleHolds(id, selected)) return;
    try {
        it->second(*this);
    } catch (const kv::com::ComError& e) {
        // The operation ended early: the pane is usable again.
        if (busy_) EndBusy();
        kv::framework::UiSeam::messageBoxWithDetails(QString::fromStdString(e.text()), QString::fromStdString(e.details()),
                                                     windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING,
                                                     this);
    }
}

void DlgImageAnalyzer::OnSettings()
{
    CIAPropSheet sheet(this);
    sheet.ndvi.redBand = options.redBand;
    sheet.ndvi.infraredBand = options.infraredBand;
    sheet.panSharpen.method = options.panSharpenMode;
    sheet.panSharpen.weights[0] = options.weightR;
    sheet.panSharpen.weights[1] = options.weightG;
    sheet.panSharpen.weights[2] = options.weightB;
    sheet.panSharpen.weights[3] = options.weightI;
    sheet.stackBands.method = options.stackBandMethod;
    // The sheet works on copies, so leaving it any other way than with OK keeps the options as
    // they were. The weights go in and come out in the order R, G, B, I.
    if (sheet.DoModal() != kv::framework::IDOK) return;
    options.redBand = sheet.ndvi.redBand;
    options.infraredBand = sheet.ndvi.infraredBand;
    options.panSharpenMode = sheet.panSharpen.method;
    options.weightR = sheet.panSharpen.weights[0];
    options.weightG = sheet.panSharpen.weights[1];
    options.weightB = sheet.panSharpen.weights[2];
    options.weightI = sheet.panSharpen.weights[3];
    options.stackBandMethod = sheet.stackBands.method;
    // A key that cannot be written leaves the options for this run only.
    options.Store();
}

void DlgImageAnalyzer::ShowProgress()
{
    // A second call while the bar is visible must not set the sweep back to the start.
    if (!progress_->isHidden()) return;
    // The bar starts at 0 by the call below, so the first tick shows step 1.
    progressStep_ = 1;
    progress_->setValue(0);
    progress_->show();
    progressTimer_.start();
}

void DlgImageAnalyzer::HideProgress()
{
    if (progress_->isHidden()) return;
    progress_->setValue(progress_->maximum());
    progressTimer_.stop();
    progress_->hide();
}

void DlgImageAnalyzer::BeginBusy()
{
    ShowProgress();
    // Qt keeps override cursors on a stack: each BeginBusy needs exactly one EndBusy, on error
    // paths too, or the wait cursor stays. busy_ is a plain flag and no count, so an inner pair
    // would end the busy state for the outer one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
}

void DlgImageAnalyzer::EndBusy()
{
    HideProgress();
    // Has to be false before the refill, which would otherwise only note itself as pending again.
    busy_ = false;
    if (refreshPending_) RefreshFromActiveMap();
    QApplication::restoreOverrideCursor();
}

void DlgImageAnalyzer::OnSliderMoved(int id, int value)
{
    displayTimer_.stop();
    (id == kContrastSlider ? contrast_ : id == kBrightnessSlider ? brightness_ : transparency_) = value;
    // setText emits textChanged; without the flag OnEditChanged would treat the slider's number as
    // typed.
    showing_ = true;
    edit(editOfSlider(id))->setText(QString::number(value));
    showing_ = false;
    // Each move restarts the wait, so during a drag the layers are written once the slider has
    // rested for half a second.
    displayTimer_.start();
}

void DlgImageAnalyzer::OnEditChanged(int id)
{
    QLineEdit* e = edit(id);
    const QString text = e->text().trimmed();
    // A number being typed is no number yet.
    if (text.isEmpty() || text == QLatin1String("-")) return;
    int32_t& field = id == kContrastEdit ? contrast_ : id == kBrightnessEdit ? brightness_ : transparency_;
    int value = field;
    const int low = id == kTransparencyEdit ? 0 : -100;
    bool ok = false;
    // Parsed as a 64-bit number and checked against the range before it is narrowed to int.
    // Something like 300 gets the range message, while letters or a number too long even for 64
    // bits get the message about an invalid number.
    const long long typed = text.toLongLong(&ok);
    if (!ok || typed < low || typed > 100) {
        kv::framework::UiSeam::messageBox(
            ok ? LoadLocalizedString(AFX_IDP_PARSE_INT_RANGE).arg(low).arg(100) : LoadLocalizedString(AFX_IDP_PARSE_INT),
            {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        // The field still holds the last accepted number, so a refused entry goes back to it
        // without starting a write.
        showing_ = true;
        e->setText(QString::number(field));
        showing_ = false;
        return;
    }
    value = int(typed);
    // Typing that leaves the number as it was, such as "05" in place of "5", causes no write.
    if (value == field) return;
    displayTimer_.stop();
    field = value;
    showing_ = true;
    slider(sliderOfEdit(id))->setValue(value);
    showing_ = false;
    displayTimer_.start();
}

void DlgImageAnalyzer::OnDisplayOptionChanged()
{
    // Nothing is stored here: OnDisplayTimer reads the check box and the combo box itself when the
    // time is up.
    displayTimer_.stop();
    displayTimer_.start();
}

void DlgImageAnalyzer::OnLayerCheckChanged()
{
    visibilityTimer_.stop();
    visibilityTimer_.start();
}

void DlgImageAnalyzer::applyPendingNow()
{
    // Visibility goes first, because OnDisplayTimer asks for a redraw only for layers that are
    // visible by then. Each timer is stopped before its handler is called directly, so the same
    // change is not handled a second time.
    if (visibilityTimer_.isActive()) {
        visibilityTimer_.stop();
        OnVisibilityTimer();
    }
    if (displayTimer_.isActive()) {
        displayTimer_.stop();
        OnDisplayTimer();
    }
}

void DlgImageAnalyzer::OnVisibilityTimer()
{
    std::vector<ComPtr<IMapLayer>> changed;
    // Both bounds are tested since the row serves as index into the list and into rasterLayers_.
    for (int i = 0; i < list_->count() && size_t(i) < rasterLayers_.size(); ++i) {
        auto layer = rasterLayers_[size_t(i)].query<IMapLayer>();
        const bool wanted = list_->isRowChecked(i);
        if (!layer || layer->visible() == wanted) continue;
        layer->setVisible(wanted);
        changed.push_back(layer);
    }
    // A box ticked and cleared again within the wait leaves no difference, so neither the contents
    // tree nor the map is refreshed.
    if (changed.empty()) return;
    if (CWorkSpaceBar* bar = kv::panes::MapContentsPane())
        if (auto control = QueryContentsControl(bar->GetContentsControl().get()))
            for (const auto& layer : changed) RefreshContentsControl(control.get(), layer.get());
    refreshMap();
}

void DlgImageAnalyzer::OnDisplayTimer()
{
    const auto selected = SelectedLayers();
    // Returns before BeginBusy, so there is nothing to undo when no layer is selected.
    if (selected.empty()) return;
    BeginBusy();
    int count = 0;
    const bool wantedOn = background_->isChecked();
    const int32_t wantedKind = resample_->currentIndex();
    try {
        for (const auto& raster : selected) {
            auto layer = raster.query<IMapLayer>();
            const bool visible = layer->visible();
            // Counts writes to visible layers only. A change to a hidden layer is kept in that
            // layer, but alone it does not cause a redraw.
            auto written = [&] { count += visible ? 1 : 0; };
            // The value and colour of the first suitable layer go to the others.
            if (const RendererBackground background = backgroundOf(raster.get())) {
                if (background.on() != wantedOn) {
                    background.setOn(wantedOn);
                    written();
                }
                // When the background is switched off, the layer keeps its own value and colour;
                // they are overwritten only when it is on.
                if (wantedOn) {
                    if (background.putValue(backgroundValue_)) written();
                    if (background.color() != backgroundColor_) {
                        background.setColor(backgroundColor_);
                        written();
                    }
                }
            }
            // Compared in percent, as shown to the user. A layer storing byte 52 shows 20 percent
            // and keeps its 52 as long as the 20 is not changed.
            if (filterPercent(layer.get()) != transparency_) {
                if (transparency_ > 0) {
                    auto settings = layer->displayFilter().query<IDisplayFilterSettings>();
                    // A layer with no filter, or with one that lacks this setting, gets a new
                    // filter, which takes the place of the old one. The settings are then fetched
                    // again through the layer.
                    if (!settings) {
                        auto filter = kv::com::make<kv::engine::RasterDisplayFilter>();
                        layer->setDisplayFilter(static_cast<IDisplayFilter*>(filter.get()));
                        settings = layer->displayFilter().query<IDisplayFilterSettings>();
                    }
                    settings->setTransparency(TransparencyByte(transparency_));
                } else {
                    // No transparency means no filter at all, which filterPercent reads back as 0.
                    layer->setDisplayFilter(nullptr);
                }
                layer->setChanged(true);
                written();
            }
            if (auto adjust = raster.query<IRasterAdjustment>()) {
                if (adjust->brightness() != brightness_) {
                    adjust->setBrightness(brightness_);
                    written();
                }
                if (adjust->contrast() != contrast_) {
                    adjust->setContrast(contrast_);
                    written();
                }
            }
            if (auto resampling = raster.query<IRasterResampling>())
                if (kv::engine::ResamplingKind(resampling->resampler().get()) != wantedKind) {
                    resampling->setResampler(kv::engine::MakeResampler(wantedKind).get());
                    written();
                }
        }
    } catch (const kv::com::ComError& e) {
        // Ends the busy state before the message appears, so the box does not come up under the
        // wait cursor with the progress bar still running.
        EndBusy();
        kv::framework::UiSeam::messageBoxWithDetails(QString::fromStdString(e.text()), QString::fromStdString(e.details()),
                                                     windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING,
                                                     this);
        // Layers handled before the error keep their new settings, so the map still has to be
        // redrawn to show them.
        if (count > 0) refreshMap();
        return;
    }
    EndBusy();
    if (count > 0) refreshMap();
}

void DlgImageAnalyzer::refreshMap()
{
    // The map draws in the background: the pane does not wait for it.
    if (view_) view_->RefreshActiveView(0);
}

// The row is kept for OnContextMenu and OnRemoveLayer, so this signal has to arrive before the
// request for the menu.
void DlgImageAnalyzer::OnLayerRightClick(int row) { contextIndex_ = row; }

void DlgImageAnalyzer::OnContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    const bool anySelected = !GetSelectedIndices().empty();
    QAction* remove = menu.addAction(QStringLiteral("&Remove"));
    // Remove works on the selection or, without one, on the row that was right-clicked; Properties
    // below always needs that row. The row is checked against the present count because the list
    // may have been refilled since the click.
    remove->setEnabled(anySelected || (contextIndex_ >= 0 && contextIndex_ < list_->count()));
    menu.addSeparator();
    QAction* properties = menu.addAction(QStringLiteral("&Properties..."));
    properties->setEnabled(contextIndex_ >= 0 && contextIndex_ < list_->count());
    QAction* chosen = kv::framework::UiSeam::popupMenu(menu, list_->viewport()->mapToGlobal(pos));
    if (chosen == remove) OnRemoveLayer();
    if (chosen == properties) OnLayerProperties(contextIndex_);
}

void DlgImageAnalyzer::OnRemoveLayer()
{
    // A selection takes precedence over the right-clicked row, even if that row is not part of it.
    const bool removeSelected = !GetSelectedIndices().empty();
    // The layers are collected before the question is asked, so the answer applies to the same
    // layers even if the list changes while the box is open.
    std::vector<ComPtr<IMapLayer>> layers;
    if (removeSelected) {
        for (const auto& r : SelectedLayers()) layers.push_back(r.query<IMapLayer>());
    } else if (contextIndex_ >= 0 && size_t(contextIndex_) < rasterLayers_.size()) {
        layers.push_back(rasterLayers_[size_t(contextIndex_)].query<IMapLayer>());
    }
    if (layers.empty()) return;
    const QString question = removeSelected ? QStringLiteral("Do you want to remove selected layer(s)?")
                                            : QStringLiteral("Do you want to remove the layer?");
    if (kv::framework::UiSeam::messageBox(question, windowTitle(), kv::framework::MB_OKCANCEL, this) != kv::framework::IDOK)
        return;
    // Set directly, without the cursor and progress bar of BeginBusy: layer change messages that
    // arrive during the loop then only mark a refill as pending and do not rebuild the list each
    // time.
    busy_ = true;
    int removed = 0;
    ComPtr<IMap> map = view_ ? view_->GetActiveMap() : nullptr;
    for (const auto& layer : layers) {
        auto parent = FindLayerParent(map.get(), layer.get(), true);
        if (!parent) continue;
        // A result of 0 leaves this layer in the map; the loop goes on with the others.
        if (view_ && view_->SaveEditsPrompt(map.get(), layer.get(), 0, 0, 1) == 0) continue;
        parent->remove(layer.get());
        ++removed;
    }
    if (removed > 0) refreshMap();
    // Cleared first, or the refill below would be postponed. It runs even when nothing was
    // removed, which also covers requests that were held back during the loop.
    busy_ = false;
    refreshPending_ = true;
    RefreshFromActiveMap();
}

void DlgImageAnalyzer::OnLayerProperties(int row)
{
    // Covers -1 and rows past the end, as this is reached from a double click as well as from the
    // menu.
    if (row < 0 || size_t(row) >= rasterLayers_.size()) return;
    // The sheet of the map contents, with its pages and follow-ups (the row redrawn, the document changed).
    if (CWorkSpaceBar* bar = kv::panes::MapContentsPane())
        bar->ShowLayerProperties(rasterLayers_[size_t(row)].query<IMapLayer>().get());
}

bool DlgImageAnalyzer::event(QEvent* e)
{
    switch (kv::framework::windowMessageOf(e)) {
    case kv::framework::WM_KV_LAYERS_CHANGED:
    case kv::framework::WM_KV_ACTIVE_MAP_CHANGED:
        // The null map makes the refill use the view's active map. A hidden pane skips the refill,
        // yet the message counts as handled in both cases.
        if (isVisible()) RefreshLayerList(nullptr);
        return true;
    default:
        return QWidget::event(e);
    }
}
