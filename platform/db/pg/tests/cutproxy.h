#pragma once
// TCutProxy: a TCP relay between the client library and the test database server that can
// lose a COMMIT or its answer, as a broken network does. Armed, it cuts the client off at
// its next COMMIT: once the server has answered it (the COMMIT is done, its answer dropped),
// as soon as it is passed on (the server may still be carrying it out), or without passing
// it on at all (the server's side of the connection is then kept open, a session left
// hanging in its transaction, as behind a broken link). Every other byte goes through
// unchanged; new connections go through as before unless refused.
//
// It reads the client's side of the wire protocol only as far as it must: the untyped
// start-up packets, then typed messages, a COMMIT being a simple query or a Parse whose text
// begins with COMMIT; the cut comes after the Sync that follows it.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Counts the sessions of the current database other than the asking one that are running a
// statement: a test waits until it is 0 to see what a cut-off session's COMMIT came to.
inline const char *const kOtherSessionsAtWork = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                "AND pid <> pg_backend_pid() AND state = 'active'";

class TCutProxy {
public:
    enum class Cut {
        AfterAnswer,  // the client is cut once the server has answered the COMMIT
        BeforeAnswer, // the client is cut as soon as its COMMIT is passed on
        Withheld,     // the COMMIT never reaches the server; its session stays connected
    };

    // Listens on a free port of 127.0.0.1 and relays to the server at serverPort there.
    explicit TCutProxy(int serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a = address(0);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listener, 16);
        socklen_t length = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &length);
        m_port = ntohs(a.sin_port);
        if (::pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { run(); });
    }
    ~TCutProxy()
    {
        m_stop = true;
        const char c = 0;
        (void)!::write(m_wake[1], &c, 1);
        m_thread.join();
        m_pairs.clear();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    TCutProxy(const TCutProxy &) = delete;
    TCutProxy &operator=(const TCutProxy &) = delete;

    int port() const { return m_port; }
    // The next COMMIT of any client relayed is cut as `cut` says.
    void arm(Cut cut)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cut = cut;
        m_armed = true;
        m_fired = false;
    }
    // Whether a COMMIT was cut since arm().
    bool fired() const { return m_fired; }
    // New connections are closed at once (the server cannot be reached).
    void refuseNew(bool refuse) { m_refuse = refuse; }

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool started = false;    // the start-up packet went through: typed messages follow
        bool committing = false; // a COMMIT of the armed cut went through; the cut follows its Sync
        bool awaitingAnswer = false;
        bool keepServer = false; // the server's side stays connected after the cut
        QByteArray fromClient;   // bytes of an incomplete message
        QByteArray fromServer;   // while waiting for the answer: what came so far
        void close()
        {
            if (client >= 0)
                ::close(client);
            if (server >= 0 && !keepServer)
                ::close(server);
            client = -1;
            if (!keepServer)
                server = -1;
        }
        ~Pair()
        {
            keepServer = false;
            close();
        }
    };

    static sockaddr_in address(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static quint32 be32(const char *p)
    {
        quint32 v;
        std::memcpy(&v, p, 4);
        return ntohl(v);
    }
    static bool sendAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }
    static bool isCommit(const QByteArray &text)
    {
        const QByteArray t = text.trimmed().toUpper();
        return t.startsWith("COMMIT") || t == "END" || t.startsWith("END;") || t.startsWith("END TRANSACTION");
    }

    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (auto &p : m_pairs)
                if (p->client >= 0) {
                    fds.push_back({p->awaitingAnswer ? -1 : p->client, POLLIN, 0});
                    fds.push_back({p->server, POLLIN, 0});
                }
            if (::poll(fds.data(), nfds_t(fds.size()), 500) <= 0)
                continue;
            size_t i = 2;
            for (auto &p : m_pairs) {
                if (p->client < 0)
                    continue;
                const short fromClient = fds[i++].revents;
                const short fromServer = fds[i++].revents;
                if (fromClient & (POLLIN | POLLHUP | POLLERR))
                    clientReadable(*p);
                if (p->client >= 0 && (fromServer & (POLLIN | POLLHUP | POLLERR)))
                    serverReadable(*p);
            }
            if (fds[0].revents & POLLIN)
                accept();
        }
    }

    void accept()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        if (m_refuse) {
            ::close(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = address(m_serverPort);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        auto p = std::make_unique<Pair>();
        p->client = client;
        p->server = server;
        m_pairs.push_back(std::move(p));
    }

    void clientReadable(Pair &p)
    {
        char buffer[16384];
        const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            p.close();
            return;
        }
        p.fromClient.append(buffer, n);
        // Whole messages go on one by one, so that the cut falls just after the COMMIT's.
        for (;;) {
            qsizetype size = 0;
            char type = 0;
            if (!p.started) {
                if (p.fromClient.size() < 8)
                    return;
                size = qsizetype(be32(p.fromClient.constData()));
                const quint32 code = be32(p.fromClient.constData() + 4);
                // Requests for encryption come before the start-up packet, untyped as it is.
                if (code != 80877103u && code != 80877104u)
                    p.started = true;
            } else {
                if (p.fromClient.size() < 5)
                    return;
                type = p.fromClient.at(0);
                size = 1 + qsizetype(be32(p.fromClient.constData() + 1));
            }
            if (p.fromClient.size() < size)
                return;
            const QByteArray message = p.fromClient.left(size);
            p.fromClient.remove(0, size);
            noteCommit(p, type, message);
            if (p.committing && m_firing == Cut::Withheld) {
                p.keepServer = true;
                cutOff(p);
                return;
            }
            if (!sendAll(p.server, message.constData(), message.size())) {
                p.close();
                return;
            }
            if (p.committing && (type == 'S' || type == 'Q')) {
                p.committing = false;
                if (m_firing == Cut::BeforeAnswer)
                    cutOff(p);
                else
                    p.awaitingAnswer = true;
                return;
            }
        }
    }

    void noteCommit(Pair &p, char type, const QByteArray &message)
    {
        QByteArray text;
        if (type == 'Q')
            text = message.mid(5);
        else if (type == 'P') {
            const qsizetype nameEnd = message.indexOf('\0', 5); // the statement's name, then its text
            text = nameEnd < 0 ? QByteArray() : message.mid(nameEnd + 1);
        } else
            return;
        text = text.left(text.indexOf('\0'));
        if (!isCommit(text))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_armed)
            return;
        m_armed = false;
        m_firing = m_cut;
        p.committing = true;
    }

    void serverReadable(Pair &p)
    {
        char buffer[16384];
        const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
        if (n <= 0) {
            p.close();
            return;
        }
        if (!p.awaitingAnswer) {
            if (!sendAll(p.client, buffer, n))
                p.close();
            return;
        }
        // The answer is kept from the client; once its ReadyForQuery has come the client is cut.
        p.fromServer.append(buffer, n);
        qsizetype at = 0;
        while (p.fromServer.size() - at >= 5) {
            const char type = p.fromServer.at(at);
            const qsizetype size = 1 + qsizetype(be32(p.fromServer.constData() + at + 1));
            if (p.fromServer.size() - at < size)
                return;
            if (type == 'Z') {
                cutOff(p);
                return;
            }
            at += size;
        }
    }

    void cutOff(Pair &p)
    {
        ::shutdown(p.client, SHUT_RDWR);
        p.close();
        m_fired = true;
    }

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
    std::atomic<bool> m_refuse{false};
    std::mutex m_mutex;
    bool m_armed = false;
    Cut m_cut = Cut::BeforeAnswer;
    Cut m_firing = Cut::BeforeAnswer;
    std::vector<std::unique_ptr<Pair>> m_pairs;
};
