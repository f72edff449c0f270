#pragma once
// Layout templates (".lyt"): a page composition in an XML file (root "root",
// "Doc" with "Header", "Paper", "Elements" and, for templates the user saved,
// "Name" and "Thumbnail"). The program's own templates lie in the read-only
// folder "Layout/Standard/" beside the program; the user's in "Layout/User
// Defined/" under the user data folder.
#include <QImage>
#include <QString>

#include "common/xml/XmlTypes.h"

namespace kv::layout {

// The header text every template carries (compared without regard to case).
inline constexpr const char* kTemplateHeader = "Kestrava Layout Template 3.0.0.1";

// With a trailing "/".
QString StandardLayoutTemplateFolder();
// Created when missing; with a trailing "/".
QString UserLayoutTemplateFolder();

// Whether a typed template name stays inside its folder: not empty of
// visible characters, no "/" or "\", no "..", no control characters, and no
// leading "." (a hidden file the template list never shows, so the user
// could neither pick nor delete it).
bool IsSafeTemplateName(const QString& name);
// "User0001", "User0002", ...: the first whose ".lyt" the folder lacks.
QString NextUserTemplateName(const QString& folder);

// The template's "Doc" element when the document is a layout template (root
// "root", a "Doc", the header text in any letter case), else null.
XmlNode TemplateDocElement(const XmlDocumentPtr& document);

// The thumbnail's pixel size for a sheet: 135 pixels along its longer side.
QSize ThumbnailSize(double width, double height);
// The picture of a template's "Thumbnail" (BMP in Base64); null when it has
// none or it cannot be decoded.
QImage TemplateThumbnail(XmlNode doc);

}  // namespace kv::layout
