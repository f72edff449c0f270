/*
 * Shows two areas of command pictures, where pressing a cell displays its prompt and dragging it
 * hands the command to the toolbar customizer. Choosing a combo entry refills the upper area from
 * that toolbar's resource, while the lower area is filled in OnInitDialog with the new-control
 * templates. Both areas report through the same two handlers, which take the area as an argument
 * because a cell index has meaning only within its own area. Combo entries are matched to
 * toolbarResources() by position, so the two must keep the same order.
 */
#include "app/CCustPropButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/AppStrings.h"
#include "app/FrameBars.h"
#include "app/CustomizeCellArea.h"
#include "app/ToolbarCustomizer.h"
#include "app/UserControls.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using kv::framework::setControlId;
using namespace kv::ids;

namespace {
const int kPageId = IDD_CUST_BUTTONS;
}

CCustPropButton::CCustPropButton(FrameBars& bars, QWidget* parent)
    : CPropertyPageR(kPageId, QStringLiteral("Buttons"), parent), bars_(bars), combo_(new QComboBox(this)),
      commands_(new CustomizeCellArea(this)), newControls_(new CustomizeCellArea(this)), description_(new QLabel(this))
{
    setControlId(combo_, 1086);
    setControlId(commands_, 1085);
    setControlId(newControls_, 1088);
    setControlId(description_, 1087);
    description_->setWordWrap(true);
    description_->setMinimumHeight(32);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Toolbar:"), this), 0, 0);
    grid->addWidget(combo_, 0, 1);
    grid->addWidget(commands_, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("New Control:"), this), 2, 0);
    grid->addWidget(newControls_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Description:"), this), 3, 0, Qt::AlignTop);
    grid->addWidget(description_, 3, 1);
    grid->setRowStretch(1, 1);
    newControls_->setMinimumHeight(30);
    // activated fires when the user picks an entry, not on setCurrentIndex, which is why
    // OnInitDialog loads the first toolbar's commands itself.
    connect(combo_, &QComboBox::activated, this, [this] { OnSelchangeToolbar(); });
    for (CustomizeCellArea* area : {commands_, newControls_}) {
        connect(area, &CustomizeCellArea::cellPressed, this, [this, area](int i) { OnCellPressed(area, i); });
        connect(area, &CustomizeCellArea::dragStarted, this, [this, area](int i) { OnCellDragged(area, i); });
    }
}

const std::vector<int>& CCustPropButton::toolbarResources()
{
    static const std::vector<int> ids{IDR_MAINFRAME, IDR_TOOLS_TOOLBAR, IDR_DRAW_TOOLBAR,
                                      IDR_GRAPHICS_TOOLBAR, IDR_EDITOR_TOOLBAR, IDR_LAYOUT_TOOLBAR};
    return ids;
}

double CCustPropButton::ScreenScaleFor(double pixelsPerInch)
{
    const double scale = pixelsPerInch / 96.0;
    // A ratio between 1 and 1.1 counts as 1, so 100 pixels per inch (about 1.04) gives 1.0, while
    // 120 gives 1.25 and 72 gives 0.75. A zero, negative or NaN ratio fails the first test and
    // also gives 1.0.
    return scale > 0 && !(scale > 1.0 && scale < 1.1) ? scale : 1.0;
}

double CCustPropButton::screenScale()
{
    // Worked out on the first call and kept, so a later change of screen has no effect. With no
    // primary screen at that moment, the scale stays 1 for the whole run.
    static const double scale = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return ScreenScaleFor(screen ? screen->logicalDotsPerInchX() : 96.0);
    }();
    return scale;
}

bool CCustPropButton::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    screenScale();
    combo_->clear();
    for (int id : toolbarResources()) combo_->addItem(kv::app::LoadAppString(uint32_t(CKvDToolBar::CaptionStringId(id))));
    combo_->setCurrentIndex(0);
    LoadToolbarCommands(toolbarResources().front());
    LoadNewControls();
    return true;
}

void CCustPropButton::OnSelchangeToolbar()
{
    const int i = combo_->currentIndex();
    // With no current entry the index is -1, which becomes resource 0 and so an empty list.
    LoadToolbarCommands(i >= 0 && i < int(toolbarResources().size()) ? toolbarResources()[size_t(i)] : 0);
    description_->clear();
}

void CCustPropButton::LoadToolbarCommands(int resourceId)
{
    std::vector<int> ids;
    std::vector<QIcon> pictures;
    const kv::framework::ToolbarResource* res = resourceId ? bars_.resources().own().toolbar(resourceId) : nullptr;
    if (res)
        for (int id : res->buttons) {
            // Zero entries name no command. Skipping them before either push keeps ids and
            // pictures in step: buttons 5, 0, 7 give two cells, for 5 and 7.
            if (id == 0) continue;
            ids.push_back(id);
            // The picture the command shows on the bars (its icon-set picture).
            pictures.push_back(bars_.router().action(id)->icon());
        }
    // Also reached when no resource was found, so the area then gets an empty list instead of
    // keeping the previous toolbar's commands.
    commands_->setCells(std::move(ids), std::move(pictures), QSize(16, 16), screenScale());
}

void CCustPropButton::LoadNewControls()
{
    std::vector<int> ids;
    std::vector<QIcon> pictures;
    // The loop casts 0 to 3 to UserControlKind, so a kind added to that enum also needs a higher
    // bound here.
    for (int k = 0; k < 4; ++k) {
        const int id = UserControlTemplateCommand(UserControlKind(k));
        ids.push_back(id);
        pictures.push_back(bars_.router().action(id)->icon());
    }
    newControls_->setCells(std::move(ids), std::move(pictures), QSize(16, 16), screenScale());
}

void CCustPropButton::OnCellPressed(CustomizeCellArea* area, int index)
{
    // One pressed cell on the page.
    (area == commands_ ? newControls_ : commands_)->setPressed(-1);
    const int id = area->commands().at(size_t(index));
    // Only the part before the first newline is shown: "Opens a file\nOpen" is displayed as "Opens
    // a file".
    description_->setText(kv::app::LoadAppString(uint32_t(id)).section(QLatin1Char('\n'), 0, 0));
}

void CCustPropButton::OnCellDragged(CustomizeCellArea* area, int index)
{
    ToolbarCustomizer* customizer = bars_.customizer();
    // Tested before the lookup below, because a negative index would turn into a huge size_t.
    if (!customizer || index < 0) return;
    const int id = area->commands().at(size_t(index));
    ButtonDrag drag;
    drag.command = id;
    // A template id stands for a kind of control, so the drag also carries that kind and a text.
    // For a cell of the upper area the command id is enough, and both fields keep their defaults.
    if (area == newControls_) {
        drag.userKind = UserControlKindOfTemplate(id);
        drag.text = kv::app::LoadAppString(uint32_t(id)).section(QLatin1Char('\n'), 0, 0);
    }
    customizer->runDrag(drag, area, area->picture(index));
}
