/*
 * Fills a property page with one feature layer's label settings and, on Apply, builds new label
 * objects from the boxes and hands them to the layer. SetObjects must accept a layer before
 * Activate, which reads the settings, creates the boxes and connects them last. The working symbol
 * travels both ways: showSymbol writes it to the boxes and takeSymbolBoxes turns box edits into a
 * changed copy, while filling_ keeps the first from setting off the second. Which placement boxes
 * exist depends on kind_, and Apply relies on the same kind_ when it reads them.
 */
#include "panes/LayerLabelsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/data/DisplayField.h"
#include "common/controls/CSymbolButton.h"
#include "common/controls/ColorButtons.h"
#include "document/ScaleText.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/Labels.h"
#include "engine/carto/TextSymbol.h"
#include "common/controls/SymbolSelection.h"
#include "engine/data/FieldTypes.h"
#include "panes/CKvMapContent.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

namespace {
// Returns the widget with its own type, so that a box can be made, named and stored in its member
// in one expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// No limit, stored as 0, becomes an empty box, which typedScale reads back as 0. The C locale
// writes no group separators, so 25000 shows as "25000" whatever the user's locale; decimals are
// rounded away.
QString scaleLimitText(double denominator)
{
    return denominator > 0 ? QLocale::c().toString(denominator, 'f', 0) : QString();
}

// 0 for an empty box, -1 when the text is not a scale above 0.
double typedScale(const QLineEdit* edit)
{
    // An empty box means no limit and must stay apart from a wrong entry, so this test comes
    // before parsing. A typed scale that parses to 0 gives -1, not 0.
    if (edit->text().trimmed().isEmpty()) return 0;
    const double v = ParseScaleText(edit->text());
    return v > 0 ? v : -1;
}

// The index in this list is the position number itself: buildPlacement selects the entry by
// position() and Apply stores currentIndex(). Reordering the texts would change what existing
// layers show, for example index 1 is "Top" and index 7 "Bottom".
const char* const kPointPositions[] = {"Top left", "Top", "Top right", "Left", "Centred on the point",
                                       "Right", "Bottom left", "Bottom", "Bottom right"};
}  // namespace

// The first map layer among the objects decides. If it is not a feature layer the answer is false,
// even when a feature layer comes later in the list.
bool LayerLabelsPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (o.query<IMapLayer>()) {
            layer_ = o.query<IFeatureLayer>();
            return layer_ != nullptr;
        }
    return false;
}

