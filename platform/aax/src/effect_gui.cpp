/*
 * Keeps the host's objects for an effect's view and calls the create and delete hooks as its
 * container is set, replaced or removed.
 */
#include <aax/effect_gui.h>

AAX_CEffectGUI::~AAX_CEffectGUI() = default;

AAX::Result AAX_CEffectGUI::Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    controller_ = controller;
    parameters_ = parameters;
    // Comes after both pointers are stored, so the hook can use them.
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectGUI::Uninitialize()
{
    // Must come before the pointers are cleared, so DeleteViewContainer still finds the controller
    // and parameters.
    if (container_ != nullptr)
        (void)SetViewContainer(nullptr);
    controller_ = nullptr;
    parameters_ = nullptr;
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (container_ != nullptr && container != nullptr && container != container_) {
        DeleteViewContainer();
        // Cleared only after the delete hook, which can still reach the old container.
        container_ = nullptr;
    }
    if (container == nullptr) {
        if (container_ != nullptr)
            DeleteViewContainer();
        container_ = nullptr;
        return AAX_SUCCESS;
    }
    container_ = container;
    CreateViewContainer();
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectGUI::GetViewSize(AAX_Point* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *size = AAX_Point{};
    return AAX_SUCCESS;
}
