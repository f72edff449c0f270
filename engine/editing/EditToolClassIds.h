/*
 * Gives the tools fixed identifiers, each built from its text form in a constant expression, so no
 * start-up order is involved. registerEditTools pairs them with the C++ classes, and code that
 * creates a tool by identifier must use the same value. Changing one therefore breaks whoever
 * still holds the old identifier.
 */
#pragma once
// Class identifiers of the sketch and construction tools of the map view.
#include "platform/com/Guid.h"

namespace kv::engine::clsid {
inline constexpr CLSID SketchTool = kv::com::guid("{382A36C3-6151-4F85-97D4-460FAEC12C4E}");
inline constexpr CLSID MidpointTool = kv::com::guid("{68C4733D-17F3-44B6-B20A-FFD246EBD7AC}");
inline constexpr CLSID NearestDistanceTool = kv::com::guid("{19567A9C-FE41-4752-B3E4-CBF2CEC45F15}");
inline constexpr CLSID RectangleTool = kv::com::guid("{29C6CCAB-0C37-4792-B0B8-C056238C04E6}");
inline constexpr CLSID CircleTool = kv::com::guid("{FD74ECBE-3C65-4042-81DD-E264BC239689}");
inline constexpr CLSID ArcTool = kv::com::guid("{59BC7DA0-111C-4184-9FA2-BBAB69A9F4F1}");
inline constexpr CLSID IntersectionTool = kv::com::guid("{05D8EE75-2024-4E66-AAA0-90A534B79314}");
inline constexpr CLSID DistanceDistanceTool = kv::com::guid("{C0F6BA81-AD07-4752-8F7A-E8A78BD34378}");
inline constexpr CLSID DirectionDistanceTool = kv::com::guid("{069DDEC5-BF2D-42B9-9887-825D3DCB320A}");
inline constexpr CLSID SplitTool = kv::com::guid("{FC13D331-9143-47AF-B8E4-439598AA3895}");
inline constexpr CLSID ScaleTool = kv::com::guid("{0FF8D3DC-BC83-46C4-A0C0-00404313C181}");
inline constexpr CLSID ExtendTool = kv::com::guid("{6078CB73-B3B3-40D3-A856-B5B61B58020D}");
inline constexpr CLSID TrimTool = kv::com::guid("{D57E7494-FB9E-4ADA-B6B8-A2D9D7610545}");
// Registered for the class SelectFeaturesTool, so here the constant and its class have different
// names and a search for one does not find the other.
inline constexpr CLSID SelectFeaturesForEditTool = kv::com::guid("{4C5EE839-399D-4B7F-8864-12A2365517F0}");
inline constexpr CLSID RotateFeaturesTool = kv::com::guid("{AABDB90C-97D3-42C8-AFD4-6E7194D2F814}");
inline constexpr CLSID TraceTool = kv::com::guid("{602D52F5-2077-4145-91B9-EC903F4C5732}");
}  // namespace kv::engine::clsid
