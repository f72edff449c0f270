// The pictures of the toolbar buttons: the icon size chosen for the screen and
// applied to the frame's toolbars, and where each command's picture comes
// from (icon file beside the program, icon theme, the program's own
// drawings, lettered stand-in), with the sizes tried when one is missing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <set>

#include "app/CExtToolBar.h"
#include "app/CKvDToolBar.h"
#include "app/CommandIconSet.h"
#include "app/ExtToolbarButtons.h"
#include "app/ExtensionIcons.h"
#include "common/xml/Base64.h"
#include "resources/icons/CommandIconNames.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ExtensionBarsTestSupport.h"
#include "tests/app/IconFileTestSupport.h"
#include "tests/app/ShownProgram.h"

using namespace kv::ids;
using kv::com::ComPtr;

namespace {

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kYellow = qRgb(255, 255, 0);

// A theme folder of our own: each icon a square of one colour, in the sizes given.
struct FakeTheme {
    QString root = QDir(QString::fromStdString(kv::test::scratchDir())).filePath(QStringLiteral("theme"));
    FakeTheme() { QDir(root).removeRecursively(); }
    ~FakeTheme() { CommandIconSet::useInstalledTheme(); }
    void add(const char* context, int size, const char* name, QRgb colour) const
    {
        const QString dir = QStringLiteral("%1/%2/%3").arg(root, QLatin1String(context)).arg(size);
        QDir().mkpath(dir);
        QFile f(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".svg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\"><rect width=\"%1\" "
                               "height=\"%1\" fill=\"%2\"/></svg>")
                    .arg(size)
                    .arg(QColor(colour).name())
                    .toUtf8());
    }
    QString file(const char* context, int size, const char* name) const
    {
        return QStringLiteral("%1/%2/%3/%4.svg").arg(root, QLatin1String(context)).arg(size).arg(QLatin1String(name));
    }
};

QRgb centre(const QIcon& icon, int size, qreal dpr = 1.0)
{
    const QImage img = icon.pixmap(QSize(size, size), dpr).toImage();
    return img.pixel(img.width() / 2, img.height() / 2) | 0xFF000000u;
}

// An extension command that supplies pictures in some sizes only, noting each size asked for.
class PicturedCommand : public kv::test::FakeItem<IIconProvider> {
public:
    PicturedCommand(std::map<int, QRgb> sizes) : FakeItem("Pictured", "A pictured command"), sizes_(std::move(sizes)) {}
    QImage GetIcon(int32_t size) override
    {
        asked.push_back(size);
        const auto it = sizes_.find(size);
        if (it == sizes_.end()) return {};
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(it->second);
        return img;
    }
    std::vector<int> asked;

private:
    std::map<int, QRgb> sizes_;
};

}  // namespace

