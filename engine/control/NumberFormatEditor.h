#pragma once
// The window of the number format dialog, working on the format it is given.
// The setters are what the controls do when the user changes them, so a test
// answering the dialog through the UiSeam drives it as a user would.
#include <QDialog>

#include "engine/data/NumberFormat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace kv::engine {

class NumberFormatEditor : public QDialog {
    Q_OBJECT
public:
    NumberFormatEditor(NumberFormat* format, const QString& caption, QWidget* parent = nullptr);

    void setDecimals(int decimals);
    void setThousandsSeparators(bool on);
    void setAlignment(int alignment);
    void setWidth(int characters);
    // The sample values as the format shows them now, one per line.
    QString preview() const;

private:
    void edited();

    kv::com::ComPtr<NumberFormat> format_;
    QSpinBox* decimals_;
    QCheckBox* thousands_;
    QComboBox* alignment_;
    QSpinBox* width_;
    QLabel* preview_;
};

}  // namespace kv::engine
