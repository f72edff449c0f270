/*
 * Lists extensions with a check mark for those that are on, and switches them to match the list
 * when the dialog closes. Opening the dialog already touches them: one that is off is switched on
 * and back off to learn whether it can be switched at all. Extensions, class ids and list rows
 * belong together by index, so their order must stay the same from construction to closing.
 * Success is judged by reading an extension's state back, and only a confirmed change reaches the
 * profile.
 */
#include "app/CDlgExtension.h"

#include <QDebug>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "common/values/GuidText.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/Profile.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
// The profile section of the extensions' on/off choices.
const QString kSectionName = QString::fromLatin1(CDlgExtension::kSection);
}

CDlgExtension::CDlgExtension(std::vector<ComPtr<IExtension>> extensions, std::vector<CLSID> classIds, QWidget* parent)
    : CKvDialog(IDD_EXTENSION, parent), extensions_(std::move(extensions)), classIds_(std::move(classIds)),
      list_(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Extension Manager"));
    auto* label = new QLabel(QStringLiteral("Available Extensions:"), this);
    kv::framework::setControlId(label, 6301);
    kv::framework::setControlId(list_, 1011);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    kv::framework::setControlId(close, 1);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &CDlgExtension::accept);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(label);
    lay->addWidget(list_);
    lay->addWidget(close, 0, Qt::AlignRight);
    resize(340, 330);
}

// Multiplies before dividing to keep the fraction: 120 dpi gives 1920 / 96 = 20, while 120 / 96
// first would round to 1 and give 16.
int CDlgExtension::ItemHeight(int dpiY) { return dpiY * 16 / 96; }

bool CDlgExtension::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    const int height = ItemHeight(logicalDpiY());
    for (const ComPtr<IExtension>& extension : extensions_) {
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(QSize(0, height));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        // A failing extension shows greyed under its class and cannot be switched here.
        try {
            // Inside the try because even asking for the name can fail; the item then stays
            // without text.
            item->setText(QString::fromStdString(extension->name()));
            if (extension->state() == kExtensionEnabled) {
                item->setCheckState(Qt::Checked);
                // Leaves the loop body before the greying at its end, as does the continue after a
                // successful trial.
                continue;
            }
            // Could it be switched on? Try, and switch it back off.
            extension->enable();
            if (extension->state() == kExtensionEnabled) {
                // If this throws, the item ends up greyed and unchecked, and apply() tries again
                // to switch the extension off at closing.
                extension->disable();
                continue;
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "Extension" << item->text() << "failed:" << QString::fromStdString(kv::com::errorText(e));
        } catch (...) {
            qWarning().noquote() << "Extension" << item->text() << "failed";
        }
        // Reached after an exception or when enable() had no effect. Without ItemIsEnabled the
        // item is grey and its check mark cannot be clicked.
        item->setFlags(Qt::ItemIsSelectable);
    }
    return true;
}

void CDlgExtension::done(int result)
{
    // Every way of closing applies the choices, once.
    if (!applied_) {
        applied_ = true;
        QStringList failures;
        // Stops at the shortest of the three: an extension without a class id has no profile key,
        // and before OnInitDialog() has filled the list there are no rows, so nothing is switched.
        for (size_t i = 0; i < extensions_.size() && i < classIds_.size() && int(i) < list_->count(); ++i) {
            try {
                // Caught one by one, so a failing extension does not keep the later ones from
                // being switched; the failures are shown together afterwards.
                apply(i);
            } catch (const std::exception& e) {
                failures << kv::app::LoadAppString(IDS_EXTENSION_SWITCH_FAILED)
                                .arg(list_->item(int(i))->text(), QString::fromStdString(kv::com::errorText(e)));
            } catch (...) {
                failures << kv::app::LoadAppString(IDS_EXTENSION_SWITCH_FAILED)
                                .arg(list_->item(int(i))->text(), kv::app::LoadAppString(IDS_EXTENSION_UNKNOWN_ERROR));
            }
        }
        if (!failures.isEmpty())
            kv::framework::UiSeam::messageBox(failures.join(QLatin1Char('\n')), {},
                                              kv::framework::MB_OK | kv::framework::MB_ICONWARNING);
    }
    CKvDialog::done(result);
}

void CDlgExtension::apply(size_t i)
{
    IExtension* extension = extensions_[i].get();
    const QString name = GuidToString(classIds_[i]);
    // A greyed item is unchecked: the extension is switched off when it is on.
    if (list_->item(int(i))->checkState() == Qt::Checked) {
        // Already as wanted: the profile is not written, so it records changes and not the mere
        // closing of the dialog.
        if (extension->state() == kExtensionEnabled) return;
        extension->enable();
        // enable() may return without effect; a 1 is stored only when the extension really is on.
        if (extension->state() == kExtensionEnabled) kv::registry::WriteProfileInt(kSectionName, name, 1);
    } else {
        if (extension->state() != kExtensionEnabled) return;
        extension->disable();
        // An extension that ends up neither enabled nor disabled leaves its stored choice as it
        // was.
        if (extension->state() == kExtensionDisabled) kv::registry::WriteProfileInt(kSectionName, name, 0);
    }
}
