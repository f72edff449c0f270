#pragma once
// The Export Data dialog: all or only the selected records of a feature layer
// or a stand-alone table go to a new dBase table or comma-separated text file.
// OK writes the file in a job with progress in the dialog, which answers
// meanwhile; Cancel stops the writing and leaves no file, the dialog staying
// for another try; a failure is told and the dialog stays open.
#include <QString>
#include <cstdint>
#include <vector>

#include "tools/CToolRunDialog.h"
#include "platform/com/ComPtr.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CDlgExportTable : public CToolRunDialog {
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

private:
    void OnBrowse();
    // The controls, cursor and running_ for a run (true) or after it.
    void setWorking(bool working);

    kv::com::ComPtr<IUnknown> source_;
    std::vector<int32_t> marked_;
    bool isLayer_ = false;
    QComboBox* choice_;
    QLineEdit* output_;
    QPushButton* browse_;
    QProgressBar* progress_;
    QString path_;
};
