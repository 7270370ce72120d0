#pragma once
// A parameter of an effect, known to the host by its identifier (at most
// 31 characters: longer ones are cut) and by its normalized value 0..1.

#include <aax/automation_delegate.h>
#include <aax/delegates.h>
#include <aax/string.h>
#include <aax/types.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;
    virtual const char* Identifier() const = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual bool Automatable() const = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    /// Through the automation delegate when there is one: touch, set-value
    /// request, release (the host answers with an update of the value);
    /// without one the value is taken directly.
    virtual void SetNormalizedValue(double normalized) = 0;
    /// Takes the value without telling the host.
    virtual void UpdateNormalizedValue(double normalized) = 0;
    virtual void Touch() = 0;
    virtual void Release() = 0;
    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) = 0;
    virtual std::uint32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(std::uint32_t steps) = 0;
    virtual AAX::ParameterType GetType() const = 0;
    virtual void SetType(AAX::ParameterType type) = 0;
    /// The display text of a normalized value.
    virtual bool GetValueString(double normalized, std::int32_t maxChars, AAX_CString* text) const = 0;
    /// The normalized value of a text; false when the text is no value.
    virtual bool GetNormalizedValueFromString(const AAX_CString& text, double* normalized) const = 0;
};

/// Cuts an identifier to the longest the host keeps.
inline std::string AAX_CutIdentifier(const std::string& identifier)
{
    return identifier.substr(0, std::min(identifier.size(), AAX_MAX_IDENTIFIER_LENGTH));
}

template <typename T>
class AAX_CParameter : public AAX_IParameter {
public:
    /// Keeps clones of both delegates.
    AAX_CParameter(const std::string& identifier, const AAX_CString& name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display, bool automatable)
        : identifier_(AAX_CutIdentifier(identifier))
        , name_(name)
        , taper_(taper.Clone())
        , display_(display.Clone())
        , automatable_(automatable)
        , default_(taper_->RealToNormalized(defaultValue))
        , value_(default_)
    {
    }
    // The delegate may be gone before its parameters: not told here.
    ~AAX_CParameter() override = default;

    const char* Identifier() const override { return identifier_.c_str(); }
    const AAX_CString& Name() const override { return name_; }
    bool Automatable() const override { return automatable_; }
    double GetNormalizedValue() const override { return value_.load(); }
    double GetNormalizedDefaultValue() const override { return default_; }
    void SetNormalizedValue(double normalized) override
    {
        normalized = std::clamp(normalized, 0.0, 1.0);
        if (delegate_ == nullptr) {
            value_.store(normalized);
            return;
        }
        (void)delegate_->PostTouchRequest(identifier_.c_str());
        (void)delegate_->PostSetValueRequest(identifier_.c_str(), normalized);
        (void)delegate_->PostReleaseRequest(identifier_.c_str());
    }
    void UpdateNormalizedValue(double normalized) override { value_.store(std::clamp(normalized, 0.0, 1.0)); }
    void Touch() override
    {
        if (delegate_ != nullptr)
            (void)delegate_->PostTouchRequest(identifier_.c_str());
    }
    void Release() override
    {
        if (delegate_ != nullptr)
            (void)delegate_->PostReleaseRequest(identifier_.c_str());
    }
    void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override
    {
        if (delegate_ != nullptr)
            (void)delegate_->UnregisterParameter(identifier_.c_str());
        delegate_ = delegate;
        if (delegate_ != nullptr)
            (void)delegate_->RegisterParameter(identifier_.c_str());
    }
    std::uint32_t GetNumberOfSteps() const override { return steps_; }
    void SetNumberOfSteps(std::uint32_t steps) override { steps_ = steps; }
    AAX::ParameterType GetType() const override { return type_; }
    void SetType(AAX::ParameterType type) override { type_ = type; }
    bool GetValueString(double normalized, std::int32_t maxChars, AAX_CString* text) const override
    {
        return display_->ValueToString(taper_->NormalizedToReal(normalized), maxChars, text);
    }
    bool GetNormalizedValueFromString(const AAX_CString& text, double* normalized) const override
    {
        T real{};
        if (!display_->StringToValue(text, &real))
            return false;
        *normalized = taper_->RealToNormalized(real);
        return true;
    }

    const AAX_ITaperDelegate<T>& Taper() const { return *taper_; }
    const AAX_IDisplayDelegate<T>& Display() const { return *display_; }

private:
    const std::string identifier_;
    const AAX_CString name_;
    const std::unique_ptr<AAX_ITaperDelegate<T>> taper_;
    const std::unique_ptr<AAX_IDisplayDelegate<T>> display_;
    const bool automatable_;
    const double default_;
    std::atomic<double> value_;
    AAX_IAutomationDelegate* delegate_ = nullptr;
    std::uint32_t steps_ = 128;
    AAX::ParameterType type_ = AAX::ParameterTypeContinuous;
};
