#pragma once
// The symbols of the style gallery come from a file the program ships
// ("Styles/Default.xml" beside the program): style classes ("Marker Symbols",
// "Line Symbols", "Fill Symbols", "Text Symbols") holding named items, each a
// symbol stored as the engine stores it in documents.
//
//   <StyleLibrary>
//     <StyleClass name="Fill Symbols">
//       <Item name="Green" clsid="{...}" color="..." .../>
//     </StyleClass>
//   </StyleLibrary>
#include <string>

namespace kv::engine {

// Gallery class names of the four symbol kinds.
inline constexpr const char* kMarkerSymbolsClass = "Marker Symbols";
inline constexpr const char* kLineSymbolsClass = "Line Symbols";
inline constexpr const char* kFillSymbolsClass = "Fill Symbols";
inline constexpr const char* kTextSymbolsClass = "Text Symbols";

// Adds every item of the file to the default gallery. Returns "" on success,
// else why the file could not be read (naming it); items before a broken one
// are kept, the broken one and those after it are not added.
std::string loadStyleFile(const std::string& path);

// The folder of the shipped styles; empty = "Styles" beside the program.
void setShippedStylesFolder(const std::string& folder);
std::string shippedStylesFile();

// Loads the shipped file once per process when the gallery has no symbol
// class yet; returns the reason of a failed load ("" when loaded or not needed).
std::string ensureGallerySymbols();

}  // namespace kv::engine
