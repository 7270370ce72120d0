/*
 * Supplies the product's two class ids and its host category. Hosts find the plug-in in saved
 * projects by class id, so the ids must stay as they are.
 */
#include <products_crestor/crestor_classes.h>

namespace JOX {

std::string getProcessorClassId()
{
    return "D1D66A62FEBC40168E9E1E1E824F816B";
}

std::string getControllerClassId()
{
    return "53BC87061CAF4F1EB8308CC89F85079F";
}

std::string getPluginCategory()
{
    return "Fx|Mastering";
}

} // namespace JOX