TEST(ToolbarIcons, SizeAndButtonFollowTheScreenResolution)
{
    const struct {
        double dpi;
        int size;
        double scale;
        int button;
    } cases[] = {{96, 16, 1.0, 22}, {105, 16, 1.0, 22}, {106, 20, 1.25, 27}, {120, 20, 1.25, 27}, {144, 24, 1.5, 33}, {153, 24, 1.5, 33}, {154, 32, 2.0, 44}, {192, 32, 2.0, 44}, {288, 32, 2.0, 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        double scale = 0;
        EXPECT_EQ(CMainFrame::IconSizeForDpi(c.dpi, &scale), c.size);
        EXPECT_DOUBLE_EQ(scale, c.scale);
        EXPECT_EQ(CMainFrame::ToolbarButtonSize(c.size, scale), c.button);
    }
}

TEST_F(AppTest, ToolbarIconSizeIsAppliedToEveryToolbarAndClamped)
{
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    CMainFrame* frame = p.frame;
    // Every document reset has chosen the size from the screen (96 pixels per inch here) and recorded it.
    EXPECT_EQ(frame->appliedIconSize(), 16);
    EXPECT_DOUBLE_EQ(frame->screenScaleFactor(), 1.0);

    const struct {
        int asked, used;
    } cases[] = {{20, 20}, {24, 24}, {32, 32}, {70, 64}, {8, 16}, {0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(frame->LoadToolbarIcons(c.asked, 0), c.used);
        EXPECT_EQ(frame->appliedIconSize(), c.used);
        const int button = CMainFrame::ToolbarButtonSize(c.used, frame->screenScaleFactor());
        for (int id : {IDR_MAINFRAME, IDR_TOOLS_TOOLBAR, IDR_EDITOR_TOOLBAR, IDR_DRAW_TOOLBAR, IDR_GRAPHICS_TOOLBAR,
                       IDR_LAYOUT_TOOLBAR}) {
            CKvDToolBar* bar = frame->toolBar(id);
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->iconSize(), QSize(c.used, c.used)) << id;
            auto* zoom = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().value(0)));
            if (!zoom) continue;
            EXPECT_GE(zoom->minimumWidth(), button) << id;
            EXPECT_GE(zoom->minimumHeight(), button) << id;
        }
    }

    // Pictures only: the pictures change size, the bars and the recorded size stay.
    ASSERT_EQ(frame->LoadToolbarIcons(16, 0), 16);
    EXPECT_EQ(frame->LoadToolbarIcons(24, CMainFrame::kPicturesOnly), 24);
    EXPECT_EQ(frame->commandImageSize(), 24);
    EXPECT_EQ(frame->appliedIconSize(), 16);
    EXPECT_EQ(frame->toolBar(IDR_TOOLS_TOOLBAR)->iconSize(), QSize(16, 16));
}

TEST(ToolbarIcons, PictureComesFromThemeThenOwnDrawingThenStandIn)
{
    FakeTheme theme;
    theme.add("actions", 16, "document-new", kRed);
    theme.add("actions", 22, "zoom-in", kGreen);
    theme.add("actions", 16, "document-open", kRed);
    theme.add("actions", 32, "document-open", kBlue);
    theme.add("mimetypes", 16, "text-x-python", kYellow);
    CommandIconSet::setThemeFolders({theme.root});
    using Source = CommandIconSet::Source;
    const auto own = [](const char* name) { return kv::icons::ownIconPath(QLatin1String(name)); };

    const struct {
        int id, size;
        Source source;
        QString file;
    } cases[] = {
        {ID_FILE_NEW, 16, Source::Theme, theme.file("actions", 16, "document-new")},
        // A missing size: the larger ones first, ascending ...
        {ID_FILE_NEW, 20, Source::Theme, theme.file("actions", 16, "document-new")},
        {ID_ZOOM_IN, 16, Source::Theme, theme.file("actions", 22, "zoom-in")},
        {ID_FILE_OPEN, 24, Source::Theme, theme.file("actions", 32, "document-open")},
        // ... then the smaller ones, descending.
        {ID_FILE_OPEN, 64, Source::Theme, theme.file("actions", 32, "document-open")},
        // Other contexts of the theme after "actions".
        {ID_TOOLS_PYTHON_EDITOR, 16, Source::Theme, theme.file("mimetypes", 16, "text-x-python")},
        // Commands the theme has no icon for: the program's own drawing.
        {ID_IDENTIFY, 16, Source::Own, own("identify")},
        {ID_PAN, 24, Source::Own, own("pan")},
        // Named in the theme but missing from it, with a drawing of our own.
        {ID_LINE_MEASUREMENT, 16, Source::Own, own("measure")},
        // Neither: the lettered stand-in.
        {ID_FILE_SAVE, 16, Source::StandIn, QString()},
        {ID_TOOLS_EXTENSION_MANAGER, 16, Source::StandIn, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.size);
        const CommandIconSet::Picture pic = CommandIconSet::pictureOf(c.id, c.size, QStringLiteral("Some Command"));
        EXPECT_EQ(pic.source, c.source);
        EXPECT_EQ(pic.file, c.file);
        ASSERT_FALSE(pic.icon.isNull());
        // Drawn for the device pixels at twice the scale, not enlarged from the small picture.
        EXPECT_EQ(pic.icon.pixmap(QSize(c.size, c.size), 2.0).size(), QSize(2 * c.size, 2 * c.size));
    }

    // Without the theme installed the program's drawings and the stand-ins carry on.
    CommandIconSet::setThemeFolders({});
    EXPECT_EQ(CommandIconSet::pictureOf(ID_FILE_NEW, 16, QStringLiteral("New")).source, Source::StandIn);
    EXPECT_EQ(CommandIconSet::pictureOf(ID_PAN, 16, QStringLiteral("Pan")).source, Source::Own);
    EXPECT_EQ(CommandIconSet::pictureOf(ID_FULL_EXTENT, 16, QStringLiteral("Full Extent")).source, Source::Own);
}

