#pragma once
// The changes of a unit's network identity that the unit properties panel
// sends: its element ID, IP address and IP mask in one configuration set
// (the panel's APPLY), and its communication mode and DHCP state each on
// its own. Toolkit-neutral: the panel supplies its fields and its dialogs
// through `INetworkChangeHost`.
//
// Threads: the UI thread (the operations block it while they wait for the
// unit: 1000 ms per set, and the reconnection wait of an ID change).

#include <array>
#include <cstdint>
#include <string>

namespace JOX {

class IConnectionManager;
class IUpdateListener;

enum class NetworkField { Ip, Mask, Id };

/// The field texts the user typed and the values shown for the unit.
struct NetworkFields {
    std::string ipText;
    bool ipShown = true;
    /// The IP mask is offered (a unit with a mask setting, field shown).
    bool maskOffered = false;
    std::string maskText;
    std::string idText;
    /// What the unit reported; updated for every change it confirmed.
    std::string unitIpText;
    std::string unitIpMaskText;
    std::string unitElementIdText;
    /// Set by `sendNetworkChanges` when the unit refused a change, did not
    /// answer, could not be reached or read back other values.
    bool unitFailed = false;
    /// Set by `sendNetworkChanges` when a typed value failed the checks made
    /// before sending (the failing fields are marked; nothing was sent).
    bool refusedOnPage = false;
    /// Set by `sendNetworkChanges` when the unit was gone (nothing was sent).
    bool unitMissing = false;
};

/// What the panel lends to `sendNetworkChanges`.
class INetworkChangeHost {
public:
    virtual ~INetworkChangeHost() = default;
    /// False (after its own warning) when another unit carries `newId`.
    virtual bool canChangeElementId(std::uint32_t newId) = 0;
    /// True for a Yes.
    virtual bool confirm(const std::string& question) = 0;
    /// 0 Yes, 1 No, 2 Cancel.
    virtual int askYesNoCancel(const std::string& question) = 0;
    virtual void markInvalid(NetworkField field) = 0;
    virtual void setReportedIpAddress(const std::string& ip) = 0;
    /// True when a MIDI mapping names the unit (no manager page: false).
    virtual bool hasMidiMappings(std::uint32_t elementId) = 0;
    virtual void changeMidiElementId(std::uint32_t oldId, std::uint32_t newId) = 0;
    /// Waits for the restarted unit under `elementId`; true when it is back.
    virtual bool waitForReconnection(std::uint32_t elementId) = 0;
    /// Lets the factory-parameter editors send what the user changed.
    virtual void sendChangedParameters(std::uint32_t elementId) = 0;
    /// Checks what the factory-parameter editors would send, marking each
    /// field they cannot send; false when there is one.
    virtual bool checkChangedParameters() = 0;
};

/// The text shown for a unit on USB with DHCP on, which is no address.
inline constexpr const char* UsbPlaceholder = "Not available (USB)";
bool isUsbPlaceholder(const std::string& text);

/// Splits at every "."; true with the four bytes when there are exactly four
/// decimal parts from 0 to 255 (leading blanks and a sign allowed, digits
/// required, anything after the digits ignored). False otherwise, never
/// throws; bytes of earlier parts may have been written.
bool parseDottedQuad(const std::string& text, std::array<std::uint8_t, 4>& bytes);

/// A typed element ID: decimal digits only, 1 to 4294967295 and not 65530
/// (which means "no unit"). False for anything else (an ID is never sent
/// truncated).
bool parseElementId(const std::string& text, std::uint32_t& id);

/// False for the addresses no unit can hold: 0.0.0.0 and 255.255.255.255.
bool isUsableAddress(const std::array<std::uint8_t, 4>& bytes);
/// True for a mask of ones from the top followed only by zeros.
bool isContiguousMask(const std::array<std::uint8_t, 4>& bytes);
/// False for the IDs the units reserve: 0, 65530 to 65535, 4294967295.
bool isAssignableElementId(std::uint32_t id);
/// True when both texts are dotted quads of the same four numbers
/// ("192.168.001.079" and "192.168.1.79" are the same address).
bool sameAddress(const std::string& a, const std::string& b);

/// The panel's APPLY: first checks every changed value (an address that
/// parses and is usable, a contiguous mask, an assignable ID, and what the
/// factory-parameter editors would send); when one fails, the failing
/// fields are marked, `refusedOnPage` is set and nothing is sent. A changed ID must be free and confirmed, else nothing is sent
/// and the ID is marked. Then the changed IP (block 1), mask (8) and ID (0)
/// go to the unit `elementId` in one set; the reply is judged per entry
/// (refused fields marked, `unitFailed` set), the address and mask are read
/// back and compared as numbers. When the unit took the new ID, whatever it
/// did with the rest, it offers to move the MIDI mappings, restarts the
/// unit, waits for it under its new ID and tells `listener`. Then the
/// factory-parameter editors send their changes (not after a refusal on the
/// page, nor to a unit that did not come back). Returns the element ID the
/// unit holds afterwards. Nothing is sent when the unit has no proxy
/// (`unitMissing`).
std::uint32_t sendNetworkChanges(IConnectionManager* manager, std::uint32_t elementId, NetworkFields& fields,
                                 INetworkChangeHost& host, IUpdateListener* listener);

/// Sends the communication mode (block 7); true when the unit accepted it.
/// An unknown unit or a unit that does not answer within 1000 ms: false.
bool setCommunicationMode(IConnectionManager* manager, std::uint32_t elementId, std::uint8_t mode);
/// Sends the DHCP state (block 4); true when the unit accepted it.
bool setDHCPState(IConnectionManager* manager, std::uint32_t elementId, bool on);

} // namespace JOX
