// The General, Map View, Editing, Raster and Connection pages of the Options
// sheet.
#include "app/OptionPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <charconv>
#include <optional>

#include "app/ProxySettings.h"
#include "app/PythonEditorSetting.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

using kv::framework::setControlId;
using kv::framework::UiSeam;

namespace {

// Gives a new control its id and its page, which then owns it, and hands the same pointer back
// with its own type. That lets the constructors create their controls in the member initialiser
// lists.
template <class W>
W* placedControl(QWidget* page, int id, W* w)
{
    setControlId(w, id);
    w->setParent(page);
    return w;
}

QCheckBox* checkBox(QWidget* page, int id, const char* text)
{
    return placedControl(page, id, new QCheckBox(QString::fromUtf8(text)));
}

QRadioButton* radio(QWidget* page, int id, const char* text)
{
    return placedControl(page, id, new QRadioButton(QString::fromUtf8(text)));
}

// A group box holding the radio buttons as one exclusive group.
QGroupBox* radioGroup(QWidget* page, const char* title, std::initializer_list<QRadioButton*> buttons)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), page);
    auto* lay = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (QRadioButton* b : buttons) {
        // The layout makes the box the parent of the button in place of the page; the page still
        // owns it through the box.
        lay->addWidget(b);
        group->addButton(b);
    }
    return box;
}

// An edit that takes digits only.
QLineEdit* digitsEdit(QWidget* page, int id)
{
    auto* edit = placedControl(page, id, new QLineEdit);
    // The pattern also accepts an empty text, so whether an edit may stay empty is decided in
    // OnApply() of each page.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // Nine digits reach 999999999 at most, which still fits a 32-bit int.
    edit->setMaxLength(9);
    return edit;
}

// The whole text as a decimal integer; none for an empty text or other characters.
std::optional<int> wholeInteger(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    int value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [p, ec] = std::from_chars(bytes.constData(), end, value);
    // from_chars stops at the first character that is no digit, so the end has to be compared as
    // well: "12a" reads 12 but stops before the a and is refused, while " 12 " passes because it
    // was trimmed. A minus sign is accepted, a plus sign is not, and a number too large for an int
    // sets the error code.
    if (bytes.isEmpty() || ec != std::errc() || p != end) return std::nullopt;
    return value;
}

// The value of the edit when it lies in [low, high]; otherwise a message in
// the framework's words, the edit gets the focus and none comes back.
std::optional<int> checkedRange(QLineEdit* edit, int low, int high, QWidget* page)
{
    // The validator limits only what the user types. A stored value put in with setText(), such as
    // -1, still gets here and is tested against the range.
    const std::optional<int> v = wholeInteger(edit->text());
    if (v && *v >= low && *v <= high) return v;
    UiSeam::messageBox(QStringLiteral("Please enter an integer between %1 and %2.").arg(low).arg(high), QString(),
                       kv::framework::MB_OK | kv::framework::MB_ICONWARNING, page);
    edit->setFocus();
    // With the whole text selected, the next key typed replaces the refused value.
    edit->selectAll();
    // Callers return false from OnApply() on an empty result, before they have changed a setting.
    return std::nullopt;
}

// Small pictures of the two ways the map follows a resized window: the same
// map stretched into the new size, or the same scale showing more of it.
class RedrawPicture : public QWidget {
public:
    // The fixed size matches the drawing, which uses pixel coordinates: the larger rectangle, 88
    // by 56 at (4, 4), leaves a margin of 4 on each side of 96 by 64.
    RedrawPicture(bool keepScale, QWidget* parent) : QWidget(parent), keepScale_(keepScale) { setFixedSize(96, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect small(4, 4, 48, 34), large(4, 4, 88, 56);
        p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        p.drawRect(small);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        p.fillRect(large, palette().color(QPalette::Base));
        p.drawRect(large);
        // A lake: stretched with the window, or kept at its size.
        const QRectF lake = keepScale_ ? QRectF(14, 12, 24, 16) : QRectF(14, 12, 24 * 88.0 / 48, 16 * 56.0 / 34);
        // The stretched lake is 44 pixels wide and about 26.4 high, 24 * 88 / 48 and 16 * 56 / 34.
        // The two factors differ slightly, so its shape changes a little, as that of a map
        // stretched into a new window does.
        p.setBrush(QColor(120, 170, 220));
        p.drawEllipse(lake);
    }

private:
    bool keepScale_;
};

}  // namespace

