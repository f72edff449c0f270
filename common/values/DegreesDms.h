#pragma once
// Decimal degrees split into degrees, minutes and seconds. All three parts carry
// the sign of the input, so -10.5 is (-10, -30, 0).

struct DmsValue {
    int degrees = 0;
    int minutes = 0;
    double seconds = 0.0;
};

// Exact split, no rounding.
DmsValue DegreesToDms(double decimalDegrees);
// Seconds rounded half away from zero to 3 decimals. A value that rounds up to
// 60.000 seconds stays 60.000 (no carry into the minutes).
DmsValue DegreesToDmsRounded(double decimalDegrees);
