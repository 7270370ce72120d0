/*
 * Picks the parameter ids of the editor's width and height: classic mono, for example, gives 143 +
 * 2 = 145 and 146.
 */
#include <plugin_controller/iplugin_controller.h>

namespace JOX {

void getGUISizeParamIds(int& widthId, int& heightId, bool mono, bool classic)
{
    if (classic) {
        widthId = 143 + 2 * static_cast<int>(mono);
        heightId = 144 + 2 * static_cast<int>(mono);
    } else if (mono) {
        widthId = 136;
        heightId = 137;
    } else {
        widthId = 134;
        heightId = 135;
    }
}

} // namespace JOX
