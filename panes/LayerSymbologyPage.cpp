/*
 * Lets the user choose how a feature layer is drawn (one symbol, unique values, graduated colours,
 * charts or dot density) and gives the layer a new renderer when the page is applied. SetObjects
 * must run first, since it finds the layer, its data and its symbol kind; Activate then builds the
 * five stacked pages and loadRenderer fills them from the layer's present renderer. Edits change
 * the page's own state, redraw the list concerned and end in changed(). filling_ is raised while
 * stored state is being shown in the controls, so that their signals do not count as edits. Apply
 * builds a renderer from the state of the chosen kind.
 */
#include "panes/LayerSymbologyPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "common/controls/CSymbolButton.h"
#include "common/controls/ColorRampCombo.h"
#include "common/controls/SymbolSelection.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/Classification.h"
#include "engine/carto/IChartRenderers.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/FieldValueScan.h"
#include "panes/SymbolFieldList.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/TypedNumber.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;
using kv::engine::ClassificationMethod;

namespace {

// Both class lists share this column order. The delegates, the edit handlers and classRow address
// columns by these numbers, so a reordering must also change the header texts in classTree.
constexpr int kSymbolColumn = 0;
constexpr int kRangeColumn = 1;  // the value of a unique class, the range of a graduated one
constexpr int kLabelColumn = 2;
// The upper limit of the class count box. A renderer loaded with more classes still shows them
// all; loadRenderer caps just the number in the box.
constexpr int kMaxClasses = 32;

// Parallel to kMethods: the row chosen in the method box is the index into that array, so both
// must keep the same length and order.
const char* const kMethodNames[] = {"Natural Breaks", "Equal Interval", "Quantile"};
constexpr ClassificationMethod kMethods[] = {ClassificationMethod::NaturalBreaks, ClassificationMethod::EqualInterval,
                                             ClassificationMethod::Quantile};

// Returns the widget it was given, with its own type, so that creating, naming and storing a
// control fit in one expression. The object name is also what Qt's findChild looks up.
template <class W>
W* namedWidget(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The page's own copy: symbols it hands on never belong to another renderer.
ComPtr<ISymbol> copySymbol(ISymbol* symbol)
{
    return symbol ? kv::engine::cartoxml::copyAs<ISymbol>(symbol) : ComPtr<ISymbol>();
}

// Colours a copy and leaves the symbol passed in as it was. This matters because one model symbol
// serves for many classes: colouring it directly would give every class the last colour. A null
// symbol gives null back.
ComPtr<ISymbol> recoloured(ISymbol* symbol, uint32_t colour)
{
    ComPtr<ISymbol> copy = copySymbol(symbol);
    if (copy) copy->setColor(colour);
    return copy;
}

// A bound as people read it: whole numbers without decimals, others with
// about six significant digits.
QString boundText(double v)
{
    const QLocale locale;
    // Below 1e15 a whole double converts to a 64-bit integer exactly, so 250000 is shown without
    // decimals. Larger numbers go on to the fixed format below.
    if (std::trunc(v) == v && std::abs(v) < 1e15) return locale.toString(qlonglong(v));
    const double magnitude = v == 0 ? 0 : std::floor(std::log10(std::abs(v)));
    // Decimals shrink as the number grows. For 1234.5 the magnitude is 3, which gives 2 decimals
    // and 1234.50 (plus the locale's grouping); for 0.01234 it is -2, which gives 7 decimals. The
    // clamp stops large numbers from asking for a negative count and tiny ones from running past
    // 10.
    const int decimals = std::clamp(5 - int(magnitude), 0, 10);
    return locale.toString(v, 'f', decimals);
}


// The returned name is both the kind handed to the symbol selector and the key the page compares
// against when it enables dot density and area backgrounds or picks a plain symbol. A changed
// spelling here must be changed in those comparisons too. A geometry that is neither point nor
// line counts as an area.
std::string symbolKindOf(int32_t geometryKind)
{
    switch (geometryKind) {
    case kGeometryPoint:
        return "MarkSymbol";
    case kGeometryLine:
        return "LineSymbol";
    default:
        return "FillSymbol";
    }
}

// Columns that cannot be typed into: the symbol opens the selector instead.
class NoEditorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With no editor the view cannot start editing in this column, although the row itself is
    // flagged editable for the sake of its label. The double click still reaches the tree's
    // itemDoubleClicked signal, which the page uses to open the selector.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The range column of the class list: the user types the upper bound alone.
class UpperBoundDelegate : public QStyledItemDelegate {
public:
    // The delegate knows nothing of the classes: text gives the string to edit for a row, and
    // commit receives what was typed. Both run for as long as the delegate lives, so whatever they
    // capture must live as long; here that is the page.
    UpperBoundDelegate(QObject* parent, std::function<QString(int)> text, std::function<void(int, const QString&)> commit)
        : QStyledItemDelegate(parent), text_(std::move(text)), commit_(std::move(commit))
    {
    }
    // Replaces the default text, which would be the whole range such as "0 - 10", with the upper
    // bound by itself.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(text_(index.row()));
    }
    // The typed text goes to commit_ and is not written to the model. If setUpperBound refuses it,
    // the cell therefore still shows the old range; if it accepts, fillClassList writes the new
    // one.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) commit_(index.row(), line->text());
    }

private:
    std::function<QString(int)> text_;
    std::function<void(int, const QString&)> commit_;
};