void LayerLabelsPage::Activate(QWidget* parent, const QRect&, bool)
{
    parent_ = parent;
    filling_ = true;
    // Kept for the life of the page, since both the choice of placement boxes and the placement
    // object made in Apply follow from it.
    kind_ = layer_->geometryKind();
    ComPtr<ILayerLabels> labels = layer_->labels();
    // Stays null for a layer without label settings; the code below then falls back to a default
    // for each box.
    props_ = labels ? labels->properties() : ComPtr<ILabelProperties>();
    ComPtr<ITextSymbol> current = props_ ? props_->textSymbol() : ComPtr<ITextSymbol>();
    symbol_ = current ? kv::engine::cartoxml::copyAs<ITextSymbol>(current.get()) : ComPtr<ITextSymbol>();
    // Covers both a layer without a text symbol and a copy that failed. From here on symbol_ is
    // set, which showSymbol needs because it uses it without a test.
    if (!symbol_) {
        auto made = kv::com::make<kv::engine::TextSymbol>();
        symbol_ = ComPtr<ITextSymbol>(static_cast<ITextSymbol*>(made.get()));
    }

    auto* layout = new QVBoxLayout(parent);
    enabled_ = named(new QCheckBox(QStringLiteral("Label features in this layer"), parent), "labelsOn");
    enabled_->setChecked(props_ && props_->enabled());
    layout->addWidget(enabled_);

    auto* text = new QGroupBox(QStringLiteral("Text String"), parent);
    auto* textForm = new QFormLayout(text);
    field_ = named(new QComboBox(text), "labelField");
    ComPtr<IFeatureClass> fc = layer_->featureClass();
    ComPtr<IFields> fields = fc ? fc->fields() : ComPtr<IFields>();
    // Binary fields are left out of the list, as they hold no text to draw.
    for (int32_t i = 0; fields && i < fields->count(); ++i)
        if (ComPtr<IField> f = fields->field(i); f && kv::engine::baseFieldType(f->type()) != kv::engine::kFieldTypeBinary)
            field_->addItem(QString::fromStdString(f->name()));
    // Labels never set up start with the field Label Features would choose.
    std::string stored = props_ ? props_->fieldName() : std::string();
    if (stored.empty()) stored = DefaultLabelField(layer_.get());
    const QString chosen = QString::fromStdString(stored);
    // A stored field the data no longer has stays visible, so that it is not lost unseen.
    if (!chosen.isEmpty() && field_->findText(chosen, Qt::MatchFixedString) < 0) field_->addItem(chosen);
    // The match ignores case, so a stored "name" selects a field listed as "NAME", and Apply then
    // stores the spelling of the list. The line above has added a missing name, so the search
    // finds an entry.
    if (!chosen.isEmpty()) field_->setCurrentIndex(field_->findText(chosen, Qt::MatchFixedString));
    textForm->addRow(QStringLiteral("Label Field:"), field_);
    layout->addWidget(text);

    auto* symbolBox = new QGroupBox(QStringLiteral("Text Symbol"), parent);
    auto* symbolLayout = new QHBoxLayout(symbolBox);
    symbolButton_ = named(new CSymbolButton(symbolBox), "labelSymbol");
    symbolButton_->kind = "TextSymbol";
    symbolButton_->setFixedSize(110, 40);
    // The button leaves the asking to the page, which can then use selectSymbol. Its own widget
    // and kind arguments are not needed: chooseSymbol takes the page's window and asks for a text
    // symbol.
    symbolButton_->chooser = [this](QWidget*, const std::string&, ISymbol* cur) { return chooseSymbol(cur); };
    symbolLayout->addWidget(symbolButton_);
    auto* symbolForm = new QFormLayout;
    font_ = named(new QFontComboBox(symbolBox), "labelFont");
    size_ = named(new QDoubleSpinBox(symbolBox), "labelSize");
    // The spin box holds values to this range: a symbol of size 600 shows as 500, while the symbol
    // itself is unchanged until one of the three boxes is edited.
    size_->setRange(1, 500);
    size_->setDecimals(2);
    color_ = named(new kv::framework::ColorButton(symbolBox), "labelColor");
    symbolForm->addRow(QStringLiteral("Font:"), font_);
    symbolForm->addRow(QStringLiteral("Size:"), size_);
    symbolForm->addRow(QStringLiteral("Color:"), color_);
    symbolLayout->addLayout(symbolForm, 1);
    layout->addWidget(symbolBox);
    showSymbol();

    if (QWidget* placement = buildPlacement(parent)) layout->addWidget(placement);

    auto* range = new QGroupBox(QStringLiteral("Scale Range"), parent);
    auto* r = new QVBoxLayout(range);
    layerScales_ = named(new QRadioButton(QStringLiteral("Use the same scale range as the layer"), range), "labelLayerScales");
    ownScales_ = named(new QRadioButton(QStringLiteral("Don't show labels when zoomed:"), range), "labelOwnScales");
    r->addWidget(layerScales_);
    r->addWidget(ownScales_);
    // One grid, so that both boxes start at the same place.
    auto* limits = new QGridLayout;
    // Column 0 is an empty indent that sets the limits under the text of the radio button above.
    limits->setColumnMinimumWidth(0, 20);
    limits->setColumnStretch(2, 1);
    r->addLayout(limits);
    // Taking rowCount() as the row puts each call below the one before. The edit is passed by
    // reference to the pointer, so the member itself is set. Only typing sends textEdited, so
    // filling in a stored limit does not switch the page to its own scale range, while typing one
    // does.
    auto scaleRow = [&](const QString& label, QLineEdit*& edit, const char* name, double value) {
        const int row = limits->rowCount();
        limits->addWidget(new QLabel(label, range), row, 1);
        edit = named(new QLineEdit(scaleLimitText(value), range), name);
        limits->addWidget(edit, row, 2);
        QObject::connect(edit, &QLineEdit::textEdited, range, [this] { ownScales_->setChecked(true); });
    };
    // The zoomed-out limit is the larger denominator, hence the maximum. With 100000 here and 5000
    // below, the labels are meant for scales between 1:5000 and 1:100000.
    scaleRow(QStringLiteral("Out beyond 1:"), outBeyond_, "labelOutBeyond", props_ ? props_->maximumScale() : 0);
    scaleRow(QStringLiteral("In beyond 1:"), inBeyond_, "labelInBeyond", props_ ? props_->minimumScale() : 0);
    (!props_ || props_->usesLayerScaleRange() ? layerScales_ : ownScales_)->setChecked(true);
    layout->addWidget(range);
    layout->addStretch(1);

    // Every change of the page enables Apply.
    auto dirty = [this] {
        if (!filling_) MarkDirty();
    };
    // Connected after the boxes have their values, so the first fill reports no change. With
    // parent as context, the connections end when that widget is destroyed and cannot call into
    // the page through it afterwards.
    QObject::connect(enabled_, &QCheckBox::toggled, parent, dirty);
    QObject::connect(field_, &QComboBox::currentIndexChanged, parent, dirty);
    // An answer that is no text symbol leaves the working symbol as it was. showSymbol runs with
    // filling_ set, so the new font, size and colour are not taken back from the boxes as if the
    // user had typed them; dirty comes after it, when filling_ is false again.
    QObject::connect(symbolButton_, &CSymbolButton::symbolChanged, parent, [this, dirty] {
        if (auto t = symbolButton_->symbol().query<ITextSymbol>()) symbol_ = t;
        showSymbol();
        dirty();
    });
    auto edited = [this, dirty] {
        if (filling_) return;
        takeSymbolBoxes();
        dirty();
    };
    QObject::connect(font_, &QFontComboBox::currentFontChanged, parent, edited);
    QObject::connect(size_, &QDoubleSpinBox::valueChanged, parent, edited);
    QObject::connect(color_, &kv::framework::ColorButton::colorChanged, parent, edited);
    // The buttons of other geometry kinds are null and skipped. ownScales_ needs no connection,
    // because it excludes layerScales_ and so one cannot change without the other.
    for (QRadioButton* b : {horizontal_, parallel_, onLine_, aboveLine_, belowLine_, interior_, alwaysInside_, layerScales_})
        if (b) QObject::connect(b, &QRadioButton::toggled, parent, dirty);
    if (pointPosition_) QObject::connect(pointPosition_, &QComboBox::currentIndexChanged, parent, dirty);
    if (offset_) QObject::connect(offset_, &QDoubleSpinBox::valueChanged, parent, dirty);
    for (QLineEdit* e : {outBeyond_, inBeyond_}) QObject::connect(e, &QLineEdit::textEdited, parent, dirty);
    filling_ = false;
}

