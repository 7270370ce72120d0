#include "runs/upgraded_ids_p.h"

#include <algorithm>
#include <mutex>

namespace JOX {

namespace {

struct UpgradedIds {
    std::mutex mutex;
    std::vector<std::uint32_t> ids;
};

UpgradedIds& upgradedIds()
{
    static UpgradedIds list;
    return list;
}

} // namespace

void addUpgradedId(std::uint32_t elementId)
{
    UpgradedIds& list = upgradedIds();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.ids.push_back(elementId);
}

bool isAlreadyUpgraded(std::uint32_t elementId)
{
    UpgradedIds& list = upgradedIds();
    std::lock_guard<std::mutex> lock(list.mutex);
    return std::find(list.ids.begin(), list.ids.end(), elementId) != list.ids.end();
}

std::vector<std::uint32_t> getUpgradedIds()
{
    UpgradedIds& list = upgradedIds();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.ids;
}

void removeUpgradedId(std::uint32_t elementId)
{
    UpgradedIds& list = upgradedIds();
    std::lock_guard<std::mutex> lock(list.mutex);
    std::erase(list.ids, elementId);
}

void clearUpgradedIds()
{
    UpgradedIds& list = upgradedIds();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.ids.clear();
}

} // namespace JOX