// Builds the three-column list shared by the unique and graduated pages; middle is the heading of
// the column that differs between them. The caller decides what may be edited in that column by
// setting its delegate.
QTreeWidget* classTree(QWidget* parent, const char* name, const QString& middle)
{
    auto* tree = namedWidget(new QTreeWidget(parent), name);
    tree->setColumnCount(3);
    tree->setHeaderLabels({QStringLiteral("Symbol"), middle, QStringLiteral("Label")});
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    tree->setIconSize(QSize(36, 18));
    tree->header()->setSectionResizeMode(kSymbolColumn, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(kRangeColumn, QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(true);
    // A view does not take ownership of its delegates, so the tree is made the parent and deletes
    // the delegate along with itself.
    tree->setItemDelegateForColumn(kSymbolColumn, new NoEditorDelegate(tree));
    return tree;
}

// Constructing the item with the tree as its parent appends it, so rows appear in call order and
// the fill methods rely on that to match rows with classes. The setters emit itemChanged once the
// item is in the tree, which is why callers raise filling_ first.
QTreeWidgetItem* classRow(QTreeWidget* tree, ISymbol* symbol, const QString& middle, const QString& label)
{
    auto* item = new QTreeWidgetItem(tree);
    // The flag holds for the whole row. Which columns can really be typed into is decided by the
    // column delegates.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setIcon(kSymbolColumn, symbolRowIcon(symbol));
    item->setText(kRangeColumn, middle);
    item->setText(kLabelColumn, label);
    return item;
}

// The entry of a field box that names no field.
const QString kNoField = QStringLiteral("<None>");

// Fields whose values may name classes: numbers, text, dates; numbers only when asked.
void fillFields(QComboBox* box, IFeatureClass* fc, bool numericOnly)
{
    auto fields = fc ? fc->fields() : ComPtr<IFields>();
    for (int32_t i = 0; fields && i < fields->count(); ++i) {
        auto f = fields->field(i);
        if (!f) continue;
        const int32_t t = f->type();
        const bool usable = numericOnly ? kv::engine::isNumericFieldType(t)
                                        : kv::engine::isNumericFieldType(t) || kv::engine::isTextFieldType(t) ||
                                              kv::engine::isDateFieldType(t) || kv::engine::isBoolFieldType(t);
        if (usable) box->addItem(QString::fromStdString(f->name()));
    }
}

// A box offering no field first, then the fields.
void fillOptionalFields(QComboBox* box, IFeatureClass* fc, bool numericOnly)
{
    box->addItem(kNoField);
    fillFields(box, fc, numericOnly);
}

// The field a box names, "" for none.
std::string chosenField(const QComboBox* box)
{
    return box->currentIndex() <= 0 && box->itemText(0) == kNoField ? std::string() : box->currentText().toStdString();
}

// Shows the field a renderer names; a name the layer's data lacks is listed
// as it is, so that the renderer keeps it until the user chooses another.
void showField(QComboBox* box, const std::string& name)
{
    if (name.empty() && box->itemText(0) == kNoField) {
        box->setCurrentIndex(0);
        return;
    }
    const QString text = QString::fromStdString(name);
    // MatchFixedString ignores case, so a renderer that names "population" selects the entry
    // "POPULATION" and does not add a second one.
    int index = box->findText(text, Qt::MatchFixedString);
    if (index < 0 && !name.empty()) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Splits the comma-joined names that uniqueFields builds: "A,B" gives A and B. An empty string
// gives one empty element, so the result has at least one entry, and loadRenderer reads names[0]
// without a test. Blanks around a name are kept as part of it.
std::vector<std::string> splitFields(const std::string& names)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t comma = names.find(',', from);
        out.push_back(names.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// A size in points from 0 to maximum, kept to one decimal. Callers that need another lower limit
// set it afterwards, as the dot size does.
QDoubleSpinBox* pointsBox(QWidget* page, const char* name, double maximum)
{
    auto* box = namedWidget(new QDoubleSpinBox(page), name);
    box->setRange(0, maximum);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" pt"));
    return box;
}

// Creates a symbol of the class clsid and returns it through the interface the caller needs, so
// one helper serves fills, lines and markers.
template <class I>
ComPtr<I> plainSymbol(const CLSID& clsid, uint32_t colour)
{
    auto symbol = kv::com::createInstance<I>(clsid);
    symbol->setColor(colour);
    return symbol;
}

// Runs a read of field values, with a progress window that shows when the
// read takes a while and whose Cancel stops it.
template <class Read>
bool readWithProgress(QWidget* parent, IFeatureClass* fc, const std::string& field, Read&& read)
{
    std::unique_ptr<QProgressDialog> progress;
    const kv::engine::ScanProgress tick = [&](int64_t done) {
        // The dialog is made at the first report of progress, so a read that reports nothing
        // creates none and does not pay for counting the features.
        if (!progress) {
            // At least 1, because Qt shows a range of 0 to 0 as a busy indicator instead of a bar.
            // The count takes no filter while some reads pass the layer's definition query, so the
            // bar may end before it is full.
            const int total = std::max(1, fc->featureCount(nullptr));
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("Reading the values of %1...").arg(QString::fromStdString(field)),
                QStringLiteral("Cancel"), 0, total, parent);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(300);
        }
        // For a modal dialog setValue also processes pending events. That is what lets a click on
        // Cancel arrive during the read and be seen by wasCanceled on the next line.
        progress->setValue(int(std::min<int64_t>(done, progress->maximum())));
        return !progress->wasCanceled();
    };
    try {
        return read(tick);
    } catch (const kv::com::ComError& e) {
        kv::framework::UiSeam::messageBox(QString::fromStdString(e.text()), QString(), kv::framework::MB_OK, parent);
        return false;
    }
}

}  // namespace

// Takes the first object that is a map layer and looks no further: if that one is not a feature
// layer the page declines, even when a later object would do. A layer without a feature class is
// accepted, and Activate then greys the kinds that need data.
bool LayerSymbologyPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (o.query<IMapLayer>()) {
            layer_ = o.query<IFeatureLayer>();
            if (!layer_) return false;
            class_ = layer_->featureClass();
            symbolKind_ = symbolKindOf(layer_->geometryKind());
            return true;
        }
    return false;
}

void LayerSymbologyPage::Activate(QWidget* parent, const QRect&, bool)
{
    parent_ = parent;
    // Stays raised until the end of the method, because building the pages and loading the
    // renderer set many controls whose signals are already connected.
    filling_ = true;
    auto* layout = new QHBoxLayout(parent);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Show:"), parent));
    kinds_ = namedWidget(new QListWidget(parent), "rendererKind");
    kinds_->addItems({QStringLiteral("Single symbol"), QStringLiteral("Unique values"), QStringLiteral("Graduated colors"),
                      QStringLiteral("Charts"), QStringLiteral("Dot density")});
    kinds_->setFixedWidth(140);
    left->addWidget(kinds_);
    layout->addLayout(left);
    stack_ = new QStackedWidget(parent);
    // The pages go in at the same positions as the entries of kinds_, and both follow the values
    // of kind_ from kSingleSymbol to kDotDensity. One number thus serves as list row, stack index
    // and kind; a new kind must be added in the same place in each.
    stack_->addWidget(buildSinglePage());
    stack_->addWidget(buildUniquePage());
    stack_->addWidget(buildGraduatedPage());
    stack_->addWidget(buildChartPage());
    stack_->addWidget(buildDotPage());
    layout->addWidget(stack_, 1);
    // Classes, charts and dots need the layer's data; dots are scattered over areas.
    if (!class_)
        for (int row : {kUniqueValues, kGraduatedColours, kCharts, kDotDensity}) kinds_->item(row)->setFlags(Qt::NoItemFlags);
    if (symbolKind_ != "FillSymbol") kinds_->item(kDotDensity)->setFlags(Qt::NoItemFlags);
    // Needs the controls of all five pages, since it fills them whatever the renderer's kind is,
    // so it cannot move above the addWidget calls.
    loadRenderer();
    kinds_->setCurrentRow(kind_);
    stack_->setCurrentIndex(kind_);
    // Connected after the row has been set, so showing the layer's present kind does not run
    // setKind.
    QObject::connect(kinds_, &QListWidget::currentRowChanged, parent, [this](int row) { setKind(row); });
    filling_ = false;
}

QWidget* LayerSymbologyPage::buildSinglePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Draw all features with the same symbol."), page));
    auto* form = new QFormLayout;
    singleSymbol_ = namedWidget(new CSymbolButton(page), "singleSymbol");
    singleSymbol_->setFixedSize(120, 40);
    singleSymbol_->kind = symbolKind_;
    // The button's own widget and kind arguments are ignored: this symbol has the kind of the
    // layer's geometry, which chooseSymbol supplies.
    singleSymbol_->chooser = [this](QWidget*, const std::string&, ISymbol* current) { return chooseSymbol(current); };
    QObject::connect(singleSymbol_, &CSymbolButton::symbolChanged, page, [this] { changed(); });
    singleLabel_ = namedWidget(new QLineEdit(page), "singleLabel");
    QObject::connect(singleLabel_, &QLineEdit::textChanged, page, [this] { changed(); });
    form->addRow(QStringLiteral("Symbol:"), singleSymbol_);
    form->addRow(QStringLiteral("Label:"), singleLabel_);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* LayerSymbologyPage::buildUniquePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    uniqueField_ = namedWidget(new QComboBox(page), "uniqueField");
    fillFields(uniqueField_, class_.get(), false);
    // A value may be made of up to three fields' values.
    uniqueField2_ = namedWidget(new QComboBox(page), "uniqueField2");
    fillOptionalFields(uniqueField2_, class_.get(), false);
    uniqueField3_ = namedWidget(new QComboBox(page), "uniqueField3");
    fillOptionalFields(uniqueField3_, class_.get(), false);
    uniqueRamp_ = namedWidget(new ColorRampCombo(page), "uniqueRamp");
    uniqueRamp_->setRamp("Pastel");
    form->addRow(QStringLiteral("Value Field:"), uniqueField_);
    form->addRow(QStringLiteral("Second field:"), uniqueField2_);
    form->addRow(QStringLiteral("Third field:"), uniqueField3_);
    form->addRow(QStringLiteral("Color ramp:"), uniqueRamp_);
    layout->addLayout(form);
    valueList_ = classTree(page, "valueList", QStringLiteral("Value"));
    // The value is what features are matched by, so it cannot be typed over; just the label is
    // open to editing.
    valueList_->setItemDelegateForColumn(kRangeColumn, new NoEditorDelegate(valueList_));
    layout->addWidget(valueList_, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text, auto&& run) {
        // Passing page as the context object ends the connection when the page is destroyed, so
        // the captured this is not called for controls that are gone.
        auto* b = namedWidget(new QPushButton(text, page), name);
        QObject::connect(b, &QPushButton::clicked, page, run);
        buttons->addWidget(b);
    };
    button("addAllValues", QStringLiteral("Add All Values"), [this] { addAllValues(); });
    button("removeValue", QStringLiteral("Remove"), [this] { removeValues(false); });
    button("removeAllValues", QStringLiteral("Remove All"), [this] { removeValues(true); });
    buttons->addStretch(1);
    layout->addLayout(buttons);

    for (QComboBox* box : {uniqueField_, uniqueField2_, uniqueField3_})
        QObject::connect(box, &QComboBox::currentIndexChanged, page, [this] {
            if (filling_) return;
            // The values listed belong to the fields they were read from.
            values_.clear();
            fillValueList();
            changed();
        });
    QObject::connect(uniqueRamp_, &ColorRampCombo::rampChanged, page, [this] {
        if (!filling_) recolourValues();
    });
    QObject::connect(valueList_, &QTreeWidget::itemDoubleClicked, page,
                     [this](QTreeWidgetItem* item, int column) { onValueDoubleClicked(item, column); });
    QObject::connect(valueList_, &QTreeWidget::itemChanged, page,
                     [this](QTreeWidgetItem* item, int column) { onValueEdited(item, column); });
    return page;
}

