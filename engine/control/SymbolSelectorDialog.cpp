/*
 * Lets the user pick a symbol from a style gallery or change one by hand, working on a copy or a
 * new default symbol, not on the caller's. The constructor or a gallery pick sets symbol_, and
 * showValues() loads the controls from it. Control signals go to the setters, which write to the
 * symbol, bring the control into line and call edited() to record the change and redraw the
 * preview. The shared flag updating_ makes the setters ignore signals that the dialog's own
 * control updates raise.
 */
#include "engine/control/SymbolSelectorDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "engine/carto/CartoXml.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/StyleFile.h"
#include "engine/carto/SymbolBase.h"
#include "engine/carto/TextSymbol.h"
#include "engine/data/IStyleGallery.h"
#include "engine/data/StyleGallery.h"
#include "platform/framework/ColorButton.h"

namespace kv::engine {

using kv::com::ComPtr;

namespace {

// Packs red into the low byte, then green, then blue: red 255, green 128, blue 0 gives 0x0080FF.
// An invalid QColor means no colour and gives kNoColor; alpha is dropped.
uint32_t colorrefOf(const QColor& c)
{
    if (!c.isValid()) return kNoColor;
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// The way back for the colour buttons: kNoColor becomes the invalid QColor that the constructor
// gives them as their automatic choice.
QColor swatchColorOf(uint32_t colorref) { return colorref == kNoColor ? QColor() : qcolor(colorref); }

// Draws the symbol on white inside a 2 pixel margin, so a 48 by 48 pixmap leaves 44 by 44 for it.
// A null symbol gives a blank white pixmap.
QPixmap previewPixmap(ISymbol* symbol, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    if (symbol) {
        // The painter lives only in this block, so painting has ended before the pixmap is
        // returned.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        symbol->drawPreview(&p, QRectF(QPointF(2, 2), QSizeF(size.width() - 4.0, size.height() - 4.0)));
    }
    return pm;
}

// Opens the gallery anew on each call and returns the first class of that name, in library order;
// empty when no library has one.
ComPtr<IStyleClass> galleryClass(const std::string& name)
{
    auto gallery = kv::com::make<StyleGallery>();
    gallery->open("");
    for (int32_t i = 0; i < gallery->itemCount(); ++i)
        if (auto lib = kv::com::query<IStyleLibrary>(gallery->item(i)))
            if (auto cls = lib->styleClass(name)) return cls;
    return {};
}

ComPtr<ISymbol> newSymbolOf(SymbolKind kind)
{
    switch (kind) {
    case SymbolKind::Marker: return kv::com::make<SimpleMarkerSymbol>().query<ISymbol>();
    case SymbolKind::Line: return kv::com::make<SimpleLineSymbol>().query<ISymbol>();
    case SymbolKind::Text: return kv::com::make<TextSymbol>().query<ISymbol>();
    // Fill is built after the switch, so a value outside the enum also ends in a usable symbol.
    case SymbolKind::Fill: break;
    }
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0xC0C0C0);
    fill->setOutline(kv::com::make<SimpleLineSymbol>().get());
    return fill.query<ISymbol>();
}

QDoubleSpinBox* spin(QWidget* parent, double lo, double hi, double step, const QString& name)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    // The box rounds what it is given to two decimals: 8.333 is held as 8.33.
    s->setDecimals(2);
    s->setObjectName(name);
    return s;
}

}  // namespace

// A text that names a kind wins over the symbol. Only an empty text looks at the symbol's
// interfaces, and whatever is not a marker, line or text counts as a fill. Any other text returns
// false and leaves *kind unset.
bool symbolKindFromText(const std::string& text, ISymbol* symbol, SymbolKind* kind)
{
    if (text == "MarkSymbol") *kind = SymbolKind::Marker;
    else if (text == "LineSymbol")
        *kind = SymbolKind::Line;
    else if (text == "FillSymbol")
        *kind = SymbolKind::Fill;
    else if (text == "TextSymbol")
        *kind = SymbolKind::Text;
    else if (!text.empty())
        return false;
    else if (kv::com::query<IMarkerSymbol>(symbol))
        *kind = SymbolKind::Marker;
    else if (kv::com::query<ILineSymbol>(symbol))
        *kind = SymbolKind::Line;
    else if (kv::com::query<ITextSymbol>(symbol))
        *kind = SymbolKind::Text;
    else
        *kind = SymbolKind::Fill;
    return true;
}

