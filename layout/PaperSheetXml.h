#pragma once
// The page's sheet as documents, templates and closed documents store it: a
// "Paper" element with "Lanscape", "Width" and "Height" (millimetres). One
// reader and writer so the three keep one form and one set of defaults.
#include "common/xml/XmlDocument.h"

namespace kv::layout {

struct PaperSheet {
    bool landscape = false;
    double width = 210.0;
    double height = 297.0;
};

// Missing or unreadable values take the defaults of PaperSheet. A width or
// height larger than a page may be (PageLimits.h) raises ComError.
PaperSheet ReadPaperSheet(XmlNode paper);
// Appends the three values to an existing "Paper" element.
void WritePaperSheet(XmlNode paper, const PaperSheet& sheet);

}  // namespace kv::layout
