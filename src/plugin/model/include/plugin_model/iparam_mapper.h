#pragma once

#include <memory>
#include <string>

namespace JOX {

/// Replaces the linear scale of a parameter between its normalized value
/// (0..1) and its plain value (the parameter's own units), and may format the
/// display texts itself.
///
/// A mapper is shared by every copy of the description that carries it, so
/// the conversions must not change its state: any thread may call them at
/// once. `setMode` is the only mutating hook; the parameter container calls it
/// under its own lock, and the mappers of this library do not override it.
class IParamMapper {
public:
    virtual ~IParamMapper() = default;

    /// Plain value of a normalized value. `forUnit` is set when the result is
    /// meant for the unit rather than for display.
    virtual double toPlain(double normalized, bool forUnit) const = 0;
    /// Normalized value of a plain value; `flag` is reserved for subclasses.
    virtual double toNormalized(double plain, bool flag) const = 0;
    /// True when the mapper formats display texts itself.
    virtual bool hasText() const = 0;
    /// Writes the display text of a normalized value; the default leaves
    /// `text` untouched.
    virtual void getTextFromNormalized(double normalized, std::string& text) const;
    /// Writes the display text of a plain value; the default leaves `text`
    /// untouched.
    virtual void getTextFromPlain(double plain, std::string& text) const;
    /// Mode hook driven by `IParamContainer::setMapperMode`; does nothing by
    /// default.
    virtual void setMode(int mapperId, int value);
    /// A new mapper of the same class with its own copy of the description;
    /// the caller owns it.
    virtual std::unique_ptr<IParamMapper> clone() const = 0;
};

} // namespace JOX
