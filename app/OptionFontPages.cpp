// The Data Content and Table pages of the Options sheet: fonts, legend-patch
// shapes, the table colours and the code page of tables.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppStrings.h"
#include "app/ProgramFolder.h"
#include "app/COptionSheet.h"
#include "app/OptionPages.h"
#include "common/controls/ColorButtons.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/LegendPathText.h"
#include "common/xml/XmlDocument.h"
#include "document/IMapContents.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::ColorButton;
using kv::framework::setControlId;
using namespace kv::ids;

namespace {

// Side of one square entry in pixels. The delegate's size hint and the list's grid both use it, so
// a change here moves them together.
enum { kPatchCell = 28 };

// Draws one legend-patch entry: the path as a polygon or polyline in silver,
// a dark blue frame around the selected entry.
class PathStyleDelegate : public QStyledItemDelegate {
public:
    PathStyleDelegate(bool fill, QObject* parent) : QStyledItemDelegate(parent), fill_(fill) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QRect r = option.rect;
        p->save();
        // The background is the same for selected and other entries; the frame below is the only
        // sign of the selection.
        p->fillRect(r, option.palette.color(QPalette::Base));
        r.adjust(1, 1, -1, -1);
        if (option.state & QStyle::State_Selected) {
            p->setPen(QPen(QColor(0, 0, 0x80), 1));
            p->setBrush(Qt::NoBrush);
            // Without antialiasing a one-pixel pen draws the right and bottom edges one pixel
            // outside the rectangle, so it is shrunk by one to keep the frame within the entry.
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
        // What is left for the shape in a 28 by 28 entry is 20 by 16 pixels: 26 by 26 after the
        // first margin, then 3 off each side and 5 off the top and bottom.
        r.adjust(3, 5, -3, -5);
        const QColor silver(192, 192, 192);
        p->setPen(QPen(fill_ ? Qt::black : silver, 1));
        p->setBrush(fill_ ? QBrush(silver) : Qt::NoBrush);
        const std::vector<int32_t> xy = ParseLegendPath(index.data(Qt::UserRole).toString());
        if (xy.empty()) {
            // A text that yields no coordinates still gets a picture: the whole rectangle for a
            // fill, a level line at mid-height for a line.
            if (fill_) p->drawRect(r);
            else
                p->drawLine(r.left(), r.center().y(), r.right(), r.center().y());
        } else {
            QPolygon shape;
            // The numbers are x, y pairs in pixels from the top left of the inner rectangle and
            // are not scaled. In a 20 by 16 area the path 0, 0, 19, 15 runs from corner to corner.
            // A last number without a partner is dropped.
            for (size_t i = 0; i + 1 < xy.size(); i += 2) shape << QPoint(r.left() + xy[i], r.top() + xy[i + 1]);
            if (fill_) p->drawPolygon(shape);
            else
                p->drawPolyline(shape);
        }
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kPatchCell, kPatchCell}; }

private:
    bool fill_;
};

const QStringList kFontSizes = {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"),
                                QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                                QStringLiteral("14"), QStringLiteral("15"), QStringLiteral("16")};

}  // namespace

// --- Font controls

OptionFontControls::OptionFontControls(QWidget* page, const QString& checkText, int checkId)
    : system_(new QCheckBox(checkText, page)), font_(new QFontComboBox(page)), size_(new QComboBox(page))
{
    setControlId(system_, checkId);
    setControlId(font_, 1074);
    setControlId(size_, 1249);
    // With typing switched off the current row is the whole choice, which store() relies on when
    // it tests the index.
    font_->setEditable(false);
    size_->addItems(kFontSizes);
    // The page is the context object, so the connection ends with it. The lambda keeps a bare
    // pointer to these controls, which therefore have to live as long as the page's check box can
    // be toggled; both option pages hold them as a member.
    QObject::connect(system_, &QCheckBox::toggled, page, [this] { follow(); });
}

void OptionFontControls::follow()
{
    font_->setEnabled(!system_->isChecked());
    size_->setEnabled(!system_->isChecked());
}