const char* galleryClassOf(SymbolKind kind)
{
    switch (kind) {
    case SymbolKind::Marker: return kMarkerSymbolsClass;
    case SymbolKind::Line: return kLineSymbolsClass;
    case SymbolKind::Text: return kTextSymbolsClass;
    case SymbolKind::Fill: break;
    }
    return kFillSymbolsClass;
}

// An empty category follows the kind, a short name overrides it ("Line" with a fill kind gives the
// line class), and other text is taken as the class name itself.
std::string galleryClassOfCategory(const std::string& category, SymbolKind kind)
{
    if (category.empty()) return galleryClassOf(kind);
    // The short names callers pass beside the kind ("Marker" with "MarkSymbol").
    if (category == "Marker") return kMarkerSymbolsClass;
    if (category == "Line") return kLineSymbolsClass;
    if (category == "Fill") return kFillSymbolsClass;
    if (category == "Text") return kTextSymbolsClass;
    return category;
}

SymbolSelectorDialog::SymbolSelectorDialog(SymbolKind kind, ISymbol* current, const std::string& galleryClass,
                                           const std::vector<QColor>& palette, int columns, QWidget* parent)
    : QDialog(parent), kind_(kind), galleryClass_(galleryClassOfCategory(galleryClass, kind))
{
    setObjectName(QStringLiteral("SymbolSelector"));
    setWindowTitle(QStringLiteral("Symbol Selector"));
    // Copied so that edits never reach the caller's symbol. A failed copy falls back to a new
    // default symbol, as the code below relies on symbol_ being set.
    symbol_ = current ? cartoxml::copyAs<ISymbol>(current) : ComPtr<ISymbol>();
    if (!symbol_) symbol_ = newSymbolOf(kind);

    auto* top = new QHBoxLayout;
    gallery_ = new QListWidget(this);
    gallery_->setObjectName(QStringLiteral("gallery"));
    gallery_->setViewMode(QListView::IconMode);
    gallery_->setIconSize(QSize(48, 48));
    gallery_->setGridSize(QSize(88, 80));
    gallery_->setResizeMode(QListView::Adjust);
    gallery_->setMovement(QListView::Static);
    gallery_->setWordWrap(true);
    gallery_->setMinimumSize(300, 260);
    top->addWidget(gallery_, 1);

    auto* side = new QVBoxLayout;
    auto* previewBox = new QGroupBox(QStringLiteral("Preview"), this);
    auto* pl = new QVBoxLayout(previewBox);
    preview_ = new QLabel(previewBox);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(132, 92);
    pl->addWidget(preview_);
    side->addWidget(previewBox);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* form = new QFormLayout(options);
    std::vector<QColor> colours = palette;
    color_ = new kv::framework::ColorButton(options);
    color_->setObjectName(QStringLiteral("color"));
    color_->setPalette(colours, columns);
    color_->setAutomatic(QStringLiteral("No Color"), QColor());
    form->addRow(QStringLiteral("&Color:"), color_);
    size_ = spin(options, 0, 999, 0.5, QStringLiteral("size"));
    sizeLabel_ = new QLabel(kind == SymbolKind::Line ? QStringLiteral("&Width:") : QStringLiteral("&Size:"), options);
    sizeLabel_->setBuddy(size_);
    form->addRow(sizeLabel_, size_);
    outlineColor_ = new kv::framework::ColorButton(options);
    outlineColor_->setObjectName(QStringLiteral("outlineColor"));
    outlineColor_->setPalette(colours, columns);
    outlineColor_->setAutomatic(QStringLiteral("No Color"), QColor());
    outlineColorLabel_ = new QLabel(QStringLiteral("&Outline Color:"), options);
    outlineColorLabel_->setBuddy(outlineColor_);
    form->addRow(outlineColorLabel_, outlineColor_);
    outlineWidth_ = spin(options, 0, 99, 0.1, QStringLiteral("outlineWidth"));
    outlineWidthLabel_ = new QLabel(QStringLiteral("Outline &Width:"), options);
    outlineWidthLabel_->setBuddy(outlineWidth_);
    form->addRow(outlineWidthLabel_, outlineWidth_);
    angle_ = spin(options, -360, 360, 5, QStringLiteral("angle"));
    angleLabel_ = new QLabel(QStringLiteral("&Angle:"), options);
    angleLabel_->setBuddy(angle_);
    form->addRow(angleLabel_, angle_);
    side->addWidget(options);
    side->addStretch(1);
    top->addLayout(side);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addWidget(buttons);

    connect(color_, &kv::framework::ColorButton::colorChanged, this, [this](const QColor& c) { setColor(c); });
    connect(outlineColor_, &kv::framework::ColorButton::colorChanged, this,
            [this](const QColor& c) { setOutlineColor(c); });
    // One box serves as width for lines and as size for the other kinds. The branch follows kind_,
    // while the setters check the symbol's own interface and do nothing when it does not fit.
    connect(size_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (kind_ == SymbolKind::Line) setWidth(v);
        else
            setSize(v);
    });
    connect(outlineWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) { setOutlineWidth(v); });
    connect(angle_, &QDoubleSpinBox::valueChanged, this, [this](double v) { setAngle(v); });
    connect(gallery_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseGalleryItem(item->data(Qt::UserRole).toString()); });

    // The signals are already connected here, so showValues() depends on its updating_ flag to
    // keep the symbol unmodified.
    fillGallery();
    showValues();
}

