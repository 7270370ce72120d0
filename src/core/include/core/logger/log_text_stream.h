#pragma once
// The text of one log call, composed with the stream operators (see the
// JOX_LOG macros in <core/logger/log.h>).

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace JOX {

namespace detail {

/// Stream buffer over a fixed array; text beyond the array continues in a
/// string, so only long texts allocate.
class LogTextBuffer : public std::streambuf {
public:
    static constexpr std::size_t InlineCapacity = 512;

    LogTextBuffer() { setp(inline_, inline_ + InlineCapacity); }
    LogTextBuffer(const LogTextBuffer&) = delete;
    LogTextBuffer& operator=(const LogTextBuffer&) = delete;

    /// The text so far; valid until the next output.
    std::string_view text()
    {
        if (spill_.empty())
            return std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        moveToSpill();
        return spill_;
    }

    /// Drops the text (and a long text's memory).
    void clearText()
    {
        setp(inline_, inline_ + InlineCapacity);
        if (spill_.capacity() > 4 * InlineCapacity)
            std::string().swap(spill_);
        spill_.clear();
    }

protected:
    int_type overflow(int_type c) override
    {
        moveToSpill();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            spill_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const auto size = static_cast<std::size_t>(n);
        if (size <= static_cast<std::size_t>(epptr() - pptr())) {
            traits_type::copy(pptr(), s, size);
            pbump(static_cast<int>(size));
        } else {
            moveToSpill();
            spill_.append(s, size);
        }
        return n;
    }

private:
    void moveToSpill()
    {
        spill_.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(inline_, inline_ + InlineCapacity);
    }

    char inline_[InlineCapacity];
    std::string spill_;
};

} // namespace detail

/// An output stream for log texts. Texts up to
/// `detail::LogTextBuffer::InlineCapacity` characters never allocate.
class LogTextStream : private detail::LogTextBuffer, public std::ostream {
public:
    LogTextStream() : std::ostream(static_cast<detail::LogTextBuffer*>(this)) {}

    /// The text written so far; valid until the next output.
    std::string_view text() { return detail::LogTextBuffer::text(); }

    /// Empties the stream and restores the format state of a new stream
    /// (flags, precision, width, fill, error state).
    void reset();
};

/// The stream of one log call. Setting up a stream (its locale facets) costs
/// more than formatting a short line, so each thread reuses one stream and
/// its buffer. A log call made while that stream is busy (a streamed value
/// whose output operator logs itself), or while the thread ends, gets a new
/// stream on the heap. The reused stream keeps the global locale in force
/// when the thread first logged. Lives within one log call.
class LogText {
public:
    LogText();
    ~LogText();
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    std::ostream& stream() { return *stream_; }
    /// The text written so far; valid until the next output.
    std::string_view text() { return stream_->text(); }

private:
    LogTextStream* stream_;
    std::unique_ptr<LogTextStream> own_;
};

} // namespace JOX