QWidget* LayerSymbologyPage::buildGraduatedPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    classField_ = namedWidget(new QComboBox(page), "classField");
    fillFields(classField_, class_.get(), true);
    classNormalization_ = namedWidget(new QComboBox(page), "classNormalization");
    fillOptionalFields(classNormalization_, class_.get(), true);
    method_ = namedWidget(new QComboBox(page), "classMethod");
    for (const char* m : kMethodNames) method_->addItem(QString::fromLatin1(m));
    classCount_ = namedWidget(new QSpinBox(page), "classCount");
    classCount_->setRange(1, kMaxClasses);
    classCount_->setValue(5);
    classRamp_ = namedWidget(new ColorRampCombo(page, ColorRampCombo::Kinds::Smooth), "classRamp");
    form->addRow(QStringLiteral("Field:"), classField_);
    form->addRow(QStringLiteral("Normalization:"), classNormalization_);
    form->addRow(QStringLiteral("Method:"), method_);
    form->addRow(QStringLiteral("Classes:"), classCount_);
    form->addRow(QStringLiteral("Color ramp:"), classRamp_);
    layout->addLayout(form);
    classList_ = classTree(page, "classList", QStringLiteral("Range"));
    classList_->setItemDelegateForColumn(
        kRangeColumn,
        new UpperBoundDelegate(
            classList_,
            [this](int row) {
                // The editor gets up to 15 significant digits while the list shows about six.
                // Otherwise opening the editor on a bound like 1234.5678, shown as 1234.57, and
                // closing it again would store the rounded number.
                return row >= 0 && size_t(row) < breaks_.size() ? QLocale().toString(breaks_[size_t(row)].upper, 'g', 15)
                                                                : QString();
            },
            [this](int row, const QString& text) { setUpperBound(row, text); }));
    layout->addWidget(classList_, 1);

    // Shared by the controls that decide the class bounds. The ramp has its own handler because it
    // changes colours alone and must leave bounds and labels as they are.
    auto reclassify = [this] {
        if (!filling_) classify();
    };
    QObject::connect(classField_, &QComboBox::currentIndexChanged, page, reclassify);
    QObject::connect(classNormalization_, &QComboBox::currentIndexChanged, page, reclassify);
    QObject::connect(method_, &QComboBox::currentIndexChanged, page, reclassify);
    QObject::connect(classCount_, &QSpinBox::valueChanged, page, reclassify);
    QObject::connect(classRamp_, &ColorRampCombo::rampChanged, page, [this] {
        if (!filling_) recolourClasses();
    });
    QObject::connect(classList_, &QTreeWidget::itemDoubleClicked, page,
                     [this](QTreeWidgetItem* item, int column) { onClassDoubleClicked(item, column); });
    QObject::connect(classList_, &QTreeWidget::itemChanged, page,
                     [this](QTreeWidgetItem* item, int column) { onClassEdited(item, column); });
    return page;
}

// The renderer the layer has now, shown as it stands.
void LayerSymbologyPage::loadRenderer()
{
    ComPtr<IFeatureRenderer> renderer = layer_->renderer();
    kind_ = kSingleSymbol;
    ComPtr<ISymbol> first;
    // Charts and dots hand out drawing marks of their own, no symbol this page
    // can edit: their layers start from the kind's plain symbol.
    const bool editable = renderer && (renderer.query<ISimpleRenderer>() || renderer.query<IUniqueValueRenderer>() ||
                                       renderer.query<IClassBreaksRenderer>());
    // The first symbol that is not null becomes the single symbol. A layer switched from classes
    // to one symbol therefore starts with the look of its first class, and templateSymbol hands
    // the same symbol to new classes.
    if (editable)
        for (auto& s : renderer->symbols())
            if (s) {
                first = s;
                break;
            }
    singleSymbol_->setSymbol(copySymbol(first.get()).get());
    if (auto simple = renderer.query<ISimpleRenderer>()) {
        singleLabel_->setText(QString::fromStdString(simple->label()));
    } else if (auto unique = renderer.query<IUniqueValueRenderer>()) {
        kind_ = kUniqueValues;
        const std::vector<std::string> names = splitFields(unique->field());
        // A field the data lacks leaves this box without a selection, unlike the second and third
        // fields, for which showField adds the missing name.
        uniqueField_->setCurrentIndex(uniqueField_->findText(QString::fromStdString(names[0]), Qt::MatchFixedString));
        showField(uniqueField2_, names.size() > 1 ? names[1] : std::string());
        showField(uniqueField3_, names.size() > 2 ? names[2] : std::string());
        for (int32_t i = 0; i < unique->valueCount(); ++i)
            values_.push_back({unique->value(i), QString::fromStdString(unique->valueLabel(i)),
                               copySymbol(unique->valueSymbol(i).get())});
        others_ = {std::string(), QString::fromStdString(unique->defaultLabel()),
                   copySymbol(unique->defaultSymbol().get())};
        useOthers_ = unique->useDefaultSymbol();
    } else if (auto classes = renderer.query<IClassBreaksRenderer>()) {
        kind_ = kGraduatedColours;
        classField_->setCurrentIndex(classField_->findText(QString::fromStdString(classes->field()), Qt::MatchFixedString));
        showField(classNormalization_, classes->normalizationField());
        minimum_ = classes->minimumBreak();
        for (int32_t i = 0; i < classes->breakCount(); ++i)
            breaks_.push_back({classes->breakValue(i), QString::fromStdString(classes->breakLabel(i)),
                               copySymbol(classes->breakSymbol(i).get())});
        // Capped at the spin box's limit: a renderer with 40 classes shows 32 here, while breaks_
        // keeps all 40 until the classes are computed again.
        if (!breaks_.empty()) classCount_->setValue(std::min<int>(int(breaks_.size()), kMaxClasses));
        // A label that reads as its range moves with the range.
        for (size_t i = 0; i < breaks_.size(); ++i) breaks_[i].ownLabel = breaks_[i].label != rangeText(int(i));
    } else if (auto chart = renderer.query<IChartRenderer>()) {
        kind_ = kCharts;
        chart_ = kv::engine::cartoxml::copyAs<IChartRenderer>(chart.get());
    } else if (auto dots = renderer.query<IDotDensityRenderer>()) {
        kind_ = kDotDensity;
        dots_ = kv::engine::cartoxml::copyAs<IDotDensityRenderer>(dots.get());
    }
    // A kind of its own: shown as one symbol and kept until the user changes it.
    if (kind_ == kCharts && !chart_) kind_ = kSingleSymbol;
    if (kind_ == kDotDensity && !dots_) kind_ = kSingleSymbol;
    // Also done for layers of another kind: chart_ and dots_ must exist from here on, since the
    // show and store methods use them without a test.
    if (!chart_) {
        chart_ = kv::com::createInstance<IChartRenderer>(kv::engine::CLSID_ChartRenderer);
        if (symbolKind_ == "FillSymbol")
            chart_->setBackgroundSymbol(
                plainSymbol<IFillSymbol>(kv::engine::CLSID_SimpleFillSymbol, kv::engine::colorRef(240, 240, 225)).get());
    }
    if (!dots_) {
        dots_ = kv::com::createInstance<IDotDensityRenderer>(kv::engine::CLSID_DotDensityRenderer);
        dots_->setBackgroundSymbol(
            plainSymbol<IFillSymbol>(kv::engine::CLSID_SimpleFillSymbol, kv::engine::colorRef(255, 255, 255)).get());
    }
    showChart();
    showDots();
    if (!singleSymbol_->symbol()) {
        // A renderer without symbols: the kind's plain symbol.
        const CLSID& clsid = symbolKind_ == "MarkSymbol"   ? kv::engine::CLSID_SimpleMarkerSymbol
                             : symbolKind_ == "LineSymbol" ? kv::engine::CLSID_SimpleLineSymbol
                                                           : kv::engine::CLSID_SimpleFillSymbol;
        singleSymbol_->setSymbol(kv::com::createInstance<ISymbol>(clsid).get());
    }
    // Values without a class of their own are grey unless the layer says otherwise.
    if (!others_.symbol) others_.symbol = recoloured(singleSymbol_->symbol().get(), kv::engine::colorRef(210, 210, 210));
    if (others_.label.isEmpty()) others_.label = QStringLiteral("<all other values>");
    fillValueList();
    fillClassList();
}