// Connects one signal per control, chosen by its type; a widget of a type not tested here is
// passed over without notice. The Qt signals used report actions of the user and stay silent on
// setChecked(), setText() or setCurrentIndex(), so filling a page in OnInitDialog() does not mark
// it as changed through them.
void MarkModifiedOnChange(kv::framework::PropertyPage* page, const std::vector<QWidget*>& controls)
{
    auto mark = [page] { page->SetModified(true); };
    for (QWidget* w : controls) {
        // The tests go by base class, so check boxes and radio buttons both match here, and a font
        // box matches as a QComboBox further down.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) QObject::connect(b, &QAbstractButton::clicked, page, mark);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            QObject::connect(e, &QLineEdit::textEdited, page, mark);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            QObject::connect(c, &QComboBox::activated, page, mark);
        else if (auto* l = qobject_cast<QListWidget*>(w))
            QObject::connect(l, &QListWidget::itemClicked, page, mark);
        else if (auto* cb = qobject_cast<kv::framework::ColorButton*>(w))
            QObject::connect(cb, &kv::framework::ColorButton::colorChanged, page, mark);
    }
}

// --- General

COptionGeneral::COptionGeneral(CustomSettings& settings, QWidget* parent)
    : CPropertyPageR(2700, QStringLiteral("General"), parent), s_(settings),
      splash_(checkBox(this, 2702, "Show splash screen")),
      newlyVisible_(checkBox(this, 2704, "Set visible for newly added layers")),
      loadTemplate_(checkBox(this, 2714, "Load template in Kestrava Desktop documents")),
      zoomIn_(radio(this, 2707, "Zoom In")), zoomOut_(radio(this, 2708, "Zoom Out")), centreMap_(radio(this, 2710, "Map")),
      centreCursor_(radio(this, 2711, "Cursor")), pythonEditor_(placedControl(this, 2716, new QLineEdit))
{
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(splash_);
    lay->addWidget(newlyVisible_);
    lay->addWidget(loadTemplate_);
    auto* wheel = new QHBoxLayout;
    // Radio buttons under one parent exclude each other. Two boxes, each with its own group, keep
    // the direction and the centre of the zoom as separate choices.
    wheel->addWidget(radioGroup(this, "Roll Forward / Drag Up:", {zoomIn_, zoomOut_}));
    wheel->addWidget(radioGroup(this, "Wheel zoom centers on:", {centreMap_, centreCursor_}));
    lay->addLayout(wheel);
    auto* editor = new QFormLayout;
    pythonEditor_->setPlaceholderText(QStringLiteral("idle3"));
    pythonEditor_->setToolTip(
        QStringLiteral("The program that opens the Python source of user commands (Edit Source...): a program name "
                       "or its full path. Empty: IDLE (idle3)."));
    editor->addRow(QStringLiteral("&Python editor:"), pythonEditor_);
    lay->addLayout(editor);
    lay->addStretch();
    MarkModifiedOnChange(this,
                         {splash_, newlyVisible_, loadTemplate_, zoomIn_, zoomOut_, centreMap_, centreCursor_, pythonEditor_});
}

bool COptionGeneral::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    // The settings are integers used as flags: any value but 0 counts as on here, and OnApply()
    // writes back 1 or 0.
    splash_->setChecked(s_.showsplash != 0);
    newlyVisible_->setChecked(s_.newlyvisible != 0);
    loadTemplate_->setChecked(s_.loadtemplate != 0);
    (s_.upzoomout != 0 ? zoomOut_ : zoomIn_)->setChecked(true);
    (s_.zoommapcenter != 0 ? centreMap_ : centreCursor_)->setChecked(true);
    // The editor is not part of the settings object; it is read and written through functions of
    // its own.
    pythonEditor_->setText(NamedPythonEditor());
    return true;
}

