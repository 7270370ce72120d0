/*
 * Lets a test answer modal dialogs or act inside them, and feeds controls with events. A
 * `ModalScript` hooks itself in on construction and out on destruction; in between, its step
 * decides on each dialog entered. Synthetic presses are handled before the call returns, while
 * `realClick` needs the event loop to run.
 */
#include "modal_script.h"

#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace vexo::test {

ModalScript::ModalScript(Step step) : step_(std::move(step))
{
    ++vexoActiveTestingHooks();
    Register();
}

ModalScript::~ModalScript()
{
    Unregister();
    --vexoActiveTestingHooks();
}

int ModalScript::Enter(wxDialog* dialog)
{
    entered_.push_back(className(dialog));
    // An empty step cancels the dialog, so a test without a script does not hang in a modal loop.
    return step_ ? step_(dialog) : wxID_CANCEL;
}

std::string className(const wxWindow* window)
{
    int status = 0;
    // `__cxa_demangle` returns memory from malloc, hence `std::free`. `window` must not be null:
    // typeid of a dereferenced null pointer throws.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*window).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? name.get() : typeid(*window).name();
    // "JOX::PagePanel" has its last "::" at 3, so the text from 5 on, "PagePanel", is returned.
    const std::size_t colon = text.rfind("::");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

void duringModal(wxDialog* dialog, std::function<void()> action)
{
    dialog->CallAfter(std::move(action));
}

void pressButton(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void pressMouse(wxWindow* window)
{
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(window);
    down.SetId(window->GetId());
    down.SetPosition(wxPoint(1, 1));
    window->ProcessWindowEvent(down);
}

bool realClick(wxWindow* window, const std::function<bool()>& clicked)
{
    wxUIActionSimulator simulator;
    const wxRect rect = window->GetScreenRect();
    // Starting outside makes the second move a real entry into the window.
    simulator.MouseMove(rect.GetTopLeft() - wxPoint(20, 20));
    pumpFor(std::chrono::milliseconds(50));
    simulator.MouseMove(rect.GetTopLeft() + wxPoint(rect.width / 2, rect.height / 2));
    pumpFor(std::chrono::milliseconds(50));
    simulator.MouseClick();
    return pumpUntil(clicked);
}

std::vector<std::string> textsBelow(wxWindow* window)
{
    std::vector<std::string> texts;
    std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                texts.push_back(text->GetLabel().utf8_string());
            walk(child);
        }
    };
    if (window != nullptr)
        walk(window);
    return texts;
}

} // namespace vexo::test
