#pragma once
// The modal property sheet of one object (a layer, a legend entry): its pages
// by class id, the objects they edit, and what the program does when they
// applied a change.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"

class CKvPropertySheet;

// What the program around the sheet supplies.
struct ObjectPropertiesSite {
    QWidget* parent = nullptr;
    // Given to the pages after the object (the application, the contents control).
    std::vector<kv::com::ComPtr<IUnknown>> companions;
    // The object's pages in tab order; pages that do not fit leave themselves out.
    std::vector<std::string> pageIds;
    // Set-up of the made pages before the sheet shows.
    std::function<void(CKvPropertySheet&)> prepare;
    // After every successful Apply or OK: the change shows at once.
    std::function<void()> applied;
    // Once, after the sheet closed with OK or with something applied before Cancel.
    std::function<void()> changed;
};

// Shows the sheet for an object offering ILegendItem; titled with its label,
// a blank and " Properties". Anything else, or no pages, shows nothing.
void ShowObjectProperties(IUnknown* object, const ObjectPropertiesSite& site);
