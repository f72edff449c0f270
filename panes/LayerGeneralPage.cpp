/*
 * Edits a map layer's title, visibility, description and visible scale range. SetObjects picks the
 * layer, Activate fills the controls from it, and the edits stay in the controls until Apply.
 * Apply checks the name and the range before it calls the first setter, so a refusal leaves the
 * layer as it was. Scale limits are denominators, and 0 stands for no limit in the layer, the
 * helpers and Apply alike.
 */
#include "panes/LayerGeneralPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/ScaleText.h"
#include "engine/carto/ILayerExtras.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

namespace {
// No limit gives an empty box, which parseScale reads back as 0. Decimals are rounded off, so
// 24999.6 is shown as 25000.
QString scaleText(double denominator)
{
    return denominator > 0 ? QLocale::c().toString(denominator, 'f', 0) : QString();
}

// A denominator typed by the user, read as the program's scale boxes read
// one ("25000", "1:25,000" or the user's own number format); 0 for an empty
// box, -1 when it is not a number above 0.
double parseScale(const QString& text)
{
    if (text.trimmed().isEmpty()) return 0;
    const double v = ParseScaleText(text);
    // A result of 0 is turned into -1 as well, so that no limit can be given only by an empty box.
    return v > 0 ? v : -1;
}

}  // namespace

// Takes the first object that is a map layer of any kind and ignores the rest.
bool LayerGeneralPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (auto l = o.query<IMapLayer>()) {
            layer_ = l;
            return true;
        }
    return false;
}

QString LayerGeneralPage::Title() const { return QStringLiteral("General"); }

// Reads layer_ without a test, so SetObjects must have returned true first. The controls are
// children of the parent widget, which deletes them.
void LayerGeneralPage::Activate(QWidget* parent, const QRect&, bool)
{
    parent_ = parent;
    auto* layout = new QVBoxLayout(parent);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(QString::fromStdString(layer_->title()), parent);
    name_->setObjectName(QStringLiteral("layerName"));
    visible_ = new QCheckBox(QStringLiteral("Visible"), parent);
    visible_->setObjectName(QStringLiteral("layerVisible"));
    visible_->setChecked(layer_->visible());
    form->addRow(QStringLiteral("Layer Name:"), name_);
    form->addRow(QString(), visible_);
    // A layer without a description gets no box, which is why Apply tests description_ too.
    if (auto described = layer_.query<ILayerDescription>()) {
        description_ = new QPlainTextEdit(QString::fromStdString(described->description()), parent);
        description_->setObjectName(QStringLiteral("layerDescription"));
        // Tab moves on to the next control instead of being typed into the text.
        description_->setTabChangesFocus(true);
        description_->setMaximumHeight(72);
        form->addRow(QStringLiteral("Description:"), description_);
        QObject::connect(description_, &QPlainTextEdit::textChanged, parent, [this] { MarkDirty(); });
    }
    layout->addLayout(form);

    auto* range = new QGroupBox(QStringLiteral("Scale Range"), parent);
    auto* r = new QVBoxLayout(range);
    range->setLayout(r);
    r->addWidget(new QLabel(QStringLiteral("You can specify the range of scales at which this layer will be shown:"), range));
    allScales_ = new QRadioButton(QStringLiteral("Show layer at all scales"), range);
    allScales_->setObjectName(QStringLiteral("allScales"));
    limited_ = new QRadioButton(QStringLiteral("Don't show layer when zoomed:"), range);
    limited_->setObjectName(QStringLiteral("limitedScales"));
    r->addWidget(allScales_);
    r->addWidget(limited_);
    // The two limits share one grid so that their boxes line up.
    auto* limits = new QGridLayout;
    limits->setColumnMinimumWidth(0, 20);
    limits->setColumnStretch(2, 1);
    r->addLayout(limits);
    int at = 0;
    // Builds one line of the grid and stores its box in the member passed as edit. The label takes
    // column 1, the box 2 and the button 3; column 0 is only an indent.
    auto row = [&](const QString& label, QLineEdit*& edit, const char* name, double value) {
        limits->addWidget(new QLabel(label, range), at, 1);
        edit = new QLineEdit(scaleText(value), range);
        edit->setObjectName(QString::fromLatin1(name));
        limits->addWidget(edit, at, 2);
        auto* current = new QPushButton(QStringLiteral("Current Scale"), range);
        current->setObjectName(QString::fromLatin1(name) + QStringLiteral("Current"));
        limits->addWidget(current, at, 3);
        ++at;
        // The click comes long after this call has ended, so the handler keeps its own copy of the
        // pointer and not the reference parameter.
        QLineEdit* target = edit;
        QObject::connect(current, &QPushButton::clicked, range, [this, target] {
            // Without a currentScale function, or with a scale that is not above 0, the button
            // does nothing.
            const double s = currentScale ? currentScale() : 0;
            if (s > 0) target->setText(scaleText(s));
        });
        // Connected once the box holds its first text, so filling it does not choose the limited
        // range. Later changes do, whether typed or set by the Current Scale button.
        QObject::connect(edit, &QLineEdit::textChanged, range, [this] {
            limited_->setChecked(true);
            MarkDirty();
        });
    };
    row(QStringLiteral("Out beyond 1:"), outBeyond_, "outBeyond", layer_->maximumScale());
    row(QStringLiteral("In beyond 1:"), inBeyond_, "inBeyond", layer_->minimumScale());
    // One limit is enough to count as limited; the other box is then empty.
    const bool hasLimits = layer_->maximumScale() > 0 || layer_->minimumScale() > 0;
    (hasLimits ? limited_ : allScales_)->setChecked(true);
    layout->addWidget(range);
    layout->addStretch(1);

    QObject::connect(name_, &QLineEdit::textEdited, parent, [this] { MarkDirty(); });
    QObject::connect(visible_, &QCheckBox::toggled, parent, [this] { MarkDirty(); });
    // toggled fires both when the button is chosen and when it is left, so picking the limited
    // range is noticed here too.
    QObject::connect(allScales_, &QRadioButton::toggled, parent, [this] { MarkDirty(); });
}

