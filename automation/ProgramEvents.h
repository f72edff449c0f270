#pragma once
// The document's and the map view's events as automation hands them to the
// program's automation objects (and through them to the clients on the bus).
// Installed once when the program starts (see InstallAutomation).
#include "document/IAutomationEvents.h"

namespace kv::automation {

class ProgramEvents : public IAutomationEvents {
public:
    void fireEvent(const char* event, IMap* map, IMapLayer* layer) override;
    void documentClosing() override;
    void fireDirtyArea(IEnvelope* area) override;
    void fireMouseEvent(const char* event, int button, int shift, int x, int y) override;
    void fireValueEvent(const char* event, std::vector<int> values) override;
};

}  // namespace kv::automation
