#pragma once
// "Locale" (page 5700 of the Customize dialog): the language packages of the
// catalogue "Kestrava.xml", one row each (abbreviation, name, universal
// name); the row of the current language is selected.
#include <cstdint>
#include <vector>

#include "app/CPropertyPageR.h"

class QTreeWidget;
struct CustomSettings;

class CCustPropLocale : public CPropertyPageR {
    Q_OBJECT
public:
    // settings: the row of their language is selected.
    explicit CCustPropLocale(const CustomSettings& settings, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // The language of the first selected row; 0 when none is selected.
    uint16_t GetSelectedLanguage() const;
    QTreeWidget* list() const { return list_; }

private:
    const CustomSettings& settings_;
    QTreeWidget* list_;
    std::vector<uint16_t> languages_;
};
