/*
 * Lets the user choose a callout's shape, fill and four margins. The constructor fills the widgets
 * from the caller's values, and from then on the widgets hold the only state. Nothing is written
 * back: the caller reads the three getters once the dialog was accepted. The shape buttons carry
 * resource ids, which calloutType() turns back into callout types.
 */
#include "document/CDlgCalloutStyle.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/controls/CSymbolButton.h"
#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/elements/CalloutOutline.h"
#include "engine/elements/ITextBackground.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// The picture beside a type's button: the callout's shape with its leader.
QIcon calloutPicture(int32_t type)
{
    // The same 40 by 28 as the icon size set on the radio buttons, so the picture needs no
    // scaling.
    QPixmap pixmap(40, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 128));
    const QPointF tip(2, 26), start(12, 16);
    // The leader is drawn solid with two short arrow strokes at its tip. The pen then turns dotted
    // and the brush goes, so the box drawn further down only hints at where the text sits.
    if (type == kCalloutLeader) {
        p.drawLine(start, tip);
        p.drawLine(tip, tip + QPointF(1, -5));
        p.drawLine(tip, tip + QPointF(5, -1));
        p.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
    } else {
        // The tail's base, y 14 to 18, lies on the box's left edge at x 12. It is drawn first so
        // the box goes over it.
        p.drawPolygon(QPolygonF({QPointF(12, 14), tip, QPointF(12, 18)}));
    }
    if (type == kCalloutRounded || type == kCalloutLeader) {
        // The builder fills ring and returns its point count while the arguments are evaluated, so
        // the points are ready when drawPolygon runs.
        QPointF ring[kRoundedCalloutPoints];
        p.drawPolygon(ring, BuildRoundedCalloutOutline(12, 2, 38, 20, ring));
    } else {
        p.drawRect(QRectF(12, 2, 26, 18));
    }
    return QIcon(pixmap);
}

QSpinBox* marginSpin(QWidget* parent, const char* name, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    // A value outside the range is clamped: a margin of 120 shows as 99 and margins() returns 99.
    spin->setRange(0, 99);
    spin->setValue(value);
    return spin;
}

}  // namespace

CDlgCalloutStyle::CDlgCalloutStyle(IFillSymbol* fill, int32_t type, const CGraphicTool::Margins& margins, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(LoadLocalizedString(IDS_CALLOUT_STYLE_CAPTION));
    auto* typeGroup = new QGroupBox(LoadLocalizedString(IDS_DEFAULT_STYLE_CALLOUT), this);
    types_ = new QButtonGroup(this);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    const struct {
        int id;
        const char* name;
        int32_t type;
    } kinds[] = {{IDC_CALLOUT_RECTANGLE, "calloutRectangle", kCalloutRectangle},
                 {IDC_CALLOUT_ROUNDED, "calloutRounded", kCalloutRounded},
                 {IDC_CALLOUT_LEADER, "calloutLeader", kCalloutLeader}};
    for (const auto& k : kinds) {
        auto* radio = new QRadioButton(typeGroup);
        radio->setObjectName(QLatin1String(k.name));
        radio->setIcon(calloutPicture(k.type));
        radio->setIconSize(QSize(40, 28));
        // The id is what calloutType() later reads through checkedId(), so a new shape needs an
        // entry in the table above and a case there.
        types_->addButton(radio, k.id);
        typeLayout->addWidget(radio);
        radio->setChecked(k.type == type);
    }
    // A type outside the three shows the rectangle, as new callouts draw it.
    if (!types_->checkedButton()) types_->button(IDC_CALLOUT_RECTANGLE)->setChecked(true);

    auto* fillGroup = new QGroupBox(LoadLocalizedString(IDS_DEFAULT_STYLE_FILL), this);
    fill_ = new CSymbolButton(fillGroup);
    fill_->setObjectName(QStringLiteral("calloutFill"));
    fill_->kind = "FillSymbol";
    fill_->setMinimumSize(72, 48);
    // The dialog edits a copy: Cancel leaves the default styles alone.
    fill_->setSymbol(CloneObject(kv::com::ComPtr<IFillSymbol>(fill)).query<ISymbol>().get());
    auto* fillLayout = new QHBoxLayout(fillGroup);
    fillLayout->addWidget(fill_);

    auto* marginGroup = new QGroupBox(LoadLocalizedString(IDS_CALLOUT_STYLE_MARGIN), this);
    left_ = marginSpin(marginGroup, "left", margins.left);
    right_ = marginSpin(marginGroup, "right", margins.right);
    top_ = marginSpin(marginGroup, "top", margins.top);
    bottom_ = marginSpin(marginGroup, "bottom", margins.bottom);
    auto* marginLayout = new QFormLayout(marginGroup);
    marginLayout->addRow(LoadLocalizedString(IDS_CALLOUT_STYLE_LEFT), left_);
    marginLayout->addRow(LoadLocalizedString(IDS_CALLOUT_STYLE_RIGHT), right_);
    marginLayout->addRow(LoadLocalizedString(IDS_CALLOUT_STYLE_TOP), top_);
    marginLayout->addRow(LoadLocalizedString(IDS_CALLOUT_STYLE_BOTTOM), bottom_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(typeGroup);
    auto* right = new QVBoxLayout;
    right->addWidget(fillGroup);
    right->addWidget(marginGroup);
    row->addLayout(right);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

// Empty when the button's symbol is not a fill symbol, so callers must allow for a null fill.
kv::com::ComPtr<IFillSymbol> CDlgCalloutStyle::fill() const { return fill_->symbol().query<IFillSymbol>(); }

int32_t CDlgCalloutStyle::calloutType() const
{
    // Any id other than the first two counts as the leader, even the -1 of a group with nothing
    // checked. The constructor rules that out by checking the rectangle when no type matches.
    const int id = types_->checkedId();
    return id == IDC_CALLOUT_RECTANGLE ? kCalloutRectangle : id == IDC_CALLOUT_ROUNDED ? kCalloutRounded
                                                                                       : kCalloutLeader;
}

CGraphicTool::Margins CDlgCalloutStyle::margins() const
{
    // Filled by position as left, top, right, bottom, although the form lists left, right, top,
    // bottom. All four are plain ints, so a swapped pair would compile without complaint.
    return {left_->value(), top_->value(), right_->value(), bottom_->value()};
}
