#include "runs/upgrade_result_registry_p.h"
#include "runs/upgrade_run_book_p.h"
#include "runs/upgraded_ids_p.h"

namespace JOX {

namespace {

class ProcessUpgradeBook : public IUpgradeBook {
public:
    void addResult(std::uint32_t elementId, bool success, std::string reason) override
    {
        UpgradeResultRegistry::getInstance().addResult(elementId, success, std::move(reason));
    }
    void addUpgraded(std::uint32_t elementId) override { addUpgradedId(elementId); }
    bool isUpgraded(std::uint32_t elementId) const override { return isAlreadyUpgraded(elementId); }
};

} // namespace

IUpgradeBook& processUpgradeBook()
{
    static ProcessUpgradeBook book;
    return book;
}

} // namespace JOX