void OptionFontControls::load(int sysfont, const QString& font, int size)
{
    system_->setChecked(sysfont != 0);
    // The toggled signal comes only when the state changes. A box that already had the loaded
    // state would leave the font and size boxes as they were, so they are set here directly.
    follow();
    int row = -1;
    // Takes the first family that begins with the stored name, whatever the case: "arial" finds
    // Arial, or a longer name such as Arial Black if that comes first. An empty name matches the
    // first family, and a name without a match leaves no row chosen.
    for (int i = 0; i < font_->count() && row < 0; ++i)
        if (font_->itemText(i).startsWith(font, Qt::CaseInsensitive)) row = i;
    font_->setCurrentIndex(row);
    // A size outside the list, such as 20, is not found and leaves the box without a choice.
    size_->setCurrentIndex(size_->findText(QString::number(size)));
}

// A box without a chosen row leaves its argument untouched, so a stored font that is not installed
// or a size of 20 survives an Apply in which the user picked nothing else. The font and size are
// stored even while the system font is in use.
void OptionFontControls::store(int& sysfont, QString& font, int& size) const
{
    sysfont = system_->isChecked() ? 1 : 0;
    if (font_->currentIndex() >= 0) font = font_->currentText();
    if (size_->currentIndex() >= 0) size = size_->currentText().toInt();
}

// --- Legend-patch lists

CPathStyleList::CPathStyleList(bool fill, QWidget* parent) : QListWidget(parent), fill_(fill)
{
    // A view does not take ownership of its delegate, so the list is made its parent.
    setItemDelegate(new PathStyleDelegate(fill, this));
    // Entries run down a column, then on in the next one.
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    // The wrapping depends on the height of the list, so the entries are laid out anew on each
    // resize.
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setGridSize(QSize(kPatchCell, kPatchCell));
    // Room for a column of three entries, 3 * 28 + 8 = 92 pixels.
    setMinimumHeight(kPatchCell * 3 + 8);
}

void CPathStyleList::addPath(const QString& path)
{
    // Creating the item with the list as parent also appends it. It gets no display text: the path
    // under UserRole is what the delegate draws and pathAt() returns.
    auto* item = new QListWidgetItem(this);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
}

QString CPathStyleList::pathAt(int row) const
{
    const QListWidgetItem* it = item(row);
    // A row outside the list, -1 included, gives a null string.
    return it ? it->data(Qt::UserRole).toString() : QString();
}

void CPathStyleList::selectPath(const QString& text)
{
    // An empty text stands for the default patch and picks row 0, which loadPaths() fills from the
    // program's strings. Other texts must equal an entry exactly. If none does, no row is current
    // and OnApply() keeps the stored path.
    int row = text.isEmpty() && count() > 0 ? 0 : -1;
    for (int i = 0; i < count() && row < 0; ++i)
        if (pathAt(i) == text) row = i;
    setCurrentRow(row);
    if (row < 0) clearSelection();
}

// --- Data Content

COptionTOC::COptionTOC(CustomSettings& settings, QWidget* parent)
    : CPropertyPageR(2800, QStringLiteral("Data Content"), parent), s_(settings),
      fonts_(this, QStringLiteral("Use system font"), 2802), fillList_(new CPathStyleList(true, this)),
      lineList_(new CPathStyleList(false, this))
{
    setControlId(fillList_, 1040);
    setControlId(lineList_, 1182);
    auto* lay = new QGridLayout(this);
    lay->addWidget(fonts_.systemFontBox(), 0, 0, 1, 2);
    lay->addWidget(new QLabel(QStringLiteral("Font:"), this), 1, 0);
    lay->addWidget(fonts_.font(), 1, 1);
    lay->addWidget(new QLabel(QStringLiteral("Size:"), this), 2, 0);
    lay->addWidget(fonts_.size(), 2, 1);
    lay->addWidget(new QLabel(QStringLiteral("Legend patches"), this), 3, 0, 1, 2);
    lay->addWidget(new QLabel(QStringLiteral("Fill:"), this), 4, 0);
    lay->addWidget(fillList_, 4, 1);
    lay->addWidget(new QLabel(QStringLiteral("Line:"), this), 5, 0);
    lay->addWidget(lineList_, 5, 1);
    MarkModifiedOnChange(this, {fonts_.systemFontBox(), fonts_.font(), fonts_.size(), fillList_, lineList_});
}

