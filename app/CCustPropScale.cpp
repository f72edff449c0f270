/*
 * Edits a list of scale denominators that is kept in a text file. Each edit changes scales_ and
 * then goes through saveAndReload, which writes the file and rebuilds both scales_ and the visible
 * rows from it. Row i of the list therefore stands for scales_[i], and deleting depends on that.
 * The thousands separators affect only the displayed text, so switching them reloads the rows
 * without saving.
 */
#include "app/CCustPropScale.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "app/ProgramFolder.h"
#include "document/MapViewSettings.h"
#include "common/files/UserFolders.h"
#include "common/values/NumberText.h"
#include "document/CKestrava3View.h"
#include "document/ScaleText.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/files/AtomicFile.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::setControlId;
using namespace kv::ids;

namespace {

const QString kFileName = QStringLiteral("scalelist.txt");

// A 64-bit integer from the start of a line (after blanks); 0 when there is none.
int64_t leadingInteger(const QByteArray& text)
{
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // std::from_chars accepts a minus sign but not a plus, so the plus is skipped by hand.
    if (p < end && *p == '+') ++p;
    int64_t v = 0;
    // Stops at the first character that is not a digit: "25000 m" gives 25000. Without digits, or
    // when the number overflows, v is left at 0.
    std::from_chars(p, end, v);
    return v;
}

}  // namespace

CCustPropScale::CCustPropScale(std::function<CKestrava3View*()> mapView, QWidget* parent)
    : CPropertyPageR(IDD_CUST_SCALE, QStringLiteral("Scale List"), parent), mapView_(std::move(mapView)), list_(new QListWidget(this)),
      edit_(new QLineEdit(this)), separators_(new QCheckBox(QStringLiteral("Thousands Separator"), this))
{
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setControlId(list_, 1011);
    setControlId(edit_, 1005);
    setControlId(separators_, 5805);
    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0, 6, 1);
    grid->addWidget(edit_, 6, 0);
    struct Button {
        int id;
        const char* text;
        void (CCustPropScale::*handler)();
    };
    const Button buttons[] = {{5801, "Add Current Scale", &CCustPropScale::OnAddCurrentScale},
                              {5803, "Delete", &CCustPropScale::OnDelete},
                              {5804, "Reset", &CCustPropScale::OnReset},
                              {5802, "Add", &CCustPropScale::OnAdd}};
    int row = 0;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        setControlId(button, b.id);
        connect(button, &QPushButton::clicked, this, b.handler);
        // Add sits in row 6 beside the edit box. The other three take rows 0 to 2, which leaves
        // row at 3 for the check box below.
        grid->addWidget(button, b.id == 5802 ? 6 : row++, 1);
    }
    grid->addWidget(separators_, row, 1);
    connect(separators_, &QCheckBox::toggled, this, [this] { OnThousandsSeparator(); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { OnAdd(); });
}

QString CCustPropScale::userScaleListPath() { return QDir(UserDataFolder()).filePath(kFileName); }

bool CCustPropScale::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    // Without the blocker, a changed check mark would run OnThousandsSeparator, writing the
    // setting back and loading the list an extra time.
    const QSignalBlocker block(separators_);
    separators_->setChecked(mapViewSettings().addThousandsSeparators);
    LoadScaleList();
    return true;
}

