#pragma once
// An address on 127.0.0.1 where no server answers, whatever else runs on the
// machine: a port this process holds bound and never listens on. A
// connection to it is refused at once, and no other process can take the
// port while the test program runs. A well-known closed port can be held by
// any service (the discard port 9 is one); a test that sends its requests
// there waits on whatever answers, or never does.
#include <QString>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvtest {

inline quint16 noServerPort()
{
    static const quint16 port = [] {
        // Without SO_REUSEADDR: with it, a socket of another process that
        // sets it too could bind the same port and listen there.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&at), &size) != 0)
            qFatal("cannot hold a port on 127.0.0.1 for the tests' missing server");
        // The socket stays open until the process ends: the port stays ours.
        return quint16(ntohs(at.sin_port));
    }();
    return port;
}

// "http://127.0.0.1:<the held port>" + path.
inline QString noServerUrl(const QString &path = QStringLiteral("/"))
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(noServerPort()).arg(path);
}

} // namespace qvtest