bool COptionGeneral::OnApply()
{
    s_.showsplash = splash_->isChecked() ? 1 : 0;
    s_.newlyvisible = newlyVisible_->isChecked() ? 1 : 0;
    s_.loadtemplate = loadTemplate_->isChecked() ? 1 : 0;
    // Written as 1 when rolling forward zooms out, so a checked Zoom In button gives 0. One button
    // of the pair is enough to read, since the group keeps exactly one of them checked.
    s_.upzoomout = zoomIn_->isChecked() ? 0 : 1;
    s_.zoommapcenter = centreMap_->isChecked() ? 1 : 0;
    // The text is passed on as typed. An empty one is passed on too and stands for IDLE, as the
    // tool tip tells the user.
    SetNamedPythonEditor(pythonEditor_->text());
    return CPropertyPageR::OnApply();
}

// --- Map View

COptionMapView::COptionMapView(CustomSettings& settings, QWidget* parent)
    : CPropertyPageR(3400, QStringLiteral("Map View"), parent), s_(settings), fit_(radio(this, 3402, "&Fit to window")),
      keepScale_(radio(this, 3403, "&Maintain scale")), places_(digitsEdit(this, 1001))
{
    auto* lay = new QVBoxLayout(this);
    auto* resize = new QGroupBox(QStringLiteral("When the window is resized:"), this);
    auto* grid = new QGridLayout(resize);
    // The two buttons share a grid with their pictures, so radioGroup() with its single column
    // does not serve here and the group is made by hand.
    auto* group = new QButtonGroup(resize);
    group->addButton(fit_);
    group->addButton(keepScale_);
    grid->addWidget(fit_, 0, 0);
    grid->addWidget(keepScale_, 0, 1);
    // The picture is created without a parent because placedControl() gives it one, along with its
    // id. Each picture sits in the column of the button it explains.
    grid->addWidget(placedControl(this, 1369, new RedrawPicture(false, nullptr)), 1, 0);
    grid->addWidget(placedControl(this, 1370, new RedrawPicture(true, nullptr)), 1, 1);
    lay->addWidget(resize);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Decimal places of the scale:"), places_);
    lay->addLayout(form);
    lay->addStretch();
    MarkModifiedOnChange(this, {fit_, keepScale_, places_});
}

bool COptionMapView::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    (s_.resizeview == 0 ? fit_ : keepScale_)->setChecked(true);
    // The stored number is shown even when it lies outside 0 to 11; it is then refused on Apply
    // until the user corrects or empties the edit.
    places_->setText(QString::number(s_.scaledecimalplace));
    return true;
}

bool COptionMapView::OnApply()
{
    // An empty edit keeps the value; one out of range is refused with a message.
    std::optional<int> places;
    // The check runs before any setting is written, so a refused page leaves all of them as they
    // were. With 12 typed the user gets the message and OnApply() returns false; with the edit
    // empty, places stays without a value and the rest is still stored.
    if (!places_->text().trimmed().isEmpty()) {
        places = checkedRange(places_, 0, 11, this);
        if (!places) return false;
    }
    // 0 is fit to window and 1 is maintain scale; on loading, any value but 0 counts as maintain
    // scale.
    s_.resizeview = fit_->isChecked() ? 0 : 1;
    if (places) s_.scaledecimalplace = *places;
    return CPropertyPageR::OnApply();
}

// --- Editing

COptionEditing::COptionEditing(CustomSettings& settings, QWidget* parent)
    : CPropertyPageR(3000, QStringLiteral("Editing"), parent), s_(settings),
      attributes_(checkBox(this, 3001, "Show the &attributes of new features immediately after creating them")),
      sizing_(checkBox(this, 3002, "&Stretch the geometry proportionately when a vertex is moved")),
      places_(digitsEdit(this, 1001))
{
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(attributes_);
    lay->addWidget(sizing_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Decimal places of coordinates (1 to 8):"), places_);
    lay->addLayout(form);
    lay->addStretch();
    MarkModifiedOnChange(this, {attributes_, sizing_, places_});
}

bool COptionEditing::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    attributes_->setChecked(s_.attrafteredit != 0);
    sizing_->setChecked(s_.sizingwhenmovevertex != 0);
    places_->setText(QString::number(s_.decimalplace));
    return true;
}

