#pragma once
// A push button that shows a colour and drops down a palette of colours: an
// optional automatic entry, the palette in columns, and "Other Colors..."
// which opens the colour dialog (through the UiSeam, so tests answer it).
#include <QColor>
#include <QString>
#include <QToolButton>
#include <vector>

class QMenu;

namespace kv::framework {

class ColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    // An invalid colour means "no colour" (the automatic entry when it has none).
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void setPalette(const std::vector<QColor>& colors, int columns);
    const std::vector<QColor>& paletteColors() const { return palette_; }
    int columns() const { return columns_; }
    // The automatic entry's label and colour; an empty label removes the entry.
    void setAutomatic(const QString& label, const QColor& color);
    QString automaticLabel() const { return automaticLabel_; }
    QColor automaticColor() const { return automaticColor_; }
    void setOtherLabel(const QString& label) { otherLabel_ = label; }
    QString otherLabel() const { return otherLabel_; }

    // Opens the colour dialog as "Other Colors..." does; true when a colour was taken.
    bool chooseOtherColor();
    // The drop-down as it would show now (rebuilt on every opening).
    QMenu* colorMenu();

Q_SIGNALS:
    void colorChanged(const QColor& color);

private:
    void rebuildMenu();
    void pick(const QColor& c);
    void updateIcon();

    QColor color_;
    std::vector<QColor> palette_;
    int columns_ = 9;
    QString automaticLabel_;
    QColor automaticColor_;
    QString otherLabel_ = QStringLiteral("Other Colors...");
    QMenu* menu_ = nullptr;
};

}  // namespace kv::framework