// Makes the boxes for points (1), lines (2) or areas (3) and returns null for other kinds, for
// which the page has no Placement group. Members that belong to another kind stay null.
QWidget* LayerLabelsPage::buildPlacement(QWidget* parent)
{
    if (kind_ < 1 || kind_ > 3) return nullptr;
    ComPtr<IUnknown> placement = props_ ? props_->placement() : ComPtr<IUnknown>();
    // A layer without a stored placement shows the values of a newly made one. It is used for
    // reading only; Apply makes its own.
    if (!placement) placement = kv::engine::makeLabelPlacement(kind_);
    auto* box = named(new QGroupBox(QStringLiteral("Placement"), parent), "labelPlacement");
    auto* v = new QVBoxLayout(box);
    // Shared by points and lines. Areas have no offset, so offset_ stays null for them and has to
    // be tested before use.
    auto offsetRow = [&](double value) {
        auto* form = new QFormLayout;
        offset_ = named(new QDoubleSpinBox(box), "labelOffset");
        offset_->setRange(0, 200);
        offset_->setSuffix(QStringLiteral(" pt"));
        offset_->setValue(value);
        form->addRow(QStringLiteral("Offset:"), offset_);
        v->addLayout(form);
    };
    if (kind_ == 1) {
        // A stored placement may be of another geometry kind. The query then gives null, and the
        // boxes start at the centre with offset 0.
        auto point = placement.query<IPointLabelPlacement>();
        auto* form = new QFormLayout;
        pointPosition_ = named(new QComboBox(box), "labelPointPosition");
        for (const char* p : kPointPositions) pointPosition_->addItem(QString::fromLatin1(p));
        pointPosition_->setCurrentIndex(point ? point->position() : kPointLabelCentre);
        form->addRow(QStringLiteral("Position around the point:"), pointPosition_);
        v->addLayout(form);
        offsetRow(point ? point->offset() : 0);
    } else if (kind_ == 2) {
        auto line = placement.query<ILineLabelPlacement>();
        auto* orientation = new QHBoxLayout;
        horizontal_ = named(new QRadioButton(QStringLiteral("Horizontal"), box), "labelHorizontal");
        parallel_ = named(new QRadioButton(QStringLiteral("Parallel to the line"), box), "labelParallel");
        (line && line->alongLine() ? parallel_ : horizontal_)->setChecked(true);
        orientation->addWidget(horizontal_);
        orientation->addWidget(parallel_);
        v->addLayout(orientation);
        // A second group of its own, so the two choices don't exclude each other.
        auto* positions = new QWidget(box);
        auto* h = new QHBoxLayout(positions);
        h->setContentsMargins(0, 0, 0, 0);
        onLine_ = named(new QRadioButton(QStringLiteral("On the line"), positions), "labelOnLine");
        aboveLine_ = named(new QRadioButton(QStringLiteral("Above the line"), positions), "labelAboveLine");
        belowLine_ = named(new QRadioButton(QStringLiteral("Below the line"), positions), "labelBelowLine");
        // A position that is neither above nor below shows as On the line, so one of the three
        // buttons is checked in every case.
        const int32_t p = line ? line->position() : kLineLabelOn;
        (p == kLineLabelAbove ? aboveLine_ : p == kLineLabelBelow ? belowLine_
                                                                  : onLine_)
            ->setChecked(true);
        for (QRadioButton* b : {onLine_, aboveLine_, belowLine_}) h->addWidget(b);
        v->addWidget(positions);
        offsetRow(line ? line->offset() : 0);
    } else {
        auto area = placement.query<IPolygonLabelPlacement>();
        interior_ = named(new QRadioButton(QStringLiteral("Horizontal, in the interior of the feature"), box), "labelInterior");
        alwaysInside_ = named(new QRadioButton(QStringLiteral("Horizontal, only where the label fits wholly inside"), box),
                              "labelAlwaysInside");
        (area && area->alwaysInside() ? alwaysInside_ : interior_)->setChecked(true);
        v->addWidget(interior_);
        v->addWidget(alwaysInside_);
    }
    return box;
}

