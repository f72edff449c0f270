/*
 * Assembles the options sheet from seven pages that all work on the same CustomSettings object,
 * which must outlive the sheet. The constructor creates and adds the pages, OnInitDialog adjusts
 * font, width and button texts, and done records the active page. That index is shared by all
 * sheets and passed to the base class when the next one is built.
 */
#include "app/COptionSheet.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "app/AppStrings.h"
#include "app/CKvDialog.h"
#include "app/OptionPages.h"
#include "common/controls/SheetFont.h"
#include "resources/ids/Ids.h"

int& COptionSheet::rememberedPage()
{
    static int page = 0;
    return page;
}

COptionSheet::COptionSheet(CustomSettings& settings, const QString& proxyServer, QWidget* parent)
    : PropertySheet(QString(), parent, rememberedPage()), general_(new COptionGeneral(settings)),
      mapView_(new COptionMapView(settings)), contents_(new COptionTOC(settings)), table_(new COptionTable(settings)),
      editing_(new COptionEditing(settings)), raster_(new OptionRaster(settings)),
      connection_(new COptionConnection(settings, proxyServer))
{
    const QString caption = kv::app::LoadAppString(kv::ids::IDS_OPTIONS);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Options") : caption);
    // The order here fixes each page's index, which is what rememberedPage stores.
    for (kv::framework::PropertyPage* page : std::initializer_list<kv::framework::PropertyPage*>{
             general_, mapView_, contents_, table_, editing_, raster_, connection_})
        AddPage(page);
}

bool COptionSheet::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    // The font comes before the width below, since the tab bar's size hint depends on it.
    SetPropertySheetFont(this, font_);
    // Wide enough for all seven tabs side by side.
    if (auto* tabs = findChild<QTabWidget*>()) setMinimumWidth(tabs->tabBar()->sizeHint().width() + 32);
    // The buttons in the language of the program when it has their texts.
    const std::pair<int, const char*> buttons[] = {{1, "OK"}, {2, "Cancel"}, {12321, "Apply"}};
    for (QPushButton* b : findChildren<QPushButton*>()) {
        for (const auto& [id, english] : buttons) {
            const QString text = kv::app::LoadAppString(uint32_t(id));
            // Buttons are matched by their English text without the ampersand, "&Apply" as
            // "Apply". text() returns a copy, so remove leaves the button itself unchanged.
            if (b->text().remove(QLatin1Char('&')) == QLatin1String(english) && !text.isEmpty()) b->setText(text);
        }
    }
    return true;
}

void COptionSheet::done(int result)
{
    // Read the index before the base class ends the dialog; it is stored whatever the result,
    // Cancel included.
    rememberedPage() = GetActiveIndex();
    PropertySheet::done(result);
}

void COptionSheet::OnHelp()
{
    // Help on the page shown: its template identifier stands for the dialog.
    const int page = GetActiveIndex();
    if (page < 0 || page >= GetPageCount()) return;
    CKvDialog::ShowHelp(this, GetPage(page)->templateId(), QApplication::focusWidget());
}
