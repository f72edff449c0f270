#pragma once
// A number field that takes digits and one decimal point as typed; pasted
// text is not filtered.
#include <QLineEdit>

class CNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// "%f" without trailing zeros or a trailing point.
void SetNumEditValue(QLineEdit* edit, double value);
// The leading number of the text with a point as decimal sign, whatever the
// user's locale (the filter lets only a point in); 0 for text that is not one.
double GetNumEditValue(const QLineEdit* edit);