// The common end of each edit. changed_ tells Apply that there is something to build, and
// MarkDirty tells the host of the page. Calling it more than once for one edit does no harm.
void LayerSymbologyPage::changed()
{
    if (filling_) return;
    changed_ = true;
    MarkDirty();
}

// Switching kinds keeps the state of the kind left behind, so going back shows it again. The range
// test also drops the row -1 that a list reports when nothing is current.
void LayerSymbologyPage::setKind(int kind)
{
    if (kind < kSingleSymbol || kind > kDotDensity || kind == kind_) return;
    kind_ = kind;
    stack_->setCurrentIndex(kind);
    // Graduated colours show classes of the first numeric field at once.
    if (kind == kGraduatedColours && breaks_.empty() && classField_->count() > 0) classify();
    changed();
}

ComPtr<ISymbol> LayerSymbologyPage::chooseSymbol(ISymbol* current) { return chooseSymbolOf(symbolKind_, current); }

// A null result means that no symbol was chosen, and the double-click handlers then leave the
// class as it is. When selectSymbol is set it is called in place of the selector dialog.
ComPtr<ISymbol> LayerSymbologyPage::chooseSymbolOf(const std::string& kind, ISymbol* current)
{
    QWidget* parent = parent_ ? parent_->window() : nullptr;
    if (selectSymbol) return selectSymbol(parent, kind, current);
    ComPtr<ISymbolSelector> selector = CreateSymbolSelector();
    return selector ? SelectSymbol(selector.get(), parent, "", kind, current) : ComPtr<ISymbol>();
}

// A small symbol button for a kind that need not match the layer's geometry, such as the outline
// of a chart on a point layer. Its chooser passes on the kind the button gives it.
CSymbolButton* LayerSymbologyPage::symbolButton(QWidget* page, const char* name, const std::string& kind)
{
    auto* button = namedWidget(new CSymbolButton(page), name);
    button->setFixedSize(80, 28);
    button->kind = kind;
    button->chooser = [this](QWidget*, const std::string& k, ISymbol* current) { return chooseSymbolOf(k, current); };
    return button;
}

// New classes are modelled on the single symbol, so a size or outline set there carries over to
// them. This is the button's symbol and no copy; callers go through recoloured, which copies it.
ComPtr<ISymbol> LayerSymbologyPage::templateSymbol() { return singleSymbol_->symbol(); }

// Unique values.

void LayerSymbologyPage::fillValueList()
{
    // The earlier value is put back at the end instead of false, because loadRenderer calls this
    // while filling_ is already raised and must stay so.
    const bool was = filling_;
    filling_ = true;
    valueList_->clear();
    QTreeWidgetItem* others = classRow(valueList_, others_.symbol.get(), QStringLiteral("<all other values>"), others_.label);
    others->setFlags(others->flags() | Qt::ItemIsUserCheckable);
    others->setCheckState(kSymbolColumn, useOthers_ ? Qt::Checked : Qt::Unchecked);
    for (const ValueClass& v : values_)
        classRow(valueList_, v.symbol.get(), v.value.empty() ? QStringLiteral("<Null>") : QString::fromStdString(v.value),
                 v.label);
    filling_ = was;
}

// The field names joined with commas, as the renderer takes them and splitFields reads them. Boxes
// without a choice are skipped, so A, <None>, C gives "A,C", and C appears in the second box when
// that renderer is loaded again. Without a first field the result is empty, whatever the others
// say.
std::string LayerSymbologyPage::uniqueFields() const
{
    std::string names = uniqueField_->currentText().toStdString();
    if (names.empty()) return names;
    for (const QComboBox* box : {uniqueField2_, uniqueField3_})
        if (const std::string more = chosenField(box); !more.empty()) names += "," + more;
    return names;
}

// Appends a class for each value found that is not listed yet. Until the read has finished nothing
// on the page is changed, so a cancelled or failed read leaves the list as it was.
void LayerSymbologyPage::addAllValues()
{
    const std::string field = uniqueFields();
    if (!class_ || field.empty()) return;
    kv::engine::DistinctValues found;
    const std::vector<std::string> fields = splitFields(field);
    // The layer's definition query is passed along, so that values of features the layer leaves
    // out do not become classes.
    const bool read = readWithProgress(parent_, class_.get(), field, [&](const kv::engine::ScanProgress& tick) {
        if (fields.size() == 1)
            return kv::engine::ReadDistinctValues(class_.get(), field, layer_->definitionQuery(), found, tick);
        // Several fields: a value is their texts joined as the renderer joins them.
        std::vector<std::string> keys;
        const bool done = kv::engine::ReadDistinctKeys(class_.get(), fields, kValueFieldSeparator,
                                                       layer_->definitionQuery(), keys, tick);
        for (auto& k : keys) found.values.emplace_back(std::move(k));
        return done;
    });
    if (!read) return;
    // Values already listed keep their symbols and labels; NULL (and empty
    // text, which reads the same) becomes one class.
    std::vector<std::string> added;
    // Compares texts and looks at the new values as well as the listed ones, so two values that
    // read the same become one class. Without the second test an empty text found beside a NULL
    // would be added twice.
    auto listed = [&](const std::string& value) {
        return std::any_of(values_.begin(), values_.end(), [&](const ValueClass& v) { return v.value == value; }) ||
               std::find(added.begin(), added.end(), value) != added.end();
    };
    if (found.nullCount > 0 && !listed("")) added.emplace_back();
    for (const auto& v : found.values) {
        std::string text = kv::engine::toText(v);
        if (!listed(text)) added.push_back(std::move(text));
    }
    if (added.empty()) return;
    const size_t before = values_.size();
    // Colours are drawn for the old and new classes together, and the new ones take those after
    // the old. With 3 listed and 4 added the ramp gives 7 colours and the new classes get numbers
    // 3 to 6; the first three keep the symbols they have.
    const auto colours = uniqueRamp_->ramp().colors(int(before + added.size()));
    ComPtr<ISymbol> model = templateSymbol();
    for (size_t i = 0; i < added.size(); ++i) {
        const QString label = added[i].empty() ? QStringLiteral("<Null>") : QString::fromStdString(added[i]);
        values_.push_back({added[i], label, recoloured(model.get(), colours[before + i])});
    }
    fillValueList();
    changed();
}

