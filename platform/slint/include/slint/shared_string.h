#pragma once

#include <compare>
#include <ostream>
#include <string>
#include <string_view>

namespace slint {

/// UTF-8 text as the toolkit's generated API hands it over: built from and
/// compared with plain strings, and readable as a string view.
class SharedString {
public:
    SharedString() = default;
    SharedString(const char* text) : text_(text != nullptr ? text : "") {}
    SharedString(std::string text) : text_(std::move(text)) {}
    SharedString(std::string_view text) : text_(text) {}

    const char* data() const { return text_.c_str(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    const std::string& str() const { return text_; }
    operator std::string_view() const { return text_; }

    friend bool operator==(const SharedString& a, const SharedString& b) = default;
    friend auto operator<=>(const SharedString& a, const SharedString& b) = default;
    friend bool operator==(const SharedString& a, const char* b) { return a.text_ == (b != nullptr ? b : ""); }
    friend std::ostream& operator<<(std::ostream& out, const SharedString& s) { return out << s.text_; }

private:
    std::string text_;
};

} // namespace slint
