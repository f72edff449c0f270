#pragma once
// Window timers by id: setting an id that runs restarts it with the new
// period; a timer repeats until killed, as window timers do. The handler
// may also be called directly.
#include <QHash>
#include <QObject>
#include <functional>

class QTimer;

namespace kv::framework {

class WindowTimers : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int id)>;

    explicit WindowTimers(QObject* owner, Handler handler);

    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsActive(int id) const;
    // Runs the handler for id now, as the framework would on expiry.
    void fire(int id);

private:
    Handler handler_;
    QHash<int, QTimer*> timers_;
};

}  // namespace kv::framework
