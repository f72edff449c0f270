// The image analyzer's buttons are reported in order with their command
// identifiers and whether they can be pressed.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "common/controls/ImageAnalyzerCommandStates.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

TEST(ImageAnalyzerCommandStates, EveryIdentifiedButtonIsReportedInOrder)
{
    QWidget pane;
    auto* layout = new QVBoxLayout(&pane);
    auto button = [&](QWidget* parent, int id, bool enabled) {
        auto* b = new QPushButton(parent);
        if (id) b->setProperty(kCommandIdProperty, id);
        b->setEnabled(enabled);
        if (parent == &pane) layout->addWidget(b);
        return b;
    };
    button(&pane, IDC_IMAGE_ANALYZER_SETTINGS, true);
    button(&pane, 0, true);  // no command of its own
    button(&pane, IDC_FILTER, false);
    auto* box = new QGroupBox(&pane);
    new QVBoxLayout(box);
    button(box, IDC_CLIP, true);
    box->setEnabled(false);  // greys what it holds
    std::vector<std::pair<int, bool>> seen;
    SyncImageAnalyzerCommandStates(&pane, [&](int id, bool enabled) { seen.emplace_back(id, enabled); });
    const std::vector<std::pair<int, bool>> expected = {
        {IDC_IMAGE_ANALYZER_SETTINGS, true}, {IDC_FILTER, false}, {IDC_CLIP, false}};
    EXPECT_EQ(seen, expected);
    SyncImageAnalyzerCommandStates(nullptr, [&](int, bool) { ADD_FAILURE(); });
    SyncImageAnalyzerCommandStates(&pane, {});
}
