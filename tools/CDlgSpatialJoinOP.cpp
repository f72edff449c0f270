/*
 * Builds one page of relation choices for a spatial join and reads the choice back. The
 * constructor looks up the page's texts by index, makes a radio for each mode and, where
 * JoinPageHasStatistics says so, a grid of statistics boxes. A toggled radio runs OnMode, which
 * enables the boxes while the first radio is checked. GetJoinMode and GetStatisticsFlags read the
 * widgets directly, so there is no second copy of the choice to keep in step.
 */
#include "tools/CDlgSpatialJoinOP.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/framework/ControlId.h"
#include "tools/SpatialJoin.h"

namespace {

// radioIds and sentences run in parallel, and a slot's position is the mode GetJoinMode returns.
// Slots past the row's last sentence hold 0 and nullptr, so JoinPageModes must not give a page
// more modes than its row has sentences.
struct JoinPageText {
    const char* title;
    int radioIds[3];
    const char* sentences[3];
};

// What each relation writes, told from the source features' side.
const JoinPageText kJoinPages[9] = {
    {"Joining Points to Points", {2308, 2315, 0},
     {"&Each point gets a count of the points that lie closest to it, and a summary of their numeric attributes.",
      "Each point gets all the attributes of the point &closest to it, and the distance to it.", nullptr}},
    {"Joining Lines to Points", {2317, 2318, 0},
     {"&Each point gets a count of the lines it intersects, and a summary of their numeric attributes.",
      "Each point gets all the attributes of the line &closest to it, and the distance to it.", nullptr}},
    {"Joining Polygons to Points", {2320, 2321, 0},
     {"&Each point gets all the attributes of the polygon it falls inside.",
      "Each point gets all the attributes of the polygon &closest to it, and the distance to it.", nullptr}},
    {"Joining Points to Lines", {2323, 2324, 0},
     {"&Each line gets a count of the points it intersects, and a summary of their numeric attributes.",
      "Each line gets all the attributes of the point &closest to it, and the distance to it.", nullptr}},
    {"Joining Lines to Lines", {2326, 2327, 0},
     {"&Each line gets a count of the lines it intersects, and a summary of their numeric attributes.",
      "Each line gets all the attributes of the line it is &part of.", nullptr}},
    {"Joining Polygons to Lines", {2329, 2330, 2331},
     {"&Each line gets a count of the polygons it intersects, and a summary of their numeric attributes.",
      "Each line gets all the attributes of the polygon it falls &inside.",
      "Each line gets all the attributes of the polygon &closest to it, and the distance to it."}},
    {"Joining Points to Polygons", {2333, 2334, 0},
     {"&Each polygon gets a count of the points inside it, and a summary of their numeric attributes.",
      "Each polygon gets all the attributes of the point &closest to it, and the distance to it.", nullptr}},
    {"Joining Lines to Polygons", {2336, 2337, 0},
     {"&Each polygon gets a count of the lines that intersect it, and a summary of their numeric attributes.",
      "Each polygon gets all the attributes of the line &closest to it, and the distance to it.", nullptr}},
    {"Joining Polygons to Polygons", {2339, 2340, 0},
     {"&Each polygon gets a count of the polygons that intersect it, and a summary of their numeric attributes.",
      "Each polygon gets all the attributes of the polygon it falls &inside.", nullptr}},
};

struct JoinStatisticBox {
    int id;
    const char* text;
    uint32_t flag;
};
// Array order is grid order, three to a row: minimum, maximum and average, then sum, deviation and
// variance. The ids do not follow that order.
constexpr JoinStatisticBox kJoinStatisticBoxes[] = {
    {2309, "&Minimum", kv::tools::kJoinMinimum}, {2312, "Ma&ximum", kv::tools::kJoinMaximum},
    {2310, "&Average", kv::tools::kJoinAverage}, {2313, "&Sum", kv::tools::kJoinSum},
    {2311, "Standard &Dev.", kv::tools::kJoinStdDev}, {2314, "&Variance", kv::tools::kJoinVariance}};

}  // namespace

CDlgSpatialJoinOP::CDlgSpatialJoinOP(int pageIndex, QWidget* parent) : QWidget(parent), page_(pageIndex)
{
    kv::framework::setControlId(this, 2350 + pageIndex);
    // pageIndex must be 0 to 8, as it indexes the table directly. Lines as source (kind 2) with
    // polygons joined (kind 3) give 3 x 1 + 2 = 5, the one row with three sentences.
    const JoinPageText& text = kJoinPages[pageIndex];
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromLatin1(text.title), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    lay->addWidget(title);
    auto* group = new QButtonGroup(this);
    for (int m = 0; m < kv::tools::JoinPageModes(pageIndex); ++m) {
        auto* radio = new QRadioButton(QString::fromLatin1(text.sentences[m]), this);
        kv::framework::setControlId(radio, text.radioIds[m]);
        group->addButton(radio);
        modes_.push_back(radio);
        lay->addWidget(radio);
        // A change of choice toggles two radios, the one left and the one taken, so OnMode runs
        // twice; it only reads the current state, so the repeat does no harm.
        connect(radio, &QRadioButton::toggled, this, [this] { OnMode(); });
    }
    if (kv::tools::JoinPageHasStatistics(pageIndex)) {
        auto* box = new QGroupBox(QStringLiteral("Summarize"), this);
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (const JoinStatisticBox& s : kJoinStatisticBoxes) {
            auto* check = new QCheckBox(QString::fromLatin1(s.text), box);
            kv::framework::setControlId(check, s.id);
            // The flag travels with its box, so GetStatisticsFlags needs neither the table nor the
            // order of the boxes.
            check->setProperty("kvJoinFlag", s.flag);
            statistics_.push_back(check);
            // The fifth box, i = 4, lands in row 1, column 1.
            grid->addWidget(check, i / 3, i % 3);
            ++i;
        }
        lay->addWidget(box);
    }
    lay->addStretch(1);
    // Comes after the statistics boxes are made, so that OnMode finds them in statistics_. front()
    // needs at least one mode on the page.
    modes_.front()->setChecked(true);
    OnMode();
}

int CDlgSpatialJoinOP::GetJoinMode() const
{
    for (size_t m = 0; m < modes_.size(); ++m)
        if (modes_[m]->isChecked()) return static_cast<int>(m);
    // With no radio checked the answer is the first mode.
    return 0;
}

uint32_t CDlgSpatialJoinOP::GetStatisticsFlags() const
{
    uint32_t flags = 0;
    // A disabled box keeps its check and still counts here, so the flags mean something only
    // together with the mode from GetJoinMode.
    for (const QCheckBox* c : statistics_)
        if (c->isChecked()) flags |= c->property("kvJoinFlag").toUInt();
    return flags;
}

void CDlgSpatialJoinOP::OnMode()
{
    const bool counting = !modes_.empty() && modes_.front()->isChecked();
    for (QCheckBox* c : statistics_) c->setEnabled(counting);
}
