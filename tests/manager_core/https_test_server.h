#pragma once
// An HTTPS server on 127.0.0.1 for the update-check tests: a test CA and
// server certificates made at test time with the openssl program, and a
// small TLS server (OpenSSL) that answers each path with a prepared raw
// HTTP response (headers included), one connection at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexo::test {

/// Makes a CA and a server certificate signed by it in `folder`:
/// ca.pem, server.pem, server.key; `subjectAltName` e.g. "IP:127.0.0.1".
/// False when the openssl program fails.
bool makeTestCertificates(const std::string& folder, const std::string& subjectAltName);

class HttpsTestServer {
public:
    ~HttpsTestServer();
    /// Answers `path` with `response` (status line, headers, body).
    void route(const std::string& path, const std::string& response);
    /// Listens on 127.0.0.1 with the certificate and key. False on failure.
    bool start(const std::string& certificate, const std::string& key);
    void stop();
    std::uint16_t port() const { return port_; }
    /// "127.0.0.1:<port>", the update site setting.
    std::string site() const { return "127.0.0.1:" + std::to_string(port_); }
    /// Paths requested so far.
    std::vector<std::string> requests() const;

    /// A 200 response with a Content-Length.
    static std::string ok(const std::string& body);
    /// A 200 response without a length: the body ends when the connection
    /// closes.
    static std::string okWithoutLength(const std::string& body);
    static std::string notFound();
    /// A 200 response whose body comes in chunks of `chunkSize` bytes
    /// (Transfer-Encoding: chunked, no length told beforehand).
    static std::string okChunked(const std::string& body, std::size_t chunkSize);
    /// A response of `status` (e.g. "302 Found") with the extra header lines
    /// `headers` (each ending in CR LF) and `body`.
    static std::string answer(const std::string& status, const std::string& headers, const std::string& body);

private:
    void serve();
    int fd_ = -1;
    void* context_ = nullptr;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> routes_;
    std::vector<std::string> requests_;
};

/// A TCP listener on 127.0.0.1 that accepts and never answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace vexo::test