bool COptionEditing::OnApply()
{
    // Unlike on the Map View page, an empty edit is refused here, since it holds no number. As
    // there, the check comes before the first setting is written.
    const std::optional<int> places = checkedRange(places_, 1, 8, this);
    if (!places) return false;
    s_.attrafteredit = attributes_->isChecked() ? 1 : 0;
    s_.sizingwhenmovevertex = sizing_->isChecked() ? 1 : 0;
    s_.decimalplace = *places;
    return CPropertyPageR::OnApply();
}

// --- Raster

OptionRaster::OptionRaster(CustomSettings& settings, QWidget* parent)
    : CPropertyPageR(3100, QStringLiteral("Raster"), parent), s_(settings),
      ask_(radio(this, 3102, "&Always prompt for pyramids creation")),
      always_(radio(this, 3103, "Al&ways build pyramids and don't prompt")),
      never_(radio(this, 3104, "&Never build pyramids and don't prompt"))
{
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(radioGroup(this, "Pyramids of raster data:", {ask_, always_, never_}));
    lay->addStretch();
    // The three buttons form one choice, stored as a single number.
    MarkModifiedOnChange(this, {ask_, always_, never_});
}

bool OptionRaster::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    (s_.pyramidask == 1 ? always_ : s_.pyramidask == 0 ? never_ : ask_)->setChecked(true);
    return true;
}

bool OptionRaster::OnApply()
{
    // 1 is always, 0 is never and 2 is ask. On loading, any value other than 0 and 1 selects ask,
    // so a stored 5 comes back as 2 after an Apply.
    s_.pyramidask = always_->isChecked() ? 1 : never_->isChecked() ? 0 : 2;
    return CPropertyPageR::OnApply();
}

// --- Connection

COptionConnection::COptionConnection(CustomSettings& settings, const QString& proxyServer, QWidget* parent)
    : CPropertyPageR(9800, QStringLiteral("Connection"), parent), s_(settings), proxy_(proxyServer),
      address_(placedControl(this, 1013, new QLineEdit)), port_(placedControl(this, 1017, new QLineEdit)),
      account_(placedControl(this, 1015, new QLineEdit)), password_(placedControl(this, 1016, new QLineEdit))
{
    // Address and port only show what the constructor was given; OnApply() does not read these two
    // edits.
    address_->setReadOnly(true);
    port_->setReadOnly(true);
    // This hides the characters on the screen only; text() still returns the password as typed.
    password_->setEchoMode(QLineEdit::Password);
    auto* lay = new QVBoxLayout(this);
    auto* server = new QGroupBox(QStringLiteral("Proxy server of the system"), this);
    auto* row = new QFormLayout(server);
    row->addRow(QStringLiteral("Address:"), address_);
    row->addRow(QStringLiteral("Port:"), port_);
    lay->addWidget(server);
    auto* login = new QGroupBox(QStringLiteral("Proxy login"), this);
    auto* form = new QFormLayout(login);
    form->addRow(QStringLiteral("User name:"), account_);
    form->addRow(QStringLiteral("Password:"), password_);
    lay->addWidget(login);
    lay->addStretch();
    // The read-only edits are left out, as the user cannot change them.
    MarkModifiedOnChange(this, {account_, password_});
}

bool COptionConnection::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    // Splits at the first colon: "host:8080" gives the address host and the port 8080. Without a
    // colon the whole text is the address and the port stays empty; an empty text leaves both
    // empty.
    const int colon = int(proxy_.indexOf(QLatin1Char(':')));
    address_->setText(colon < 0 ? proxy_ : proxy_.left(colon));
    port_->setText(colon < 0 ? QString() : proxy_.mid(colon + 1));
    account_->setText(s_.conectionAccount);
    password_->setText(s_.conectionPassword);
    return true;
}

bool COptionConnection::OnApply()
{
    s_.conectionAccount = account_->text();
    s_.conectionPassword = password_->text();
    // Puts the login into effect at once, together with the server text in the form the page
    // received it, not put together again from the two edits.
    ApplyProxySettings(proxy_, s_.conectionAccount, s_.conectionPassword);
    return CPropertyPageR::OnApply();
}
