/*
 * Supplies a fixed palette, converts between COLORREF and QColor, and fills colour buttons with
 * both. The two button set-up functions differ in their automatic entry and share setupPalette for
 * the rest. The toolbar function finds the buttons by command and passes each to
 * SetupColorMenuButton.
 */
#include "common/controls/ColorButtons.h"

#include <QApplication>
#include <QPalette>
#include <QToolBar>

#include "common/strings/LocalizedStrings.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// Swaps the red and blue bytes and leaves green in place: 0x734A00 becomes 0x00004A73.
constexpr uint32_t rgbText(uint32_t hex)
{
    // "RRGGBB" as written in the table -> COLORREF 0x00BBGGRR.
    return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}

// The order matters, as the entries are laid out nine to a row; the ninth of each row is a grey,
// from black in the first row to white in the last. The size is fixed at 54, so an entry removed
// without changing it would leave a 0, which is black, at the end.
constexpr std::array<uint32_t, 54> kPalette = {
    rgbText(0x730000),
    rgbText(0x734A00),
    rgbText(0x737300),
    rgbText(0x008000),
    rgbText(0x00734A),
    rgbText(0x002073),
    rgbText(0x4A0073),
    rgbText(0x73004A),
    rgbText(0x000000),
    rgbText(0xAC0000),
    rgbText(0xAC7300),
    rgbText(0xACAC00),
    rgbText(0x39AC00),
    rgbText(0x00AC83),
    rgbText(0x004AAC),
    rgbText(0x8300AC),
    rgbText(0xAC0083),
    rgbText(0x333333),
    rgbText(0xE60000),
    rgbText(0xE69C00),
    rgbText(0xE6E600),
    rgbText(0x4AE600),
    rgbText(0x00E6AC),
    rgbText(0x005AE6),
    rgbText(0xAC00E6),
    rgbText(0xE600AC),
    rgbText(0x808080),
    rgbText(0xFF0000),
    rgbText(0xFFAC00),
    rgbText(0xFFFF00),
    rgbText(0x52FF00),
    rgbText(0x00FFC5),
    rgbText(0x0073FF),
    rgbText(0xC500FF),
    rgbText(0xFF00C5),
    rgbText(0x969696),
    rgbText(0xFF7B7B),
    rgbText(0xFFD57B),
    rgbText(0xFFFF73),
    rgbText(0xA4FF73),
    rgbText(0x73FFDE),
    rgbText(0x73B4FF),
    rgbText(0xDE73FF),
    rgbText(0xFF73DE),
    rgbText(0xC0C0C0),
    rgbText(0xFFBDBD),
    rgbText(0xFFEEAC),
    rgbText(0xFFFFAC),
    rgbText(0xD5FFBD),
    rgbText(0xBDFFEE),
    rgbText(0xBDD5FF),
    rgbText(0xEEBDFF),
    rgbText(0xFFBDEE),
    rgbText(0xFFFFFF),
};

constexpr uint32_t kStringNoColor = IDS_NO_COLOR;
constexpr uint32_t kStringDefault = IDS_DEFAULT;
constexpr uint32_t kStringOtherColors = IDS_OTHER_COLORS;

// The columns must match the row length of the table, or the shades of one hue no longer stand
// under each other.
void setupPalette(kv::framework::ColorButton* button)
{
    std::vector<QColor> palette;
    CreateColorPalette(palette);
    button->setPalette(palette, kColorPaletteColumns);
    button->setOtherLabel(LoadLocalizedStringWithDefault(kStringOtherColors, {}));
}

}  // namespace

const std::array<uint32_t, 54>& ColorPaletteEntries() { return kPalette; }

void CreateColorPalette(std::vector<QColor>& palette)
{
    palette.clear();
    palette.reserve(kPalette.size());
    for (uint32_t c : kPalette) palette.push_back(ColorFromColorref(c));
}

void SetupColorButton(uint32_t colorref, kv::framework::ColorButton* button)
{
    if (!button) return;
    // The top byte picks the caption and also decides the colour passed: 0x000000FF gives the
    // default caption with red, while 0xFFFFFFFF gives the no-colour caption with an invalid
    // QColor.
    const bool noColor = (colorref & 0xFF000000u) != 0;
    button->setAutomatic(LoadLocalizedStringWithDefault(noColor ? kStringNoColor : kStringDefault,
                                                        QStringLiteral("Default")),
                         ColorFromColorref(colorref));
    setupPalette(button);
}

void SetupColorMenuButton(kv::framework::ColorButton* button)
{
    if (!button) return;
    button->setAutomatic(LoadLocalizedStringWithDefault(kStringNoColor, QStringLiteral("Default")),
                         QApplication::palette().color(QPalette::Button));
    setupPalette(button);
}

// Searches toolbars at any depth below root, but not root itself. An action whose widget is
// missing or is not a colour button fails the cast and is skipped.
void SetupToolbarColorMenuButtons(QWidget* root, int commandId)
{
    if (!root) return;
    for (QToolBar* bar : root->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (kv::framework::CommandRouter::commandId(action) == commandId)
                if (auto* button = qobject_cast<kv::framework::ColorButton*>(bar->widgetForAction(action)))
                    SetupColorMenuButton(button);
}

QColor ColorFromColorref(uint32_t colorref)
{
    if (colorref & 0xFF000000u) return {};
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// Alpha is dropped, so a half-transparent red and a solid red both give 0x000000FF.
uint32_t ColorrefFromColor(const QColor& color)
{
    if (!color.isValid()) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}
