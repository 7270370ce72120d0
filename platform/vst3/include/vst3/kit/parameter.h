#pragma once
// Parameter objects of an edit controller: a plain normalized parameter, a
// range parameter (plain values between a minimum and a maximum) and a list
// parameter (one text per step).

#include <vst3/iedit_controller.h>

#include <string>
#include <vector>

namespace Steinberg::Vst {

class Parameter {
public:
    Parameter() = default;
    /// Texts are copied (truncated to 127 characters).
    Parameter(const TChar* title, ParamID id, const TChar* units = nullptr, ParamValue defaultValueNormalized = 0.,
              int32 stepCount = 0, int32 flags = ParameterInfo::kCanAutomate, UnitID unitId = kRootUnitId,
              const TChar* shortTitle = nullptr);
    explicit Parameter(const ParameterInfo& info);
    virtual ~Parameter() = default;

    const ParameterInfo& getInfo() const { return info_; }
    ParameterInfo& getInfo() { return info_; }

    /// Stores `value` clamped to 0..1; false when it was already the value.
    virtual bool setNormalized(ParamValue value);
    virtual ParamValue getNormalized() const { return valueNormalized_; }

    /// The value as text: "On"/"Off" for one step, else the plain value with
    /// getPrecision() decimals.
    virtual void toString(ParamValue valueNormalized, String128 string) const;
    /// Parses a number; false when the text holds none.
    virtual bool fromString(const TChar* string, ParamValue& valueNormalized) const;
    /// Identity for this class.
    virtual ParamValue toPlain(ParamValue valueNormalized) const { return valueNormalized; }
    virtual ParamValue toNormalized(ParamValue plainValue) const { return plainValue; }

    int32 getPrecision() const { return precision_; }
    void setPrecision(int32 precision) { precision_ = precision; }

protected:
    ParameterInfo info_{};
    ParamValue valueNormalized_ = 0.;
    int32 precision_ = 4;
};

class RangeParameter : public Parameter {
public:
    /// The normalized default is computed here with this class's rule:
    /// (default - min) / (max - min) for fewer than 2 steps, else
    /// (default - min) / stepCount; it is also the first value.
    RangeParameter(const TChar* title, ParamID id, const TChar* units = nullptr, ParamValue minPlain = 0.,
                   ParamValue maxPlain = 1., ParamValue defaultValuePlain = 0., int32 stepCount = 0,
                   int32 flags = ParameterInfo::kCanAutomate, UnitID unitId = kRootUnitId,
                   const TChar* shortTitle = nullptr);

    ParamValue getMin() const { return minPlain_; }
    ParamValue getMax() const { return maxPlain_; }

    /// More than one step: the plain value as a whole number; one step:
    /// "On" above 0.5, else "Off"; continuous: getPrecision() decimals.
    void toString(ParamValue valueNormalized, String128 string) const override;
    bool fromString(const TChar* string, ParamValue& valueNormalized) const override;
    ParamValue toPlain(ParamValue valueNormalized) const override;
    ParamValue toNormalized(ParamValue plainValue) const override;

protected:
    ParamValue minPlain_;
    ParamValue maxPlain_;
};

class StringListParameter : public Parameter {
public:
    StringListParameter(const TChar* title, ParamID id, const TChar* units = nullptr,
                        int32 flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList,
                        UnitID unitId = kRootUnitId, const TChar* shortTitle = nullptr);

    /// Adds an entry (truncated to 127 characters); the step count becomes
    /// the number of entries minus 1.
    void appendString(const TChar* string);
    int32 getStringCount() const { return static_cast<int32>(strings_.size()); }

    void toString(ParamValue valueNormalized, String128 string) const override;
    /// Finds the entry with exactly this text.
    bool fromString(const TChar* string, ParamValue& valueNormalized) const override;
    /// The entry index of a normalized value.
    ParamValue toPlain(ParamValue valueNormalized) const override;
    ParamValue toNormalized(ParamValue plainValue) const override;

private:
    std::vector<std::u16string> strings_;
};

} // namespace Steinberg::Vst
