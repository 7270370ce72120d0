#pragma once
// The factory-parameter editors of the unit properties panel: one page of
// C x P numeric fields per unit model, read from the unit, compared with what
// was read and sent back per channel (only edited fields for the models that
// ask for it), and the page's unit switches handed to the unit's element.
//
// The rules about values (parsing, ranges, pairs, the reply walk) are
// unit_config's (<unit_config/factory_fields.h>); these classes keep the
// windows. UI thread only, except where a model class says otherwise.

#include <manager_factory_pages/page_description.h>
#include <runtime/iupdate_listener.h>
#include <unit_config/awaited_writes.h>
#include <unit_config/factory_fields.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class wxObject;
class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace JOX {

class IConnectionManager;
class IUnitProxy;
class JOXCustomCheckBox;

/// What every factory-parameter editor shares with the properties panel,
/// which resets the editors and carries the admin flag through this part.
class HWConfigCommon {
public:
    static constexpr std::uint32_t NoElement = 65530;

    virtual ~HWConfigCommon() = default;
    /// Detaches: attached := false, element := none, the page's items hidden.
    virtual void reset();

    /// Nothing is read, sent or compared while it is false.
    bool adminMode = false;
    wxSizer* pageSizer = nullptr;
    /// The window the page's controls sit on, shown and hidden with them.
    wxWindow* pagePanel = nullptr;
    bool attached = false;
    std::uint32_t elementId = NoElement;

protected:
    /// The page's controls and its panel shown (or hidden) together.
    void showPage(bool show);
};

/// Where a page's hook acts: the page's parent, and for a hook placed in the
/// layout the sizer and item it fills (null for a page-wide hook).
struct PageHook {
    FactoryPages::Hook hook;
    wxWindow* parent = nullptr;
    wxSizer* sizer = nullptr;
    FactoryPages::Item item;
};

/// A field an apply did not bring to the unit, and why.
struct FieldProblem {
    std::uint8_t channel = 0;
    std::uint8_t param = 0;
    std::string name;   ///< the page's name of the field ("parameter N" without one)
    std::string text;   ///< what the field held
    std::string reason; ///< for the user: "300 is outside -128 to 127"
};

/// The editor of one model, independent of C and P (the template below fixes
/// them). Everything the template does lives here so that the fifteen models
/// share one copy of the code.
class DefaultHWConfigBase : public IUpdateListener, public HWConfigCommon {
public:
    ~DefaultHWConfigBase() override;

    void update() override {}
    /// An enabled field differs from what was read, or a switch from what
    /// was last sent to this unit. False unless admin mode and attached.
    virtual bool isModified();
    /// Only the Plix editor fills defaults.
    virtual void setDefaults() {}
    /// Sends every modified channel (one numbered frame each) and waits up
    /// to a second for the unit's answers, then hands over the unit
    /// switches. When a field cannot be sent (`checkChangedParameters`),
    /// nothing at all is sent. Fields whose frame the unit refused or did
    /// not confirm are listed in `refusedByUnit`.
    virtual void sendChangedParameters(IConnectionManager* manager, std::uint32_t id);
    /// Checks what `sendChangedParameters` would send, without sending:
    /// every edited field of a modified channel must hold a number its
    /// parameter takes. Marks each field that does not (red, the reason as
    /// its tooltip) and lists it in `refusedOnPage`; true when none is
    /// refused (also when the editor would send nothing: not attached, or
    /// not in admin mode).
    bool checkChangedParameters();
    const std::vector<FieldProblem>& refusedOnPage() const { return refusedOnPage_; }
    /// Of the last send; kept across the read that follows an apply.
    const std::vector<FieldProblem>& refusedByUnit() const { return refusedByUnit_; }
    /// Marks the fields the unit refused in the last send, once the page
    /// shows the unit again (the read cleared the marks); only while the
    /// unit that refused is shown.
    void markRefusedByUnit();
    /// How long a send waits for the unit's answers (tests shorten it).
    void setAnswerWait(std::chrono::milliseconds wait) { answerWait_ = wait; }
    /// Empties the page and fills every enabled field from the unit.
    virtual void readFromUnit(IConnectionManager* manager, std::uint32_t id);
    virtual void clearValues();
    /// The models that receive a pushed value show it here (timer, UI thread).
    virtual void updateReceivedValueLabel() {}

    bool isChannelModified(std::uint8_t channel);

