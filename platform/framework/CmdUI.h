#pragma once
// The state an update handler gives a command: enabled, checked, text. One
// record is filled per command and then applied to its QAction.
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::framework {

class CmdUI {
public:
    explicit CmdUI(int id) : id_(id) {}

    int id() const { return id_; }
    void Enable(bool on = true) { enabled_ = on; }
    void SetCheck(int check = 1) { checked_ = check != 0; }
    void SetRadio(bool on = true)
    {
        checked_ = on;
        radio_ = true;
    }
    void SetText(const QString& text) { text_ = text; }
    // For the first command of a list of menu entries (recent files, say): the
    // menu shows one entry per text, under this id and the ones after it, or
    // the item's own text disabled when the list is empty.
    void SetMenuList(QStringList entries) { list_ = std::move(entries); }

    std::optional<bool> enabled() const { return enabled_; }
    std::optional<bool> checked() const { return checked_; }
    const std::optional<QString>& text() const { return text_; }
    const std::optional<QStringList>& menuList() const { return list_; }
    bool radio() const { return radio_; }

private:
    int id_;
    std::optional<bool> enabled_;
    std::optional<bool> checked_;
    std::optional<QString> text_;
    std::optional<QStringList> list_;
    bool radio_ = false;
};

}  // namespace kv::framework
