// What File > Import says it left out of each golden project: exactly the
// old values that were not carried, each with its stored value, in words (no
// result codes).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/app/ShownProgram.h"
#include "tests/legacy/LegacyImportRun.h"

namespace {

// The lines of the import message after its first ("... was imported without these parts:").
QStringList leftOutLines(const std::vector<QString>& messages)
{
    // The first message that holds the phrase is the one taken apart. Messages shown before it are
    // passed over, and those after it are not looked at.
    for (const QString& m : messages)
        if (m.contains(QStringLiteral("was imported without these parts:"))) {
            // split() gives at least one entry, even for a text without a line break, so removing
            // the first one is valid here. A line break at the end of the message would leave an
            // empty last entry, which the test would count as one more line.
            QStringList lines = m.split(QLatin1Char('\n'));
            lines.removeFirst();
            return lines;
        }
    // No such message means that the import reported nothing left out. The empty list then
    // compares equal to the empty expectation of big5-3005.kvp, and unequal to that of the other
    // fixtures.
    return {};
}

}  // namespace

// Each fixture is copied alone into a new folder and imported by a newly started program through
// the menu command, and the lines it reports are compared as a whole list. The order and the
// number of lines count too: one line more, one line less or two lines swapped fails the case.
TEST(LegacyImportMessages, EachFixtureNamesExactlyWhatWasNotCarried)
{
    // Only the project file is copied, so the data it refers to under %1 does not exist, and the
    // messages about data that cannot be opened or found follow from that. Paths expected without
    // %1, such as roads.kvg or D:\Data\Towns.DBF, must be shown just as they are written here.
    // When a message gains or changes words, the lines of both features fixtures usually change
    // together, since they share most of their texts.
    const struct {
        const char* fixture;
        QStringList expected;  // %1 stands for the project's parent folder
    } cases[] = {
        {"groups-3008.kvp",
         {
          QStringLiteral("The CAD drawing layer \"Site plan\" (%1/data/site.dwg): the drawing cannot be found"),
         }},
        {"groups-3004.kvp",
         {
          QStringLiteral("The CAD drawing layer \"Site plan\" (%1/data/site.dwg): the drawing cannot be found"),
         }},
        {"big5-3005.kvp", {}},
        {"unknown-code-3000.kvp",
         {
          QStringLiteral("A layer of type 25 in the group \"Layers\": no layer of this type exists"),
         }},
        {"features-3002.kvp",
         {
          QStringLiteral("The data of the layer \"Towns\" (%1/proj/towns.shp) cannot be opened"),
          QStringLiteral("The layer \"Towns\": its second field-display text \"display two\" has no counterpart in the field settings of this program"),
          QStringLiteral("The data of the layer \"Roads\" (roads.kvg) cannot be opened"),
          QStringLiteral("The layer \"Roads\": its second field-display text \"display two\" has no counterpart in the field settings of this program"),
          QStringLiteral("The join of the layer \"Roads\" to \"D:\\Data\\Towns.DBF\": the table cannot be opened (only dBase tables and workbook sheets are joined)"),
          QStringLiteral("The data of the layer \"Parcels\" () cannot be opened"),
          QStringLiteral("The layer \"Parcels\": its second field-display text \"display two\" has no counterpart in the field settings of this program"),
          QStringLiteral("The relate \"r\" of the layer \"Parcels\" to \"%1/t.xls\": the table cannot be opened (only dBase tables and workbook sheets are related)"),
          QStringLiteral("The plug-in CAD layer \"Served\" (): the drawing cannot be found"),
          QStringLiteral("The data of the layer \"Photo\" () cannot be opened"),
          QStringLiteral("The layer \"Photo\": its image renderer's common text \"common\", fill symbol (style 0, colour 12632256, value 0, flags 0 0, name \"fill\", outline style 0, width 1, colour 0, values 0 0 0, flag 0, name \"line\"), display flag 1, first text \"one\", second text \"two\", third text \"three\", colour 16777215 have no counterpart in the raster renderers of this program"),
          QStringLiteral("The layer \"Photo\": its image layer values 1, 2, 3 have no counterpart in the raster layers of this program"),
          QStringLiteral("The data of the layer \"\" () cannot be opened"),
          QStringLiteral("The layer \"\": its image renderer's common text \"common\", fill symbol (style 0, colour 12632256, value 0, flags 0 0, name \"fill\", outline style 0, width 1, colour 0, values 0 0 0, flag 0, name \"line\"), colour 16777215 have no counterpart in the raster renderers of this program"),
          QStringLiteral("The layer \"\": its image layer values 1, 2, 3 have no counterpart in the raster layers of this program"),
          QStringLiteral("The plug-in image layer \"\" (): its plug-in 06985892-77A7-40FE-8E9E-92838EC958BA does not exist in this program"),
         }},
        {"features-3008.kvp",
         {
          QStringLiteral("The data of the layer \"Towns\" (%1/proj/towns.shp) cannot be opened"),
          QStringLiteral("The layer \"Towns\": its label settings negated flag 0, values (1.5, 2.5) have no counterpart in the labels of this program"),
          QStringLiteral("The layer \"Towns\": its second field-display text \"display two\" has no counterpart in the field settings of this program"),
          QStringLiteral("The data of the layer \"Roads\" (roads.kvg) cannot be opened"),
          QStringLiteral("The layer \"Roads\": its second field-display text \"display two\" has no counterpart in the field settings of this program"),
          QStringLiteral("The join of the layer \"Roads\" to \"D:\\Data\\Towns.DBF\": the table cannot be opened (only dBase tables and workbook sheets are joined)"),
          QStringLiteral("The data of the layer \"Parcels\" () cannot be opened"),
          QStringLiteral("The layer \"Parcels\": its second field-display text \"display two\" has no counterpart in the field settings of this program"),
          QStringLiteral("The relate \"r\" of the layer \"Parcels\" to \"%1/t.xls\": the table cannot be opened (only dBase tables and workbook sheets are related)"),
          QStringLiteral("The plug-in CAD layer \"Served\" (): the drawing cannot be found"),
          QStringLiteral("The data of the layer \"Photo\" () cannot be opened"),
          QStringLiteral("The layer \"Photo\": its image renderer's common text \"common\", fill symbol (style 0, colour 12632256, value 0, flags 0 0, name \"fill\", outline style 0, width 1, colour 0, values 0 0 0, flag 0, name \"line\"), display flag 1, first text \"one\", second text \"two\", third text \"three\", colour 16777215 have no counterpart in the raster renderers of this program"),
          QStringLiteral("The layer \"Photo\": its image layer values 1, 2, 3 have no counterpart in the raster layers of this program"),
          QStringLiteral("The data of the layer \"\" () cannot be opened"),
          QStringLiteral("The layer \"\": its image renderer's common text \"common\", fill symbol (style 0, colour 12632256, value 0, flags 0 0, name \"fill\", outline style 0, width 1, colour 0, values 0 0 0, flag 0, name \"line\"), colour 16777215 have no counterpart in the raster renderers of this program"),
          QStringLiteral("The layer \"\": its image layer values 1, 2, 3 have no counterpart in the raster layers of this program"),
          QStringLiteral("The plug-in image layer \"\" (): its plug-in 06985892-77A7-40FE-8E9E-92838EC958BA does not exist in this program"),
         }},
        {"page-3002.kvp",
         {
          QStringLiteral("An embedded object of the page: embedded objects of the old program cannot be shown"),
          QStringLiteral("The scale bar \"\" of the page: its values U 1, A 3 have no counterpart in a scale bar of this program"),
          QStringLiteral("The map frame \"Map\" of the page: its options (V2 1, V3 2, V4 3, V5 4), its properties (P1 1, P2 2, P11 11, P12 12, P13 13, P14 14, P15 2, P16 3) and its frame text (Arial, height -13, colour 0) have no counterpart in a map frame of this program"),
          QStringLiteral("The table \"%1/proj/towns.dbf\" of the page: no imported layer reads it"),
         }},
        {"page-3008.kvp",
         {
          QStringLiteral("An embedded object of the page (\"CDrawOleObj\"): embedded objects of the old program cannot be shown"),
          QStringLiteral("The scale bar \"CDrawScale\" of the page: its values U 1, A 3 have no counterpart in a scale bar of this program"),
          QStringLiteral("The legend \"CDrawLegend\" of the page: its values L6 6, L7 7, L8 8, L9 9, L11 11 have no counterpart in a legend of this program"),
          QStringLiteral("The map frame \"Map\" of the page: its options (V2 1, V3 2, V4 3, V5 4), its properties (P1 1, P2 2, P3 3, P4 4, P5 5, P6 6, P7 7, P8 8, P9 9, P10 10, P11 11, P12 12, P13 13, P14 14, P15 2, P16 3) and its frame text (Arial, height -13, colour 0) have no counterpart in a map frame of this program"),
          QStringLiteral("The table \"%1/proj/towns.dbf\" of the page: no imported layer reads it"),
         }},
    };
    for (const auto& c : cases) {
        // The fixture's name is added to the failures reported inside this pass of the loop, which
        // otherwise would not tell which project they belong to.
        SCOPED_TRACE(c.fixture);
        // Declared before the program, the folder is destroyed after it, so the project file is
        // still on the disk for as long as the program lives.
        QTemporaryDir dir;
        // The project goes one folder deep, into proj/, so that a path leading to the folder above
        // it still ends inside the temporary folder. That is how %1/data/site.dwg can stand beside
        // %1/proj/towns.shp.
        const QString project = dir.filePath(QStringLiteral("proj/") + QLatin1String(c.fixture));
        // QFile::copy does not create folders, so proj/ has to be there before the copy.
        QDir().mkpath(QFileInfo(project).path());
        // The fixture folder is joined to the slash at compile time, so KV_LEGACY_FIXTURES must be
        // a string literal. A failed copy ends the whole test, and the fixtures after it are not
        // tried.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KV_LEGACY_FIXTURES "/") + QLatin1String(c.fixture), project));
        kv::test::ShownProgram program;
        ASSERT_TRUE(program.start());
        const QStringList told = leftOutLines(kv::test::importLegacyThroughCommand(program, project));
        QStringList expected;
        // arg() is called only on lines with a place marker, because Qt prints a warning when
        // there is none to replace. With the folder /tmp/a, the text (%1/data/site.dwg) becomes
        // (/tmp/a/data/site.dwg).
        for (const QString& line : c.expected) expected << (line.contains(QStringLiteral("%1")) ? line.arg(dir.path()) : line);
        EXPECT_EQ(told, expected) << told.join(QLatin1Char('\n')).toStdString();
        // A result code would show as a hexadecimal number, so "0x" gives it away. This is checked
        // on the lines really shown, also when the comparison above has failed.
        for (const QString& line : told) EXPECT_FALSE(line.contains(QStringLiteral("0x"))) << line.toStdString();
    }
}
