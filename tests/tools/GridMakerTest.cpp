// The Grid Maker: column names, the count and size modes with their
// overhang, and the command's dialog writing the cells row by row from the
// top left, offering the file to the map, and taking a cancelled grid away.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMap.h"
#include "engine/formats/DataFormats.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tools/GridMaker.h"

using kv::framework::UiSeam;
using namespace kv::ids;
using kv::tools::GridColumnName;

// GridColumnName takes an index from 0. The cases stand on both sides of each change of length: 26
// one-letter names and 26 x 26 = 676 two-letter ones make 702, so 701 is still "ZZ" and 702 starts
// at "AAA"; another 17,576 names put "AAAA" at 18278.
TEST(GridMaker, ColumnNamesCountInLettersLikeSpreadsheetColumns)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"},
        {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}, {18278, "AAAA"}};
    for (const auto& [n, name] : cases) EXPECT_EQ(GridColumnName(n).toStdString(), name) << n;
}

TEST(GridMaker, CountAndSizeModesAndTheOverhang)
{
    // The extent is given as left, top, right, bottom, with y growing upwards, so top is the
    // larger number. In count mode a and b are cast to whole numbers before the call; in size mode
    // they go in as they are.
    struct Case {
        const char* what;
        bool bySize;
        double left, top, right, bottom;
        double a, b;  // columns and rows, or width and height
        uint32_t columns, rows;
        double width, height, x0, y0;
        // By size, the count is rounded up and the excess is split evenly over both sides. Width
        // 30 on 100 gives 4 columns, 120 wide, so x0 is 0 - 20 / 2 = -10; height 20 on 50 gives 3
        // rows, 60 high, so y0 is 50 + 10 / 2 = 55. A count of 0 or a cell size of 0 makes a plan
        // unusable, but its other numbers are still checked: with no columns x0 is expected at
        // -50.
        bool usable;
    } cases[] = {
        {"10 x 10 on 100 x 50", false, 0, 50, 100, 0, 10, 10, 10, 10, 10, 5, 0, 50, true},
        {"no columns", false, 0, 50, 100, 0, 0, 10, 0, 10, 0, 5, -50, 50, false},
        {"flat extent", false, 0, 50, 100, 50, 10, 10, 10, 10, 10, 0, 0, 50, false},
        {"width 30 on 100: 4 columns, 10 over on the left", true, 0, 50, 100, 0, 30, 50, 4, 1, 30, 50, -10, 50, true},
        {"height 20 on 50: 3 rows, 5 over at the top", true, 0, 50, 100, 0, 100, 20, 1, 3, 100, 20, 0, 55, true},
        {"exact fit", true, 0, 50, 100, 0, 25, 25, 4, 2, 25, 25, 0, 50, true},
        {"width 0", true, 0, 50, 100, 0, 0, 25, 0, 2, 0, 25, -50, 50, false},
    };
    for (const Case& c : cases) {
        const kv::tools::GridPlan p =
            c.bySize ? kv::tools::GridBySize(c.left, c.top, c.right, c.bottom, c.a, c.b)
                     : kv::tools::GridByCount(c.left, c.top, c.right, c.bottom, uint32_t(c.a), uint32_t(c.b));
        EXPECT_EQ(p.columns, c.columns) << c.what;
        EXPECT_EQ(p.rows, c.rows) << c.what;
        EXPECT_DOUBLE_EQ(p.cellWidth, c.width) << c.what;
        EXPECT_DOUBLE_EQ(p.cellHeight, c.height) << c.what;
        EXPECT_DOUBLE_EQ(p.x0, c.x0) << c.what;
        EXPECT_DOUBLE_EQ(p.y0, c.y0) << c.what;
        EXPECT_EQ(p.usable(), c.usable) << c.what;
    }
}

namespace {

// One cell as read back from the written file: its column and row names and its bounds.
struct GridCell {
    std::string col, row;
    WKSEnvelope box;
};

// The cells keep the order in which the search returns them, and the tests below rely on it to
// check the order of writing. A file that does not open fails the expectation and gives an empty
// list, so callers must check the size before they index into it.
std::vector<GridCell> gridCellsOf(const QString& path)
{
    std::vector<GridCell> cells;
    auto fc = kv::engine::openFeatureClass(path.toStdString());
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return cells;
    auto cursor = fc->search(nullptr);
    // A value that is not text becomes "?", so a missing or wrongly typed name shows up as a
    // failed comparison instead of an exception from std::get.
    auto text = [](const kv::engine::FieldValue& v) {
        return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string("?");
    };
    while (auto f = cursor->next())
        cells.push_back({text(f->valueByName("Col_Name")), text(f->valueByName("Row_Name")), f->extent()->extent2D()});
    return cells;
}

// Types a text into an edit as the user would.
void typeInto(QLineEdit* edit, const QString& text)
{
    // QLineEdit::setText emits neither textEdited nor editingFinished, so both are sent by hand,
    // in the order real typing gives, for handlers that listen to them.
    edit->setText(text);
    Q_EMIT edit->textEdited(text);
    Q_EMIT edit->editingFinished();
}

}  // namespace

