#pragma once
// The options of the image analysis operations that the settings sheet edits:
// NDVI bands, pan-sharpening method and weights, band stacking method. Kept in
// the user's "OtherOptions" settings key.
#include <cstdint>

#include "platform/registry/SettingsKeys.h"

struct ImageAnalysisOptions {
    int32_t panSharpenMode = 2;   // 0 BROVEY, 1 IHS, 2 MEAN
    int32_t stackBandMethod = 0;  // 0 NEAREST, 1 BILINEAR, 2 CUBIC, 3 MAJORITY
    int32_t redBand = 3;          // 1-based, NDVI of one raster
    int32_t infraredBand = 4;
    double weightR = 0.334, weightG = 0.333, weightB = 0.333, weightI = 1.0;

    // The stored options; missing values (or values of another type) keep the
    // defaults. Stored numbers are not range-checked here.
    static ImageAnalysisOptions Load();
    // Writes all eight values; false when the key can be neither opened nor
    // created (the options then hold for this run only).
    bool Store() const;
};

// The settings key below the current user.
inline constexpr const char* kImageAnalysisOptionsKey = kv::registry::keys::kOtherOptions;
