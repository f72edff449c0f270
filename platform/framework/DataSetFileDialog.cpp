#include "platform/framework/DataSetFileDialog.h"

#include <QFileInfo>

namespace kv::framework {

DataSetFileDialog::DataSetFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                                     FolderTest choosesFolder)
    : QFileDialog(parent, caption, directory), choosesFolder_(std::move(choosesFolder))
{
    // The dialog's own widgets are needed to see a folder typed or selected.
    if (choosesFolder_) setOption(QFileDialog::DontUseNativeDialog);
    if (choosesFolder_)
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) { choose(folder); });
}

bool DataSetFileDialog::choose(const QString& folder)
{
    if (!choosesFolder_ || acceptMode() != AcceptOpen || !choosesFolder_(folder)) return false;
    chosenFolder_ = folder;
    done(QDialog::Accepted);
    return true;
}

void DataSetFileDialog::accept()
{
    // The base dialog enters a folder typed or selected here without telling
    // anyone (no directoryEntered), so a data-set folder is caught first.
    if (choosesFolder_) {
        for (const QString& path : selectedFiles()) {
            const QFileInfo info(path);
            if (info.isDir() && choose(info.absoluteFilePath())) return;
        }
    }
    QFileDialog::accept();
}

}  // namespace kv::framework
