/*
 * Translates POSIX errno values into Windows Sockets numbers and turns those numbers into fixed
 * English words and bind-failure texts. WsaFromErrno is the single mapping that LastSocketError
 * and PendingSocketError rely on. SocketErrorWords covers exactly the numbers that mapping can
 * produce, and falls back to the system's description for unmapped errno values. The
 * privileged-port helpers read the system setting on every call, and BindCauseText combines words
 * and advice into one text.
 */
#include "platform/net/socket_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nv {

int WsaFromErrno(int err) {
    switch (err) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAEBADF;
        // Both map to one number; a bind to a port below the unprivileged start fails with EACCES,
        // which IsPrivilegedPortRefusal then recognises.
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        // The per-process and the system-wide descriptor limits both read as too many open files.
        case ENFILE:
            return WSAEMFILE;
        case EAGAIN:
            return WSAEWOULDBLOCK;  // EWOULDBLOCK is the same value on Linux
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;  // a send after the peer's reset
        case ENOBUFS:
        // Memory shortage is folded into the buffer-space number.
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETOOMANYREFS:
            return WSAETOOMANYREFS;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case ELOOP:
            return WSAELOOP;
        case ENAMETOOLONG:
            return WSAENAMETOOLONG;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        case ENOTEMPTY:
            return WSAENOTEMPTY;
        case EUSERS:
            return WSAEUSERS;
        case EDQUOT:
            return WSAEDQUOT;
        case ESTALE:
            return WSAESTALE;
        case EREMOTE:
            return WSAEREMOTE;
        // For example, ENOENT (2) comes back as 2, which stays below 10000 and so cannot be
        // mistaken for a Windows Sockets number.
        default:
            return err;
    }
}

int LastSocketError() {
    return WsaFromErrno(errno);
}

std::string SocketErrorWords(int wsa) {
    // Fixed English words: the row, the export and the traces read the same
    // whatever the system's language.
    switch (wsa) {
        case WSAEINTR:
            return "Interrupted system call";
        case WSAEBADF:
            return "Bad file descriptor";
        case WSAEACCES:
            return "Permission denied";
        case WSAEFAULT:
            return "Bad address";
        case WSAEINVAL:
            return "Invalid argument";
        case WSAEMFILE:
            return "Too many open files";
        case WSAEWOULDBLOCK:
            return "Resource temporarily unavailable";
        case WSAEINPROGRESS:
            return "Operation now in progress";
        case WSAEALREADY:
            return "Operation already in progress";
        case WSAENOTSOCK:
            return "Socket operation on non-socket";
        case WSAEDESTADDRREQ:
            return "Destination address required";
        case WSAEMSGSIZE:
            return "Message too long";
        case WSAEPROTOTYPE:
            return "Protocol wrong type for socket";
        case WSAENOPROTOOPT:
            return "Protocol not available";
        case WSAEPROTONOSUPPORT:
            return "Protocol not supported";
        case WSAESOCKTNOSUPPORT:
            return "Socket type not supported";
        case WSAEOPNOTSUPP:
            return "Operation not supported";
        case WSAEPFNOSUPPORT:
            return "Protocol family not supported";
        case WSAEAFNOSUPPORT:
            return "Address family not supported by protocol";
        case WSAEADDRINUSE:
            return "Address already in use";
        case WSAEADDRNOTAVAIL:
            return "Cannot assign requested address";
        case WSAENETDOWN:
            return "Network is down";
        case WSAENETUNREACH:
            return "Network is unreachable";
        case WSAENETRESET:
            return "Network dropped connection on reset";
        case WSAECONNABORTED:
            return "Software caused connection abort";
        case WSAECONNRESET:
            return "Connection reset by peer";
        case WSAENOBUFS:
            return "No buffer space available";
        case WSAEISCONN:
            return "Transport endpoint is already connected";
        case WSAENOTCONN:
            return "Transport endpoint is not connected";
        case WSAESHUTDOWN:
            return "Cannot send after transport endpoint shutdown";
        case WSAETOOMANYREFS:
            return "Too many references: cannot splice";
        case WSAETIMEDOUT:
            return "Connection timed out";
        case WSAECONNREFUSED:
            return "Connection refused";
        case WSAELOOP:
            return "Too many levels of symbolic links";
        case WSAENAMETOOLONG:
            return "File name too long";
        case WSAEHOSTDOWN:
            return "Host is down";
        case WSAEHOSTUNREACH:
            return "No route to host";
        case WSAENOTEMPTY:
            return "Directory not empty";
        case WSAEUSERS:
            return "Too many users";
        case WSAEDQUOT:
            return "Disk quota exceeded";
        case WSAESTALE:
            return "Stale file handle";
        case WSAEREMOTE:
            return "Object is remote";
        // Unmapped numbers fall through to the system text or the generic form below.
        default:
            break;
    }
    // An errno without a Windows Sockets number (WsaFromErrno kept it):
    // the system's own English description, whatever the locale.
    if (wsa > 0 && wsa < 10000) {
        // strerrordesc_np is the glibc call that returns the English description regardless of
        // locale, and null for a number it does not know.
        if (const char* d = strerrordesc_np(wsa)) return d;
    }
    // Reached for 0, negatives, numbers with no description, and numbers of 10000 or more outside
    // the table. For example, 10067 gives "Socket error 10067".
    return "Socket error " + std::to_string(wsa);
}

// Read from /proc on every call, so a sysctl change is seen without a restart.
int UnprivilegedPortStart() {
    int start = 1024;
    if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_unprivileged_port_start", "r")) {
        // When the file holds no integer, the default is restored.
        if (std::fscanf(f, "%d", &start) != 1) start = 1024;
        std::fclose(f);
    }
    return start;
}

bool IsPrivilegedPortRefusal(int wsa, int port) {
    // Port 0 lets the system choose and is never refused for privilege. For example, WSAEACCES
    // with port 80 and a start of 1024 is true, while port 8080 or any other error gives false.
    return wsa == WSAEACCES && port > 0 && port < UnprivilegedPortStart();
}

std::string PrivilegedPortAdvice(int port) {
    const std::string start = std::to_string(UnprivilegedPortStart());
    return "Port " + std::to_string(port) + " is below " + start +
           " (net.ipv4.ip_unprivileged_port_start): only a program with privileges may use it. Choose a port "
           "from " +
           start +
           " up, or give the program the capability cap_net_bind_service (setcap cap_net_bind_service+ep on "
           "it), or have net.ipv4.ip_unprivileged_port_start lowered (sysctl, as administrator).";
}

// Only the four listed errors get fixed wording, and that wording carries no number.
std::string BindCauseText(int wsa, int port) {
    switch (wsa) {
        case WSAEINVAL:
            return " cause : An invalid argument was supplied.";
        case WSAEADDRINUSE:
            return " cause : Only one usage of each socket address (protocol/network address/port) is "
                   "normally "
                   "permitted.";
        case WSAEADDRNOTAVAIL:
            return " cause : The requested address is not valid in its context.";
        case WSAENETDOWN:
            return " cause : A socket operation encountered a dead network.";
        default:
            break;
    }
    // For example, 10013 with port 80 gives " cause 10013 : Permission denied." followed by the
    // advice about ports below 1024.
    std::string text = " cause " + std::to_string(wsa) + " : " + SocketErrorWords(wsa) + ".";
    if (IsPrivilegedPortRefusal(wsa, port)) text += " " + PrivilegedPortAdvice(port);
    return text;
}

}  // namespace nv
