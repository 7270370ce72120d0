#include "placeholder_journal_p.h"

#include "tools_p.h"
#include <manager_ui/placeholders/slint_hosts.h>

#include <manager_ui/jox_colours.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace JOX {

PlaceholderDialog::PlaceholderDialog(wxWindow* parent, const std::string& name)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(name), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    SetBackgroundColour(JOXColours::panelBackground());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(name + ": not built yet."));
    text->SetForegroundColour(JOXColours::textPrimary());
    sizer->Add(text, 0, wxALL, FromDIP(24));
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, FromDIP(12));
    SetSizerAndFit(sizer);
    Placeholders::record("Dialog " + name);
}

HUIConfigController::HUIConfigController() = default;

HUIConfigController::~HUIConfigController()
{
    save();
    stopMidiLearn();
}

void HUIConfigController::load() { Placeholders::record("HUIConfigController::load"); }

void HUIConfigController::save()
{
    ++saveCount;
    Placeholders::record("HUIConfigController::save");
}

void HUIConfigController::setMode(int m)
{
    mode = m < 0 ? 0 : (m > 1 ? 1 : m);
    Placeholders::record("HUIConfigController::setMode " + std::to_string(mode));
}

std::vector<MappingEntry> HUIConfigController::getMappingEntries() const
{
    std::vector<MappingEntry> entries;
    for (const auto& [control, enabled] : rows_)
        entries.push_back({control, "", enabled});
    return entries;
}

void HUIConfigController::learn(bool daw, LearnFinished finished)
{
    stopMidiLearn();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        learning_ = true;
        learned_.clear();
    }
    learner_ = std::thread([this, daw, finished = std::move(finished)] {
        std::string key;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return !learning_; });
            key = learned_;
            if (!key.empty())
                (daw ? dawKey_ : trimKey_) = key;
        }
        if (finished)
            finished(key, key.empty() ? "" : "learned");
    });
}

void HUIConfigController::learnDawToggleKey(LearnFinished finished)
{
    Placeholders::record("HUIConfigController::learnDawToggleKey");
    learn(true, std::move(finished));
}

void HUIConfigController::learnTrimToggleKey(LearnFinished finished)
{
    Placeholders::record("HUIConfigController::learnTrimToggleKey");
    learn(false, std::move(finished));
}

void HUIConfigController::stopMidiLearn()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        learning_ = false;
    }
    wake_.notify_all();
    if (learner_.joinable())
        learner_.join();
}

void HUIConfigController::finishLearning(const std::string& key)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        learned_ = key;
        learning_ = false;
    }
    wake_.notify_all();
}

void HUIConfigController::clearDawToggleKey() { dawKey_.clear(); }
void HUIConfigController::clearTrimToggleKey() { trimKey_.clear(); }
void HUIConfigController::addMapping() { rows_.emplace_back("CC " + std::to_string(rows_.size() + 1), true); }

void HUIConfigController::removeMapping(int row)
{
    if (row >= 0 && row < static_cast<int>(rows_.size()))
        rows_.erase(rows_.begin() + row);
}

void HUIConfigController::setMappingField(int row, const std::string& key, const std::string& value)
{
    if (row >= 0 && row < static_cast<int>(rows_.size()) && key == "control")
        rows_[static_cast<std::size_t>(row)].first = value;
}

void HUIConfigController::toggleMappingEnabled(int row)
{
    if (row >= 0 && row < static_cast<int>(rows_.size()))
        rows_[static_cast<std::size_t>(row)].second = !rows_[static_cast<std::size_t>(row)].second;
}

void AppView::initializeSlint()
{
    const char* backend = std::getenv("SLINT_BACKEND");
    if (backend != nullptr && *backend != '\0') {
        static const char* const known[] = {"winit", "winit-skia", "winit-femtovg", "winit-software", "qt",
                                            "linuxkms", "software"};
        bool found = false;
        for (const char* name : known)
            found = found || std::strcmp(name, backend) == 0;
        if (!found)
            throw std::runtime_error(std::string("no rendering back end named ") + backend);
    }
    Placeholders::record("AppView::initializeSlint");
}

void AppView::unregisterSlintPlatform() { Placeholders::record("AppView::unregisterSlintPlatform"); }

} // namespace JOX