// Marks the rows to go and then copies the rest, because erasing while walking the selection would
// shift the rows still to be looked up. The class for all other values has no entry in gone and so
// stays, even when it is selected or all is true.
void LayerSymbologyPage::removeValues(bool all)
{
    std::vector<bool> gone(values_.size(), all);
    for (QTreeWidgetItem* item : valueList_->selectedItems()) {
        const int row = valueList_->indexOfTopLevelItem(item) - 1;  // row 0: all other values
        if (row >= 0 && size_t(row) < gone.size()) gone[size_t(row)] = true;
    }
    std::vector<ValueClass> kept;
    for (size_t i = 0; i < values_.size(); ++i)
        if (!gone[i]) kept.push_back(values_[i]);
    // Nothing was marked, for example with no selection or just row 0 selected, so the page is not
    // marked as changed.
    if (kept.size() == values_.size()) return;
    values_ = std::move(kept);
    fillValueList();
    changed();
}

// Recolours a copy of each class's own symbol, not of the model, so symbols chosen one by one keep
// their other properties. The symbol for all other values is not part of the ramp and stays.
void LayerSymbologyPage::recolourValues()
{
    if (values_.empty()) return;
    const auto colours = uniqueRamp_->ramp().colors(int(values_.size()));
    for (size_t i = 0; i < values_.size(); ++i) values_[i].symbol = recoloured(values_[i].symbol.get(), colours[i]);
    fillValueList();
    changed();
}

void LayerSymbologyPage::onValueDoubleClicked(QTreeWidgetItem* item, int column)
{
    if (column != kSymbolColumn) return;
    const int row = valueList_->indexOfTopLevelItem(item);
    // A row equal to values_.size() is valid here, because row 0 is taken by all other values:
    // with 3 values the rows run from 0 to 3.
    if (row < 0 || size_t(row) > values_.size()) return;
    ValueClass& target = row == 0 ? others_ : values_[size_t(row - 1)];
    ComPtr<ISymbol> chosen = chooseSymbol(target.symbol.get());
    // Getting the same object back counts as no change and does not make the page dirty.
    if (!chosen || kv::com::sameObject(chosen, target.symbol)) return;
    target.symbol = chosen;
    fillValueList();
    changed();
}

// Receives the tree's itemChanged, which also fires when code sets texts or icons; hence the test
// of filling_. The list is not rebuilt, as the row already shows what the user entered, and
// rebuilding would delete the item while its signal is being handled.
void LayerSymbologyPage::onValueEdited(QTreeWidgetItem* item, int column)
{
    if (filling_) return;
    const int row = valueList_->indexOfTopLevelItem(item);
    if (row < 0 || size_t(row) > values_.size()) return;
    // A change in the symbol column of row 0 is its check box, which turns the symbol for all
    // other values on or off. Other rows have no check box.
    if (row == 0 && column == kSymbolColumn) {
        useOthers_ = item->checkState(kSymbolColumn) == Qt::Checked;
        changed();
    } else if (column == kLabelColumn) {
        (row == 0 ? others_ : values_[size_t(row - 1)]).label = item->text(kLabelColumn);
        changed();
    }
}

// Graduated colours.

// The numbers classified: the field's values, divided by the normalisation
// field's when one is chosen, as the renderer divides them when it draws.
bool LayerSymbologyPage::readNumbers(const std::string& field)
{
    const std::string divisor = chosenField(classNormalization_);
    const std::string key = divisor.empty() ? field : field + "/" + divisor;
    if (key == numbersField_) return true;
    // Read into a local vector, so a cancelled read cannot leave numbers_ half filled while
    // numbersField_ still names the complete earlier set.
    std::vector<double> numbers;
    const bool read = readWithProgress(parent_, class_.get(), field, [&](const kv::engine::ScanProgress& tick) {
        return kv::engine::ReadNormalisedNumbers(class_.get(), field, divisor, layer_->definitionQuery(), numbers, tick);
    });
    if (!read) return false;
    numbers_ = std::move(numbers);
    numbersField_ = key;
    return true;
}

// Computes the classes anew from the field, method and count chosen. Earlier bounds, symbols and
// typed labels are dropped, since they belong to ranges that no longer exist. It returns without
// touching breaks_ when there is no data, no field, or the read did not finish.
void LayerSymbologyPage::classify()
{
    const std::string field = classField_->currentText().toStdString();
    if (!class_ || field.empty() || !readNumbers(field)) return;
    // A box without a selection reports -1, which the clamp turns into the first method.
    const int method = std::clamp(method_->currentIndex(), 0, int(std::size(kMethods)) - 1);
    const kv::engine::Classification c = kv::engine::Classify(numbers_, kMethods[method], classCount_->value());
    minimum_ = c.minimum;
    // Sized by the breaks returned and not by the count asked for, so the two may differ without
    // reading past the colours.
    const auto colours = classRamp_->ramp().colors(int(c.breaks.size()));
    ComPtr<ISymbol> model = templateSymbol();
    breaks_.clear();
    for (size_t i = 0; i < c.breaks.size(); ++i) breaks_.push_back({c.breaks[i], {}, recoloured(model.get(), colours[i])});
    // The new classes come without label text, so this must run before the list is filled.
    relabelClasses();
    fillClassList();
    changed();
}

// A class stores just its upper bound; the lower one is the bound of the class before, or minimum_
// for the first. With a minimum of 0 and bounds 10 and 20 the texts are "0 - 10" and "10 - 20". A
// row out of range gives an empty text.
QString LayerSymbologyPage::rangeText(int row) const
{
    if (row < 0 || size_t(row) >= breaks_.size()) return {};
    const double lower = row == 0 ? minimum_ : breaks_[size_t(row - 1)].upper;
    return boundText(lower) + QStringLiteral(" - ") + boundText(breaks_[size_t(row)].upper);
}

// Goes over all classes, because moving one bound alters two ranges: with bounds 10 and 20,
// raising the first to 12 gives "0 - 12" and also "12 - 20". Labels the user typed are left alone.
void LayerSymbologyPage::relabelClasses()
{
    for (size_t i = 0; i < breaks_.size(); ++i)
        if (!breaks_[i].ownLabel) breaks_[i].label = rangeText(int(i));
}

void LayerSymbologyPage::fillClassList()
{
    const bool was = filling_;
    filling_ = true;
    // Rows are kept while their number stays, so an edit in progress keeps its row.
    if (classList_->topLevelItemCount() != int(breaks_.size())) {
        classList_->clear();
        // Rows are added empty here, since the loop below writes the icon and texts for new and
        // kept rows alike.
        for (size_t i = 0; i < breaks_.size(); ++i) classRow(classList_, nullptr, {}, {});
    }
    for (size_t i = 0; i < breaks_.size(); ++i) {
        QTreeWidgetItem* item = classList_->topLevelItem(int(i));
        item->setIcon(kSymbolColumn, symbolRowIcon(breaks_[i].symbol.get()));
        item->setText(kRangeColumn, rangeText(int(i)));
        item->setText(kLabelColumn, breaks_[i].label);
    }
    filling_ = was;
}

void LayerSymbologyPage::recolourClasses()
{
    if (breaks_.empty()) return;
    const auto colours = classRamp_->ramp().colors(int(breaks_.size()));
    for (size_t i = 0; i < breaks_.size(); ++i) breaks_[i].symbol = recoloured(breaks_[i].symbol.get(), colours[i]);
    fillClassList();
    changed();
}

void LayerSymbologyPage::onClassDoubleClicked(QTreeWidgetItem* item, int column)
{
    const int row = classList_->indexOfTopLevelItem(item);
    if (column != kSymbolColumn || row < 0 || size_t(row) >= breaks_.size()) return;
    BreakClass& target = breaks_[size_t(row)];
    ComPtr<ISymbol> chosen = chooseSymbol(target.symbol.get());
    if (!chosen || kv::com::sameObject(chosen, target.symbol)) return;
    target.symbol = chosen;
    fillClassList();
    changed();
}