bool LayerGeneralPage::Apply()
{
    // parent_ is set in Activate; a page that was never shown has no controls to read and nothing
    // to apply.
    if (!parent_ || !layer_) return true;
    const std::string title = name_->text().trimmed().toStdString();
    if (title.empty()) {
        // A row without a name could not be told apart in the map's contents.
        kv::framework::UiSeam::messageBox(QStringLiteral("The layer needs a name."), QString(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent_);
        return false;
    }
    // With all scales chosen both stay 0, so the layer's limits are cleared even if the boxes
    // still hold numbers.
    double maximum = 0, minimum = 0;
    if (limited_->isChecked()) {
        // Zooming out raises the denominator, so the outer limit is the maximum and the inner one
        // the minimum.
        maximum = parseScale(outBeyond_->text());
        minimum = parseScale(inBeyond_->text());
        if (maximum < 0 || minimum < 0) {
            kv::framework::UiSeam::messageBox(QStringLiteral("A scale is a number above 0, such as 25000."), QString(),
                                              kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent_);
            return false;
        }
        // Checked only when both limits are given, and equal limits pass. Out beyond 1:10000 with
        // in beyond 1:50000 is refused; 1:50000 with 1:10000 shows the layer between those scales.
        if (maximum > 0 && minimum > 0 && minimum > maximum) {
            kv::framework::UiSeam::messageBox(
                QStringLiteral("The layer would never be shown: the zoomed-in limit 1:%1 must be a smaller number than "
                               "the zoomed-out limit 1:%2.")
                    .arg(scaleText(minimum), scaleText(maximum)),
                QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent_);
            return false;
        }
    }
    // The name is set along with the title, but only when the title differs; a name that already
    // differs from an unedited title is left alone.
    if (title != layer_->title()) {
        layer_->setTitle(title);
        layer_->setName(title);
    }
    if (visible_->isChecked() != layer_->visible()) layer_->setVisible(visible_->isChecked());
    if (auto described = layer_.query<ILayerDescription>(); described && description_) {
        const std::string text = description_->toPlainText().toStdString();
        if (text != described->description()) described->setDescription(text);
    }
    // The setters are called only for values that differ, so applying an untouched whole-number
    // range sets nothing.
    if (maximum != layer_->maximumScale()) layer_->setMaximumScale(maximum);
    if (minimum != layer_->minimumScale()) layer_->setMinimumScale(minimum);
    return true;
}