void LayerLabelsPage::showSymbol()
{
    // The old value is restored, not simply set to false, because Activate calls this in the
    // middle of its own filling and must stay in that state afterwards.
    const bool was = filling_;
    filling_ = true;
    const TextFont f = symbol_->font();
    font_->setCurrentFont(QFont(QString::fromStdString(f.name)));
    size_->setValue(f.size);
    color_->setColor(ColorFromColorref(symbol_->color()));
    symbolButton_->setSymbol(symbol_.get());
    filling_ = was;
}

void LayerLabelsPage::takeSymbolBoxes()
{
    // The working symbol may be the selector's answer, held elsewhere too: a copy takes the change.
    ComPtr<ITextSymbol> copy = kv::engine::cartoxml::copyAs<ITextSymbol>(symbol_.get());
    // Without a copy the edit is dropped and the old working symbol stays, so that a shared symbol
    // is not changed in place.
    if (!copy) return;
    // Starts from the symbol's present font, so that whatever the boxes do not show is kept.
    TextFont f = copy->font();
    f.name = font_->currentFont().family().toStdString();
    f.size = size_->value();
    copy->setFont(f);
    copy->setColor(ColorrefFromColor(color_->color()));
    symbol_ = copy;
    symbolButton_->setSymbol(symbol_.get());
}