void CCustPropScale::LoadScaleList()
{
    list_->clear();
    scales_.clear();
    QFile file(userScaleListPath());
    if (!file.exists()) file.setFileName(QDir(kv::app::programFolder()).filePath(kFileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    const bool separators = mapViewSettings().addThousandsSeparators;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        // Skipped before anything is stored, so that scales_ and the rows keep the same length.
        if (line.isEmpty() || line.size() > kMaxScaleListLine) continue;
        scales_.push_back(leadingInteger(line));
        // The row shows the line's own text, while scales_ holds the number parsed from it; the
        // next save writes just the number.
        QString text = QString::fromLocal8Bit(line);
        if (separators) AddThousandsSeparators(text);
        list_->addItem(QStringLiteral("1:") + text);
    }
}

bool CCustPropScale::SaveScaleList()
{
    QByteArray bytes;
    for (int64_t v : scales_) {
        // The longest 64-bit value, with its minus sign, takes 20 characters, so the conversion
        // fits and its result needs no check.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        bytes.append(buf, r.ptr - buf).append('\n');
    }
    const QString path = userScaleListPath();
    kv::files::AtomicFile file(path);
    // Each step runs only if the one before succeeded, so a failed write is not committed.
    if (file.open() && file.write(bytes) && file.commit()) return true;
    kv::framework::UiSeam::messageBox(QStringLiteral("The scale list could not be saved to \"%1\": %2")
                                          .arg(QDir::toNativeSeparators(path), file.errorString()),
                                      {}, kv::framework::MB_ICONERROR, this);
    return false;
}

void CCustPropScale::saveAndReload()
{
    SaveScaleList();
    // Runs even after a failed save; the page then shows what is on disk and the edit is dropped
    // from scales_ too.
    LoadScaleList();
}

void CCustPropScale::AddScale(int64_t value)
{
    edit_->clear();
    // 0 is what leadingInteger returns for text without a number. The edit box has already been
    // cleared, so rejected input vanishes as well.
    if (value == 0 || std::find(scales_.begin(), scales_.end(), value) != scales_.end()) return;
    // Needs scales_ in ascending order, which loading takes over from the file without sorting.
    // Adding 7500 to 1000, 5000, 10000 puts it before 10000.
    scales_.insert(std::upper_bound(scales_.begin(), scales_.end(), value), value);
    saveAndReload();
}

void CCustPropScale::OnAddCurrentScale()
{
    // Asked on each click, because the view on show can change while the page is open. An empty
    // function, no view or no transformation ends the handler quietly.
    CKestrava3View* view = mapView_ ? mapView_() : nullptr;
    const kv::com::ComPtr<IDisplayTransformation> transform = view ? view->mapControlTransformation() : nullptr;
    if (!transform) return;
    const double ratio = transform->scaleRatio();
    // Written as a negation so that NaN is refused too. A ratio so tiny that its reciprocal is
    // infinite must not reach llround.
    if (!(ratio > 0) || !std::isfinite(1.0 / ratio)) return;
    // A ratio of 0.00004 adds 25000. A ratio of 4 rounds to 0, which AddScale ignores.
    AddScale(std::llround(1.0 / ratio));
}

void CCustPropScale::OnAdd()
{
    QString text = edit_->text();
    // Lets the user type "25,000"; parsing would otherwise stop at the comma and add 25.
    text.remove(QLatin1Char(','));
    AddScale(leadingInteger(text.toLatin1()));
}

void CCustPropScale::OnDelete()
{
    std::vector<int> rows;
    for (QListWidgetItem* item : list_->selectedItems()) rows.push_back(list_->row(item));
    if (rows.empty()) return;
    // Sorting through reverse iterators gives descending rows, so an erase does not shift those
    // still to come: rows 1 and 3 are erased as 3, then 1.
    std::sort(rows.rbegin(), rows.rend());
    for (int r : rows)
        if (r >= 0 && r < int(scales_.size())) scales_.erase(scales_.begin() + r);
    saveAndReload();
}

void CCustPropScale::OnReset()
{
    // Must be listed in ascending order for the search in AddScale. The defaults are saved as the
    // user's own file, which is then read in preference to the program's copy.
    scales_ = {1000, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1000000, 5000000, 10000000};
    saveAndReload();
}

void CCustPropScale::OnThousandsSeparator()
{
    // Reloading recreates the items and loses their selection, so it is remembered by row and
    // restored afterwards.
    std::vector<bool> selected;
    for (int i = 0; i < list_->count(); ++i) selected.push_back(list_->item(i)->isSelected());
    // The map view's and the frame's scale boxes read the switch from where it is held.
    mapViewSettings().addThousandsSeparators = separators_->isChecked();
    LoadScaleList();
    // Bounded by both counts, since the file is read afresh and may hold a different number of
    // lines.
    for (int i = 0; i < list_->count() && i < int(selected.size()); ++i) list_->item(i)->setSelected(selected[size_t(i)]);
}