void LayerSymbologyPage::onClassEdited(QTreeWidgetItem* item, int column)
{
    // Range texts change through the delegate and setUpperBound, so an itemChanged for another
    // column needs no handling here.
    if (filling_ || column != kLabelColumn) return;
    const int row = classList_->indexOfTopLevelItem(item);
    if (row < 0 || size_t(row) >= breaks_.size()) return;
    breaks_[size_t(row)].label = item->text(kLabelColumn);
    // From now on relabelClasses leaves this label as typed, even when the bounds move. New
    // classes from classify start again with automatic labels.
    breaks_[size_t(row)].ownLabel = true;
    changed();
}

// A class's upper bound typed by the user: a number above the bound before
// it and below the one after, so the classes stay in ascending order.
bool LayerSymbologyPage::setUpperBound(int row, const QString& text)
{
    if (row < 0 || size_t(row) >= breaks_.size()) return false;
    double v = 0;
    if (!kv::framework::ReadTypedNumber(text, v)) {
        kv::framework::UiSeam::messageBox(QStringLiteral("\"%1\" is not a number.").arg(text), QString(),
                                          kv::framework::MB_OK, parent_);
        return false;
    }
    const bool first = row == 0;
    const double below = first ? minimum_ : breaks_[size_t(row - 1)].upper;
    const bool last = size_t(row) + 1 == breaks_.size();
    // The last class has no bound above it; the 0 is just a filler that the test below skips
    // through last.
    const double above = last ? 0 : breaks_[size_t(row + 1)].upper;
    // The first class may end exactly at the minimum, as it then still holds that one value; a
    // later class must end above the one before or it would be empty. With a minimum of 0 and
    // bounds 10, 20 and 30, the second bound may lie between 10 and 30, both excluded.
    if ((first ? v < below : v <= below) || (!last && v >= above)) {
        const QString range = last ? QStringLiteral("above %1").arg(boundText(below))
                                   : QStringLiteral("between %1 and %2").arg(boundText(below), boundText(above));
        kv::framework::UiSeam::messageBox(
            QStringLiteral("The classes must rise from one to the next: enter a value %1.").arg(range), QString(),
            kv::framework::MB_OK, parent_);
        return false;
    }
    // Committing the bound as it stands is accepted without marking the page as changed.
    if (v == breaks_[size_t(row)].upper) return true;
    breaks_[size_t(row)].upper = v;
    relabelClasses();
    fillClassList();
    changed();
    return true;
}

// Returns true when there is nothing to do or the layer has its new renderer, and false after a
// message when something is missing or fails. After false changed_ is still set, so the user can
// complete the page and apply again.
bool LayerSymbologyPage::Apply()
{
    // Leaving here without edits is also what preserves a renderer of a kind this page does not
    // know: it is shown as one symbol and would otherwise be replaced by one.
    if (!changed_ || !layer_) return true;
    auto refuse = [this](const QString& text) {
        kv::framework::UiSeam::messageBox(text, QString(), kv::framework::MB_OK, parent_);
        return false;
    };
    // The renderer is built completely before the layer sees it, so a refusal on the way leaves
    // the layer drawing as before. The symbols put in are copies, so that editing the page after
    // applying does not alter the map.
    ComPtr<IFeatureRenderer> renderer;
    try {
        if (kind_ == kSingleSymbol) {
            auto simple = kv::com::createInstance<ISimpleRenderer>(kv::engine::CLSID_SimpleRenderer);
            simple->setSymbol(copySymbol(singleSymbol_->symbol().get()).get());
            simple->setLabel(singleLabel_->text().toStdString());
            renderer = simple.query<IFeatureRenderer>();
        } else if (kind_ == kUniqueValues) {
            const std::string field = uniqueFields();
            if (field.empty()) return refuse(QStringLiteral("Choose the field whose values get symbols of their own."));
            auto unique = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
            unique->setField(field);
            for (const ValueClass& v : values_)
                unique->addValue(v.value, v.label.toStdString(), copySymbol(v.symbol.get()).get());
            unique->setDefaultSymbol(copySymbol(others_.symbol.get()).get());
            unique->setUseDefaultSymbol(useOthers_);
            unique->setDefaultLabel(others_.label.toStdString());
            renderer = unique.query<IFeatureRenderer>();
        } else if (kind_ == kGraduatedColours) {
            const std::string field = classField_->currentText().toStdString();
            if (field.empty())
                return refuse(QStringLiteral("Choose a numeric field whose values are divided into classes."));
            if (breaks_.empty())
                return refuse(QStringLiteral("The field \"%1\" holds no numbers to divide into classes.")
                                  .arg(QString::fromStdString(field)));
            auto classes = kv::com::createInstance<IClassBreaksRenderer>(kv::engine::CLSID_ClassBreaksRenderer);
            classes->setField(field);
            classes->setNormalizationField(chosenField(classNormalization_));
            classes->setMinimumBreak(minimum_);
            // The number of breaks is set first, because the loop then addresses each break by its
            // index.
            classes->setBreakCount(int32_t(breaks_.size()));
            for (size_t i = 0; i < breaks_.size(); ++i) {
                classes->setBreakValue(int32_t(i), breaks_[i].upper);
                classes->setBreakLabel(int32_t(i), breaks_[i].label.toStdString());
                classes->setBreakSymbol(int32_t(i), copySymbol(breaks_[i].symbol.get()).get());
            }
            renderer = classes.query<IFeatureRenderer>();
        } else if (kind_ == kCharts) {
            if (chart_->fieldCount() == 0) return refuse(QStringLiteral("Add the numeric fields the charts show."));
            // The size field is "" until the user picks one, since showChart leaves that box
            // without a selection for an empty name.
            if (chart_->sizeMode() == kChartSizeByField && chart_->sizeField().empty())
                return refuse(QStringLiteral("Choose the field that gives each chart its size."));
            // The layer gets a copy and chart_ stays with the page, so storeChart can go on
            // changing it after an apply.
            renderer = kv::engine::cartoxml::copyAs<IFeatureRenderer>(chart_.get());
        } else {
            if (dots_->fieldCount() == 0) return refuse(QStringLiteral("Add the numeric fields the dots stand for."));
            renderer = kv::engine::cartoxml::copyAs<IFeatureRenderer>(dots_.get());
        }
        if (!renderer) return refuse(QStringLiteral("The symbology could not be copied to the layer."));
        layer_->setRenderer(renderer.get());
    } catch (const kv::com::ComError& e) {
        return refuse(QString::fromStdString(e.text()));
    }
    changed_ = false;
    return true;
}

// Charts.