QString COptionTOC::pathFile()
{
    // The name is appended as it is, so the folder has to end with a separator.
    return kv::app::programFolder() + QStringLiteral("TOCPath.xml");
}

void COptionTOC::loadPaths()
{
    const QString file = pathFile();
    // Without the file both lists stay empty and no message appears. Nothing can then be selected,
    // and an Apply leaves the stored patches alone. A file that cannot be read ends the same way,
    // but after a message.
    if (!QFile::exists(file)) return;
    auto doc = CreateXmlDocument();
    std::string error;
    if (!LoadXmlFile(doc, file.toStdString(), &error)) {
        kv::framework::UiSeam::messageBox(
            QStringLiteral("The legend patch shapes in \"%1\" cannot be read: %2").arg(file, QString::fromStdString(error)),
            QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return;
    }
    // These two must be added before the paths of the file, because selectPath() takes row 0 for
    // an empty setting.
    fillList_->addPath(kv::app::LoadAppString(IDS_FILL_LEGEND_PATCH));
    lineList_->addPath(kv::app::LoadAppString(IDS_LINE_LEGEND_PATCH));
    const XmlNode root = GetDocumentElement(doc);
    for (const XmlNode path : root.child("Fill").children("Path")) fillList_->addPath(QString::fromUtf8(path.text().get()));
    for (const XmlNode path : root.child("Line").children("Path")) lineList_->addPath(QString::fromUtf8(path.text().get()));
}

bool COptionTOC::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    fonts_.load(s_.tocsysfont, s_.tocfont, s_.tocfontsize);
    loadPaths();
    // The lists must be filled by now, as selectPath() searches only the entries present.
    fillList_->selectPath(s_.filllegendpath);
    lineList_->selectPath(s_.linelegendpath);
    // The page counts as changed from the moment it is filled, before the user touches a control.
    SetModified(true);
    return true;
}

bool COptionTOC::OnApply()
{
    fonts_.store(s_.tocsysfont, s_.tocfont, s_.tocfontsize);
    // No current row means the stored path is not in the list; it is kept rather than overwritten
    // with an empty one.
    if (fillList_->currentRow() >= 0) s_.filllegendpath = fillList_->pathAt(fillList_->currentRow());
    if (lineList_->currentRow() >= 0) s_.linelegendpath = lineList_->pathAt(lineList_->currentRow());
    // Comes after the stores above, so an update that reads the settings finds the page's new
    // values.
    mapContents().applyContentsSettings();
    return CPropertyPageR::OnApply();
}

// --- Table

const std::vector<int>& COptionTable::codePages()
{
    // Row n of the combo box stands for entry n here, so this list and the names in the
    // constructor must keep the same length and order: row 2 is 932 in both. The 0 in front
    // belongs to the entry for no code page.
    static const std::vector<int> pages{0, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 65000, 65001};
    return pages;
}

