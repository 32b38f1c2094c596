#pragma once
// For test runs of the real editor: no D-Bus session bus, and no launcher
// forked to find one. Without an address D-Bus forks `dbus-launch` from the
// running editor, and a fork of a threaded sanitizer build can hang in the
// child before it runs anything.
#include <QProcessEnvironment>

namespace orv::test {

inline void withoutSessionBus(QProcessEnvironment& env) {
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
}

}  // namespace orv::test
