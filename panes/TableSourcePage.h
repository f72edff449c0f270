#pragma once
// The page of a stand-alone table's properties: where its data lies, in
// which format, how many records it holds, and its fields with their types
// and widths.
#include "common/controls/CKvPropertySheet.h"
#include "engine/data/ITableSource.h"

inline constexpr const char* kTableSourcePageId = "{4D2B7E19-8C35-4F6A-B1D0-93E5A2C7F814}";

class TableSourcePage : public KvPropertyPageBase {
public:
    // Table sources only.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Source"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    // Nothing on the page is edited.
    bool Apply() override { return true; }

    // The rows the page shows above the fields, label and text, in order.
    static std::vector<std::pair<QString, QString>> Describe(ITableSource* source);

private:
    kv::com::ComPtr<ITableSource> source_;
};

// Shows the property sheet of a table source, titled with its name and
// " Properties".
void ShowTableSourceProperties(ITableSource* source, QWidget* parent);
