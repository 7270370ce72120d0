#pragma once
// Fuzz helper: an inter-process client (any subclass of InterProcessBase)
// that reads its frames from the fuzz input instead of a socket, with the
// connector's rules: exactly the requested count, fewer than 4 bytes never
// delivered, a one-byte read or the end of the bytes ends the connection.

#include <unit/inter_process_header.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexo::fuzz {

template <class Client>
class InterProcessStream : public Client {
public:
    InterProcessStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ~InterProcessStream() override { this->stop(); }

    std::uint32_t getPort() override { return 0; }

    /// Hands every frame of the input to the client's frame handling.
    void readAll()
    {
        char header[JOX::InterProcessHeader::Size];
        while (open_) {
            const std::uint32_t n = receive(header, sizeof header);
            if (n != 0)
                this->processFrame(header, n);
        }
    }

protected:
    std::uint32_t receive(char* buffer, std::uint32_t size) override
    {
        const std::size_t left = size_ - position_;
        if (size == 1 || left < size) {
            open_ = false;
            position_ = size_;
            return 0;
        }
        std::memcpy(buffer, data_ + position_, size);
        position_ += size;
        return size < 4 ? 0 : size;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool open_ = true;
};

} // namespace vexo::fuzz
