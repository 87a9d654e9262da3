#pragma once
#include <string>

// Socket error numbers as the program shows them: the Windows Sockets numbers
// (10061 for a refused connection, ...) that traces and texts carry.
namespace nv {

// Windows Sockets numbers used by name in the code.
enum WsaError : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETOOMANYREFS = 10059,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAELOOP = 10062,
    WSAENAMETOOLONG = 10063,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSAENOTEMPTY = 10066,
    WSAEUSERS = 10068,
    WSAEDQUOT = 10069,
    WSAESTALE = 10070,
    WSAEREMOTE = 10071,
};

// The Windows Sockets number of a POSIX errno value; 0 stays 0. An errno
// without a counterpart is returned unchanged (it is below 10000, so a reader
// of a trace can still tell what it was).
int WsaFromErrno(int err);

// WsaFromErrno(errno).
int LastSocketError();

// The error in words, as the system says it ("Network is unreachable" for
// 10051), for a reader who does not know the numbers. A number without words
// gives "Socket error N".
std::string SocketErrorWords(int wsa);

// The first port an ordinary user may bind (net.ipv4.ip_unprivileged_port_start,
// 1024 where it cannot be read).
int UnprivilegedPortStart();

// Whether a bind refused with wsa was refused because the port is one that
// only a program with privileges may use.
bool IsPrivilegedPortRefusal(int wsa, int port);

// What a user reads about such a port: that it needs privileges, and what
// to do about it (a port from the first unprivileged one up, the capability
// cap_net_bind_service, or the system setting lowered).
std::string PrivilegedPortAdvice(int port);

// The cause part of a bind failure's text: " cause : <words>" for the four
// causes with fixed texts, else " cause <number> : <words>." with, for a port
// that needs privileges, PrivilegedPortAdvice.
std::string BindCauseText(int wsa, int port);

}  // namespace nv
