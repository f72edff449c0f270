#pragma once
// The docking panes that extensions ask for (IDualApplication::CreatePanelBar).
// Each pane gets a bar id of the extension range (the next one, or the first
// one a destroyed pane gave back) and is made hidden in the frame's window.
// The frame owns this as one of its parts; the application object handed to
// extensions reaches it here, so an extension's request for a pane needs
// nothing else of the frame.
#include <QObject>
#include <QString>
#include <vector>

class CExtPanelBar;
struct IKvDPanelBar;
namespace kv::framework {
class FrameWnd;
}

// Ids past the range that marks extension bars would be taken for command
// ids: such a bar is refused (true, with a warning naming it).
bool RefuseExtensionBarId(unsigned id, const QString& name);

class ExtensionPanels : public QObject {
    Q_OBJECT
public:
    struct Panel {
        unsigned id = 0;  // 0 once the pane was destroyed and its id given back
        CExtPanelBar* bar = nullptr;
    };

    // A child of window. nextBarId: the window's next extension bar id,
    // which the extension toolbars and menus take from as well.
    ExtensionPanels(kv::framework::FrameWnd& window, unsigned& nextBarId);

    // Makes the pane of the panel; 1 when it was made, else 0.
    int create(IKvDPanelBar* plugin);
    // A destroyed pane gives its id back for the next pane; 1 when it was one of these.
    int releaseId(unsigned id);
    // Destroys every pane (the extensions are let go).
    void removeAll();
    const std::vector<Panel>& panels() const { return panels_; }

private:
    kv::framework::FrameWnd& window_;
    unsigned& nextBarId_;
    std::vector<Panel> panels_;
    std::vector<unsigned> freeIds_;
};
