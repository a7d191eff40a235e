/*
 * Publishes each window of this process on the D-Bus session bus under a numbered service name,
 * with Title and Visible properties and PostMessage and Activate methods. It also lets any process
 * list such windows, keep the visible ones whose title starts with a given prefix, and send them
 * those two calls. A window's constructor opens its own bus connection, claims a name, exports the
 * adaptor and joins a process-wide list; the destructor undoes this. Listing answers this
 * process's windows from that list. Other windows are queried asynchronously in two rounds, first
 * the name's owner and then its properties, all under one 300 ms deadline. Callbacks supply every
 * answer and action.
 */
#include "common/ipc/WindowDirectory.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <optional>
#include <vector>

#include <unistd.h>

namespace velmora::ipc {

// The bus face of a registered window: two properties, two methods.
class WindowDirectoryAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Window")
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(bool Visible READ Visible)
public:
    // The adaptor is a child of its owner, so Qt deletes it with the WindowDirectory.
    // ExportAdaptors in the constructor exposes it on the bus.
    explicit WindowDirectoryAdaptor(WindowDirectory* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

    QString Title() const { return owner_->Title(); }
    bool Visible() const { return owner_->Visible(); }

public slots:
    // With Q_NOREPLY the bus sends no reply, so a sender never waits on this window.
    Q_NOREPLY void PostMessage(uint message, int wParam, int lParam) { owner_->Deliver(message, wParam, lParam); }
    Q_NOREPLY void Activate() { owner_->DoActivate(); }

private:
    WindowDirectory* owner_;
};

namespace {

// Only the first 100 characters of a title are compared with the prefixes.
constexpr int TitleLimit = 100;
// One deadline for the answers of all windows together.
constexpr int ListDeadlineMs = 300;

// Windows of this process, answered directly: asking ourselves over the bus
// with a blocking call would wait for our own event loop.
QList<WindowDirectory*>& LocalWindows()
{
    // Shared by every WindowDirectory in the process and not locked. FindVisibleWindowsLater reads
    // it on the calling thread, never on its worker.
    static QList<WindowDirectory*> windows;
    return windows;
}

bool HaveBus()
{
    if (!QCoreApplication::instance())
        return false;
    return QDBusConnection::sessionBus().isConnected();
}

int NextConnectionNumber()
{
    // Numbers are never reused within the process, so a new connection name cannot clash with one
    // disconnected earlier.
    static int next = 0;
    return ++next;
}

} // namespace

WindowDirectory::WindowDirectory(Callbacks callbacks, QObject* parent) : QObject(parent), callbacks_(std::move(callbacks))
{
    new WindowDirectoryAdaptor(this);
    // Without an application object the window stays unregistered with an empty connection name.
    // The destructor then only removes it from the local list.
    if (!QCoreApplication::instance())
        return;

    // Each window gets its own connection, so each can own "/MainWindow".
    connectionName_ = QStringLiteral("velmora-window-%1").arg(NextConnectionNumber());
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        return;
    }
    // With pid 4242 the first window tries ...p4242, and a second one, on its own connection,
    // finds that name taken and gets ...p4242_2. Names up to _64 are tried.
    const QString base = QString::fromLatin1(ServicePrefix) + QStringLiteral("p%1").arg(::getpid());
    for (int n = 1; n <= 64 && !registered_; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
        if (bus.registerService(name)) {
            service_ = name;
            registered_ = true;
        }
    }
    // If the object cannot be exported, the name is released so that no listed service lacks the
    // object.
    if (registered_ && !bus.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAdaptors)) {
        bus.unregisterService(service_);
        registered_ = false;
        service_.clear();
    }
    if (!registered_) {
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        return;
    }
    // Only windows fully registered on the bus join the local list, so LocalEntries describes
    // exactly the reachable ones.
    LocalWindows().append(this);
}

