#pragma once
// Every editor of the unit properties panel, one per model and kind: the
// fifteen factory-parameter editors, the eleven per-model default-settings
// editors and the thirteen LED touch-mode editors, with the lists in the
// panel's orders and the table of what each hardware type attaches.
// Constructed once with the panel; UI thread only.

#include <manager_pages/unit_editors/default_configs.h>
#include <manager_pages/unit_editors/model_configs.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace JOX {

class UnitEditorSet {
public:
    UnitEditorSet();
    ~UnitEditorSet();

    UlvaneConfig ulvane;
    TolviConfig tolvi;
    FennikConfig fennik;
    QuenlorConfig quenlor;
    PlixConfig plix;
    ZarnetConfig zarnet;
    vt52Config vt52;
    vt54Config vt54;
    vtLuvernConfig vtLuvern;
    JorrelConfig jorrel;
    vtQuorrelConfig vtQuorrel;
    vtRandelConfig vtRandel;
    vtPoskalConfig vtPoskal;
    vtMeldraConfig vtMeldra;
    vtCrestorConfig vtCrestor;

    /// The factory editors: Ulvane, Tolvi, Fennik, Quenlor, Plix, Zarnet,
    /// vt52, vt54, vtLuvern, Jorrel, vtQuorrel, vtRandel, vtPoskal, vtMeldra,
    /// vtCrestor (the reset order).
    const std::vector<DefaultHWConfigBase*>& factoryEditors() const { return factory_; }
    /// The order in which the pages are built, and the order of the pages on
    /// the ADVANCED panel.
    std::vector<DefaultHWConfigBase*> buildOrder();
    std::vector<DefaultHWConfigBase*> pageOrder();
    /// LED editors: vtRandel, Fennik, Plix, vt52, vt54, Ombrel, Tolvi, Ulvane,
    /// Quenlor, vtLuvern, vtPoskal, Zarnet, vtMeldra.
    const std::vector<DefaultSettingsConfig*>& ledEditors() const { return led_; }
    /// Default-settings editors: Plix, Tolvi, vtPoskal, Jorrel, vtRandel,
    /// vtLuvern, vt52, vt54, Zarnet, Ombrel, vtMeldra.
    const std::vector<DefaultSettingsConfig*>& modelDefaultEditors() const { return defaults_; }

    DefaultHWConfigBase* factoryFor(std::uint16_t hwType) const;
    DefaultSettingsConfig* defaultsFor(std::uint16_t hwType) const;
    DefaultSettingsConfig* ledFor(std::uint16_t hwType) const;

    /// Attaches the editors of a vendor-1 unit of `hwType`, in the order its
    /// model asks for (factory editors read the unit, the others attach).
    void attachUnit(std::uint16_t vendorId, std::uint16_t hwType, IConnectionManager* manager,
                    std::uint32_t elementId);

private:
    std::vector<std::unique_ptr<DefaultSettingsConfig>> owned_;
    std::vector<DefaultHWConfigBase*> factory_;
    std::vector<DefaultSettingsConfig*> led_;
    std::vector<DefaultSettingsConfig*> defaults_;
};

} // namespace JOX
