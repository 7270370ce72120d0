#pragma once

#include <core/singleton_jox.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JOX {

/// The plug-in's context-menu items: the text of every item id and, per menu
/// key (the plug-in type, 0 for a mono view), the items a menu offers. One
/// table per loaded plug-in library (`getInstance`), shared by its
/// instances: the product layer fills the menus once while the library
/// initialises, the controllers read them when an editor shows its menu.
///
/// Threads: creation is guarded by the singleton's mutex; `initialize` runs
/// once before any look-up, after which the look-ups only read (no lock).
class DefaultPluginMenu : public SingletonJOX<DefaultPluginMenu> {
public:
    /// Item ids the controller handles itself or that mean "no item".
    static constexpr std::uint32_t PastePreset = 1;
    static constexpr std::uint32_t InputMeters = 11;
    static constexpr std::uint32_t OutputMeters = 12;
    static constexpr std::uint32_t ScaleLabel = 13;
    static constexpr std::uint32_t FirstScale = 14; ///< 75% .. 200% are 14 .. 19
    static constexpr std::uint32_t LastScale = 19;
    static constexpr std::uint32_t NoScale = 20;
    static constexpr std::uint32_t ConfigBankSetup = 23;
    static constexpr std::uint32_t NoItem = 24;
    static constexpr std::uint32_t Separator = 25;

    /// The fixed item table, no menus. Public so that a test can have a
    /// table of its own; the plug-in uses `getInstance`.
    DefaultPluginMenu();
    virtual ~DefaultPluginMenu();

    /// Installs the product's menus, the first time only: each menu gets a
    /// separator and "Config Bank Setup", and without memory sync
    /// ("core/memory-sync" not 0) a separator and the three memory items.
    void initialize(std::map<std::uint32_t, std::vector<std::uint32_t>> menus);
    /// The texts of a menu's items in menu order (ids without a text are
    /// left out); empty for a key without a menu.
    std::vector<std::string> getMenuItems(std::uint32_t menuKey) const;
    /// The id of the item with exactly this text; `NoItem` when none has it.
    std::uint32_t getItemId(const std::string& text) const;

    bool isInitialized() const { return initialized; }
    bool isMemorySync() const { return memorySync; }

private:
    std::map<std::uint32_t, std::string> itemTexts;
    std::map<std::uint32_t, std::vector<std::uint32_t>> menus;
    bool initialized = false;
    bool memorySync = false;
};

} // namespace JOX