TEST_F(AppTest, FrameShowsIconFileThenThemeThenOwnPictures)
{
    FakeTheme theme;
    theme.add("actions", 16, "document-new", kRed);
    theme.add("actions", 22, "document-new", kGreen);
    theme.add("actions", 16, "zoom-in", kRed);
    CommandIconSet::setThemeFolders({theme.root});
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    CMainFrame* frame = p.frame;
    QAction* newDoc = frame->router()->action(ID_FILE_NEW);
    QAction* zoomIn = frame->router()->action(ID_ZOOM_IN);
    QAction* open = frame->router()->action(ID_FILE_OPEN);
    EXPECT_EQ(centre(newDoc->icon(), 16), kRed);
    ASSERT_EQ(frame->LoadToolbarIcons(20, 0), 20);
    EXPECT_EQ(centre(newDoc->icon(), 20), kGreen);  // 22 is tried before 16

    // An icon file beside the program replaces the pictures of the commands it has.
    const QString folder = QDir(QString::fromStdString(kv::test::scratchDir())).filePath(QStringLiteral("program"));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/KvDIcons.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string xml = "<Icons><Command ID=\"" + std::to_string(ID_FILE_NEW) + "\"><Icons><S48>" +
                            kv::test::pngBase64(kYellow, 48) + "</S48></Icons></Command><Command ID=\"" +
                            std::to_string(ID_FILE_OPEN) + "\"><Icons><S16>" + kv::test::pngBase64(kRed, 16) +
                            "</S16><S32>" + kv::test::pngBase64(kBlue, 32) + "</S32></Icons></Command><Command ID=\"0\"><Icons><S16>" +
                            kv::test::pngBase64(kRed, 16) + "</S16></Icons></Command></Icons>";
    file.write(xml.c_str());
    file.close();
    CKestrava3App::SetProgramFolder(folder);
    ASSERT_EQ(frame->LoadToolbarIcons(24, 0), 24);
    EXPECT_EQ(centre(newDoc->icon(), 24), kYellow);  // its only picture, scaled to the size
    EXPECT_EQ(newDoc->icon().pixmap(24, 24).width(), 24);
    EXPECT_EQ(centre(open->icon(), 24), kBlue);   // the larger picture before the smaller
    EXPECT_EQ(centre(zoomIn->icon(), 24), kRed);  // not in the file: the theme's
    // The same size again reloads nothing.
    file.remove();
    EXPECT_EQ(frame->LoadToolbarIcons(24, 0), 24);
    EXPECT_EQ(centre(newDoc->icon(), 24), kYellow);
}

