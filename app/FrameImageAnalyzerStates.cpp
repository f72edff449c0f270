// The enabled state of the image-analysis commands as the image analysis
// pane last reported its buttons.
#include "app/CMainFrame.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace {
constexpr int kFirstImageAnalyzerCommand = kv::ids::IDC_IMAGE_ANALYZER_SETTINGS;
constexpr int kImageAnalyzerCommands = 500;
}  // namespace

void CMainFrame::SetImageAnalyzerCommandState(int id, bool enabled)
{
    // The first report sets up the whole table as enabled, so commands not yet reported stay
    // usable.
    if (imageAnalyzerStates_.empty()) imageAnalyzerStates_.assign(kImageAnalyzerCommands, 1);
    const int index = id - kFirstImageAnalyzerCommand;
    // Ids outside the 500 of the range are ignored.
    if (index >= 0 && index < kImageAnalyzerCommands) imageAnalyzerStates_[size_t(index)] = enabled ? 1 : 0;
}

void CMainFrame::InstallImageAnalyzerCommandStates()
{
    // The last id is included in the range, hence the - 1: indexes run from 0 to 499.
    onUpdateRange(kFirstImageAnalyzerCommand, kFirstImageAnalyzerCommand + kImageAnalyzerCommands - 1,
                  [this](kv::framework::CmdUI& ui) {
                      const int index = ui.id() - kFirstImageAnalyzerCommand;
                      // Before the first report the table is empty and the handler leaves the
                      // command's state untouched.
                      if (!imageAnalyzerStates_.empty() && index >= 0 && index < int(imageAnalyzerStates_.size()))
                          ui.Enable(imageAnalyzerStates_[size_t(index)] != 0);
                  });
}
