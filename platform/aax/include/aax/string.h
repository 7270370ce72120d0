#pragma once
// The text type the AAX interface passes between host and plug-in.

#include <cstdint>
#include <string>

class AAX_CString {
public:
    AAX_CString() = default;
    AAX_CString(const char* text) : text_(text != nullptr ? text : "") {}
    AAX_CString(std::string text) : text_(std::move(text)) {}

    const char* Get() const { return text_.c_str(); }
    const std::string& StdString() const { return text_; }
    void Set(const char* text) { text_ = text != nullptr ? text : ""; }
    void Clear() { text_.clear(); }
    std::uint32_t Length() const { return static_cast<std::uint32_t>(text_.size()); }
    void Append(const std::string& text) { text_ += text; }
    void Erase(std::uint32_t position, std::uint32_t count) { text_.erase(position, count); }

    /// The whole text as a decimal number; false (and `value` untouched)
    /// for anything else, surrounding blanks allowed.
    bool ToDouble(double* value) const;
    /// `ToDouble`, truncated toward zero into the int range.
    bool ToInteger(std::int32_t* value) const;

    bool operator==(const AAX_CString& other) const { return text_ == other.text_; }

private:
    std::string text_;
};
