/*
 * Asks for numbers in a modal dialog with one edit line per field. The dialog refers to the
 * caller's vector and writes to it in one place, at the end of OnOK, once all texts have parsed. A
 * bad entry or a cancel therefore changes no value.
 */
#include "engine/control/SketchValueDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>

#include "platform/framework/Dialog.h"
#include "platform/framework/TypedNumber.h"
#include "platform/framework/UiSeam.h"

namespace kv::engine {

namespace {

class SketchValueDialog : public kv::framework::Dialog {
public:
    SketchValueDialog(const QString& title, std::vector<SketchValueField>& fields, QWidget* parent)
        : Dialog(0, parent), fields_(fields)
    {
        setWindowTitle(title);
        auto* form = new QFormLayout(this);
        for (size_t i = 0; i < fields_.size(); ++i) {
            // Shows up to 12 significant digits, and OK reads the text back: 0.1234567890123
            // appears, and is stored, as 0.123456789012.
            auto* edit = new QLineEdit(QLocale().toString(fields_[i].value, 'g', 12), this);
            edit->setObjectName(QStringLiteral("value%1").arg(i));
            form->addRow(fields_[i].label, edit);
            edits_.push_back(edit);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
    }

protected:
    bool OnOK() override
    {
        // Parsed into a separate list, so that a bad second field does not leave the first one
        // already changed.
        std::vector<double> read(edits_.size());
        for (size_t i = 0; i < edits_.size(); ++i) {
            // Stops at the first text that fails, so several bad entries are reported one per OK.
            if (!kv::framework::ReadTypedNumber(edits_[i]->text().trimmed(), read[i])) {
                kv::framework::UiSeam::messageBox(
                    QStringLiteral("\"%1\" is not a number. Type a number for %2.").arg(edits_[i]->text(), fields_[i].label),
                    windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
                edits_[i]->setFocus();
                return false;
            }
        }
        for (size_t i = 0; i < edits_.size(); ++i) fields_[i].value = read[i];
        return true;
    }

private:
    std::vector<SketchValueField>& fields_;
    std::vector<QLineEdit*> edits_;
};

}  // namespace

bool AskSketchValues(const QString& title, std::vector<SketchValueField>& fields, QWidget* parent)
{
    SketchValueDialog dialog(title, fields, parent);
    return dialog.DoModal() == kv::framework::IDOK;
}

}  // namespace kv::engine
