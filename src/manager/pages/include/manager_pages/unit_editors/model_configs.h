#pragma once
// The fifteen factory-parameter editors, one per unit model. Most add nothing
// to the template but their shape; Tolvi and Plix listen for a value the unit
// pushes, vt54 sends a single parameter at once, vtPoskal listens and ignores.

#include <manager_pages/unit_editors/default_hw_config.h>

#include <unit/ireply_listener.h>

#include <memory>
#include <mutex>

class wxTextCtrl;

namespace JOX {

class IUnitElement;

#define JOX_PLAIN_MODEL_CONFIG(Name, C, P, HwType)                \
    class Name : public DefaultHWConfig<C, P> {                   \
    public:                                                       \
        static constexpr std::uint16_t HardwareType = HwType;     \
        Name() : DefaultHWConfig<C, P>(HwType) {}                 \
    };

JOX_PLAIN_MODEL_CONFIG(UlvaneConfig, 2, 30, 2)
JOX_PLAIN_MODEL_CONFIG(FennikConfig, 1, 5, 5)
JOX_PLAIN_MODEL_CONFIG(JorrelConfig, 1, 2, 8)
JOX_PLAIN_MODEL_CONFIG(QuenlorConfig, 2, 10, 9)
JOX_PLAIN_MODEL_CONFIG(vtQuorrelConfig, 16, 2, 11)
JOX_PLAIN_MODEL_CONFIG(vtRandelConfig, 2, 12, 12)
JOX_PLAIN_MODEL_CONFIG(vt52Config, 1, 38, 15)
JOX_PLAIN_MODEL_CONFIG(vtLuvernConfig, 2, 24, 16)
JOX_PLAIN_MODEL_CONFIG(ZarnetConfig, 1, 7, 18)
JOX_PLAIN_MODEL_CONFIG(vtCrestorConfig, 1, 2, 24)

#undef JOX_PLAIN_MODEL_CONFIG

/// A model whose unit pushes one value (bulk parameter reports, type 59)
/// while it is shown: the value arrives on the runtime's thread, is kept
/// under a lock and reaches the page only through the panel's timer.
class PushedValueConfigBase {
public:
    virtual ~PushedValueConfigBase() = default;
    std::uint8_t receivedValue() const;

protected:
    /// Keeps the third byte of a bulk report that names `parameter`; a reply
    /// of another type is logged (its type in decimal) and dropped.
    void takeReport(const std::shared_ptr<IReplyMessage>& reply, std::uint8_t parameter);
    void setReceivedValue(std::uint8_t value);

    mutable std::mutex receivedMutex_;
    std::uint8_t receivedValue_ = 0;
};

/// Tolvi: the panel value the unit pushes (reports naming 53) is shown in
/// parameter 7 of channel 0.
class TolviConfig : public DefaultHWConfig<1, 58>, public IReplyListener, public PushedValueConfigBase {
public:
    static constexpr std::uint16_t HardwareType = 3;
    TolviConfig();
    ~TolviConfig() override;

    void reset() override;
    void readFromUnit(IConnectionManager* manager, std::uint32_t id) override;
    void updateReceivedValueLabel() override;
    void onReply(std::shared_ptr<IReplyMessage> reply) override;
    bool listening() const { return listeningOn_ != nullptr; }
    void onPageHook(const PageHook& hook) override;

private:
    void stopListening();
    std::shared_ptr<IUnitElement> element_;
    std::shared_ptr<IUnitProxy> listeningOn_;
};

/// Plix: while shown, unit switch 2 is on and the unit reports its ADC
/// monitoring value (0x34), shown in the page's ADC VALUE field; SET DEFAULT
/// fills the meter calibration fields.
class PlixConfig : public DefaultHWConfig<1, 24>, public IReplyListener, public PushedValueConfigBase {
public:
    static constexpr std::uint16_t HardwareType = 13;
    static constexpr std::uint16_t MonitorSwitch = 2;
    /// The SET DEFAULT button's command, handled by the properties panel.
    static constexpr int SetDefaultId = 6082;
    PlixConfig();
    ~PlixConfig() override;

    void reset() override;
    void readFromUnit(IConnectionManager* manager, std::uint32_t id) override;
    void updateReceivedValueLabel() override;
    void setDefaults() override;
    void onReply(std::shared_ptr<IReplyMessage> reply) override;

    wxTextCtrl* receivedValueLabel() const { return receivedValueLabel_; }
    bool listening() const { return listeningOn_ != nullptr; }
    bool hasElement() const { return element_ != nullptr; }

    wxWindow* setDefaultButton() const { return setDefaultButton_; }

    void onPageHook(const PageHook& hook) override;
    void releaseHeldUnit() override { element_.reset(); }

private:
    void stopListening();
    std::shared_ptr<IUnitElement> element_;
    std::shared_ptr<IUnitProxy> listeningOn_;
    wxTextCtrl* receivedValueLabel_ = nullptr;
    wxWindow* setDefaultButton_ = nullptr;
};

/// vt54: sends only edited fields. Built in hidden admin mode, its page sets
/// the unit up for calibrating a shift field as soon as that field takes the
/// focus, and shows the DIGITAL SIGNATURE row.
class vt54Config : public DefaultHWConfig<2, 128> {
public:
    static constexpr std::uint16_t HardwareType = 17;
    /// The unit values of RANGE 1..7 (255 plus the IN/OUT value each names).
    static constexpr std::uint8_t vcaRangeSetpoints[7] = {1, 25, 51, 102, 153, 204, 255};
    vt54Config();
    /// One type-76 frame {parameter, value} to the shown unit; nothing when
    /// there is no proxy.
    void sendParamChange(std::uint8_t param, std::uint8_t value);
    void onPageHook(const PageHook& hook) override;

    // Focus actions of the shift fields; `param` is the field's parameter
    // (a VCA field names the first row's field of its range).
    void onLinkOnShiftFocus(std::uint8_t param);
    void onLinkOffShiftFocus(std::uint8_t param);
    void onVcaInputRangeFocus(std::uint8_t param);
    void onVcaOutputRangeFocus(std::uint8_t param);

    /// Read once, when the page is built.
    bool hiddenAdminMode = false;

private:
    void bindFocusSends();
    void addDigitalSignature(const PageHook& hook);
};

/// vtMeldra: sixteen channels of 16-bit values, only edited fields sent.
class vtMeldraConfig : public DefaultHWConfig<16, 33> {
public:
    static constexpr std::uint16_t HardwareType = 20;
    vtMeldraConfig();
};

/// vtPoskal: registered as a reply listener by its model, it drops what it
/// receives.
class vtPoskalConfig : public DefaultHWConfig<2, 30>, public IReplyListener {
public:
    static constexpr std::uint16_t HardwareType = 19;
    vtPoskalConfig();
    void onReply(std::shared_ptr<IReplyMessage>) override {}
};

} // namespace JOX
