#include "common/values/ShownNumberText.h"

#include <cmath>

namespace {

// Beyond these the digits of a fixed form say nothing more.
constexpr double kLargest = 1e15;
constexpr double kSmallest = 1e-4;
constexpr int kSignificant = 10;

}  // namespace

QString ShownNumberText(double value, const QLocale& locale)
{
    if (!std::isfinite(value)) return locale.toString(value);
    if (value == 0) return locale.toString(0);
    const double size = std::abs(value);
    if (size >= kLargest || size < kSmallest) return locale.toString(value, 'g', kSignificant);
    if (value == std::trunc(value)) return locale.toString(value, 'f', 0);
    const int whole = size >= 1 ? int(std::floor(std::log10(size))) + 1 : 0;
    QString text = locale.toString(value, 'f', std::max(0, kSignificant - whole));
    // Zeros after the decimal sign say nothing; a bare decimal sign goes too.
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        qsizetype end = text.size();
        const QString zero = locale.zeroDigit();
        while (end > 0 && text.mid(end - zero.size(), zero.size()) == zero) end -= zero.size();
        if (text.mid(end - point.size(), point.size()) == point) end -= point.size();
        text.truncate(end);
    }
    return text;
}