COptionTable::COptionTable(CustomSettings& settings, QWidget* parent)
    : CPropertyPageR(2900, QStringLiteral("Table"), parent), s_(settings),
      fonts_(this, QStringLiteral("&Use system font"), 2902), codePage_(new QComboBox(this)),
      text_(new ColorButton(this)), selected_(new ColorButton(this)), highlighted_(new ColorButton(this))
{
    setControlId(codePage_, 2909);
    setControlId(text_, 1180);
    setControlId(selected_, 1251);
    setControlId(highlighted_, 1363);
    const char* const names[] = {nullptr,
                                 "874 - Thai",
                                 "932 - Japanese",
                                 "936 - Chinese(Simplified)",
                                 "949 - Korean",
                                 "950 - Chinese(Traditional)",
                                 "1250 - Latin(Central European)",
                                 "1251 - Russian",
                                 "1252 - ANSI",
                                 "1253 - Greek",
                                 "1254 - Turkish",
                                 "1255 - Hebrew",
                                 "1256 - Arabic",
                                 "1257 - Latin(Baltic)",
                                 "65000 - UTF-7",
                                 "65001 - UTF-8"};
    // The null name at the front becomes the localised text for none; the others are shown as they
    // are written.
    for (const char* name : names)
        codePage_->addItem(name ? QString::fromLatin1(name) : LoadLocalizedString(IDS_NONE));
    auto* lay = new QGridLayout(this);
    int row = 0;
    lay->addWidget(fonts_.systemFontBox(), row++, 0, 1, 2);
    // A label uses the current row and the control beside it moves on to the next, so both land on
    // one line.
    lay->addWidget(new QLabel(QStringLiteral("Font:"), this), row, 0);
    lay->addWidget(fonts_.font(), row++, 1);
    lay->addWidget(new QLabel(QStringLiteral("Size:"), this), row, 0);
    lay->addWidget(fonts_.size(), row++, 1);
    const std::pair<const char*, ColorButton*> colours[] = {
        {"&Text:", text_}, {"S&elected records:", selected_}, {"&Highlighted records:", highlighted_}};
    for (const auto& [label, button] : colours) {
        // The label's "&" marks the key that takes the user to its button.
        auto* text = new QLabel(QString::fromUtf8(label), this);
        text->setBuddy(button);
        lay->addWidget(text, row, 0);
        lay->addWidget(button, row++, 1, Qt::AlignLeft);
    }
    lay->addWidget(new QLabel(QStringLiteral("Code page of tables without one:"), this), row, 0);
    lay->addWidget(codePage_, row++, 1);
    // By now row is one past the last line in use. This empty row takes all spare height and keeps
    // the controls together at the top.
    lay->setRowStretch(row, 1);
    MarkModifiedOnChange(this, {fonts_.systemFontBox(), fonts_.font(), fonts_.size(), codePage_, text_, selected_, highlighted_});
}

bool COptionTable::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    const auto& pages = codePages();
    const auto it = std::find(pages.begin(), pages.end(), s_.tableCodePage);
    // A code page the list does not offer shows as its last entry.
    codePage_->setCurrentIndex(it == pages.end() ? int(pages.size()) - 1 : int(it - pages.begin()));
    fonts_.load(s_.tablesysfont, s_.tablefont, s_.tablefontsize);
    const std::pair<ColorButton*, uint32_t> colours[] = {
        {text_, s_.tabletextcolor}, {selected_, s_.tableselcolor}, {highlighted_, s_.tablehighlightcolor}};
    for (const auto& [button, colour] : colours) {
        SetupColorButton(colour, button);
        // Set after SetupColorButton(), so that the button ends up with the stored colour whatever
        // the setup does to it.
        button->setColor(ColorFromColorref(colour));
    }
    SetModified(true);
    return true;
}

bool COptionTable::OnApply()
{
    fonts_.store(s_.tablesysfont, s_.tablefont, s_.tablefontsize);
    const int row = codePage_->currentIndex();
    // The row on show is what gets stored. A setting of 437, which the list lacks, is shown as the
    // last entry and becomes 65001 on Apply.
    if (row >= 0) s_.tableCodePage = codePages()[size_t(row)];
    // A button left without a colour stands for its automatic colour.
    auto chosen = [](const ColorButton* b) {
        // The resulting colour itself is stored, not the fact that it was the automatic one, so
        // the next opening shows it as a chosen colour.
        return ColorrefFromColor(b->color().isValid() ? b->color() : b->automaticColor());
    };
    s_.tabletextcolor = chosen(text_);
    s_.tableselcolor = chosen(selected_);
    s_.tablehighlightcolor = chosen(highlighted_);
    // The table windows are refreshed only after all the settings of the page are stored.
    mapContents().refreshTableWindows();
    return CPropertyPageR::OnApply();
}
