/*
 * Converts a sheet to and from text children of an XML node, checking both sides against the same
 * limits in each direction.
 */
#include "layout/PaperSheetXml.h"

#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "layout/PageLimits.h"

namespace kv::layout {

namespace {
std::string sheetChildText(XmlNode parent, const char* name) { return GetXmlNodeTextString(parent.child(name)); }
void appendChildText(XmlNode parent, const char* name, const std::string& text)
{
    if (XmlNode e = AppendChildElement(parent, name)) SetXmlNodeText(e, text);
}
}  // namespace

PaperSheet ReadPaperSheet(XmlNode paper)
{
    const PaperSheet defaults;
    // Each value falls back on its own: a missing Height gives 297 while a stored Width is kept.
    // The spelling "Lanscape" must match the writer's, or the flag reads as false.
    const PaperSheet sheet{TextToBool(sheetChildText(paper, "Lanscape"), defaults.landscape),
                           TextToDouble(sheetChildText(paper, "Width"), defaults.width),
                           TextToDouble(sheetChildText(paper, "Height"), defaults.height)};
    CheckStoredSheetSide("width", sheet.width);
    CheckStoredSheetSide("height", sheet.height);
    return sheet;
}

void WritePaperSheet(XmlNode paper, const PaperSheet& sheet)
{
    // What the reader refuses is not written: the save fails and says why.
    CheckStoredSheetSide("width", sheet.width);
    // Both checks come before the first append, so a side refused here leaves the node as it was.
    CheckStoredSheetSide("height", sheet.height);
    appendChildText(paper, "Lanscape", BoolToText(sheet.landscape));
    appendChildText(paper, "Width", StoredDoubleToText(sheet.width, "The page's width"));
    appendChildText(paper, "Height", StoredDoubleToText(sheet.height, "The page's height"));
}

}  // namespace kv::layout
