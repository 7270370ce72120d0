#include <views_contract/imanage_app.h>

namespace JOX {

// Out of line, so that the interface's type information lives in this
// library alone rather than in every module that includes the header.
IManageApp::~IManageApp() = default;

} // namespace JOX
