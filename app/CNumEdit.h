#pragma once
// A number field that takes digits and one decimal point as typed (and a
// leading minus where asked); pasted text is not filtered.
#include <QLineEdit>

class CNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    // Coordinates may be negative: a minus is taken at the start of the text.
    bool allowSign = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// "%f" without trailing zeros or a trailing point.
void SetNumEditValue(QLineEdit* edit, double value);
// The leading number of the text with a point as decimal sign, whatever the
// user's locale (the filter lets only a point in); 0 for text that is not one.
double GetNumEditValue(const QLineEdit* edit);
