/*
 * Edits a map element's name and, where it has them, its text, font size, marker size and
 * position. The constructor asks the element for its interfaces and creates only the fields that
 * apply; Apply() repeats those queries and treats a null field as absent. OK just closes the
 * dialog, so the caller has to call Apply() afterwards, and its result tells whether the element
 * was changed.
 */
#include "document/CDlgElementProperties.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/ISymbol.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

QDoubleSpinBox* numberBox(QWidget* parent, const char* name, double value, double min, double max, int decimals)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Range and decimals must come before the value: under the spin box's defaults of 99.99 at
    // most and two decimals, 250.123456 would be cut to 99.99.
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setValue(value);
    return box;
}

}  // namespace

// The element is used at once and must not be null.
CDlgElementProperties::CDlgElementProperties(IMapElement* element, QWidget* parent, double reach)
    : QDialog(parent), element_(element)
{
    setWindowTitle(LoadLocalizedString(IDS_ELEMENT_PROPERTIES));
    auto* form = new QFormLayout;
    name_ = new QLineEdit(QString::fromStdString(element->name()), this);
    name_->setObjectName(QStringLiteral("name"));
    form->addRow(LoadLocalizedString(IDS_ELEMENT_NAME_LABEL), name_);
    WKSPoint at{};
    bool hasPoint = false;
    // Text is tried before marker, so an element offering both is edited as text. Apply() tests in
    // the same order and has to stay in step.
    if (auto text = element_.query<ITextElement>()) {
        text_ = new QLineEdit(QString::fromStdString(text->text()), this);
        text_->setObjectName(QStringLiteral("text"));
        form->addRow(LoadLocalizedString(IDS_ELEMENT_TEXT_LABEL), text_);
        if (auto font = element_.query<IElementFont>()) {
            fontSize_ = numberBox(this, "fontSize", font->font().size, 1, 1000, 2);
            form->addRow(LoadLocalizedString(IDS_ELEMENT_FONT_SIZE_LABEL), fontSize_);
        }
        at = text->anchor();
        hasPoint = true;
    } else if (auto marker = element_.query<IMarkerElement>()) {
        at = marker->position();
        hasPoint = true;
        // The size field appears only when the element's symbol is a marker symbol; the position
        // fields do not depend on it.
        if (auto symbol = kv::com::query<IMarkerSymbol>(element->symbol().get())) {
            markerSize_ = numberBox(this, "markerSize", symbol->size(), 0.1, 1000, 2);
            form->addRow(LoadLocalizedString(IDS_ELEMENT_MARKER_SIZE_LABEL), markerSize_);
        }
    }
    if (hasPoint) {
        // The same reach bounds both axes in both directions: 500 allows -500 to 500.
        x_ = numberBox(this, "x", at.x, -reach, reach, 6);
        y_ = numberBox(this, "y", at.y, -reach, reach, 6);
        for (QDoubleSpinBox* box : {x_, y_})
            box->setToolTip(QStringLiteral("From %1 to %2").arg(QLocale().toString(-reach, 'g', 6), QLocale().toString(reach, 'g', 6)));
        form->addRow(LoadLocalizedString(IDS_X_LABEL), x_);
        form->addRow(LoadLocalizedString(IDS_Y_LABEL), y_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Calls a setter only where a field differs from the element, and returns true when at least one
// was called.
bool CDlgElementProperties::Apply()
{
    bool changed = false;
    const std::string name = name_->text().toStdString();
    if (name != element_->name()) {
        element_->setName(name);
        changed = true;
    }
    if (auto text = element_.query<ITextElement>(); text && text_) {
        const std::string t = text_->text().toStdString();
        // An empty text would leave nothing to see or to click: it is kept.
        if (!t.empty() && t != text->text()) {
            text->setText(t);
            changed = true;
        }
        if (auto font = element_.query<IElementFont>(); font && fontSize_) {
            // Works on a copy of the whole font, so that only the size changes and the other
            // attributes go back as they were.
            TextFont f = font->font();
            if (f.size != fontSize_->value()) {
                f.size = fontSize_->value();
                font->setFont(f);
                changed = true;
            }
        }
        // The two position fields are created together, so testing x_ covers y_ as well.
        if (x_ && (text->anchor().x != x_->value() || text->anchor().y != y_->value())) {
            text->setAnchor(x_->value(), y_->value());
            changed = true;
        }
    } else if (auto marker = element_.query<IMarkerElement>()) {
        if (auto symbol = kv::com::query<IMarkerSymbol>(element_->symbol().get()); symbol && markerSize_ &&
                                                                                  symbol->size() != markerSize_->value()) {
            symbol->setSize(markerSize_->value());
            // Handing the symbol back makes the new size reach the element even if symbol() gave
            // out a copy.
            element_->setSymbol(symbol.get());
            changed = true;
        }
        if (x_ && (marker->position().x != x_->value() || marker->position().y != y_->value())) {
            marker->setPosition(x_->value(), y_->value());
            changed = true;
        }
    }
    return changed;
}
