#pragma once
// Export Data of a program put together with the tables but without the
// tools (test programs that link none): nothing is written, as when the user
// cancels. Such a program installs it in the tools' place, once (test
// programs by linking kv_test_without_table_export).
#include "tables/ITableExport.h"

class WithoutTableExport : public ITableExport {
public:
    QString exportData(IUnknown*, const std::vector<int32_t>&) override { return {}; }
};
