// A module that reaches the runtime before the program does, as a plug-in
// in a host that does not use the runtime itself. It carries its own copies
// of the core and messaging libraries.
#include <runtime/vexo_context_ext.h>

extern "C" __attribute__((visibility("default"))) void vexoTestCallerJoins();

void vexoTestCallerJoins()
{
    JOX::JOXInitializer::init();
}
