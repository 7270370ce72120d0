/*
 * Ties the tray tests to what they observe: a menu that writes each rebuild into a shared record,
 * clicks replayed from that record, and the log and process state of child programs. The record
 * holds a plain pointer to the delegate, so a click needs a delegate that is still alive.
 * Installing the child and reading its log both work in the data folder.
 */
#include "tray_test_support.h"

#include <core/file/config_reader.h>
#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>

namespace vexo::test {

RecordingTrayMenu::RecordingTrayMenu(std::shared_ptr<TrayMenuRecord> record, JOX::ITrayManagerDelegate& delegate)
    : record_(std::move(record))
{
    record_->delegate = &delegate;
}

void RecordingTrayMenu::buildMenu(int state, bool newVersion, bool apply)
{
    record_->builds.push_back({state, newVersion, apply});
    record_->table = JOX::buildTrayMenuTable(state, newVersion);
    record_->icon = JOX::trayIconName(state);
}

bool TrayMenuRecord::click(const std::string& text) const
{
    for (const auto& item : table) {
        if (item.text == text) {
            JOX::runTrayMenuItem(item, delegate);
            return true;
        }
        // An entry is compared before its own submenu and the search stops at the first match, so
        // of two equal texts the earlier one runs.
        for (const auto& sub : item.submenu)
            if (sub.text == text) {
                JOX::runTrayMenuItem(sub, delegate);
                return true;
            }
    }
    return false;
}

std::vector<std::string> TrayMenuRecord::texts() const
{
    std::vector<std::string> out;
    for (const auto& item : table)
        out.push_back(item.text);
    return out;
}

std::uint16_t useFreeServicePort()
{
    const std::uint16_t port = freeTcpPort();
    EXPECT_TRUE(JOX::ConfigReader::getInstance()->setValue("network/service-port", std::to_string(port),
                                                           JOX::ConfigSource::User));
    return port;
}

std::string recordingChildProgram()
{
    return VEXO_TRAY_TEST_CHILD;
}

std::string installManagerStandIn()
{
    const std::string target = dataFolder() + "bin/VexoManager";
    std::filesystem::create_directories(dataFolder() + "bin");
    // Without overwrite_existing a second install into the same folder would throw.
    std::filesystem::copy_file(recordingChildProgram(), target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

std::vector<std::string> childLog()
{
    std::vector<std::string> lines;
    std::istringstream in(readTextFile(dataFolder() + "child_log.txt"));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool processAlive(int pid)
{
    // Signal 0 only probes for existence; zero and negative pids are refused first because kill
    // would take them as process groups.
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    std::getline(stat, content);
    // The program name in parentheses may itself hold spaces or ')', so the last ')' counts: in
    // "42 (a) b) Z 1" the state letter sits two characters after it.
    const auto close = content.rfind(')');
    return close != std::string::npos && close + 2 < content.size() && content[close + 2] != 'Z';
}

} // namespace vexo::test
