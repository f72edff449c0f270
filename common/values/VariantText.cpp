#include "common/values/VariantText.h"

#include <QLocale>
#include <clocale>
#include <cstring>
#include <cmath>
#include <locale.h>

#include "common/values/NumberText.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

using kv::com::Variant;

namespace {

// First and last day the DATE type covers: 0100-01-01 and 9999-12-31.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958465.0;

QString nullText() { return QStringLiteral("<NULL>"); }

bool isObject(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// Display conversions in the user locale, without grouping (as the platform's
// conversion writes numbers). Empty when the value has no text form.
QString localeText(const Variant& value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    try {
        switch (value.vt()) {
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_INT:
            return locale.toString(static_cast<qlonglong>(value.toInt64()));
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
        case VT_UINT:
            return locale.toString(static_cast<qulonglong>(value.toUInt64()));
        case VT_R4:
            return locale.toString(value.toDouble(), 'g', 7);
        case VT_R8:
        case VT_DECIMAL:
            return locale.toString(value.toDouble(), 'g', 15);
        case VT_CY: {
            const int64_t scaled = value.toCurrency().scaled;
            QString text = locale.toString(static_cast<double>(scaled) / 10000.0, 'f', 4);
            // Currency shows only the decimals it has.
            const QString point = locale.decimalPoint();
            if (text.contains(point)) {
                while (text.endsWith(u'0')) text.chop(1);
                if (text.endsWith(point)) text.chop(point.size());
            }
            return text;
        }
        case VT_BOOL:
            return QString::fromStdString(value.toString());
        case VT_DATE: {
            const auto dt = DateTimeFromVariantDate(value.toDate());
            if (!dt) return {};
            if (dt->time() == QTime(0, 0)) return locale.toString(dt->date(), QLocale::ShortFormat);
            return locale.toString(*dt, QLocale::ShortFormat);
        }
        default:
            return {};
        }
    } catch (const kv::com::ComError&) {
        return {};  // a value that does not convert shows as the empty text, as one of no kind does
    }
}

// Accepts a printf format with exactly one floating-point conversion (flags,
// width and precision allowed, no "*") and "%%" literals; anything else could
// read arguments that are not there.
bool isSafeRealFormat(const QByteArray& format)
{
    int conversions = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        while (i < format.size() && kv::com::asciiIsDigit(format[i])) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && kv::com::asciiIsDigit(format[i])) ++i;
        }
        if (i >= format.size() || !std::strchr("fFeEgGaA", format[i])) return false;
        ++conversions;
    }
    return conversions == 1;
}

// printf of a double with a point as decimal sign, whatever locale the process runs in.
QString formatReal(const QString& numberFormat, double value)
{
    QByteArray format = numberFormat.toUtf8();
    if (format.isEmpty() || !isSafeRealFormat(format)) format = QByteArrayLiteral("%f");
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    char small[128];
    int n = std::snprintf(small, sizeof small, format.constData(), value);
    QString text;
    if (n >= 0 && n < int(sizeof small)) {
        text = QString::fromUtf8(small, n);
    } else if (n >= 0) {
        QByteArray big(n + 1, '\0');
        std::snprintf(big.data(), big.size(), format.constData(), value);
        text = QString::fromUtf8(big.constData(), n);
    }
    if (cLocale) uselocale(previous);
    return text;
}

}  // namespace

std::optional<QDateTime> DateTimeFromVariantDate(DATE date)
{
    if (!std::isfinite(date) || date <= kFirstDate - 1.0 || date >= kLastDate + 1.0) return std::nullopt;
    const double days = std::trunc(date);
    // Negative dates count the day backwards but the time of day forwards.
    double fraction = std::fabs(date - days);
    int64_t ms = static_cast<int64_t>(std::llround(fraction * 86400000.0));
    int64_t dayOffset = static_cast<int64_t>(days);
    if (ms >= 86400000) {
        ms -= 86400000;
        dayOffset += date < 0 ? -1 : 1;
    }
    const QDate day = QDate(1899, 12, 30).addDays(dayOffset);
    if (!day.isValid() || day.year() < 100 || day.year() > 9999) return std::nullopt;
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString FormatVariantForDisplay(const Variant& input)
{
    Variant value;
    try {
        value = input.isByRef() ? input.dereferenced() : input;
    } catch (const kv::com::ComError&) {
        return {};  // a reference to nothing shows as the empty text
    }
    if (value.isEmpty() || value.isNull()) return nullText();
    if (value.vt() == VT_BSTR) return QString::fromStdString(value.stringValue());
    if (isObject(value.vt())) return {};
    return localeText(value);
}

bool FormatFieldValue(const QString& numberFormat, const Variant& input, QString& text)
{
    Variant value;
    try {
        value = input.isByRef() ? input.dereferenced() : input;
    } catch (const kv::com::ComError&) {
        // A reference to nothing: no text, as for a value that is not a number.
        text.clear();
        return false;
    }
    switch (value.vt()) {
    case VT_EMPTY:
    case VT_NULL:
        text = nullText();
        return false;
    case VT_R4:
    case VT_R8:
        text = formatReal(numberFormat, value.toDouble());
        TrimTrailingZeros(text);
        return false;
    case VT_DATE: {
        const DATE date = value.toDate();
        if (!(date > kFirstDate && date < kLastDate)) return false;
        const auto dt = DateTimeFromVariantDate(date);
        text = dt ? dt->date().toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral("Invalid DateTime");
        return false;
    }
    case VT_BSTR:
        text = QString::fromStdString(value.stringValue());
        return true;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        text.clear();
        return false;
    case VT_BOOL:
        text = value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        return false;
    default:
        text = localeText(value);
        return false;
    }
}