QWidget* LayerSymbologyPage::buildChartPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* top = new QFormLayout;
    chartKind_ = namedWidget(new QComboBox(page), "chartKind");
    // The row is stored as the chart kind itself, so the entries must keep the order of the values
    // from kChartPie to kChartStacked.
    chartKind_->addItems({QStringLiteral("Pie"), QStringLiteral("Bar"), QStringLiteral("Stacked bar")});
    chartRamp_ = namedWidget(new ColorRampCombo(page), "chartRamp");
    chartRamp_->setRamp("Bold");
    top->addRow(QStringLiteral("Chart:"), chartKind_);
    top->addRow(QStringLiteral("Color ramp:"), chartRamp_);
    left->addLayout(top);
    chartFields_ = new SymbolFieldList(page, "chartFields", class_.get());
    chartFields_->choose = [this](ISymbol* current) { return chooseSymbolOf("FillSymbol", current); };
    // Gives the symbol for the field at position index. Asking for at least 6 colours means the
    // first six fields pick from one and the same set, whatever their number: index 2 takes number
    // 2 of 6, and index 7 takes number 7 of 8.
    chartFields_->make = [this](int index) {
        const auto colours = chartRamp_->ramp().colors(std::max(index + 1, 6));
        return plainSymbol<ISymbol>(kv::engine::CLSID_SimpleFillSymbol, colours[size_t(index)]);
    };
    left->addWidget(chartFields_, 1);
    layout->addLayout(left, 1);

    auto* form = new QFormLayout;
    chartSize_ = pointsBox(page, "chartSize", 4096);
    chartSizeMode_ = namedWidget(new QComboBox(page), "chartSizeMode");
    // These rows are stored as the size mode, so their order must match its constants,
    // kChartSizeBySum and kChartSizeByField among them.
    chartSizeMode_->addItems({QStringLiteral("Fixed size"), QStringLiteral("By the sum of the fields"),
                              QStringLiteral("By a field")});
    chartSizeField_ = namedWidget(new QComboBox(page), "chartSizeField");
    fillFields(chartSizeField_, class_.get(), true);
    chartMaximum_ = namedWidget(new QDoubleSpinBox(page), "chartMaximum");
    chartMaximum_->setRange(0, 1e15);
    chartMaximum_->setDecimals(4);
    // Qt shows this text in place of the box's minimum, so a maximum of 0 reads as "None".
    chartMaximum_->setSpecialValueText(QStringLiteral("None"));
    auto* fromData = namedWidget(new QPushButton(QStringLiteral("From Data"), page), "chartMaximumFromData");
    auto* maximumRow = new QHBoxLayout;
    maximumRow->addWidget(chartMaximum_, 1);
    maximumRow->addWidget(fromData);
    chartNormalization_ = namedWidget(new QComboBox(page), "chartNormalization");
    fillOptionalFields(chartNormalization_, class_.get(), true);
    barWidth_ = pointsBox(page, "barWidth", 1000);
    barGap_ = pointsBox(page, "barGap", 1000);
    startAngle_ = namedWidget(new QDoubleSpinBox(page), "startAngle");
    startAngle_->setRange(-360, 360);
    startAngle_->setDecimals(1);
    startAngle_->setSuffix(QStringLiteral("°"));
    // Lays out a check box with a symbol button beside it. The two members are taken by reference
    // because the lambda creates the widgets and stores them there.
    auto optionalSymbol = [&](QCheckBox*& on, CSymbolButton*& button, const char* name, const char* onName,
                              const QString& text, const std::string& kind) {
        on = namedWidget(new QCheckBox(text, page), onName);
        button = symbolButton(page, name, kind);
        auto* row = new QHBoxLayout;
        row->addWidget(on, 1);
        row->addWidget(button);
        form->addRow(row);
    };
    form->addRow(QStringLiteral("Size:"), chartSize_);
    form->addRow(QStringLiteral("Size by:"), chartSizeMode_);
    form->addRow(QStringLiteral("Size field:"), chartSizeField_);
    form->addRow(QStringLiteral("Maximum value:"), maximumRow);
    form->addRow(QStringLiteral("Normalization:"), chartNormalization_);
    form->addRow(QStringLiteral("Bar width:"), barWidth_);
    form->addRow(QStringLiteral("Bar gap:"), barGap_);
    form->addRow(QStringLiteral("Start angle:"), startAngle_);
    optionalSymbol(chartOutlineOn_, chartOutline_, "chartOutline", "chartOutlineOn", QStringLiteral("Outline"),
                   "LineSymbol");
    optionalSymbol(chartBackgroundOn_, chartBackground_, "chartBackground", "chartBackgroundOn",
                   QStringLiteral("Draw the areas"), "FillSymbol");
    layout->addLayout(form);

    // Every control of this page writes the whole chart anew instead of its own setting, so there
    // is one way from the controls to chart_.
    auto store = [this] { storeChart(); };
    chartFields_->changed = store;
    for (QComboBox* box : {chartKind_, chartSizeMode_, chartSizeField_, chartNormalization_})
        QObject::connect(box, &QComboBox::currentIndexChanged, page, store);
    for (QDoubleSpinBox* box : {chartSize_, chartMaximum_, barWidth_, barGap_, startAngle_})
        QObject::connect(box, &QDoubleSpinBox::valueChanged, page, store);
    for (QCheckBox* box : {chartOutlineOn_, chartBackgroundOn_}) QObject::connect(box, &QCheckBox::toggled, page, store);
    for (CSymbolButton* b : {chartOutline_, chartBackground_}) QObject::connect(b, &CSymbolButton::symbolChanged, page, store);
    QObject::connect(chartRamp_, &ColorRampCombo::rampChanged, page, [this] {
        if (filling_) return;
        auto entries = chartFields_->entries();
        // The same minimum of 6 as in make above, so that up to six fields get the colours they
        // would have had if added under this ramp.
        const auto colours = chartRamp_->ramp().colors(std::max<int>(int(entries.size()), 6));
        for (size_t i = 0; i < entries.size(); ++i) entries[i].symbol = recoloured(entries[i].symbol.get(), colours[i]);
        chartFields_->setEntries(std::move(entries));
        storeChart();
    });
    QObject::connect(fromData, &QPushButton::clicked, page, [this] { readChartMaximum(); });
    return page;
}

// The way back from chart_ to the controls: fills them and then enables those that the kind and
// size mode use. Signals sent by the setters meet filling_ in storeChart and write nothing,
// without which a half-filled page would overwrite chart_.
void LayerSymbologyPage::showChart()
{
    const bool was = filling_;
    filling_ = true;
    const int32_t kind = chart_->chartKind();
    chartKind_->setCurrentIndex(std::clamp<int>(kind, kChartPie, kChartStacked));
    std::vector<SymbolFieldList::Entry> entries;
    for (int32_t i = 0; i < chart_->fieldCount(); ++i)
        entries.push_back({chart_->fieldName(i), chart_->fieldSymbol(i).query<ISymbol>()});
    chartFields_->setEntries(std::move(entries));
    chartSize_->setValue(chart_->chartSize());
    chartSizeMode_->setCurrentIndex(chart_->sizeMode());
    showField(chartSizeField_, chart_->sizeField());
    chartMaximum_->setValue(std::max(0.0, chart_->maximumValue()));
    showField(chartNormalization_, chart_->normalizationField());
    barWidth_->setValue(chart_->barWidth());
    barGap_->setValue(chart_->barGap());
    startAngle_->setValue(chart_->startAngle());
    // An absent symbol clears the check box but still puts a plain symbol on the button, so
    // ticking the box has something to store.
    auto showOptional = [](QCheckBox* on, CSymbolButton* button, ISymbol* symbol, ComPtr<ISymbol> plain) {
        on->setChecked(symbol != nullptr);
        button->setSymbol(symbol ? symbol : plain.get());
    };
    showOptional(chartOutlineOn_, chartOutline_, chart_->chartOutline().query<ISymbol>().get(),
                 plainSymbol<ISymbol>(kv::engine::CLSID_SimpleLineSymbol, kv::engine::colorRef(64, 64, 64)));
    showOptional(chartBackgroundOn_, chartBackground_, chart_->backgroundSymbol().query<ISymbol>().get(),
                 plainSymbol<ISymbol>(kv::engine::CLSID_SimpleFillSymbol, kv::engine::colorRef(240, 240, 225)));
    // Areas only have an area to fill; each kind shows what it uses.
    chartBackgroundOn_->setEnabled(symbolKind_ == "FillSymbol");
    chartBackground_->setEnabled(symbolKind_ == "FillSymbol");
    const bool bars = kind != kChartPie;
    barWidth_->setEnabled(bars);
    barGap_->setEnabled(kind == kChartBar);
    startAngle_->setEnabled(!bars);
    const int mode = chart_->sizeMode();
    // What is enabled, by case: a pie sized by a field uses the size field and not the fixed size;
    // a pie sized by the sum uses the fixed size and the maximum; bars of both sorts use the fixed
    // size and the maximum, whatever the size mode.
    chartSizeField_->setEnabled(mode == kChartSizeByField && !bars);
    chartSize_->setEnabled(mode != kChartSizeByField || bars);
    chartMaximum_->setEnabled(bars || mode == kChartSizeBySum);
    filling_ = was;
}

