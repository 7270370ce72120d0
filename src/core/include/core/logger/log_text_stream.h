#pragma once
// The text of one log call, composed with the stream operators (see the
// JOX_LOG macros in <core/logger/log.h>).

#include <cstddef>
#include <locale>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>

namespace JOX {

namespace detail {

/// Stream buffer over a fixed array; text beyond the array continues in a
/// string, so only long texts allocate.
class LogTextBuffer : public std::streambuf {
public:
    static constexpr std::size_t InlineCapacity = 512;

    LogTextBuffer() : classic_(getloc() == std::locale::classic()) { setp(inline_, inline_ + InlineCapacity); }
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

    /// Whether numbers are written as in the "C" locale (the stream's locale
    /// is the classic one).
    bool classicNumbers() const { return classic_; }

    /// Appends `size` characters.
    void append(const char* s, std::size_t size) { xsputn(s, static_cast<std::streamsize>(size)); }

    /// Drops the text (and a long text's memory).
    void clearText()
    {
        setp(inline_, inline_ + InlineCapacity);
        if (spill_.capacity() > 4 * InlineCapacity)
            std::string().swap(spill_);
        spill_.clear();
    }

protected:
    void imbue(const std::locale& locale) override { classic_ = locale == std::locale::classic(); }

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
    bool classic_;
};

/// The values that a log text stream writes itself, without the stream's
/// formatting machinery: text, characters and the arithmetic types but
/// long double, each exactly the type (no conversion picks this way).
template <typename T>
concept DirectLogValue =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> ||
    std::is_same_v<T, char*> || (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) ||
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, bool> || std::is_same_v<T, short> || std::is_same_v<T, unsigned short> ||
    std::is_same_v<T, int> || std::is_same_v<T, unsigned> || std::is_same_v<T, long> ||
    std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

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

    /// Writes `value` as the stream's own operator would in its state after
    /// `reset`; false, with nothing written, when the stream is in another
    /// state (flags, width, precision or error state changed, or a locale
    /// other than the classic one for a number).
    template <typename T>
    bool writeDirect(const T& value);

private:
    bool inResetState() const
    {
        return rdstate() == goodbit && width() == 0 && precision() == 6 &&
               flags() == (std::ios_base::dec | std::ios_base::skipws);
    }
    // Appends what `writeDigits(first, last)` writes into [first, last), a
    // range of 32 characters, up to the end it returns.
    template <typename WriteDigits>
    void appendNumber(WriteDigits writeDigits);
    void appendInteger(long long value);
    void appendInteger(unsigned long long value);
    void appendDouble(double value);
};

template <typename T>
bool LogTextStream::writeDirect(const T& value)
{
    if (!inResetState())
        return false;
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        append(value.data(), value.size());
    } else if constexpr (std::is_array_v<T>) {
        append(value, std::char_traits<char>::length(value));
    } else if constexpr (std::is_pointer_v<T>) {
        if (value == nullptr)
            return false; // the stream's own operator marks the stream bad
        append(value, std::char_traits<char>::length(value));
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                         std::is_same_v<T, unsigned char>) {
        const char c = static_cast<char>(value);
        append(&c, 1);
    } else if constexpr (std::is_same_v<T, bool>) {
        append(value ? "1" : "0", 1);
    } else if (!classicNumbers()) {
        return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        appendDouble(static_cast<double>(value));
    } else if constexpr (std::is_signed_v<T>) {
        appendInteger(static_cast<long long>(value));
    } else {
        appendInteger(static_cast<unsigned long long>(value));
    }
    return true;
}

/// Writes text, characters and plain numbers straight into the log text:
/// the stream's sentry, virtual calls and locale facets cost more than the
/// rest of a short log line. Writes what `std::ostream` would; anything
/// else, and any stream whose state was changed, takes the stream's own
/// operators.
template <typename T>
    requires detail::DirectLogValue<T>
LogTextStream& operator<<(LogTextStream& stream, const T& value)
{
    if (!stream.writeDirect(value))
        static_cast<std::ostream&>(stream) << value;
    return stream;
}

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

    LogTextStream& stream() { return *stream_; }
    /// The text written so far; valid until the next output.
    std::string_view text() { return stream_->text(); }

private:
    LogTextStream* stream_;
    bool* reusedBusy_ = nullptr; // the reused stream's busy flag, which ends with this call
    std::unique_ptr<LogTextStream> own_;
};

} // namespace JOX
