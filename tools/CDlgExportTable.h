#pragma once
// The Export Data dialog: all or only the selected records of a feature layer
// or a stand-alone table go to a new dBase table or comma-separated text file.
// OK writes the file with progress in the dialog; a failure is told and the
// dialog stays open.
#include <QString>
#include <cstdint>
#include <vector>

#include "app/CKvDialog.h"
#include "platform/com/ComPtr.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CDlgExportTable : public CKvDialog {
    Q_OBJECT
public:
    // source: a feature layer or a table source; markedRows: the row positions
    // marked in the stand-alone table window it comes from (none: no window).
    CDlgExportTable(IUnknown* source, std::vector<int32_t> markedRows, QWidget* parent = nullptr);

    // The file written, after OK.
    QString outputPath() const { return path_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;
    void OnCancel() override;

private:
    void OnBrowse();

    kv::com::ComPtr<IUnknown> source_;
    std::vector<int32_t> marked_;
    bool isLayer_ = false;
    QComboBox* choice_;
    QLineEdit* output_;
    QPushButton* browse_;
    QProgressBar* progress_;
    QString path_;
    bool running_ = false;
    bool stop_ = false;
};
