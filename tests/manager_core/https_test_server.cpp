/*
 * Runs a small HTTPS server inside the test process, which answers with prepared responses chosen
 * by request path. start() loads a certificate and key, listens on a free loopback port and
 * launches one thread, where serve() handles clients one after another. Routes and recorded paths
 * are shared with the test under a mutex, so routes may change while the server runs. stop() ends
 * the loop and joins the thread before it closes the socket and frees the TLS context. A second
 * server type only listens, for clients that must meet silence.
 */
#include "https_test_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It hands the test's own environment to the spawned
// command.
extern char** environ;

namespace vexo::test {
namespace {

// Runs a command found through PATH with its output discarded, and waits for it. True means that
// it started, ended normally and returned 0.
bool run(const std::vector<std::string>& args)
{
    // posix_spawnp takes pointers to writable characters, so the arguments are copied. The copy
    // must not change after the pointers are taken, and the list has to end with a null pointer.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: if nothing was spawned, pid may still be -1, and waitpid(-1) would wait
    // for any child of the process.
    return spawned && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Leaves the port at 0 so that the system picks a free one, which lets tests run side by side. On
// failure it returns -1 and port keeps its value. A failed socket() ends in the same branch,
// because bind() rejects the descriptor -1.
int listenLoopback(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    // Only after binding is the chosen port known, and it arrives in network byte order.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// Makes a test CA first and then a server certificate signed by it, so the second command needs
// the files of the first. The folder is used as a plain prefix and must end with a slash. The
// alternative name uses openssl's notation, such as DNS:localhost. "-nodes" leaves the keys
// unencrypted, so start() can load them without a passphrase.
bool makeTestCertificates(const std::string& folder, const std::string& subjectAltName)
{
    const std::string curve = "ec_paramgen_curve:prime256v1";
    return run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout",
                folder + "ca.key", "-out", folder + "ca.pem", "-subj", "/CN=Vexo Test CA", "-days", "2",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"}) &&
           run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout",
                folder + "server.key", "-out", folder + "server.pem", "-subj", "/CN=Vexo Test Server", "-days", "2",
                "-CA", folder + "ca.pem", "-CAkey", folder + "ca.key", "-addext",
                "subjectAltName=" + subjectAltName});
}

std::string HttpsTestServer::ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Gives no length, so the client learns the end of the body only from the closing connection.
std::string HttpsTestServer::okWithoutLength(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
}

std::string HttpsTestServer::notFound()
{
    return answer("404 Not Found", "", "<html>not here</html>");
}

// The headers go in unchanged right before Content-Length, so each one passed in must end with its
// own line break.
std::string HttpsTestServer::answer(const std::string& status, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Splits the body into chunks with hexadecimal sizes and closes with a chunk of size 0. Ten bytes
// with a chunkSize of 4 go out as 4, 4 and 2. The chunkSize must be above 0, or the loop would not
// advance.
std::string HttpsTestServer::okChunked(const std::string& body, std::size_t chunkSize)
{
    std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunkSize) {
        const std::size_t length = std::min(chunkSize, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", length);
        response += size + body.substr(at, length) + "\r\n";
    }
    return response + "0\r\n\r\n";
}

HttpsTestServer::~HttpsTestServer() { stop(); }

void HttpsTestServer::route(const std::string& path, const std::string& response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = response;
}

std::vector<std::string> HttpsTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool HttpsTestServer::start(const std::string& certificate, const std::string& key)
{
    // A client that gives up mid-transfer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // A null context is caught here as well, and SSL_CTX_free() accepts null. Once stored in
    // context_, the context belongs to the object and is freed by stop(), even if listening fails.
    if (ctx == nullptr || SSL_CTX_use_certificate_file(ctx, certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        return false;
    }
    context_ = ctx;
    fd_ = listenLoopback(port_);
    if (fd_ < 0)
        return false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void HttpsTestServer::serve()
{
    auto* ctx = static_cast<SSL_CTX*>(context_);
    while (!stopping_) {
        pollfd p{fd_, POLLIN, 0};
        // Waits at most 50 ms at a time, so the loop soon sees stopping_ instead of blocking in
        // accept().
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            continue;
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, client);
        // A client whose handshake fails gets no response and leaves no entry in the recorded
        // requests.
        if (SSL_accept(ssl) == 1) {
            std::string request;
            char buffer[2048];
            // Reads up to the blank line that ends the headers. A closed connection or 64 KiB
            // without that line also ends the loop.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from
            // 4: "/a". Without two spaces the path is empty, and it is still recorded.
            const std::size_t start = request.find(' ');
            const std::size_t end = request.find(' ', start + 1);
            const std::string path =
                start == std::string::npos || end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
            std::string response;
            {
                // The response is copied under the lock and sent after its release, so a slow
                // client doesn't hold up route() or requests().
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(path);
                const auto it = routes_.find(path);
                response = it != routes_.end() ? it->second : notFound();
            }
            std::size_t sent = 0;
            while (sent < response.size()) {
                const int n = SSL_write(ssl, response.data() + sent, static_cast<int>(response.size() - sent));
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            SSL_shutdown(ssl);
        }
        // The descriptor given through SSL_set_fd() is not closed by SSL_free(), so the socket is
        // closed separately.
        SSL_free(ssl);
        ::close(client);
    }
}

// The thread uses both the socket and the context, so it is joined before either is released. The
// members are reset afterwards, which lets the destructor call this again after an explicit stop.
// stopping_ stays true, so one object serves for one start.
void HttpsTestServer::stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
    context_ = nullptr;
}

// Connections are completed by the system's listen queue and never accepted here, so a client
// connects and then waits for a handshake that does not come.
SilentServer::SilentServer()
{
    fd_ = listenLoopback(port_);
}

SilentServer::~SilentServer()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vexo::test