// Writes the controls into the page's chart, then shows it again, so a
// control the new kind or size mode does not use is greyed.
void LayerSymbologyPage::storeChart()
{
    if (filling_) return;
    try {
        chart_->setChartKind(chartKind_->currentIndex());
        // The fields are taken out and added again, so that fields removed or reordered in the
        // list come out the same way in the chart.
        chart_->removeAllFields();
        for (const auto& e : chartFields_->entries())
            chart_->addField(e.field, copySymbol(e.symbol.get()).query<IFillSymbol>().get());
        chart_->setChartSize(chartSize_->value());
        chart_->setSizeMode(chartSizeMode_->currentIndex());
        // The field is written just for the mode that uses it; in the others the stored name
        // becomes empty, and showChart then clears the box.
        chart_->setSizeField(chartSizeMode_->currentIndex() == kChartSizeByField ? chartSizeField_->currentText().toStdString()
                                                                                 : std::string());
        chart_->setMaximumValue(chartMaximum_->value());
        chart_->setNormalizationField(chosenField(chartNormalization_));
        chart_->setBarWidth(barWidth_->value());
        chart_->setBarGap(barGap_->value());
        chart_->setStartAngle(startAngle_->value());
        chart_->setChartOutline(chartOutlineOn_->isChecked() ? copySymbol(chartOutline_->symbol().get()).query<ILineSymbol>().get()
                                                             : nullptr);
        const bool background = chartBackgroundOn_->isChecked() && symbolKind_ == "FillSymbol";
        chart_->setBackgroundSymbol(background ? copySymbol(chartBackground_->symbol().get()).query<IFillSymbol>().get()
                                               : nullptr);
    } catch (const kv::com::ComError& e) {
        kv::framework::UiSeam::messageBox(QString::fromStdString(e.text()), QString(), kv::framework::MB_OK, parent_);
    }
    showChart();
    changed();
}

// The largest value the charts show: of one field's value for bars, of a
// feature's sum for pies sized by it (normalised when the charts are).
void LayerSymbologyPage::readChartMaximum()
{
    std::vector<std::string> fields;
    for (const auto& e : chartFields_->entries()) fields.push_back(e.field);
    if (!class_ || fields.empty()) return;
    const bool sums = chart_->chartKind() == kChartPie;
    // Negative to begin with, so that a read which finds no number and leaves it alone ends as 0
    // below, which the box shows as "None".
    double maximum = -1;
    const bool read = readWithProgress(parent_, class_.get(), fields[0], [&](const kv::engine::ScanProgress& tick) {
        return kv::engine::ReadFieldsMaximum(class_.get(), fields, chosenField(chartNormalization_), sums,
                                             layer_->definitionQuery(), maximum, tick);
    });
    if (!read) return;
    // filling_ is deliberately not raised: the box's valueChanged runs storeChart, which writes
    // the maximum into chart_ and marks the page as changed. A value equal to the one shown sends
    // no signal and changes nothing.
    chartMaximum_->setValue(std::max(0.0, maximum));
}

// Dot density.

QWidget* LayerSymbologyPage::buildDotPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    dotFields_ = new SymbolFieldList(page, "dotFields", class_.get());
    dotFields_->choose = [this](ISymbol* current) { return chooseSymbolOf("MarkSymbol", current); };
    dotFields_->make = [this](int index) {
        const auto colours = kv::engine::ColorRamp::preset("Bold").colors(std::max(index + 1, 6));
        auto dot = plainSymbol<IMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol, colours[size_t(index)]);
        // dotSize_ is created further down; the lambda reads it when it runs, so a newly added
        // field gets dots of the size then shown.
        dot->setSize(dotSize_->value());
        return dot.query<ISymbol>();
    };
    layout->addWidget(dotFields_, 1);
    auto* form = new QFormLayout;
    dotValue_ = namedWidget(new QDoubleSpinBox(page), "dotValue");
    // The smallest value is the last of the six decimals shown, so a dot value of zero cannot be
    // entered.
    dotValue_->setRange(1e-6, 1e15);
    dotValue_->setDecimals(6);
    dotSize_ = pointsBox(page, "dotSize", 100);
    dotSize_->setMinimum(0.5);
    dotSize_->setValue(3);
    dotBackgroundOn_ = namedWidget(new QCheckBox(QStringLiteral("Draw the areas"), page), "dotBackgroundOn");
    dotBackground_ = symbolButton(page, "dotBackground", "FillSymbol");
    auto* background = new QHBoxLayout;
    background->addWidget(dotBackgroundOn_, 1);
    background->addWidget(dotBackground_);
    form->addRow(QStringLiteral("Dot value:"), dotValue_);
    form->addRow(QStringLiteral("Dot size:"), dotSize_);
    form->addRow(background);
    layout->addLayout(form);

    auto store = [this] { storeDots(); };
    dotFields_->changed = store;
    QObject::connect(dotValue_, &QDoubleSpinBox::valueChanged, page, store);
    QObject::connect(dotBackgroundOn_, &QCheckBox::toggled, page, store);
    QObject::connect(dotBackground_, &CSymbolButton::symbolChanged, page, store);
    // The size is every dot's: the dots of all fields take it.
    QObject::connect(dotSize_, &QDoubleSpinBox::valueChanged, page, [this](double size) {
        if (filling_) return;
        auto entries = dotFields_->entries();
        // Works on copies, and entries whose symbol is not a marker are passed over unchanged.
        // storeDots then writes the resized symbols into dots_.
        for (auto& e : entries)
            if (auto dot = copySymbol(e.symbol.get()).query<IMarkerSymbol>()) {
                dot->setSize(size);
                e.symbol = dot.query<ISymbol>();
            }
        dotFields_->setEntries(std::move(entries));
        storeDots();
    });
    return page;
}

void LayerSymbologyPage::showDots()
{
    const bool was = filling_;
    filling_ = true;
    std::vector<SymbolFieldList::Entry> entries;
    for (int32_t i = 0; i < dots_->fieldCount(); ++i)
        entries.push_back({dots_->fieldName(i), dots_->dotSymbol(i).query<ISymbol>()});
    // The one size box shows the first field's dots. If a loaded renderer has dots of different
    // sizes they stay different until the user changes the size; without fields the box keeps its
    // number.
    if (!entries.empty())
        if (auto dot = entries[0].symbol.query<IMarkerSymbol>()) dotSize_->setValue(dot->size());
    dotFields_->setEntries(std::move(entries));
    dotValue_->setValue(dots_->dotValue());
    const ComPtr<IFillSymbol> background = dots_->backgroundSymbol();
    dotBackgroundOn_->setChecked(background != nullptr);
    dotBackground_->setSymbol(background ? background.query<ISymbol>().get()
                                         : plainSymbol<ISymbol>(kv::engine::CLSID_SimpleFillSymbol,
                                                                kv::engine::colorRef(255, 255, 255))
                                               .get());
    filling_ = was;
}

// Writes the controls into dots_ and shows the result again, in the manner of storeChart: called
// while filling_ is raised it does nothing, and after an error showDots returns the controls to
// what dots_ took.
void LayerSymbologyPage::storeDots()
{
    if (filling_) return;
    try {
        dots_->removeAllFields();
        for (const auto& e : dotFields_->entries())
            dots_->addField(e.field, copySymbol(e.symbol.get()).query<IMarkerSymbol>().get());
        dots_->setDotValue(dotValue_->value());
        // A cleared check box stores no background at all, and showDots reads that absence back as
        // an unticked box.
        dots_->setBackgroundSymbol(
            dotBackgroundOn_->isChecked() ? copySymbol(dotBackground_->symbol().get()).query<IFillSymbol>().get() : nullptr);
    } catch (const kv::com::ComError& e) {
        kv::framework::UiSeam::messageBox(QString::fromStdString(e.text()), QString(), kv::framework::MB_OK, parent_);
    }
    showDots();
    changed();
}
