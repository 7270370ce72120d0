/*
 * Stands in for the views' window layer and writes what it is asked into one list. The port
 * installs itself on construction; recordAdapter keeps a request, and preparedAdapter then hands
 * out an adapter numbered after it. Adapters write into the port's own `calls`, so both share one
 * order, and the port must outlive them.
 */
#include "recording_port.h"

#include <sstream>
#include <stdexcept>

namespace vexo::test {

namespace {

class RecordingAdapter : public JOX::views::IAdapterPort {
public:
    RecordingAdapter(RecordingPort& port, int serial) : port_(port), serial_(serial) {}
    void setWindowPos(int x, int y, int width, int height) override
    {
        note("pos " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
             std::to_string(height));
    }
    void resize(std::uint32_t width, std::uint32_t height) override
    {
        note("resize " + std::to_string(width) + "x" + std::to_string(height));
    }
    void requestRedraw(bool immediate) override { note(immediate ? "redraw now" : "redraw"); }
    void setScaleFactor(float scale) override
    {
        // A stream gives the short form: 1.5 is noted as "scale 1.5", where std::to_string would
        // give "1.500000".
        std::ostringstream text;
        text << "scale " << scale;
        note(text.str());
    }
    void setLogDelegate(JOX::IJOXWindowLog* log) override { note(log != nullptr ? "log set" : "log none"); }
    unsigned long nativeWindow() const override { return port_.nativeWindow; }
    bool hasRefreshWork() const override { return port_.refreshWork; }
    void setRefreshWakeup(std::function<void()> wake) override { port_.wake = std::move(wake); }

private:
    // Calls name the adapter they reached: #1 for the first recorded, ...
    void note(const std::string& call) { port_.calls.push_back("#" + std::to_string(serial_) + " " + call); }
    RecordingPort& port_;
    int serial_;
};

} // namespace

RecordingPort::RecordingPort()
{
    JOX::views::installWindowPort(this);
}

RecordingPort::~RecordingPort()
{
    JOX::views::installWindowPort(nullptr);
}

void RecordingPort::initializePlatform()
{
    // Noted before the throw, so a failed attempt still shows in `calls`.
    calls.push_back("platform");
    if (failPlatform)
        throw std::runtime_error("no display");
}

void RecordingPort::recordAdapter(const JOX::views::AdapterRequest& request)
{
    requests.push_back(request);
    std::ostringstream text;
    text << "record " << request.width << "x" << request.height << "@" << request.scale
         << (request.log != nullptr ? " log" : "");
    calls.push_back(text.str());
}

std::unique_ptr<JOX::views::IAdapterPort> RecordingPort::preparedAdapter()
{
    // The adapter's number is the count of requests so far: after a second recordAdapter its calls
    // begin with "#2".
    if (requests.empty())
        return nullptr;
    return std::make_unique<RecordingAdapter>(*this, static_cast<int>(requests.size()));
}

} // namespace vexo::test
