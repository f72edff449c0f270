/*
 * Filters typed characters so that a number field holds digits, one point and, if allowed, a
 * leading minus, and converts between such text and double. The two free functions accept a plain
 * QLineEdit as well.
 */
#include "app/CNumEdit.h"

#include <QKeyEvent>

#include "common/values/NumberText.h"
#include "platform/com/NumberChars.h"

void CNumEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Keys without a single printable character, such as Backspace, arrows and shortcuts, skip the
    // filter and reach QLineEdit.
    if (t.size() == 1 && t[0].isPrint()) {
        const QChar c = t[0];
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // A comma is the decimal sign users of many locales type: it stands for
        // the point, or "0,2" would silently become 2.
        const bool comma = c == QLatin1Char(',');
        const bool point = (c == QLatin1Char('.') || comma) && !text().contains(QLatin1Char('.'));
        const bool sign = allowSign && c == QLatin1Char('-') && cursorPosition() == 0 &&
                          !text().startsWith(QLatin1Char('-'));
        if (!digit && !point && !sign) {
            // Accepting the event swallows the refused key, so it does not travel on to the parent
            // widget.
            e->accept();
            return;
        }
        if (comma) {
            insert(QStringLiteral("."));
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void SetNumEditValue(QLineEdit* edit, double value)
{
    // Six decimals are kept: 2.5 passes through "2.500000" to "2.5", and 1.23456789 becomes
    // "1.234568".
    QString s = QString::asprintf("%f", value);
    TrimTrailingZeros(s);
    edit->setText(s);
}

double GetNumEditValue(const QLineEdit* edit)
{
    return kv::com::leadingDoubleFromChars(edit->text().toStdString());
}
