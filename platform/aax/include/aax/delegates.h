/*
 * Turns a parameter's 0..1 position into the value and text a user sees, and typed text back into
 * a position. AAX_CParameter runs the chain: NormalizedToReal then ValueToString for display,
 * StringToValue then RealToNormalized for input. The number parser does not check the range, so
 * the taper's clamping is what keeps typed values within the bounds. The delegates hold only what
 * their constructors set, and an owner keeps its own copy through Clone.
 */
#pragma once
// Taper delegates (normalized value <-> real value) and display delegates
// (real value <-> text) of a parameter, with the stock kinds: linear taper,
// state taper, number display, state display and the unit decorator.

#include <aax/string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

template <typename T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    // The caller owns the returned object; AAX_CParameter puts it straight into a unique_ptr.
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMaximumValue() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
};

/// Linear between the bounds; real values are clamped into them and, for
/// `RealPrecision` above 0, rounded to a multiple of 1/RealPrecision.
template <typename T, std::int32_t RealPrecision = 1>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minimum = 0, T maximum = 1) : min_(minimum), max_(maximum) {}
    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMaximumValue() const override { return max_; }
    T GetMinimumValue() const override { return min_; }
    T ConstrainRealValue(T value) const override
    {
        // The bounds may come in reverse order, while std::clamp requires that low is not above
        // high.
        const T low = std::min(min_, max_);
        const T high = std::max(min_, max_);
        // Rounding comes before the clamp so that a bound off the grid still holds: with
        // RealPrecision 10 and maximum 0.25, the value 0.25 becomes 2.5, rounds to 3, gives 0.3
        // and is clamped back to 0.25.
        if (RealPrecision > 0)
            value = static_cast<T>(std::round(static_cast<double>(value) * RealPrecision) / RealPrecision);
        return std::clamp(value, low, high);
    }
    T NormalizedToReal(double normalized) const override
    {
        // Position 0 stands for min_ even when min_ is the larger bound: from 10 down to 0,
        // position 0.25 gives 7.5.
        const double real = normalized * (static_cast<double>(max_) - static_cast<double>(min_)) + min_;
        // An integral T is rounded first because the cast alone would cut the fraction: 0.77 of
        // 0..10 is 7.7 and must give 8, not 7.
        return ConstrainRealValue(static_cast<T>(std::is_integral_v<T> ? std::round(real) : real));
    }
    double RealToNormalized(T real) const override
    {
        real = ConstrainRealValue(real);
        const double span = static_cast<double>(max_) - static_cast<double>(min_);
        // Equal bounds would divide by zero, so they give position 0. In a reversed range both
        // differences are negative and the quotient stays within 0..1: 8 in 10..0 gives -2 / -10 =
        // 0.2.
        return span == 0.0 ? 0.0 : (static_cast<double>(real) - min_) / span;
    }

private:
    T min_;
    T max_;
};

/// Evenly spaced states from minimum to maximum.
template <typename T>
class AAX_CStateTaperDelegate : public AAX_CLinearTaperDelegate<T, 1> {
public:
    using AAX_CLinearTaperDelegate<T, 1>::AAX_CLinearTaperDelegate;
    // Without this override a clone would be a plain linear taper.
    AAX_CStateTaperDelegate* Clone() const override { return new AAX_CStateTaperDelegate(*this); }
};

template <typename T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, std::int32_t maxChars, AAX_CString* text) const = 0;
    virtual bool ValueToString(T value, AAX_CString* text) const = 0;
    virtual bool StringToValue(const AAX_CString& text, T* value) const = 0;
};

/// The value with `Precision` decimals.
template <typename T, std::int32_t Precision = 2>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ValueToString(T value, std::int32_t maxChars, AAX_CString* text) const override
    {
        if (!ValueToString(value, text))
            return false;
        // A negative maxChars means no limit; otherwise the tail goes, so -12.50 cut to 3
        // characters reads -12.
        if (maxChars >= 0 && text->Length() > static_cast<std::uint32_t>(maxChars))
            text->Erase(static_cast<std::uint32_t>(maxChars), text->Length() - static_cast<std::uint32_t>(maxChars));
        return true;
    }
    bool ValueToString(T value, AAX_CString* text) const override
    {
        char buffer[64];
        // Integral types show no decimals, whatever Precision says. snprintf stops after 63
        // characters to fit the buffer.
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(std::is_integral_v<T> ? 0 : Precision),
                      static_cast<double>(value));
        text->Set(buffer);
        return true;
    }
    bool StringToValue(const AAX_CString& text, T* value) const override
    {
        double number = 0.0;
        // When the text is no number, *value stays as it was.
        if (!text.ToDouble(&number))
            return false;
        *value = static_cast<T>(number);
        return true;
    }
};

/// One name per state, the first for `firstState`.
template <typename T>
class AAX_CStateDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CStateDisplayDelegate(std::vector<std::string> names, T firstState = 0)
        : names_(std::move(names)), first_(firstState)
    {
    }
    AAX_CStateDisplayDelegate* Clone() const override { return new AAX_CStateDisplayDelegate(*this); }
    bool ValueToString(T value, std::int32_t, AAX_CString* text) const override { return ValueToString(value, text); }
    bool ValueToString(T value, AAX_CString* text) const override
    {
        // Widening to long long keeps an unsigned T below first_ from wrapping to a huge index:
        // value 0 with first_ 1 gives -1, so the call returns false and leaves the text alone.
        const auto index = static_cast<long long>(value) - static_cast<long long>(first_);
        if (index < 0 || index >= static_cast<long long>(names_.size()))
            return false;
        text->Set(names_[static_cast<std::size_t>(index)].c_str());
        return true;
    }
    bool StringToValue(const AAX_CString& text, T* value) const override
    {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            // Of equal names the first wins. With first_ 1 and the names Off and On, the text On
            // gives 2.
            if (names_[i] == text.StdString()) {
                *value = static_cast<T>(static_cast<long long>(first_) + static_cast<long long>(i));
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::string> names_;
    T first_;
};

/// Another display's text followed by a unit text (nothing added when the
/// unit text is empty).
template <typename T>
class AAX_CUnitDisplayDelegateDecorator : public AAX_IDisplayDelegate<T> {
public:
    AAX_CUnitDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& inner, AAX_CString unit)
        : inner_(inner.Clone()), unit_(std::move(unit))
    {
    }
    // A unique_ptr cannot be copied, so the inner display is cloned; Clone relies on this
    // constructor.
    AAX_CUnitDisplayDelegateDecorator(const AAX_CUnitDisplayDelegateDecorator& other)
        : inner_(other.inner_->Clone()), unit_(other.unit_)
    {
    }
    AAX_CUnitDisplayDelegateDecorator* Clone() const override { return new AAX_CUnitDisplayDelegateDecorator(*this); }
    bool ValueToString(T value, std::int32_t maxChars, AAX_CString* text) const override
    {
        const bool done = inner_->ValueToString(value, maxChars, text);
        text->Append(unit_.StdString());
        return done;
    }
    bool ValueToString(T value, AAX_CString* text) const override
    {
        const bool done = inner_->ValueToString(value, text);
        // The unit must follow the inner call, because the stock displays replace the whole text
        // with Set.
        text->Append(unit_.StdString());
        return done;
    }
    bool StringToValue(const AAX_CString& text, T* value) const override { return inner_->StringToValue(text, value); }

private:
    std::unique_ptr<AAX_IDisplayDelegate<T>> inner_;
    AAX_CString unit_;
};
