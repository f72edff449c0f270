#include "app/CNumEdit.h"

#include <QKeyEvent>

#include "common/values/NumberText.h"
#include "platform/com/NumberChars.h"

void CNumEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    if (t.size() == 1 && t[0].isPrint()) {
        const QChar c = t[0];
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool point = c == QLatin1Char('.') && !text().contains(QLatin1Char('.'));
        const bool sign = allowSign && c == QLatin1Char('-') && cursorPosition() == 0 &&
                          !text().startsWith(QLatin1Char('-'));
        if (!digit && !point && !sign) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void SetNumEditValue(QLineEdit* edit, double value)
{
    QString s = QString::asprintf("%f", value);
    TrimTrailingZeros(s);
    edit->setText(s);
}

double GetNumEditValue(const QLineEdit* edit)
{
    return kv::com::leadingDoubleFromChars(edit->text().toStdString());
}