void SymbolSelectorDialog::fillGallery()
{
    auto cls = galleryClass(galleryClass_);
    // Without the class the list stays empty, and the symbol can still be edited by hand.
    if (!cls) return;
    for (int32_t i = 0; i < cls->itemCount(); ++i) {
        const std::string name = cls->itemName(i);
        auto item = cls->styleItem(name);
        auto symbol = item ? kv::com::query<ISymbol>(item->object()) : ComPtr<ISymbol>();
        // Entries that hold no symbol are skipped, so a row number need not match the class's
        // index; picks go by the name stored in the row.
        if (!symbol) continue;
        // Passing gallery_ as the parent also appends the row and makes the list its owner.
        auto* row = new QListWidgetItem(QIcon(previewPixmap(symbol.get(), QSize(48, 48))),
                                        QString::fromStdString(name), gallery_);
        row->setData(Qt::UserRole, QString::fromStdString(name));
    }
}

QStringList SymbolSelectorDialog::galleryNames() const
{
    QStringList names;
    for (int i = 0; i < gallery_->count(); ++i) names << gallery_->item(i)->data(Qt::UserRole).toString();
    return names;
}

// Looks the name up in a freshly opened gallery and takes a copy, so later edits do not alter the
// gallery's object. When the class, the item or the copy is missing it returns false and the
// present symbol stays.
bool SymbolSelectorDialog::chooseGalleryItem(const QString& name)
{
    auto cls = galleryClass(galleryClass_);
    auto item = cls ? cls->styleItem(name.toStdString()) : ComPtr<IStyleItem>();
    auto copy = item ? cartoxml::copyAs<ISymbol>(item->object().get()) : ComPtr<ISymbol>();
    if (!copy) return false;
    symbol_ = copy;
    // Selects the row for calls made by name too; setCurrentRow() does not raise itemClicked, so
    // this does not call itself again.
    for (int i = 0; i < gallery_->count(); ++i)
        if (gallery_->item(i)->data(Qt::UserRole).toString() == name) gallery_->setCurrentRow(i);
    showValues();
    // showValues() has redrawn the preview but leaves modified_ alone; this call makes the pick
    // count as a change.
    edited();
    return true;
}