TEST_F(AppTest, GridMakerWritesCellsFromTheTopLeftAndOffersThemToTheMap)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    // One folder for the whole test (each scratchDir() call makes a new one).
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");

    struct Case {
        const char* output;
        bool bySize;
        const char* a;
        const char* b;
        size_t cells;
        // In the order minx, miny, maxx, maxy. Three columns on 100 and two rows on 50 give {0,
        // 25, 33.3, 50}; width 30 overhangs by 10 on the left and gives {-10, 0, 20, 50}.
        WKSEnvelope first;  // the top-left cell
        bool cancel;
    } cases[] = {
        {"grid_count.kvg", false, "3", "2", 6, {0, 25, 100.0 / 3, 50}, false},
        {"grid_size.shp", true, "30", "50", 4, {-10, 0, 20, 50}, false},
        {"grid_cancelled.kvg", false, "3000", "3000", 0, {}, true},
    };
    for (const Case& c : cases) {
        const QString out = scratch.filePath(c.output);
        QString proposed;
        // Starts as true so that a responder that gives up early, or is not called, fails the
        // check after the run.
        bool okWhileEmpty = true;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto find = [&d](int id) { return kv::framework::findControlAs<QLineEdit>(&d, id); };
            auto* extent = kv::framework::findControlAs<QComboBox>(&d, 1156);
            auto* sizeRadio = kv::framework::findControlAs<QRadioButton>(&d, 6905);
            auto* ok = kv::framework::findControlAs<QPushButton>(&d, 1);
            auto* cancel = kv::framework::findControlAs<QPushButton>(&d, 2);
            auto* bar = kv::framework::findControlAs<QProgressBar>(&d, 6910);
            // With a control missing the dialog is cancelled before a null pointer is used; the
            // proposed path then stays empty and fails its check below.
            if (!extent || !sizeRadio || !ok || !cancel || !bar || !find(1234)) return kv::framework::IDCANCEL;
            proposed = find(1234)->text();
            extent->setCurrentIndex(extent->count() - 1);  // <Custom>
            // The extent's edits are 1013 left, 1020 top, 1019 right and 1022 bottom. The counts
            // are 1328 for columns and 1018 for rows; 1329 and 1330 take the cell's width and
            // height.
            typeInto(find(1013), "0");
            typeInto(find(1020), "50");
            typeInto(find(1019), "100");
            typeInto(find(1022), "0");
            typeInto(find(1328), "0");
            okWhileEmpty = ok->isEnabled();
            // Depends on the 0 entered just before: that is the value the edit must return to.
            typeInto(find(1328), "abc");
            EXPECT_EQ(find(1328)->text(), "0") << "text that is no number goes back to the stored count";
            if (c.bySize) {
                sizeRadio->setChecked(true);
                typeInto(find(1329), c.a);
                typeInto(find(1330), c.b);
            } else {
                typeInto(find(1328), c.a);
                typeInto(find(1018), c.b);
            }
            find(1234)->setText(out);
            if (c.cancel) {
                // The timer belongs to the dialog and ends with it. It waits until the bar has
                // moved, so Cancel arrives while cells are being made and not before the run
                // starts.
                auto* watch = new QTimer(&d);
                watch->setInterval(2);
                QObject::connect(watch, &QTimer::timeout, &d, [bar, cancel] {
                    if (bar->value() > 0) cancel->click();
                });
                watch->start();
            }
            return kv::framework::IDOK;
        });
        // Forgets the messages of the earlier cases; otherwise the cancelled case would find their
        // questions in the log.
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        const int layersBefore = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap())->count();
        frame->router()->execute(ID_TOOLS_GRID_MAKER);
        // The dialog responder refers to variables of this pass of the loop, so it must be removed
        // before they go out of scope.
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        EXPECT_TRUE(proposed.endsWith(".kvg")) << proposed.toStdString();
        EXPECT_FALSE(okWhileEmpty) << "no OK while a count is 0";
        const int layersAfter = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap())->count();
        if (c.cancel) {
            EXPECT_TRUE(UiSeam::messages().empty());
            EXPECT_EQ(layersAfter, layersBefore);
            // The pattern takes in files of the same name with other extensions, so nothing
            // written beside the grid may remain either.
            EXPECT_TRUE(scratch.entryList({"grid_cancelled.*"}, QDir::Files).isEmpty());
            continue;
        }
        ASSERT_FALSE(UiSeam::messages().empty()) << c.output;
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
        EXPECT_EQ(layersAfter, layersBefore + 1) << "Yes adds the grid to the map";
        const std::vector<GridCell> cells = gridCellsOf(out);
        ASSERT_EQ(cells.size(), c.cells) << c.output;
        EXPECT_EQ(cells[0].col + cells[0].row, "A1");
        EXPECT_EQ(cells[1].col + cells[1].row, "B1") << "then right of it";
        const size_t columns = c.bySize ? 4 : 3;
        // The index of the first cell after the first row. By count it is 3 % 6 = 3, which is
        // "A2"; by size the four columns make a single row, so 4 % 4 = 0 wraps round to "A1".
        EXPECT_EQ(cells[columns % cells.size()].col + cells[columns % cells.size()].row, c.bySize ? "A1" : "A2")
            << "the second row starts on the left";
        EXPECT_NEAR(cells[0].box.minx, c.first.minx, 1e-9);
        EXPECT_NEAR(cells[0].box.miny, c.first.miny, 1e-9);
        EXPECT_NEAR(cells[0].box.maxx, c.first.maxx, 1e-9);
        EXPECT_NEAR(cells[0].box.maxy, c.first.maxy, 1e-9);
    }
    // After a grid was written the next run proposes its folder.
    QString proposed;
    // This time the dialog is only read and then cancelled, so no further grid is made.
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (auto* e = kv::framework::findControlAs<QLineEdit>(&d, 1234)) proposed = e->text();
        return kv::framework::IDCANCEL;
    });
    frame->router()->execute(ID_TOOLS_GRID_MAKER);
    UiSeam::setDialogResponder({});
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), scratch.absolutePath());
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith("Grid")) << proposed.toStdString();
    app.ExitInstance();
}

