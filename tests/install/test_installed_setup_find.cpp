// The setup utility started from its menu entry with a setup file, as a file
// manager starts it for a double-clicked file (Exec line, -F and the full
// path), then "Find the Keyloom" pressed on a simulated device. The file is
// opened only after a device has been found, so its name in the title and
// one of its settings on the Home page show that the argument arrived.
//
// The program runs on X (the test runs under xvfb-run) because only there
// does Qt speak to the session's accessibility bus; the button is pressed
// through that bus, by its name, as an assistive technology presses it.
#include "tests/install/InstallTestSupport.h"
#include "tests/install/InstalledDesktop.h"

#include "common/ipc/WindowDirectory.h"
#include "wedge_setup/core/DeviceBlocks.h"
#include "wedge_setup/core/SetupFile.h"

#include "tests/support/EventWait.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace velmora::installtest;

using velmora::testing::WaitFor;

namespace {

const char* const ReaderConnection = "installed-setup-reader";
constexpr int Deadline = 20000;

// One object of a program's accessibility tree.
struct Node {
    QString service;
    QString path;
};

class InstalledSetupFind : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TreeIsInstalled());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session (Debian package dbus)";
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
            << "no X display: run the test under xvfb-run (Debian package xvfb), as ctest does";
        // As when a screen reader runs: Qt's bridge is on once the bus is there.
        env_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));

        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, Deadline);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << "no accessibility bus (Debian package at-spi2-core): " << reply.errorMessage().toStdString();
        a11y_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().value(0).toString(), QString::fromLatin1(ReaderConnection)));
        ASSERT_TRUE(a11y_->isConnected()) << a11y_->lastError().message().toStdString();
    }

    void TearDown() override
    {
        a11y_.reset();
        QDBusConnection::disconnectFromBus(QString::fromLatin1(ReaderConnection));
    }

    QString Home(const QString& relative) const { return desktop_.Home(relative); }
    bool StartSimulator(int com) { return desktop_.StartSimulator(com, Deadline); }
    // Starts the menu entry as a launcher does for `file`, the program found on PATH.
    bool StartFromEntry(const QString& app, const QString& file) { return desktop_.StartFromEntry(app, file); }

    // The title of the program's main window once it is listed, visible and
    // `accept` takes it; the last title seen otherwise.
    QString WaitForTitle(const std::function<bool(const QString&)>& accept, int timeoutMs = Deadline)
    {
        const QString service = QString::fromLatin1(velmora::ipc::WindowDirectory::ServicePrefix) +
                                QStringLiteral("p%1").arg(program_.processId());
        QString title;
        WaitFor(
            [&] {
                if (program_.state() == QProcess::NotRunning)
                    return true;
                for (const auto& entry : velmora::ipc::WindowDirectory::ListWindows()) {
                    if (entry.service == service && entry.visible && !entry.title.isEmpty())
                        title = entry.title;
                }
                return !title.isEmpty() && accept(title);
            },
            timeoutMs);
        return title;
    }

    // The program's connection on the accessibility bus.
    QString Bridge()
    {
        QString bridge;
        WaitFor(
            [&] {
                if (program_.state() == QProcess::NotRunning)
                    return true;
                for (const QString& name : a11y_->interface()->registeredServiceNames().value()) {
                    if (name.startsWith(u':') && a11y_->interface()->servicePid(name).value() == static_cast<uint>(program_.processId()))
                        bridge = name;
                }
                return !bridge.isEmpty();
            },
            Deadline);
        return bridge;
    }

    QDBusMessage Call(const Node& node, const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        call.setArguments(arguments);
        return a11y_->call(call, QDBus::Block, Deadline);
    }

    QString Name(const Node& node)
    {
        const QDBusMessage reply = Call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
    }

    QList<Node> Children(const Node& node)
    {
        QList<Node> children;
        const QDBusMessage reply = Call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return children;
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            children << child;
        }
        list.endArray();
        return children;
    }

    // The first object named `name` below the program's root, looked for
    // until it is there.
    std::optional<Node> FindNamed(const QString& bridge, const QString& name)
    {
        std::optional<Node> found;
        WaitFor(
            [&] {
                if (program_.state() == QProcess::NotRunning)
                    return true;
                QList<Node> pending{{bridge, QStringLiteral("/org/a11y/atspi/accessible/root")}};
                QSet<QString> seen;
                while (!pending.isEmpty() && !found) {
                    const Node node = pending.takeFirst();
                    if (seen.contains(node.path))
                        continue;
                    seen.insert(node.path);
                    if (Name(node) == name)
                        found = node;
                    for (const Node& child : Children(node)) {
                        if (child.service == bridge)
                            pending << child;
                    }
                }
                return found.has_value();
            },
            Deadline);
        return found;
    }

    // Runs the object's "Press" action.
    ::testing::AssertionResult Press(const Node& node)
    {
        const QDBusMessage actions = Call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
        if (actions.type() != QDBusMessage::ReplyMessage || actions.arguments().isEmpty())
            return ::testing::AssertionFailure() << "GetActions: " << actions.errorMessage().toStdString();
        const QDBusArgument list = actions.arguments().at(0).value<QDBusArgument>();
        int index = -1;
        QStringList names;
        list.beginArray();
        while (!list.atEnd()) {
            QString name, description, keyBinding;
            list.beginStructure();
            list >> name >> description >> keyBinding;
            list.endStructure();
            if (index < 0 && name.compare(QStringLiteral("Press"), Qt::CaseInsensitive) == 0)
                index = static_cast<int>(names.size());
            names << name;
        }
        list.endArray();
        if (index < 0)
            return ::testing::AssertionFailure() << "no Press action among: " << names.join(u',').toStdString();
        const QDBusMessage done = Call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index});
        if (done.type() != QDBusMessage::ReplyMessage)
            return ::testing::AssertionFailure() << "DoAction: " << done.errorMessage().toStdString();
        return ::testing::AssertionSuccess();
    }

    InstalledDesktop desktop_{QStringLiteral("xcb")};
    QProcessEnvironment& env_ = desktop_.Environment();
    QProcess& program_ = desktop_.Program();
    std::unique_ptr<QDBusConnection> a11y_;
};

} // namespace

