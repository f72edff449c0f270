#pragma once
// The open-file dialog for data: a folder that is one data set (a
// geodatabase) is chosen, not entered, however the user reaches it (a double
// click, its path typed in the name box, or Open with it selected).
#include <functional>

#include <QFileDialog>

namespace kv::framework {

class DataSetFileDialog : public QFileDialog {
public:
    using FolderTest = std::function<bool(const QString&)>;

    DataSetFileDialog(QWidget* parent, const QString& caption, const QString& directory, FolderTest choosesFolder);

    // The data-set folder chosen; empty when files were chosen.
    const QString& chosenFolder() const { return chosenFolder_; }

    void accept() override;

private:
    bool choose(const QString& folder);

    FolderTest choosesFolder_;
    QString chosenFolder_;
};

}  // namespace kv::framework