TEST_F(AppTest, GridMakerTakesATopAndBottomTypedOverTheMapExtent)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    const QString out = QDir(QString::fromStdString(kv::test::scratchDir())).filePath(QStringLiteral("typed.kvg"));
    QString listed, left, right;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto find = [&d](int id) { return kv::framework::findControlAs<QLineEdit>(&d, id); };
        auto* extent = kv::framework::findControlAs<QComboBox>(&d, 1156);
        if (!extent || !find(1020) || !find(1022)) return kv::framework::IDCANCEL;
        d.show();
        EXPECT_EQ(extent->currentText(), QStringLiteral("<Map extent>"));
        // Left and right are noted as shown and not typed over, to be compared with the written
        // cells at the end.
        left = find(1013)->text();
        right = find(1019)->text();
        // Over the map's top and bottom, as a user types them.
        const std::pair<int, const char*> typed[] = {{1020, "50"}, {1022, "10"}, {1328, "2"}, {1018, "2"}};
        for (const auto& [id, text] : typed) {
            // Ctrl+A selects the old text so that the first key replaces it. Reading the edit back
            // after each entry catches a handler that rewrites the text while it is being typed.
            QTest::keyClick(find(id), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(find(id), QLatin1String(text));
            EXPECT_EQ(find(id)->text(), QLatin1String(text)) << id;
        }
        // Read only after the typing, since the list started on the map extent and nothing here
        // selects another entry directly.
        listed = extent->currentText();
        find(1234)->setText(out);
        return kv::framework::IDOK;
    });
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
    frame->router()->execute(ID_TOOLS_GRID_MAKER);
    UiSeam::setDialogResponder({});
    UiSeam::setMessageResponder({});
    EXPECT_EQ(listed, QStringLiteral("<Custom>")) << "typing makes the extent the user's";

    // Two rows from the typed top down to the typed bottom, across the map's
    // extent as it was shown.
    const std::vector<GridCell> cells = gridCellsOf(out);
    ASSERT_EQ(cells.size(), 4u);
    // From 50 down to 10 in two rows makes cells 20 high: the first spans 50 to 30, and the last
    // of the four, at the bottom right, ends at 10.
    EXPECT_NEAR(cells[0].box.maxy, 50, 1e-9);
    EXPECT_NEAR(cells[0].box.miny, 30, 1e-9);
    EXPECT_NEAR(cells[3].box.miny, 10, 1e-9);
    // A wider tolerance than for the typed numbers, because the expected value is parsed from the
    // text the dialog displayed.
    EXPECT_NEAR(cells[0].box.minx, QLocale::c().toDouble(left), 1e-6);
    EXPECT_NEAR(cells[3].box.maxx, QLocale::c().toDouble(right), 1e-6);
    app.ExitInstance();
}
