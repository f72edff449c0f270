/*
 * Finds the picture of a command and keeps it for later calls. pictureOf answers from a shared map
 * and calls findPicture only for a new key of command, size and text; findPicture tries the theme
 * folders, then the program's own drawing, then StandInIcon. The two functions that change the
 * folders also empty the map, so the next lookup sees the new folders.
 */
#include "app/CommandIconSet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <map>
#include <optional>
#include <tuple>

#include "common/images/IconTheme.h"
#include "resources/icons/CommandIconNames.h"

namespace {

std::optional<QStringList>& replacedFolders()
{
    // Without a value the installed theme counts; a list that is set replaces it even when it is
    // empty.
    static std::optional<QStringList> folders;
    return folders;
}

// The pictures found so far. Finding one walks the theme's folders and reads
// its drawing, and every frame, viewer and pane asks for the same few hundred
// again, so a run looks each one up once. Only the interface thread asks.
// The icons go before the application does (their drawings hold pixmaps).
using PictureKey = std::tuple<int, int, QString>;
std::map<PictureKey, CommandIconSet::Picture>& foundPictures()
{
    static std::map<PictureKey, CommandIconSet::Picture> found;
    // A static is initialised once, so the clean-up is registered a single time however often the
    // map is asked for.
    static const bool emptiedAtTheEnd = [] {
        qAddPostRoutine([] { found.clear(); });
        return true;
    }();
    (void)emptiedAtTheEnd;
    return found;
}

QPixmap standInPixmap(const QString& letters, int px)
{
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setBrush(QColor(0x3A, 0x6E, 0xA5));
    p.setPen(Qt::NoPen);
    // The drawing is laid out for 16 pixels and multiplied by k: at 32 pixels k is 2, so the
    // square starts at 1, is 30 wide and its letters are 18 high.
    const double k = px / 16.0;
    p.drawRoundedRect(QRectF(0.5 * k, 0.5 * k, 15 * k, 15 * k), 3 * k, 3 * k);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(qMax(6, qRound(9 * k)));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, letters);
    return pm;
}

}  // namespace

QStringList CommandIconSet::themeFolders()
{
    if (replacedFolders()) return *replacedFolders();
    // Looked up once; useInstalledTheme returns to this list and does not search again.
    static const QStringList installed = IconThemeFolders(themeName());
    return installed;
}

void CommandIconSet::setThemeFolders(const QStringList& folders)
{
    replacedFolders() = folders;
    foundPictures().clear();
}

void CommandIconSet::useInstalledTheme()
{
    replacedFolders().reset();
    foundPictures().clear();
}

CommandIconSet::Picture CommandIconSet::pictureOf(int commandId, int size, const QString& text)
{
    const PictureKey key{commandId, size, text};
    auto& found = foundPictures();
    if (const auto it = found.find(key); it != found.end()) return it->second;
    return found.emplace(key, findPicture(commandId, size, text)).first->second;
}

CommandIconSet::Picture CommandIconSet::findPicture(int commandId, int size, const QString& text)
{
    const kv::icons::CommandIconNames names = kv::icons::commandIconNamesOf(commandId);
    if (!names.theme.isEmpty()) {
        const QString file = FindThemeIconFile(themeFolders(), names.theme, size);
        if (!file.isEmpty()) return {QIcon(file), Source::Theme, file};
    }
    if (!names.own.isEmpty()) {
        const QString file = kv::icons::ownIconPath(names.own);
        if (QFileInfo::exists(file)) return {QIcon(file), Source::Own, file};
    }
    return {StandInIcon(text), Source::StandIn, {}};
}

QIcon CommandIconSet::StandInIcon(const QString& text)
{
    QString letters;
    for (const QString& w : QString(text).remove(QLatin1Char('&')).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word that begins with a sign gives no letter: "&Zoom - In" becomes "ZI".
        if (w[0].isLetterOrNumber()) letters += w[0].toUpper();
        if (letters.size() == 2) break;
    }
    QIcon icon;
    for (int px : {16, 20, 24, 32, 40, 48, 64}) icon.addPixmap(standInPixmap(letters, px));
    return icon;
}
