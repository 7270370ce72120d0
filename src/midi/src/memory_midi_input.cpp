/*
 * Keeps MIDI input ports in memory, so that messages and failures can be put in by plain calls and
 * read back through the input port interface. The system and its open ports share one State, and
 * every access to it here holds its mutex. A message enters a port's queue through send and leaves
 * through takeMessage of a port that openPort returned. The fail methods store a text that the
 * next matching call throws once as MidiInputError.
 */
#include <midi/memory_midi_input.h>

#include <utility>

namespace JOX {

// Holds its own share of the State, so the state outlives the system object for as long as a port
// is still open.
class MemoryMidiInputSystem::OpenPort : public IMidiInputPort {
public:
    OpenPort(std::shared_ptr<State> state, unsigned index) : state_(std::move(state)), index_(index) {}

    ~OpenPort() override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        --state_->ports[index_].openCount;
    }

    // Takes at most one message, the oldest. With nothing queued, bytes comes back empty and stamp
    // keeps the caller's value.
    void takeMessage(std::vector<std::uint8_t>& bytes, double& stamp) override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        Port& port = state_->ports[index_];
        bytes.clear();
        // The exchange clears the text before the throw, so one read fails and the next goes on
        // with the untouched queue. An empty text sets no failure.
        if (!port.readFailure.empty())
            throw MidiInputError(std::exchange(port.readFailure, std::string()));
        if (port.queue.empty())
            return;
        bytes = std::move(port.queue.front().bytes);
        stamp = port.queue.front().stamp;
        port.queue.pop_front();
    }

private:
    std::shared_ptr<State> state_;
    unsigned index_;
};

unsigned MemoryMidiInputSystem::addPort()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ports.emplace_back();
    return static_cast<unsigned>(state_->ports.size() - 1);
}

void MemoryMidiInputSystem::send(unsigned index, std::vector<std::uint8_t> bytes, double stamp)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // An index that was never added is ignored. The port need not be open: messages wait in its
    // queue.
    if (index < state_->ports.size())
        state_->ports[index].queue.push_back({std::move(bytes), stamp});
}

void MemoryMidiInputSystem::failNextCount(std::string text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->countFailure = std::move(text);
}

void MemoryMidiInputSystem::failNextOpen(unsigned index, std::string text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (index < state_->ports.size())
        state_->ports[index].openFailure = std::move(text);
}

void MemoryMidiInputSystem::failNextRead(unsigned index, std::string text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (index < state_->ports.size())
        state_->ports[index].readFailure = std::move(text);
}

std::size_t MemoryMidiInputSystem::openCount() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::size_t open = 0;
    for (const Port& port : state_->ports)
        open += port.openCount;
    return open;
}

std::size_t MemoryMidiInputSystem::pending(unsigned index) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return index < state_->ports.size() ? state_->ports[index].queue.size() : 0;
}

unsigned MemoryMidiInputSystem::portCount()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->countFailure.empty())
        throw MidiInputError(std::exchange(state_->countFailure, std::string()));
    return static_cast<unsigned>(state_->ports.size());
}

std::unique_ptr<IMidiInputPort> MemoryMidiInputSystem::openPort(unsigned index)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (index >= state_->ports.size())
        throw MidiInputError("no MIDI input port " + std::to_string(index));
    Port& port = state_->ports[index];
    if (!port.openFailure.empty())
        throw MidiInputError(std::exchange(port.openFailure, std::string()));
    // Counted only after both checks, so a refused open leaves the count as it was; the port's
    // destructor takes it back.
    ++port.openCount;
    return std::make_unique<OpenPort>(state_, index);
}

} // namespace JOX