bool SymbolSelectorDialog::takesSize() const
{
    return kv::com::query<IMarkerSymbol>(symbol_.get()) || kv::com::query<ITextSymbol>(symbol_.get());
}

bool SymbolSelectorDialog::takesWidth() const { return static_cast<bool>(kv::com::query<ILineSymbol>(symbol_.get())); }

// Among markers only the simple one qualifies. Any fill does, even with no outline line at
// present, since the setters can add one.
bool SymbolSelectorDialog::takesOutline() const
{
    return kv::com::query<ISimpleMarkerSymbol>(symbol_.get()) || kv::com::query<IFillSymbol>(symbol_.get());
}

bool SymbolSelectorDialog::takesAngle() const
{
    return kv::com::query<IMarkerSymbol>(symbol_.get()) || kv::com::query<ITextSymbol>(symbol_.get()) ||
           kv::com::query<ILineFillSymbol>(symbol_.get());
}

// Gives the outline of a fill symbol, and nothing for other symbols. With create, a missing line
// is made and attached to the fill so that a setter can write to it; showValues() passes false,
// because showing a symbol must not give it an outline.
ComPtr<ILineSymbol> SymbolSelectorDialog::outlineLine(bool create)
{
    auto fill = kv::com::query<IFillSymbol>(symbol_.get());
    if (!fill) return {};
    auto line = fill->outline();
    if (!line && create) {
        line = kv::com::make<SimpleLineSymbol>().query<ILineSymbol>();
        fill->setOutline(line.get());
    }
    return line;
}

void SymbolSelectorDialog::showValues()
{
    // Filling the boxes raises valueChanged. Without the flag, a size of 8.333 would be written
    // back as the box's rounded 8.33 and the untouched symbol marked as modified.
    updating_ = true;
    ISymbol* s = symbol_.get();
    color_->setColor(swatchColorOf(s->color()));
    const bool size = takesSize(), width = takesWidth(), outline = takesOutline(), angle = takesAngle();
    sizeLabel_->setEnabled(size || width);
    size_->setEnabled(size || width);
    if (auto m = kv::com::query<IMarkerSymbol>(s)) size_->setValue(m->size());
    else if (auto t = kv::com::query<ITextSymbol>(s))
        size_->setValue(t->font().size);
    else if (auto l = kv::com::query<ILineSymbol>(s))
        size_->setValue(l->width());
    else
        size_->setValue(0);
    outlineColorLabel_->setEnabled(outline);
    outlineColor_->setEnabled(outline);
    outlineWidthLabel_->setEnabled(outline);
    outlineWidth_->setEnabled(outline);
    // A simple marker holds its outline as properties of its own, a fill as a separate line
    // symbol, hence the two ways to read it.
    if (auto sm = kv::com::query<ISimpleMarkerSymbol>(s)) {
        outlineColor_->setColor(swatchColorOf(sm->outlineColor()));
        outlineWidth_->setValue(sm->outlineWidth());
    } else if (auto line = outlineLine(false)) {
        outlineColor_->setColor(swatchColorOf(line->color()));
        outlineWidth_->setValue(line->width());
    } else {
        outlineColor_->setColor(QColor());
        outlineWidth_->setValue(0);
    }
    angleLabel_->setEnabled(angle);
    angle_->setEnabled(angle);
    if (auto m = kv::com::query<IMarkerSymbol>(s)) angle_->setValue(m->angle());
    else if (auto t = kv::com::query<ITextSymbol>(s))
        angle_->setValue(t->angle());
    else if (auto h = kv::com::query<ILineFillSymbol>(s))
        angle_->setValue(h->angle());
    else
        angle_->setValue(0);
    updating_ = false;
    updatePreview();
}