    /// The editor's registration with the connection manager: stores the
    /// manager and adds the editor as update listener (the destructor
    /// removes it). Null: nothing is registered.
    void setConnectionManager(IConnectionManager* manager);
    IConnectionManager* connectionManager() const { return connectionManager_; }

    std::uint16_t hardwareType() const { return hwType_; }
    const FactoryShape& shape() const { return shape_; }
    /// Field of (channel, parameter); null outside the page.
    wxTextCtrl* field(std::uint8_t channel, std::uint8_t param) const;
    /// (channel, parameter) of `window` when it is one of the page's fields.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> positionOf(const wxObject* window) const;
    /// How messages name the field: its page's name, else "parameter N".
    std::string fieldName(std::uint8_t channel, std::uint8_t param) const;
    const std::string& rememberedValue(std::uint8_t channel, std::uint8_t param) const;
    const std::map<std::uint16_t, JOXCustomCheckBox*>& unitSwitches() const { return switches_; }
    bool pageBuilt() const { return pageBuilt_; }

    /// Builds the model's page on a panel of its own on `parent` (the
    /// ADVANCED panel) from its description and returns its sizer.
    wxSizer* buildPage(wxWindow* parent);
    wxWindow* parentWindow() const { return parentWindow_; }

    // What the page builder fills.
    void setField(std::uint8_t channel, std::uint8_t param, wxTextCtrl* field);
    /// Narrows the numbers the field sends (a page's own range).
    void setFieldRange(std::uint8_t channel, std::uint8_t param, std::int64_t min, std::int64_t max);
    void addUnitSwitch(std::uint16_t key, JOXCustomCheckBox* box);
    FactoryShape& editableShape() { return shape_; }
    /// The model's part of its page that is not data (focus actions, rows
    /// that depend on the admin level, controls beyond fields).
    virtual void onPageHook(const PageHook&) {}
    /// Drops what the editor holds of a unit before its page is built (a
    /// page refers to no unit until one is read).
    virtual void releaseHeldUnit() {}

protected:
    DefaultHWConfigBase(std::uint16_t hwType, std::uint8_t channels, std::uint8_t params);

    std::uint16_t hwType_;
    FactoryShape shape_;
    bool pageBuilt_ = false;
    wxWindow* parentWindow_ = nullptr;
    IConnectionManager* connectionManager_ = nullptr;

private:
    /// One modified channel's frame of an apply.
    struct ChannelWrite {
        std::uint8_t channel = 0;
        ChannelEntries entries;
    };
    std::vector<FieldState> channelState(std::uint8_t channel) const;
    /// The frames of the modified channels; fills `refusedOnPage_`.
    std::vector<ChannelWrite> prepareWrites();
    void sendWrites(IUnitProxy& proxy, const std::vector<ChannelWrite>& writes, std::uint32_t id);
    void sendSwitches(IConnectionManager* manager, std::uint32_t id);
    void fillChannel(IConnectionManager* manager, std::uint32_t id, std::uint8_t channel);
    FieldProblem problemAt(std::uint8_t channel, std::uint8_t param, std::string reason) const;
    /// Lists the edited fields of a channel whose frame the unit did not
    /// take.
    void listRefusedByUnit(std::uint8_t channel, const WriteOutcome& outcome);
    void markField(std::uint8_t channel, std::uint8_t param, const std::string& note);
    void unmarkFields();

    std::vector<wxTextCtrl*> fields_;
    std::vector<std::string> remembered_;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;
    std::map<std::uint16_t, JOXCustomCheckBox*> switches_;
    std::map<std::uint32_t, std::map<std::uint16_t, bool>> sentSwitches_;
    std::vector<FieldProblem> refusedOnPage_;
    std::vector<FieldProblem> refusedByUnit_;
    std::uint32_t refusedByUnitOf_ = NoElement;
    std::chrono::milliseconds answerWait_{1000};
};

/// The editor of a model with C channels of P parameters.
template <std::uint8_t C, std::uint8_t P>
class DefaultHWConfig : public DefaultHWConfigBase {
    static_assert(C >= 1 && C <= 16 && P >= 2 && P <= 128, "C 1..16, P 2..128");

public:
    static constexpr std::uint8_t Channels = C;
    static constexpr std::uint8_t Params = P;

protected:
    explicit DefaultHWConfig(std::uint16_t hwType) : DefaultHWConfigBase(hwType, C, P) {}
};

} // namespace JOX
