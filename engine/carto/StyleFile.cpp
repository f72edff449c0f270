/*
 * Fills the style gallery with named symbols read from an XML file. ensureGallerySymbols decides
 * whether a load is needed, shippedStylesFile builds the path and loadStyleFile parses and
 * registers. Failures come back as text, empty meaning success. The mutex guards only the folder
 * and the loaded flag, and is released before any file is read.
 */
#include "engine/carto/StyleFile.h"

#include <mutex>

#include <QCoreApplication>
#include <QDir>

#include "engine/carto/CartoXml.h"
#include "engine/carto/ISymbol.h"
#include "engine/data/StyleGallery.h"

namespace kv::engine {

namespace {

std::mutex g_mutex;
std::string g_folder;
bool g_loaded = false;

}  // namespace

std::string loadStyleFile(const std::string& path)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) return "The style file " + path + " cannot be read: " + parsed.description() + ".";
    const pugi::xml_node root = doc.child("StyleLibrary");
    if (!root) return "The style file " + path + " holds no <StyleLibrary>.";
    try {
        for (pugi::xml_node cls : root.children("StyleClass")) {
            const std::string className = cls.attribute("name").value();
            if (className.empty()) return "The style file " + path + " has a style class without a name.";
            for (pugi::xml_node item : cls.children("Item")) {
                auto symbol = cartoxml::loadElementAs<ISymbol>(item);
                StyleGallery::registerStyle(className, item.attribute("name").value(), symbol.get());
            }
        }
    } catch (const kv::com::ComError& e) {
        return "The style file " + path + " cannot be read: " + e.text();
    }
    return {};
}

void setShippedStylesFolder(const std::string& folder)
{
    std::lock_guard lock(g_mutex);
    g_folder = folder;
    // Another folder means another file, so the next ensureGallerySymbols may load again.
    g_loaded = false;
}

std::string shippedStylesFile()
{
    std::string folder;
    {
        std::lock_guard lock(g_mutex);
        folder = g_folder;
    }
    if (folder.empty()) folder = (QCoreApplication::applicationDirPath() + QStringLiteral("/Styles")).toStdString();
    return QDir(QString::fromStdString(folder)).filePath(QStringLiteral("Default.xml")).toStdString();
}

std::string ensureGallerySymbols()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_loaded) return {};
        // Set before the load and left set if it fails: the reason is returned once, and later
        // calls return "" without trying again until the folder is set anew.
        g_loaded = true;
    }
    // One of the four classes is enough to skip the file.
    for (const char* cls : {kMarkerSymbolsClass, kLineSymbolsClass, kFillSymbolsClass, kTextSymbolsClass})
        if (StyleGallery::hasStyleClass(cls)) return {};
    return loadStyleFile(shippedStylesFile());
}

}  // namespace kv::engine
