/*
 * Manages the document templates: saves the current look as a new one, deletes them, and lets the
 * user check one as the default. templates_ and the list rows share their index, so every
 * insertion and removal is made in both. The check boxes are independent of each other, and a
 * timer running while the dialog is open reduces them to one checked row, kept in default_. OK
 * hands the default's file name back to the caller; saving and deleting work on the disk at once
 * and are not undone by Cancel.
 */
#include "app/CDlgTemplateManager.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "app/CDlgInputStr.h"
#include "common/files/UniqueNames.h"
#include "common/strings/LocalizedStrings.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowTimers.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;
using kv::framework::UiSeam;

// templateName is kept by reference: it is read at opening and written at OK, so the caller's
// string must outlive the dialog.
CDlgTemplateManager::CDlgTemplateManager(std::function<void(XmlNode)> saveLook, QString& templateName, QWidget* parent)
    : CKvDialog(IDD_TEMPLATE_MANAGER, parent), saveLook_(std::move(saveLook)), templateName_(templateName), list_(new QListWidget(this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)),
      timers_(new kv::framework::WindowTimers(this, [this](int id) {
          if (id == IDT_TEMPLATE_DEFAULT_CHECK) OnTimer();
      }))
{
    setWindowTitle(QStringLiteral("Template Manager"));
    auto* label = new QLabel(QStringLiteral("Available &Templates:"), this);
    label->setBuddy(list_);
    auto* save = new QPushButton(QStringLiteral("&Save Current..."), this);
    auto* hint = new QLabel(QStringLiteral("Check a template to make default when creating a new document."), this);
    hint->setWordWrap(true);
    kv::framework::setControlId(list_, IDC_TEMPLATE_LIST);
    kv::framework::setControlId(save, IDC_TEMPLATE_SAVE_CURRENT);
    kv::framework::setControlId(delete_, IDC_TEMPLATE_DELETE);
    kv::framework::setControlId(hint, IDC_TEMPLATE_HINT);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgTemplateManager::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgTemplateManager::reject);
    connect(save, &QPushButton::clicked, this, &CDlgTemplateManager::OnSaveCurrent);
    connect(delete_, &QPushButton::clicked, this, &CDlgTemplateManager::OnDelete);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int) { OnSelchangeList(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(delete_);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(buttons);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(label);
    lay->addLayout(middle);
    lay->addWidget(hint);
    lay->addWidget(box);
}

bool CDlgTemplateManager::checked(int row) const
{
    // A row outside the list gives a null item, which counts as unchecked.
    const QListWidgetItem* item = list_->item(row);
    return item && item->checkState() == Qt::Checked;
}

void CDlgTemplateManager::setChecked(int row, bool on)
{
    if (QListWidgetItem* item = list_->item(row)) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool CDlgTemplateManager::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    QStringList skipped;
    templates_ = ListTemplates(&skipped);
    // Files that are no templates are not offered; the log says why.
    for (const QString& why : skipped) qWarning().noquote() << "Template not listed:" << why;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 16 pixels at 96 dpi, 24 at 144; a taller font wins below, so the text is not cut off.
    const int height = int(16 * ((screen ? screen->logicalDotsPerInchY() : 96.0) / 96.0));
    for (const TemplateRecord& r : templates_) {
        auto* item = new QListWidgetItem(r.name, list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(item->sizeHint().width(), std::max(height, list_->fontMetrics().height())));
    }
    // The first row is the default when no file matches the caller's name.
    default_ = 0;
    // The caller's name is a file name without its last extension, not the name shown in the list:
    // "Custom 1" matches "custom 1.ddt".
    for (size_t i = 0; i < templates_.size(); ++i)
        if (QFileInfo(templates_[i].path).completeBaseName().compare(templateName_, Qt::CaseInsensitive) == 0) {
            default_ = int(i);
            break;
        }
    setChecked(default_, true);
    list_->setCurrentRow(0);
    delete_->setEnabled(false);
    timers_->SetTimer(IDT_TEMPLATE_DEFAULT_CHECK, 100);
    return true;
}

// The first template cannot be deleted, and -1, no selection, disables the button as well.
void CDlgTemplateManager::OnSelchangeList() { delete_->setEnabled(list_->currentRow() > 0); }

void CDlgTemplateManager::OnTimer()
{
    std::vector<int> on;
    for (int i = 0; i < list_->count(); ++i)
        if (checked(i)) on.push_back(i);
    // The newly checked row wins over the old default: with default 0 and row 2 checked, 0 is
    // taken out and unchecked, and 2 becomes the default. If rows 2 and 3 were both added, 2 is
    // chosen now and 3 at the next tick.
    if (on.size() >= 2) {
        std::erase(on, default_);
        setChecked(default_, false);
        default_ = on.front();
    } else if (on.empty() && list_->count() > 0) {
        // Unchecking the default is taken back, so a list with rows does not stay without one.
        setChecked(default_, true);
    }
}

void CDlgTemplateManager::OnSaveCurrent()
{
    QStringList names;
    for (const TemplateRecord& r : templates_) names << r.name;
    CDlgInputStr input(this);
    input.m_title = LoadLocalizedStringWithDefault(IDS_PLEASE_INPUT_A_NAME, QStringLiteral("Please input a name"));
    // Only a proposal: the user can type over it, and the typed name is not compared with the
    // others.
    input.m_value = MakeUniqueNameInList(QStringLiteral("New Template"), names, QStringLiteral(" "), 2);
    if (input.DoModal() != kv::framework::IDOK) return;
    const QString name = input.m_value;
    // The file name does not come from the typed name, which may hold characters a file name
    // cannot; that name is stored in the "Name" attribute.
    const QString path = MakeUniqueFileName(UserTemplateFolder() + QStringLiteral("Custom.ddt"), QStringLiteral(" "), 1);
    XmlDocumentPtr doc = CreateXmlDocumentWithRoot("Template");
    XmlNode root = GetDocumentElement(doc);
    SetXmlAttribute(root, "Name", name.toStdString());
    std::string error;
    bool written = false;
    try {
        // Without a callback the template holds just its name. An exception from it leaves written
        // false and is reported like a failed save.
        if (saveLook_) saveLook_(root);
        written = SUCCEEDED(SaveXmlDocument(doc, path.toStdString(), true, &error));
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!written) {
        // Not listed: a template that is not on the disk would start no document.
        UiSeam::messageBoxWithDetails(QStringLiteral("The template \"%1\" could not be saved to %2.").arg(name, path),
                                      QString::fromStdString(error), QString(),
                                      kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return;
    }
    // Appended to both the records and the list, which keeps their indexes equal. The new row
    // starts unchecked, so the default does not change.
    templates_.push_back({name, path});
    auto* item = new QListWidgetItem(name, list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void CDlgTemplateManager::OnDelete()
{
    const int row = list_->currentRow();
    // Repeats the button's rule, as the erase below needs a valid row and the first one must stay.
    if (row <= 0 || row >= int(templates_.size())) return;
    const QString question =
        LoadLocalizedStringWithDefault(IDS_CONFIRM_DELETE_TEMPLATE, QStringLiteral("Are you sure to delete this template?"));
    if (UiSeam::messageBox(question, QString(), kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, this) !=
        kv::framework::IDYES)
        return;
    const QString path = templates_[size_t(row)].path;
    QFile file(path);
    // A file that is already gone counts as deleted, and its entry is still removed.
    if (file.exists() && !file.remove()) {
        // Still on the disk (a read-only folder): it stays listed.
        UiSeam::messageBoxWithDetails(QStringLiteral("The template file %1 could not be deleted.").arg(path),
                                      file.errorString(), QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING,
                                      this);
        return;
    }
    templates_.erase(templates_.begin() + row);
    // takeItem() hands the item over to the caller, who has to delete it.
    delete list_->takeItem(row);
    // Keeps default_ on the same template after the rows have moved up. With default 3, deleting
    // row 1 makes it 2, deleting row 5 leaves it, and deleting row 3 itself falls back to row 0,
    // which is always there because it cannot be deleted.
    if (row == default_) {
        default_ = 0;
        setChecked(0, true);
    } else if (row < default_) {
        --default_;
    }
    list_->setCurrentRow(0);
    delete_->setEnabled(false);
}

bool CDlgTemplateManager::OnOK()
{
    // Stopped first, so that no later tick changes default_ while the dialog ends.
    timers_->KillTimer(IDT_TEMPLATE_DEFAULT_CHECK);
    // Written in the form OnInitDialog() compares with, so the same template is found at the next
    // opening. With an empty list the caller's name stays as it was.
    if (default_ >= 0 && default_ < int(templates_.size()))
        templateName_ = QFileInfo(templates_[size_t(default_)].path).completeBaseName();
    return true;
}

void CDlgTemplateManager::OnCancel()
{
    // The caller's template name is not touched here, so the old default remains.
    timers_->KillTimer(IDT_TEMPLATE_DEFAULT_CHECK);
    CKvDialog::OnCancel();
}
