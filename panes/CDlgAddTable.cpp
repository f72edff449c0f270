/*
 * Offers the tables found in a folder or database file and opens the ones the user selects.
 * ListFolder must run before the dialog opens: it stores the source, its kind and the candidate
 * names, which the dialog then copies into its list. OK turns the selected names back into tables,
 * through the database workspace or by building a file path, and leaves them for the caller to
 * collect.
 */
#include "panes/CDlgAddTable.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/data/FeatureAccess.h"
#include "engine/data/IWorkspace.h"
#include "engine/sources/TableOpeners.h"
#include "engine/sources/TableSource.h"
#include "engine/sources/Workspace.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::framework::setControlId;

namespace {

// Tests the full name and the name without its last extension: roads.dbf is present if the list
// holds roads.dbf or Roads. Only the candidate loses its extension, not the names it is compared
// with.
bool present(const QStringList& names, const QString& name)
{
    const QString stem = QFileInfo(name).completeBaseName();
    return names.contains(name, Qt::CaseInsensitive) || names.contains(stem, Qt::CaseInsensitive);
}

// Turns a ComError on opening into null, so callers test the pointer instead of catching.
ComPtr<IDBWorkspace> databaseAt(const QString& path)
{
    try {
        auto factory = kv::com::make<kv::engine::WorkspaceFactory>();
        return kv::com::query<IDBWorkspace>(factory->openWorkspace(path.toStdString()).get());
    } catch (const kv::com::ComError&) {
        return {};
    }
}

}  // namespace

CDlgAddTable::CDlgAddTable(QWidget* parent)
    : CKvDialog(kv::ids::IDD_ADD_TABLE, parent), sourceEdit_(new QLineEdit(this)), list_(new QListWidget(this))
{
    setWindowTitle(tr("Add Table"));
    setControlId(sourceEdit_, 1013);
    setControlId(list_, 1355);
    sourceEdit_->setReadOnly(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    setControlId(ok_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgAddTable::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgAddTable::reject);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CDlgAddTable::OnSelectionChanged);
    auto* lay = new QFormLayout(this);
    lay->addRow(tr("Source:"), sourceEdit_);
    lay->addRow(tr("Tables:"), list_);
    lay->addRow(box);
    setMinimumWidth(360);
}

void CDlgAddTable::ListFolder(const QString& path, const QStringList& presentNames)
{
    candidates_.clear();
    // Cleaning also drops a trailing slash, so data/ becomes data and OnOK can append a slash and
    // the file name.
    source_ = QDir::cleanPath(path);
    database_ = false;
    const QFileInfo info(source_);
    if (info.isDir()) {
        auto opener = kv::com::make<kv::engine::TableOpener>();
        auto second = kv::com::make<kv::engine::SecondTableOpener>();
        // Subfolders are listed as well as files; the openers decide which entries count as
        // tables.
        const QFileInfoList entries =
            QDir(source_).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries) {
            std::string text;
            int32_t number = 0;
            const std::string p = entry.absoluteFilePath().toStdString();
            // The second opener is asked only when the first one refuses. The text and number they
            // fill in are not used here.
            const bool opens = SUCCEEDED(opener->canOpen(p, text, number)) || SUCCEEDED(second->canOpen(p, text, number));
            if (opens && !present(presentNames, entry.fileName())) candidates_ << entry.fileName();
        }
        return;
    }
    // A database file: its plain tables, not its feature classes.
    ComPtr<IDBWorkspace> db = databaseAt(source_);
    // A file that does not open as a database leaves the candidates empty and database_ false.
    if (!db) return;
    database_ = true;
    for (const std::string& name : db->names()) {
        const QString n = QString::fromStdString(name);
        if (db->kindOf(name) == 0 && !present(presentNames, n)) candidates_ << n;
    }
}

bool CDlgAddTable::OnInitDialog()
{
    sourceEdit_->setText(QDir::toNativeSeparators(source_));
    // Cleared first so that opening the dialog again does not double the rows. Nothing is selected
    // yet, hence the disabled OK button.
    list_->clear();
    list_->addItems(candidates_);
    ok_->setEnabled(false);
    return CKvDialog::OnInitDialog();
}

void CDlgAddTable::OnSelectionChanged() { ok_->setEnabled(!list_->selectedItems().isEmpty()); }

bool CDlgAddTable::OnOK()
{
    opened_.clear();
    // ListFolder does not keep its workspace, so the database is opened again here, once for all
    // selected tables.
    ComPtr<IDBWorkspace> db = database_ ? databaseAt(source_) : ComPtr<IDBWorkspace>();
    // Walks the rows instead of asking for the selected items, whose order Qt does not promise to
    // match the list.
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (!item->isSelected()) continue;
        ComPtr<ITableSource> table;
        if (db) {
            // A table of the database becomes a table source of its own.
            try {
                // An error on one table leaves its pointer null, and the loop goes on with the
                // next.
                if (ComPtr<IUnknown> opened = db->openClass(item->text().toStdString())) {
                    auto source = kv::com::make<kv::engine::TableSource>();
                    source->setName(item->text().toStdString());
                    source->setDataset(opened.get());
                    table = source.query<ITableSource>();
                }
            } catch (const kv::com::ComError&) {
            }
        } else {
            table = OpenTableFile(source_ + QLatin1Char('/') + item->text());
        }
        // A table that does not open is passed over.
        if (table) opened_.push_back(table);
    }
    // True even if no table opened, so the caller has to expect an empty result.
    return true;
}
