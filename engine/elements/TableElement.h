#pragma once
// A table of records on the page: a row of bold column titles over rows of
// cell texts in a grid, the columns sharing the box's width in proportion
// to their widths. Type is 8 points at size factor 1; rows that do not fit
// the box are drawn smaller, as a legend's are.
#include <string>
#include <vector>

#include "engine/elements/BoxElement.h"
#include "engine/elements/ElementClassIds.h"

namespace kv::engine {

class TableElement : public BoxElement<CLSID_TableElement, ITableElement> {
public:
    void draw(IDisplay* display, ICancelTracker* tracker) override;

    void setTable(const std::vector<std::string>& titles, const std::vector<double>& widths,
                  const std::vector<std::vector<std::string>>& rows) override;
    int32_t columnCount() override { return static_cast<int32_t>(titles_.size()); }
    int32_t rowCount() override { return static_cast<int32_t>(rows_.size()); }
    std::string cell(int32_t row, int32_t column) override;
    double columnWidth(int32_t column) override;

    double sizeFactor() const { return sizeFactor_; }
    void setSizeFactor(double factor);

protected:
    void saveOwn(pugi::xml_node e) override;
    void loadOwn(pugi::xml_node e) override;

private:
    std::vector<std::string> titles_;
    std::vector<double> widths_;
    std::vector<std::vector<std::string>> rows_;
    double sizeFactor_ = 1.0;
};

}  // namespace kv::engine