TEST(ToolbarIcons, ProviderIsAskedTwoLargerThenThreeSmallerSizes)
{
    const struct {
        int size;
        std::map<int, QRgb> offered;
        std::vector<int> asked;
        int width;  // 0: no icon
    } cases[] = {
        {24, {{16, kRed}, {48, kBlue}}, {24, 32, 40, 20, 16}, 16},
        {24, {{24, kRed}}, {24}, 24},
        {16, {{48, kRed}}, {16, 20, 24}, 0},
        {64, {{16, kRed}}, {64, 48, 40, 32}, 0},
        {20, {{40, kRed}}, {20, 24, 32, 16}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto command = kv::com::make<PicturedCommand>(c.offered);
        const QImage icon = GetProviderIcon(command.query<IIconProvider>(), c.size);
        EXPECT_EQ(command->asked, c.asked);
        EXPECT_EQ(icon.width(), c.width);
    }
}

TEST_F(AppTest, ExtensionToolbarsShowTheirCommandsOwnPicturesAtTheNewSize)
{
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    CMainFrame* frame = p.frame;
    auto bar = kv::com::make<kv::test::FakeBar>("Pictures");
    auto pictured = kv::com::make<PicturedCommand>(std::map<int, QRgb>{{16, kRed}, {24, kBlue}});
    auto plain = kv::com::make<kv::test::FakeCommand>("Plain");
    auto nested = kv::com::make<kv::test::FakeBar>("Nested");
    auto inner = kv::com::make<PicturedCommand>(std::map<int, QRgb>{{16, kGreen}, {32, kYellow}});
    nested->items = {inner};
    bar->items = {pictured, plain, nested};
    ASSERT_EQ(frame->CreateExtensionToolBar(11001, bar.get(), nullptr, CLSID{}), 1);
    ASSERT_EQ(frame->extensionToolBars().size(), 1u);
    CExtToolBar* toolbar = frame->extensionToolBars().front();
    QList<QAction*> buttons = toolbar->actions();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(centre(buttons[0]->icon(), 16), kRed);  // given when the button was made
    EXPECT_TRUE(buttons[1]->icon().isNull());         // an extension command without pictures has none

    ASSERT_NE(frame->extensionFlags() & 2, 0);
    ASSERT_EQ(frame->LoadToolbarIcons(24, 0), 24);
    EXPECT_EQ(frame->extensionFlags() & 2, 0);
    EXPECT_EQ(toolbar->iconSize(), QSize(24, 24));
    EXPECT_EQ(centre(buttons[0]->icon(), 24), kBlue);
    EXPECT_TRUE(buttons[1]->icon().isNull());  // the built-in sets leave extension commands alone
    auto* menuButton = qobject_cast<CExtToolBarMenuButton*>(buttons[2]);
    ASSERT_TRUE(menuButton && menuButton->popup());
    ASSERT_EQ(menuButton->popup()->actions().size(), 1);
    EXPECT_EQ(centre(menuButton->popup()->actions().front()->icon(), 24), kYellow);  // 32 before 16
}

TEST_F(AppTest, EveryToolbarButtonHasAPictureOfItsOwnFromTheInstalledTheme)
{
    if (CommandIconSet::themeFolders().isEmpty()) GTEST_SKIP() << "the icon theme is not installed";
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    using kv::framework::CommandRouter;
    const auto canonical = [](const QString& file) {
        const QString c = QFileInfo(file).canonicalFilePath();
        return c.isEmpty() ? file : c;
    };
    // Every bar of the frame, shown or hidden, with the tools of its drop-down buttons.
    for (QToolBar* bar : p.frame->allToolBars()) {
        SCOPED_TRACE(bar->windowTitle().toStdString());
        std::set<QString> files;
        for (QAction* a : bar->actions()) {
            const int command = CommandRouter::commandId(a);
            if (a->isSeparator() || command <= 0) continue;
            const auto pic = CommandIconSet::pictureOf(command, 16, QString());
            EXPECT_NE(pic.source, CommandIconSet::Source::StandIn) << command;
            EXPECT_TRUE(files.insert(canonical(pic.file)).second) << command << " shares its picture";
            EXPECT_FALSE(p.frame->router()->action(command)->icon().isNull()) << command;
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (!button || !button->menu()) continue;
            for (QAction* tool : button->menu()->actions()) {
                const int id = CommandRouter::commandId(tool);
                if (tool->isSeparator() || id <= 0) continue;
                EXPECT_NE(CommandIconSet::pictureOf(id, 16, QString()).source, CommandIconSet::Source::StandIn)
                    << id << " in the menu of " << command;
                EXPECT_FALSE(tool->icon().isNull()) << id;
            }
        }
    }
    // Menus show the real pictures and leave out the lettered stand-ins.
    EXPECT_TRUE(p.frame->router()->action(ID_FILE_NEW)->isIconVisibleInMenu());
    QAction* standIn = p.frame->router()->action(ID_SELECTION_MODE_NEW);
    ASSERT_EQ(CommandIconSet::pictureOf(ID_SELECTION_MODE_NEW, 16, QString()).source, CommandIconSet::Source::StandIn);
    EXPECT_FALSE(standIn->icon().isNull());
    EXPECT_FALSE(standIn->isIconVisibleInMenu());
}