// Asks through selectSymbol when it is set, otherwise through a selector made here. A null answer
// means that no symbol was chosen, which is also the result when no selector can be made.
ComPtr<ISymbol> LayerLabelsPage::chooseSymbol(ISymbol* current)
{
    QWidget* parent = parent_ ? parent_->window() : nullptr;
    if (selectSymbol) return selectSymbol(parent, "TextSymbol", current);
    ComPtr<ISymbolSelector> selector = CreateSymbolSelector();
    return selector ? SelectSymbol(selector.get(), parent, "Text", "TextSymbol", current) : ComPtr<ISymbol>();
}

bool LayerLabelsPage::Apply()
{
    // A page that was never activated has nothing to write. The same holds once its widget is
    // gone: parent_ is then null, and the plain box pointers must not be used.
    if (!parent_ || !layer_) return true;
    double maximum = 0, minimum = 0;
    // With the layer's range chosen, both limits stay 0 and what stands in the limit boxes is
    // neither checked nor stored.
    if (ownScales_->isChecked()) {
        maximum = typedScale(outBeyond_);
        minimum = typedScale(inBeyond_);
        // The limits are compared only when there is a zoomed-out limit, as 0 means none. Out
        // 10000 with in 50000 is refused; 5000 in both passes, and so does an empty out box with
        // any valid in limit.
        QString problem;
        if (maximum < 0 || minimum < 0) problem = QStringLiteral("A scale is a number above 0, such as 25000.");
        else if (maximum > 0 && minimum > maximum)
            problem = QStringLiteral("The labels would never be shown: the zoomed-in limit 1:%1 must be a smaller number "
                                     "than the zoomed-out limit 1:%2.")
                          .arg(scaleLimitText(minimum), scaleLimitText(maximum));
        if (!problem.isEmpty()) {
            kv::framework::UiSeam::messageBox(problem, QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING,
                                              parent_);
            // Left before anything is built, so the layer keeps its present labels.
            return false;
        }
    }
    // New objects: draw copies and other holders of the old ones keep them unchanged.
    ComPtr<ILabelProperties> props =
        props_ ? kv::engine::cartoxml::copyAs<ILabelProperties>(props_.get()) : ComPtr<ILabelProperties>();
    if (!props) props = ComPtr<ILabelProperties>(static_cast<ILabelProperties*>(kv::com::make<kv::engine::LabelProperties>().get()));
    props->setEnabled(enabled_->isChecked());
    props->setFieldName(field_->currentText().toStdString());
    // The layer gets a symbol apart from the page's working one; if copying fails, it gets the
    // working symbol itself.
    ComPtr<ITextSymbol> symbol = kv::engine::cartoxml::copyAs<ITextSymbol>(symbol_.get());
    props->setTextSymbol(symbol ? symbol.get() : symbol_.get());
    // Made afresh for kind_, so a stored placement of the wrong kind is replaced. The boxes read
    // in each branch are those buildPlacement made for that kind. If no placement can be made, the
    // copied settings keep the one they had.
    if (ComPtr<IUnknown> placement = kv::engine::makeLabelPlacement(kind_)) {
        if (auto point = placement.query<IPointLabelPlacement>()) {
            point->setPosition(pointPosition_->currentIndex());
            point->setOffset(offset_->value());
        } else if (auto line = placement.query<ILineLabelPlacement>()) {
            line->setAlongLine(parallel_->isChecked());
            line->setPosition(aboveLine_->isChecked() ? kLineLabelAbove : belowLine_->isChecked() ? kLineLabelBelow
                                                                                                  : kLineLabelOn);
            line->setOffset(offset_->value());
        } else if (auto area = placement.query<IPolygonLabelPlacement>()) {
            area->setAlwaysInside(alwaysInside_->isChecked());
        }
        props->setPlacement(placement.get());
    }
    props->setUsesLayerScaleRange(layerScales_->isChecked());
    props->setMaximumScale(maximum);
    props->setMinimumScale(minimum);
    auto labels = kv::com::make<kv::engine::LayerLabels>();
    labels->setProperties(props.get());
    // Handed over last, when the properties are complete, so the layer does not see them half
    // filled.
    layer_->setLabels(static_cast<ILayerLabels*>(labels.get()));
    // The next Apply starts from what the layer now holds.
    props_ = props;
    return true;
}
