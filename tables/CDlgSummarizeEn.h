#pragma once
// Summarize (dialog 9400): groups the records of a layer or stand-alone table
// by one field and writes one row per group, with the group's count and the
// statistics checked in the tree, to a comma-separated text file or a new
// dBase table. After OK the output path and the long names of the output's
// fields (from the second on) are read by the window that opened it.
#include <QString>
#include <QStringList>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"
#include "tables/SummaryOutput.h"
#include "tables/SummaryStatistics.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// One node of the statistics tree: the root, a field or a statistic.
struct SummaryNode {
    std::vector<SummaryNode> children;
    int32_t type = 0;      // field: its type code (text for the identifier field)
    bool checked = false;  // statistic: its check mark, read at OK
    QString name;          // field: its name; statistic: its localized name
    int index = 0;         // field: position in the all-fields list; statistic: its place under the field
    int32_t field = 0;     // field: the index its values are read by (-2: the identifier)
    kv::tables::SummaryStatistic statistic = kv::tables::SummaryStatistic::Minimum;
};

class CDlgSummarizeEn : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgSummarizeEn(QWidget* parent = nullptr);

    // Takes the interfaces it finds on a feature layer or a table source.
    void SetSource(IUnknown* source);
    // The "Use selected records only" check, when the source has a selection.
    void SetSelectedOnly(bool on) { selectedOnlyChecked_ = on && selectedOnlyAvailable_; }

    // After OK: the file written (empty when none was).
    const QString& outputPath() const { return outputPath_; }
    // The long name of output field i + 1.
    QString GetFieldAlias(int i) const { return i >= 0 && i < fieldAliases_.size() ? fieldAliases_[i] : QString(); }
    const QStringList& fieldAliases() const { return fieldAliases_; }

    // "Summ_Output.dbf" in the folder, or the first "Summ_Output_N.dbf" that
    // does not exist yet.
    static QString MakeDefaultSummaryPath(const QString& folder);

    void OnGroupFieldChanged();
    void OnBrowse();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void FillTree();
    void ReadCheckStates();
    // Reads the source once and fills the table's rows; false with the reason.
    bool ReadSummaryRows(int32_t groupField, const std::vector<const SummaryNode*>& fields,
                         const std::vector<kv::tables::SummaryStatistic>& statistics, kv::tables::SummaryTable& table,
                         QString& reason);
    bool OnClickedOk();

    SummaryNode allFields_;
    SummaryNode shownFields_;
    QStringList fieldAliases_;
    QString outputPath_;
    bool selectedOnlyChecked_ = false;
    bool selectedOnlyAvailable_ = false;
    kv::com::ComPtr<IFeatureSelection> selection_;
    kv::com::ComPtr<IFeatureLayer> layer_;
    kv::com::ComPtr<ITableSource> table_;

    QComboBox* groupCombo_;
    QTreeWidget* tree_;
    QCheckBox* selectedOnly_;
    QLineEdit* output_;
    QPushButton* browse_;
};
