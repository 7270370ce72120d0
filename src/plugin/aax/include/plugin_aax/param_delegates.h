#pragma once
// Taper and display delegates of AAX parameters whose description carries
// a value mapper: host, editor and unit agree on the curve and the text.

#include <aax/delegates.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>

#include <cmath>
#include <memory>
#include <string>

namespace JOX {

/// Converts through the mapper; real values are not clamped (the mapper's
/// range is the truth, not the stored bounds).
template <typename T, std::int32_t P>
class AAXDefaultParamTaper : public AAX_CLinearTaperDelegate<T, P> {
public:
    AAXDefaultParamTaper(T minimum, T maximum, std::shared_ptr<IParamMapper> mapper)
        : AAX_CLinearTaperDelegate<T, P>(minimum, maximum), mapper_(std::move(mapper))
    {
    }
    AAXDefaultParamTaper* Clone() const override { return new AAXDefaultParamTaper(*this); }
    T ConstrainRealValue(T value) const override { return value; }
    T NormalizedToReal(double normalized) const override
    {
        const double plain = mapper_->toPlain(normalized, false);
        if constexpr (std::is_integral_v<T>)
            return ConstrainRealValue(static_cast<T>(std::trunc(plain)));
        else
            return ConstrainRealValue(static_cast<T>(plain));
    }
    double RealToNormalized(T real) const override
    {
        return mapper_->toNormalized(static_cast<double>(ConstrainRealValue(real)), false);
    }
    const std::shared_ptr<IParamMapper>& mapper() const { return mapper_; }

private:
    std::shared_ptr<IParamMapper> mapper_;
};

/// The mapper's text of a real value; typed-in text is read as a real
/// value.
template <typename T>
class AAXDefaultParamDisplay : public AAX_IDisplayDelegate<T> {
public:
    explicit AAXDefaultParamDisplay(std::shared_ptr<IParamMapper> mapper) : mapper_(std::move(mapper)) {}
    AAXDefaultParamDisplay* Clone() const override { return new AAXDefaultParamDisplay(*this); }
    bool ValueToString(T value, std::int32_t maxChars, AAX_CString* text) const override
    {
        std::string shown = textOf(value);
        const std::size_t limit = maxChars > 0 ? static_cast<std::size_t>(maxChars) : 0;
        if (shown.size() > limit)
            shown.resize(limit);
        // A text cut right after its decimal point shows no dangling point.
        if (maxChars > 0 && shown.size() == limit && !shown.empty() && shown.back() == '.')
            shown.pop_back();
        text->Set(shown.c_str());
        return true;
    }
    bool ValueToString(T value, AAX_CString* text) const override
    {
        text->Set(textOf(value).c_str());
        return true;
    }
    bool StringToValue(const AAX_CString& text, T* value) const override
    {
        double number = 0.0;
        if (!text.ToDouble(&number)) {
            *value = 0;
            return false;
        }
        if constexpr (std::is_integral_v<T>)
            *value = static_cast<T>(std::trunc(number));
        else
            *value = static_cast<T>(number);
        return true;
    }

private:
    std::string textOf(T value) const
    {
        std::string text;
        if (mapper_)
            mapper_->getTextFromPlain(static_cast<double>(value), text);
        return text;
    }

    std::shared_ptr<IParamMapper> mapper_;
};

/// The taper of a numeric description: the mapper's when it has one (only
/// its presence counts), else the linear one. The caller owns the result.
inline AAX_ITaperDelegate<std::int32_t>* makeAAXTaper(const DefaultParameterConfig& description, std::int32_t minimum,
                                                       std::int32_t maximum)
{
    if (auto mapper = description.getParamMapper())
        return new AAXDefaultParamTaper<std::int32_t, 1>(minimum, maximum, std::move(mapper));
    return new AAX_CLinearTaperDelegate<std::int32_t, 1>(minimum, maximum);
}

inline AAX_ITaperDelegate<float>* makeAAXTaper(const DefaultParameterConfig& description, float minimum,
                                                float maximum)
{
    if (auto mapper = description.getParamMapper())
        return new AAXDefaultParamTaper<float, 0>(minimum, maximum, std::move(mapper));
    return new AAX_CLinearTaperDelegate<float, 0>(minimum, maximum);
}

} // namespace JOX
