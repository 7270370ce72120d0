// Interface ids as Linux hosts compare them: sixteen bytes, each 32-bit word
// most significant byte first (not the COM layout, which swaps the bytes of
// the first word and of the two halves of the second).
#include <vst3/iaudio_processor.h>
#include <vst3/icomponent.h>
#include <vst3/icomponent_handler.h>
#include <vst3/iconnection_point.h>
#include <vst3/iedit_controller.h>
#include <vst3/ihost_application.h>
#include <vst3/imessage.h>
#include <vst3/iparameter_changes.h>
#include <vst3/iplug_view.h>
#include <vst3/iplugin_factory.h>
#include <vst3/irun_loop.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Steinberg;

// Holds the address of the interface's id, not a copy, because the distinctness test uses that
// address to tell whether two rows are the same interface.
struct IidCase {
    const char* name;
    const InterfaceId* id;
    const char* bytes; // 32 hex digits, byte 0 first
};

// Writes two upper-case digits per byte in memory order, which is why the table's texts must be
// upper case as well.
std::string hexOf(const InterfaceId& id)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int8 b : id.bytes) {
        // The bytes are signed. 0xC0 is stored as -64, and -64 >> 4 would index digits at -4; as
        // unsigned it gives 12 and 0, the text "C0".
        const auto u = static_cast<uint8>(b);
        text += digits[u >> 4];
        text += digits[u & 0xF];
    }
    return text;
}

// Each row must name a different interface. IPluginBase shows the layout: its words are 22888DDB,
// 156E45AE, 8358B348 and 08190625, written as they stand, where the COM layout would begin
// DB8D8822 6E15AE45. FUnknown reads the same in both layouts, because its first two words are
// zero, so the other rows carry the check.
const IidCase kCases[] = {
    {"FUnknown", &FUnknown::iid, "0000000000000000C000000000000046"},
    {"IPluginBase", &IPluginBase::iid, "22888DDB156E45AE8358B34808190625"},
    {"IPluginFactory", &IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
    {"IPluginFactory2", &IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
    {"IPluginFactory3", &IPluginFactory3::iid, "4555A2ABC1234E7BB9A1C34DCDED5F2D"},
    {"IComponent", &Vst::IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
    {"IAudioProcessor", &Vst::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
    {"IProcessContextRequirements", &Vst::IProcessContextRequirements::iid, "2A654303EF764E3D95B5FE83730EF6D0"},
    {"IParamValueQueue", &Vst::IParamValueQueue::iid, "01263A18ED074F6F98C9D3564686F9BA"},
    {"IParameterChanges", &Vst::IParameterChanges::iid, "A47796630BB64A56B44384A8466FEB9D"},
    {"IEditController", &Vst::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
    {"IEditController2", &Vst::IEditController2::iid, "7F4EFE59F3204967AC27A3AEAFB63038"},
    {"IConnectionPoint", &Vst::IConnectionPoint::iid, "70A4156F6E6E4026989148BFAA60D8D1"},
    {"IMessage", &Vst::IMessage::iid, "936F033BC6C047DBBB0882F813C1E613"},
    {"IAttributeList", &Vst::IAttributeList::iid, "1E5F0AEBCC7F4533A254401138AD5EE4"},
    {"IBStream", &IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
    {"ISizeableStream", &ISizeableStream::iid, "04F9549EE02F4E6E87E86A8747F4E17F"},
    {"IPlugView", &IPlugView::iid, "5BC32507D06049EAA6151B522B755B29"},
    {"IPlugFrame", &IPlugFrame::iid, "367FAF01AFA946938D4DA2A0ED0882A3"},
    {"IPlugViewContentScaleSupport", &IPlugViewContentScaleSupport::iid, "65ED96908AC445258AADEF7A72EA703F"},
    {"IComponentHandler", &Vst::IComponentHandler::iid, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
    {"IComponentHandler2", &Vst::IComponentHandler2::iid, "F040B4B3A36045ECABCDC045B4D5A2CC"},
    {"IHostApplication", &Vst::IHostApplication::iid, "58E595CCDB2D49698B6AAF8C36A664E5"},
    {"IRunLoop", &Linux::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
    {"IEventHandler", &Linux::IEventHandler::iid, "561E65C913A0496F813A2C35654D7983"},
    {"ITimerHandler", &Linux::ITimerHandler::iid, "10BDD94F41424774821FAD8FECA72CA9"},
};

// Runs once per row of kCases, so a wrong id fails under its own interface's name.
class InterfaceIdBytes : public testing::TestWithParam<IidCase> {};

// Compares text rather than raw bytes, so that a failure prints both ids in readable form.
TEST_P(InterfaceIdBytes, AreInLinuxLayout)
{
    EXPECT_EQ(hexOf(*GetParam().id), GetParam().bytes);
}

// The interface name becomes part of the test name and so must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Vst3, InterfaceIdBytes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<IidCase>& info) { return std::string(info.param.name); });

// Checks iidEqual from both sides: different interfaces must differ, and equal bytes at different
// addresses must match.
TEST(InterfaceIds, AreDistinctAndComparedByValue)
{
    // Goes through all 26 * 26 ordered pairs, each row against itself included. Two interfaces
    // that share an id by a copying mistake fail here, because their addresses differ while their
    // bytes agree.
    for (const auto& a : kCases)
        for (const auto& b : kCases)
            EXPECT_EQ(iidEqual(*a.id, *b.id), a.id == b.id) << a.name << " / " << b.name;
    // The copy has another address, so a comparison of pointers would fail the next line.
    InterfaceId copy = Vst::IComponent::iid;
    EXPECT_TRUE(iidEqual(copy, Vst::IComponent::iid));
    // A null id equals nothing and must not be read.
    EXPECT_FALSE(iidEqual(nullptr, Vst::IComponent::iid));
}

} // namespace
