/*
 * Turns typed coordinates into numbers and numbers back into text, in map units, decimal degrees,
 * degrees and minutes, or degrees, minutes and seconds. SplitPlaceText cuts a typed pair into two
 * texts, each of which ParseCoordinate can then read for its own axis. Input that does not fit the
 * notation gives an empty result instead of a partial value. The two formatting functions share
 * splitDms and fixed, so the edit and menu texts round alike.
 */
#include "windows/CoordinateParsing.h"

#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <cmath>

#include "common/values/NumberText.h"

namespace kv::windows {

namespace {

// Reads one unsigned part, with a point as decimal sign whatever the locale. The whole text must
// be consumed, so "12x" fails, and the finite check refuses "inf" and "nan". A minus anywhere is
// refused because ParseCoordinate has already taken the sign off; this also rules out "1e-5".
std::optional<double> number(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || text.contains(QLatin1Char('-'))) return {};
    return value;
}

bool isWhole(const QString& part) { return !part.contains(QLatin1Char('.')) && !part.contains(QLatin1Char('e'), Qt::CaseInsensitive); }

// Nine decimals drop the noise of adding up fractions: 10 degrees 20 minutes becomes 10.333333333.
double round9(double v) { return std::round(v * 1e9) / 1e9; }

QString fixed(double v, int decimals)
{
    QString text = QString::number(v, 'f', decimals);
    TrimTrailingZeros(text);
    // A tiny negative value such as -0.0000001 rounds to zero at six decimals but keeps its minus
    // sign.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// Whole degrees, whole minutes and seconds rounded to 3 decimals of a
// magnitude, carrying 60 seconds into the minutes and 60 minutes into the
// degrees.
struct Dms {
    long long degrees;
    int minutes;
    double seconds;
};
// Expects a magnitude of zero or more; callers add the sign themselves. Seconds carry before
// minutes, since that carry can itself bring the minutes to 60: 12.9999999 splits into 12, 59 and
// 60.000 seconds, which becomes 13, 0 and 0.
Dms splitDms(double magnitude)
{
    long long degrees = static_cast<long long>(std::floor(magnitude));
    const double minutesAll = (magnitude - degrees) * 60;
    int minutes = static_cast<int>(std::floor(minutesAll));
    double seconds = std::round((minutesAll - minutes) * 60 * 1000) / 1000;
    if (seconds >= 60) {
        seconds -= 60;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes -= 60;
        ++degrees;
    }
    return {degrees, minutes, seconds};
}

}  // namespace

std::optional<double> ParseCoordinate(const QString& typed, int notation, Axis axis)
{
    QString text = typed.trimmed();
    // Degree marks separate the parts like blanks.
    static const QRegularExpression marks(QStringLiteral("[\u00B0'\"\u2032\u2033\u00BA]"));
    text.replace(marks, QStringLiteral(" "));
    text = text.simplified();
    if (text.isEmpty()) return {};

    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1).trimmed();
    }
    if (notation != kNotationMapUnits && !text.isEmpty()) {
        const QChar last = text.back().toUpper();
        const QString positive = axis == Axis::X ? QStringLiteral("E") : QStringLiteral("N");
        const QString opposite = axis == Axis::X ? QStringLiteral("W") : QStringLiteral("S");
        // A letter of the other axis stays in the text and makes the number fail later. "12 W"
        // gives -12, while "-12 W" is refused for stating the direction twice.
        if (last == positive.front() || last == opposite.front()) {
            if (last == opposite.front()) {
                if (negative) return {};
                negative = true;
            }
            text.chop(1);
            text = text.trimmed();
        }
    }
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // This is an upper limit; fewer parts are accepted, so "12.5" is valid in every notation.
    const int most = notation == kNotationDegreesMinutes ? 2 : notation == kNotationDegreesMinutesSeconds ? 3 : 1;
    if (parts.isEmpty() || parts.size() > most) return {};

    double value = 0;
    double scale = 1;
    for (int i = 0; i < parts.size(); ++i) {
        auto part = number(parts[i]);
        if (!part) return {};
        // Only the last part may have a fraction; minutes and seconds stay below 60.
        if (i + 1 < parts.size() && !isWhole(parts[i])) return {};
        if (i > 0 && *part >= 60) return {};
        // The scale runs 1, 60, 3600: "12 30 36" adds 12, 0.5 and 0.01 to 12.51.
        value += *part / scale;
        scale *= 60;
    }
    // The sign applies to the finished sum, so "-0 30" in degrees and minutes gives -0.5 although
    // its degrees are zero.
    value = round9(negative ? -value : value);
    if (notation != kNotationMapUnits && std::abs(value) > (axis == Axis::X ? 180.0 : 90.0)) return {};
    return value;
}

std::optional<std::pair<QString, QString>> SplitPlaceText(const QString& typed)
{
    const QString text = typed.trimmed();
    static const QRegularExpression separator(QStringLiteral("[,;]"));
    // The first separator decides. A further comma stays in the second text, where ParseCoordinate
    // refuses it.
    if (const auto m = separator.match(text); m.hasMatch()) {
        QString x = text.left(m.capturedStart()).trimmed(), y = text.mid(m.capturedEnd()).trimmed();
        if (x.isEmpty() || y.isEmpty()) return {};
        return std::pair{x, y};
    }
    // "... E ... N": the first text ends at its hemisphere letter.
    static const QRegularExpression eastWest(QStringLiteral("^(.*?[0-9.\u00B0'\"\u2032\u2033]\\s*[EeWw])\\s+(\\S.*)$"));
    // The letter must follow a digit or mark and be followed by a blank, so the E of "1e5" does
    // not split. "12 48", with neither separator nor letter, gives no result.
    if (const auto m = eastWest.match(text); m.hasMatch()) return std::pair{m.captured(1), m.captured(2)};
    return {};
}

QString CoordinateEditText(double value, int notation)
{
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const double magnitude = std::abs(value);
    switch (notation) {
    case kNotationMapUnits: return fixed(value, 6);
    case kNotationDecimalDegrees: return fixed(value, 9);
    case kNotationDegreesMinutes: {
        const double degrees = std::floor(magnitude);
        // The sign is put in front as text because whole degrees of 0 would lose it: -0.5 becomes
        // "-0 30".
        return sign + QString::number(static_cast<long long>(degrees)) + QLatin1Char(' ') +
               fixed((magnitude - degrees) * 60, 6);
    }
    default: {
        const Dms d = splitDms(magnitude);
        return sign + QString::number(d.degrees) + QLatin1Char(' ') + QString::number(d.minutes) + QLatin1Char(' ') +
               fixed(d.seconds, 3);
    }
    }
}

QString PlaceMenuText(double x, double y, int notation)
{
    if (notation != kNotationDegreesMinutesSeconds)
        return CoordinateEditText(x, notation) + QStringLiteral(", ") + CoordinateEditText(y, notation);
    // The hemisphere letter replaces the sign, and zero counts as E or N. An x of -12.51 reads 12
    // 30'36"W.
    auto one = [](double v, char positive, char opposite) {
        const Dms d = splitDms(std::abs(v));
        return QString::number(d.degrees) + QLatin1Char(' ') + QString::number(d.minutes) + QLatin1Char('\'') +
               fixed(d.seconds, 3) + QLatin1Char('"') + QLatin1Char(v < 0 ? opposite : positive);
    };
    return one(x, 'E', 'W') + QStringLiteral(", ") + one(y, 'N', 'S');
}

}  // namespace kv::windows
