#pragma once

#include "Quillmast/model/admin/AdminWire.h"

#include <QCborArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QSocketNotifier;

// What became of one request.
struct HelperAnswer
{
    enum class Kind { replied, refused, closed };

    Kind kind = Kind::closed;
    // The reply's values.
    QCborArray values;
    // "denied", "dismissed" or "invalid", with the helper's message.
    QString refusal;
    QString message;
};

// One connection to the helper's socket. It counts once the helper's hello
// has come; requests carry the hello's token back. Replies are read by a
// socket notifier on the thread that opened it (the GUI thread), matched to
// their requests by id; when the connection closes, every pending request
// ends as closed.
class HelperChannel : public QObject, public std::enable_shared_from_this<HelperChannel>
{
    Q_OBJECT

public:
    ~HelperChannel() override;

    // Connects to socketPath and waits for the hello; null when no helper
    // answers there or it closes the connection first.
    static QCoro::Task<std::shared_ptr<HelperChannel>> open(QString socketPath);

    QCoro::Task<HelperAnswer> call(QString selector, QCborArray arguments);
    // Sends a request whose answer no one waits for.
    void send(const QString& selector, const QCborArray& arguments);
    bool isOpen() const { return m_fd >= 0; }
    // Takes what has come without waiting, so a connection the helper has
    // closed meanwhile counts as closed; whether it is still open.
    bool isAlive();

Q_SIGNALS:
    // A message came or the connection closed.
    void answered();
    void closed();

private:
    explicit HelperChannel(int fd);

    qint64 sendRequest(const QString& selector, const QCborArray& arguments);
    void readRecords();
    void take(const QByteArray& message);
    void closeDown();

    int m_fd;
    QSocketNotifier* m_notifier;
    QByteArray m_token;
    AdminMessageAssembler m_assembler;
    qint64 m_nextId = 1;
    QHash<qint64, HelperAnswer> m_answers;
};