TEST_F(InstalledSetupFind, TheDoubleClickedSetupFileIsOpenedOnceTheDeviceIsFound)
{
    ASSERT_TRUE(StartSimulator(1));
    // The simulated device holds the factory settings (baud rate detected
    // automatically); the file sets the baud rate by hand, so the Home page
    // tells the file's settings from the device's.
    const QString file = Home(QStringLiteral("line4 setup.KLom_AT"));
    {
        velmora::keyloom::SetupBlocks blocks = velmora::keyloom::SetupBlocks::FactoryDefaults();
        blocks.Parameters.SetInputAutoBaud(0);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(velmora::keyloom::EncodeSetupFile(blocks));
    }
    ASSERT_TRUE(StartFromEntry(QStringLiteral("com.velmora_systems.KeyloomATSetup"), file));
    const QString plain = QStringLiteral("Keyloom AT Setup");
    // A first start (fonts, the bridge) takes longer than the steps after it.
    ASSERT_EQ(WaitForTitle([&](const QString& t) { return t == plain; }, 30000), plain)
        << "before Find; " << program_.readAllStandardError().toStdString();

    const QString bridge = Bridge();
    ASSERT_FALSE(bridge.isEmpty()) << "the program never joined the accessibility bus; "
                                   << program_.readAllStandardError().toStdString();
    const auto find = FindNamed(bridge, QStringLiteral("Find the\nKeyloom"));
    ASSERT_TRUE(find.has_value()) << "no \"Find the Keyloom\" button over the accessibility bus";
    ASSERT_TRUE(Press(*find));

    const QString opened = QStringLiteral("Keyloom AT Setup - line4 setup.KLom_AT");
    EXPECT_EQ(WaitForTitle([&](const QString& t) { return t == opened; }), opened)
        << program_.readAllStandardError().toStdString();
    EXPECT_TRUE(FindNamed(bridge, QStringLiteral("(Baud rate manually set)")).has_value())
        << "the file's setting is not on the Home page";
    EXPECT_TRUE(FindNamed(bridge, QStringLiteral("Connection status (COM1 @ 9600-N-8-1): ")).has_value())
        << "the device was not found on COM1";
}
