/*
 * Puts one font on a property sheet, on its direct children and on every widget of its pages. It
 * activates each page before setting the font there, and at the end returns to the page that was
 * active.
 */
#include "common/controls/SheetFont.h"

#include <QScreen>
#include <QTabWidget>

#include "platform/framework/PropertySheet.h"

namespace {

void setOnChildren(QWidget* parent, const QFont& font)
{
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setFont(font);
}

}  // namespace

void SetPropertySheetFont(kv::framework::PropertySheet* sheet, QFont& font)
{
    if (!sheet) return;
    const int active = sheet->GetActiveIndex();
    QFont f = sheet->font();
    f.setFamily(QStringLiteral("Tahoma"));
    const double dpi = sheet->screen() ? sheet->screen()->logicalDotsPerInchY() : 96.0;
    // The cast drops the fraction: at 144 dots per inch 11 * 144 / 96 = 16.5 gives 16 pixels.
    f.setPixelSize(static_cast<int>(11.0 * dpi / 96.0));
    font = f;
    sheet->setFont(font);
    setOnChildren(sheet, font);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        sheet->SetActivePage(i);
        kv::framework::PropertyPage* page = sheet->GetPage(i);
        page->setFont(font);
        for (QWidget* control : page->findChildren<QWidget*>()) control->setFont(font);
    }
    if (active >= 0) sheet->SetActivePage(active);
}