WindowDirectory::~WindowDirectory()
{
    // The window leaves the local list first, so no listing reads a window that is being
    // destroyed.
    LocalWindows().removeAll(this);
    if (!connectionName_.isEmpty()) {
        QDBusConnection bus(connectionName_);
        if (registered_) {
            bus.unregisterObject(QString::fromLatin1(ObjectPath));
            bus.unregisterService(service_);
        }
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

QString WindowDirectory::Title() const
{
    // A missing callback yields an empty title or false, which VisibleWithPrefix drops.
    return callbacks_.title ? callbacks_.title() : QString();
}

bool WindowDirectory::Visible() const
{
    return callbacks_.visible ? callbacks_.visible() : false;
}

void WindowDirectory::Deliver(unsigned message, int wParam, int lParam)
{
    if (callbacks_.postMessage)
        callbacks_.postMessage(message, wParam, lParam);
}

void WindowDirectory::DoActivate()
{
    if (callbacks_.activate)
        callbacks_.activate();
}

QList<WindowEntry> WindowDirectory::LocalEntries()
{
    QList<WindowEntry> locals;
    // Titles and visibility are read through the callbacks on the calling thread.
    for (WindowDirectory* w : LocalWindows())
        locals.append({w->service_, w->Title(), w->Visible()});
    return locals;
}

QList<WindowEntry> WindowDirectory::ListWindows()
{
    return ListWindowsWith(LocalEntries());
}

QList<WindowEntry> WindowDirectory::ListWindowsWith(const QList<WindowEntry>& locals)
{
    QList<WindowEntry> result;
    if (!HaveBus())
        return result;
    // Queries go through the shared session bus, not through any window's own connection.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return result;
    const QDBusReply<QStringList> names = daemon->registeredServiceNames();
    if (!names.isValid())
        return result;
    QStringList ours;
    for (const QString& name : names.value()) {
        if (name.startsWith(QLatin1String(ServicePrefix)))
            ours.append(name);
    }
    // Sorting keeps results in service-name order, with local windows placed at their sorted
    // position.
    ours.sort();

    // Every name is asked at once and all answers share one deadline, so a
    // stopped or stale window costs that deadline once, however many there
    // are. First the bus says which connection owns each name; the title
    // and visibility are then asked of that owner itself, so they come from
    // the process that holds the name and from no other.
    const QDeadlineTimer deadline(ListDeadlineMs);
    // The timeout never drops below 1 ms, so every call gets a positive timeout that ends near the
    // shared deadline.
    auto remaining = [&deadline] { return std::max(1, static_cast<int>(deadline.remainingTime())); };
    struct Asked {
        WindowEntry entry;
        const WindowEntry* local = nullptr;
        QString owner;
        std::optional<QDBusPendingCall> ownerCall;
        std::optional<QDBusPendingCall> propertiesCall;
    };
    std::vector<Asked> asked;
    asked.reserve(static_cast<size_t>(ours.size()));
    for (const QString& name : ours) {
        Asked a;
        a.entry.service = name;
        // A local match skips both bus rounds for that name.
        for (const WindowEntry& w : locals) {
            if (w.service == name)
                a.local = &w;
        }
        if (!a.local) {
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
            call << name;
            // All GetNameOwner calls are sent before any is waited on, so their waits overlap.
            a.ownerCall = bus.asyncCall(call, remaining());
        }
        asked.push_back(std::move(a));
    }
    for (Asked& a : asked) {
        if (!a.ownerCall)
            continue;
        a.ownerCall->waitForFinished();
        const QDBusMessage reply = a.ownerCall->reply();
        // After the deadline no properties call is started, even when the owner's answer did
        // arrive.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() || deadline.hasExpired())
            continue;  // gone meanwhile
        // The unique connection name is used as the destination, so the properties come from that
        // connection even if the well-known name changes hands.
        a.owner = reply.arguments().constFirst().toString();
        QDBusMessage call = QDBusMessage::createMethodCall(a.owner, QString::fromLatin1(ObjectPath),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        call << QString::fromLatin1(Interface);
        // The bus will not launch anything for a destination that has gone.
        call.setAutoStartService(false);
        a.propertiesCall = bus.asyncCall(call, remaining());
    }
    for (Asked& a : asked) {
        if (a.local) {
            result.append(*a.local);
            continue;
        }
        if (!a.propertiesCall)
            continue;
        a.propertiesCall->waitForFinished();
        const QDBusMessage reply = a.propertiesCall->reply();
        // Only the owner's own answer counts; a stopped or stale window that
        // did not answer in time is left out.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() || reply.service() != a.owner)
            continue;
        // GetAll returns a string-to-variant map. A missing Title or Visible reads as empty or
        // false.
        const QVariantMap props = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        a.entry.title = props.value(QStringLiteral("Title")).toString();
        a.entry.visible = props.value(QStringLiteral("Visible")).toBool();
        result.append(a.entry);
    }
    return result;
}

QList<WindowEntry> WindowDirectory::FindVisibleWindows(const QStringList& prefixes)
{
    return VisibleWithPrefix(ListWindows(), prefixes);
}

QThread* WindowDirectory::FindVisibleWindowsLater(const QStringList& prefixes, QObject* context,
                                                  std::function<void(const QList<WindowEntry>&)> done)
{
    // This process's own windows are read here, on their thread; only the
    // bus is asked from the worker.
    const QList<WindowEntry> locals = LocalEntries();
    // The worker gets copies of locals, prefixes and done. The result is posted to context's
    // thread, so done runs there rather than on the worker.
    QThread* worker = QThread::create([locals, prefixes, context, done = std::move(done)] {
        const QList<WindowEntry> found = VisibleWithPrefix(ListWindowsWith(locals), prefixes);
        QMetaObject::invokeMethod(context, [done, found] { done(found); }, Qt::QueuedConnection);
    });
    // The thread deletes itself once it finishes, so the returned pointer is valid only until
    // then.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return worker;
}

QList<WindowEntry> WindowDirectory::VisibleWithPrefix(const QList<WindowEntry>& windows, const QStringList& prefixes)
{
    QList<WindowEntry> result;
    for (const WindowEntry& entry : windows) {
        if (!entry.visible)
            continue;
        const QString title = entry.title.left(TitleLimit);
        if (title.isEmpty())
            continue;
        for (const QString& prefix : prefixes) {
            // A title "VELMORA LORVEX - COM3" matches the prefix "Velmora Lorvex" because the
            // comparison ignores case.
            if (title.startsWith(prefix, Qt::CaseInsensitive)) {
                result.append(entry);
                break;
            }
        }
    }
    return result;
}

bool WindowDirectory::PostMessage(const QString& service, unsigned message, int wParam, int lParam)
{
    if (!HaveBus())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(ObjectPath),
                                                       QString::fromLatin1(Interface), QStringLiteral("PostMessage"));
    // The arguments go as uint, int, int to match the adaptor's PostMessage slot.
    call << message << wParam << lParam;
    call.setAutoStartService(false);
    // send only queues the message. true means it was queued, not that the window handled it.
    return QDBusConnection::sessionBus().send(call);
}

bool WindowDirectory::Activate(const QString& service)
{
    if (!HaveBus())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(ObjectPath),
                                                       QString::fromLatin1(Interface), QStringLiteral("Activate"));
    call.setAutoStartService(false);
    return QDBusConnection::sessionBus().send(call);
}

} // namespace velmora::ipc

#include "WindowDirectory.moc"
