#pragma once
// Coordinates as people type them into Go To XY: map units, decimal degrees,
// degrees with decimal minutes, and degrees, minutes and seconds; and the
// texts the window shows for a place in each notation. A minus sign before
// the degrees makes the whole value negative ("-0 30" is -0.5), as does a
// hemisphere letter W or S after it ("2 20 30 W").
#include <QString>
#include <optional>

namespace kv::windows {

// The notations by the commands of the units menu.
enum Notation : int {
    kNotationMapUnits = 1570,
    kNotationDecimalDegrees = 1111,
    kNotationDegreesMinutes = 1112,
    kNotationDegreesMinutesSeconds = 1113,
};

enum class Axis { X, Y };

inline bool IsDegreeNotation(int notation) { return notation != kNotationMapUnits; }

// One coordinate typed in the notation, rounded to 9 decimals (halves away
// from zero). Degrees must lie in [-180, 180] for X and [-90, 90] for Y;
// minutes and seconds in [0, 60), and only the last part may have decimals.
// Degree marks (° ' " ′ ″) count as blanks; the hemisphere letter of the
// axis (E/W for X, N/S for Y) may close the text. Numbers use a point as
// decimal sign. None for anything else (empty, a letter, a stray part, a
// minus sign together with W or S, out of range).
std::optional<double> ParseCoordinate(const QString& text, int notation, Axis axis);

// A place typed whole into the first box ("2 20 30 E 48 51 24 N", or two
// coordinates separated by a comma or semicolon): the two texts, else none.
std::optional<std::pair<QString, QString>> SplitPlaceText(const QString& text);

// What an edit box shows for the value (the form that ParseCoordinate reads
// back): map units "%f", decimal degrees "%.9f", "d m" and "d m s" with the
// seconds rounded to 3 decimals; trailing zeros trimmed.
QString CoordinateEditText(double value, int notation);

// The history item of a place: "x, y" in the notation; in degrees, minutes and
// seconds with the marks, e.g. 121 30'36"E, 25 15'0"N.
QString PlaceMenuText(double x, double y, int notation);

}  // namespace kv::windows
