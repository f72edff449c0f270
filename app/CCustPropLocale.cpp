/*
 * Lists the languages of an XML catalogue and reports the id of the selected one. OnInitDialog
 * rebuilds the rows and languages_ together, one entry for each Language element, and
 * GetSelectedLanguage uses the row number to find the id. The page only reads the settings, so
 * acting on the choice is left to the caller.
 */
#include "app/CCustPropLocale.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/ProgramFolder.h"
#include "document/CustomSettings.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

// settings is kept as a reference and read again in OnInitDialog, so it must outlive the page.
CCustPropLocale::CCustPropLocale(const CustomSettings& settings, QWidget* parent)
    : CPropertyPageR(IDD_CUST_LOCALE, QStringLiteral("Locale"), parent), settings_(settings), list_(new QTreeWidget(this))
{
    kv::framework::setControlId(list_, 1011);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* box = new QVBoxLayout(this);
    box->addWidget(list_);
}

bool CCustPropLocale::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    list_->clear();
    // Cleared together with the rows, since an id is found by its row number alone.
    languages_.clear();
    list_->setHeaderLabels({kv::app::LoadAppString(IDS_ABBREV), kv::app::LoadAppString(IDS_LANGUAGE),
                            QStringLiteral("Language")});
    list_->header()->resizeSection(0, 80);
    list_->header()->resizeSection(1, 100);
    list_->header()->resizeSection(2, 120);
    auto doc = CreateXmlDocument();
    // A catalogue that does not load leaves the list empty.
    if (!LoadXmlFile(doc, (kv::app::programFolder() + QStringLiteral("Kestrava.xml")).toStdString())) return true;
    // A missing child element yields an empty string in pugixml, so an incomplete entry shows a
    // blank cell and still gets its row.
    const auto text = [](const pugi::xml_node& lang, const char* name) {
        return QString::fromUtf8(lang.child(name).text().as_string());
    };
    for (pugi::xml_node lang : GetDocumentElement(doc).child("LanguagePackage").children("Language")) {
        // Keeps the low 16 bits: an identifier of 66569 (0x10409) becomes 1033 (0x0409).
        const uint16_t id = uint16_t(TextToInt(lang.child("Identifier").text().as_string(), 0) & 0xFFFF);
        languages_.push_back(id);
        auto* row = new QTreeWidgetItem(list_, {text(lang, "Abbrev"), text(lang, "Name"), text(lang, "UniversalName")});
        // No row matching the setting: nothing is selected, so closing changes no language.
        if (id == settings_.language) row->setSelected(true);
    }
    return true;
}

uint16_t CCustPropLocale::GetSelectedLanguage() const
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return 0;
    // Relies on rows staying in the order they were added; sorting the tree would pair rows with
    // the wrong ids.
    const int row = list_->indexOfTopLevelItem(selected.front());
    return row >= 0 && row < int(languages_.size()) ? languages_[size_t(row)] : 0;
}