void SymbolSelectorDialog::updatePreview() { preview_->setPixmap(previewPixmap(symbol_.get(), QSize(128, 88))); }

void SymbolSelectorDialog::edited()
{
    modified_ = true;
    updatePreview();
}

// Shows a value set by code without entering the setter again. When the change came from the box
// itself the values are equal and the box is left alone. The flag is cleared, not restored, so
// this must not be called while showValues() is filling the controls.
void SymbolSelectorDialog::showValue(QDoubleSpinBox* box, double value)
{
    if (box->value() == value) return;
    updating_ = true;
    box->setValue(value);
    updating_ = false;
}

// Replaces the "No Color" text the constructor gave both buttons.
void SymbolSelectorDialog::setColorTexts(const QString& noColor, const QString& otherColors)
{
    for (kv::framework::ColorButton* button : {color_, outlineColor_}) {
        button->setAutomatic(noColor, QColor());
        button->setOtherLabel(otherColors);
    }
}

// An invalid colour is the "No Color" choice and is stored as kNoColor. Setting the button again
// matters for callers other than the button.
void SymbolSelectorDialog::setColor(const QColor& color)
{
    if (updating_) return;
    symbol_->setColor(colorrefOf(color));
    color_->setColor(color);
    edited();
}

void SymbolSelectorDialog::setSize(double points)
{
    // Written as !(points >= 0) so that NaN is refused along with negative numbers; points < 0
    // would let it through.
    if (updating_ || !(points >= 0)) return;
    if (auto m = kv::com::query<IMarkerSymbol>(symbol_.get())) m->setSize(points);
    else if (auto t = kv::com::query<ITextSymbol>(symbol_.get())) {
        // A marker may have size 0 but a text may not; leaving here keeps its font and does not
        // count as a change.
        if (!(points > 0)) return;
        // The font is read, changed and written back whole, so its other settings survive.
        TextFont f = t->font();
        f.size = points;
        t->setFont(f);
    } else
        return;
    showValue(size_, points);
    edited();
}

void SymbolSelectorDialog::setWidth(double points)
{
    if (updating_ || !(points >= 0)) return;
    auto l = kv::com::query<ILineSymbol>(symbol_.get());
    if (!l) return;
    l->setWidth(points);
    // The width is shown in size_, the box shared with setSize().
    showValue(size_, points);
    edited();
}

void SymbolSelectorDialog::setOutlineColor(const QColor& color)
{
    if (updating_) return;
    if (auto sm = kv::com::query<ISimpleMarkerSymbol>(symbol_.get())) sm->setOutlineColor(colorrefOf(color));
    else if (auto line = outlineLine(true))
        line->setColor(colorrefOf(color));
    else
        return;
    outlineColor_->setColor(color);
    edited();
}

void SymbolSelectorDialog::setOutlineWidth(double points)
{
    if (updating_ || !(points >= 0)) return;
    if (auto sm = kv::com::query<ISimpleMarkerSymbol>(symbol_.get())) sm->setOutlineWidth(points);
    else if (auto line = outlineLine(true))
        line->setWidth(points);
    else
        return;
    showValue(outlineWidth_, points);
    edited();
}

// Negative angles are valid, so there is no lower limit as for sizes. The interfaces tried here
// match those in takesAngle() and showValues(); keep the three in step, or the box would be
// enabled without effect.
void SymbolSelectorDialog::setAngle(double degrees)
{
    if (updating_) return;
    if (auto m = kv::com::query<IMarkerSymbol>(symbol_.get())) m->setAngle(degrees);
    else if (auto t = kv::com::query<ITextSymbol>(symbol_.get()))
        t->setAngle(degrees);
    else if (auto h = kv::com::query<ILineFillSymbol>(symbol_.get()))
        h->setAngle(degrees);
    else
        return;
    showValue(angle_, degrees);
    edited();
}

}  // namespace kv::engine
