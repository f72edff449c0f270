/*
 * Builds the format's editing window and writes each control change straight into that format,
 * which then renders the samples for the preview. The constructor loads the controls first and
 * connects their signals afterwards; the setters only change a control, so all writes go through
 * edited(). Cancel rolls nothing back, so the caller passes a format it can discard.
 */
#include "engine/control/NumberFormatEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv::engine {

namespace {

// Shown in the preview: a large number, a small negative one and a whole one.
const FieldValue kSamples[] = {1234567.891, -42.5, int64_t(25000)};

}  // namespace

NumberFormatEditor::NumberFormatEditor(NumberFormat* format, const QString& caption, QWidget* parent)
    : QDialog(parent), format_(format), decimals_(new QSpinBox(this)),
      thousands_(new QCheckBox(QStringLiteral("Show &thousands separators"), this)), alignment_(new QComboBox(this)),
      width_(new QSpinBox(this)), preview_(new QLabel(this))
{
    setWindowTitle(caption);
    decimals_->setRange(0, 15);
    width_->setRange(0, 64);
    // A spin box shows this text in place of its minimum, so width 0 reads "None".
    width_->setSpecialValueText(QStringLiteral("None"));
    alignment_->addItem(QStringLiteral("Left"), kNumberAlignLeft);
    alignment_->addItem(QStringLiteral("Right"), kNumberAlignRight);
    // The width counts characters, so alignment lines up only in a fixed-pitch font.
    preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Load before connecting: edited() writes all four settings at once, so a signal from the
    // first box would overwrite the other three with values not loaded yet.
    decimals_->setValue(format_->decimals());
    thousands_->setChecked(format_->thousandsSeparators());
    alignment_->setCurrentIndex(alignment_->findData(format_->alignment()));
    width_->setValue(format_->width());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Decimal places:"), decimals_);
    form->addRow(QString(), thousands_);
    form->addRow(QStringLiteral("&Alignment:"), alignment_);
    form->addRow(QStringLiteral("&Width (characters):"), width_);
    auto* sample = new QGroupBox(QStringLiteral("Sample"), this);
    (new QVBoxLayout(sample))->addWidget(preview_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(sample);
    lay->addWidget(buttons);

    connect(decimals_, &QSpinBox::valueChanged, this, [this] { edited(); });
    connect(thousands_, &QCheckBox::toggled, this, [this] { edited(); });
    connect(alignment_, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(width_, &QSpinBox::valueChanged, this, [this] { edited(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No signal was connected while the controls were filled, so the first preview and the state
    // of the alignment box need this call.
    edited();
}

// The spin box clamps to its range, so 20 becomes 15; a value equal to the present one raises no
// signal and edited() does not run.
void NumberFormatEditor::setDecimals(int decimals) { decimals_->setValue(decimals); }
void NumberFormatEditor::setThousandsSeparators(bool on) { thousands_->setChecked(on); }
void NumberFormatEditor::setAlignment(int alignment) { alignment_->setCurrentIndex(alignment_->findData(alignment)); }
void NumberFormatEditor::setWidth(int characters) { width_->setValue(characters); }

QString NumberFormatEditor::preview() const { return preview_->text(); }

void NumberFormatEditor::edited()
{
    // The controls hold only values the format takes.
    format_->setDecimals(decimals_->value());
    format_->setThousandsSeparators(thousands_->isChecked());
    format_->setAlignment(alignment_->currentData().toInt());
    format_->setWidth(width_->value());
    // Without a width there is no padding to align within.
    alignment_->setEnabled(width_->value() > 0);
    QStringList lines;
    for (const FieldValue& v : kSamples) lines << QString::fromStdString(format_->format(v));
    preview_->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace kv::engine
