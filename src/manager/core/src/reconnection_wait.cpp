/*
 * Waits for an element to come back by asking the connection manager for its proxy tick after
 * tick, while feeding a progress monitor. Once a valid proxy is found, the loop runs on for a few
 * ticks. The proxy is then checked again, and that last check decides the outcome. Clearing the
 * running flag ends the loop early.
 */
#include <manager_core/reconnection_wait.h>

#include <firmware/iprogress_monitor.h>
#include <runtime/iconnection_manager.h>

#include <core/logger/log.h>

#include <exception>
#include <memory>
#include <thread>

namespace JOX {

ReconnectionOutcome runReconnectionWait(IConnectionManager* manager, std::uint32_t elementId, int seconds,
                                        IProgressMonitor& monitor, const std::atomic<bool>& running,
                                        const ReconnectionTiming& timing,
                                        const std::function<void(std::chrono::milliseconds)>& sleep)
{
    const auto pause = [&](std::chrono::milliseconds d) {
        if (sleep)
            sleep(d);
        else
            std::this_thread::sleep_for(d);
    };
    std::shared_ptr<IUnitProxy> proxy;
    bool connected = false;
    try {
        // Ten ticks per second asked for: 30 seconds give 300, which matches real time when
        // timing.tick is 100 ms.
        const int ticks = 10 * seconds;
        monitor.setMainRange(ticks);
        monitor.log("Restart of element: " + std::to_string(elementId));
        monitor.print("Trying to connect...");
        pause(timing.initialPause);
        int countedAfterConnect = 0;
        for (int i = 0; i <= ticks && running.load(); ++i) {
            // The pass that connects already counts: with ticksAfterConnected at 5, four more
            // passes follow before the loop ends.
            if (connected && countedAfterConnect >= timing.ticksAfterConnected)
                break;
            monitor.print(".");
            monitor.stepMain();
            pause(timing.tick);
            // Waits of 3 seconds or more leave the manager alone for the first quietTicks passes,
            // though dots and steps continue. Shorter waits ask from the first pass.
            if (!connected && seconds >= 3 && i < timing.quietTicks)
                continue;
            if (!connected) {
                // Each attempt starts from an empty pointer, so a proxy that was found invalid
                // earlier is not judged again.
                proxy.reset();
                if (manager == nullptr || !manager->getProxy(proxy, elementId))
                    proxy.reset();
                if (!proxy) {
                    JOX_LOG(LogLevel::Error, "Proxy is still NULL....");
                    continue;
                }
                if (!proxy->isValid()) {
                    JOX_LOG(LogLevel::Error, "Proxy is still not valid...");
                    continue;
                }
                monitor.log("");
                monitor.log("Element connected.");
                connected = true;
            }
            ++countedAfterConnect;
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    // Also reached after an exception or a cancel: a proxy that is valid by now still means
    // Connected.
    if (proxy && proxy->isValid())
        return ReconnectionOutcome::Connected;
    return running.load() ? ReconnectionOutcome::Failed : ReconnectionOutcome::Cancelled;
}

} // namespace JOX
