#pragma once
// Notifications the unit link hands the editor, directly (`INotifyManager`)
// or through the controller's queue (`INotificationQueue`).

#include <plugin_model/idefault_notif.h>
#include <plugin_model/inotification.h>

#include <cstdint>
#include <memory>
#include <string>

namespace JOX {

/// The controller's queue of notifications for the editor. Any thread; the
/// queue keeps the shared object.
class INotificationQueue {
public:
    virtual ~INotificationQueue() = default;
    virtual void pushNotification(std::shared_ptr<INotification> notification) = 0;
};

/// One flag for the editor (its value); the leading int is ignored.
class ConfigChangeGUI : public INotification {
public:
    ConfigChangeGUI(int, bool flag) : flag_(flag) {}
    int getType() const override { return 0; }
    bool getValue() const override { return flag_; }
    bool getFlag() const { return flag_; }
    bool getSecondFlag() const { return false; }

private:
    bool flag_;
};

class TextNotif : public IDefaultNotif {
public:
    TextNotif(int number, std::string text) : IDefaultNotif(number), text_(std::move(text)) {}
    const std::string& getText() const { return text_; }

private:
    std::string text_;
};

class NumberNotif : public IDefaultNotif {
public:
    NumberNotif(int type, int value) : IDefaultNotif(type), value_(value) {}
    int getNumber() const { return value_; }

private:
    int value_;
};

class ChannelNameNotif : public IDefaultNotif {
public:
    ChannelNameNotif(int type, std::string name, int channel)
        : IDefaultNotif(type), name_(std::move(name)), channel_(channel)
    {
    }
    const std::string& getName() const { return name_; }
    int getChannel() const { return channel_; }

private:
    std::string name_;
    int channel_;
};

class ConnectionInfoNotif : public IDefaultNotif {
public:
    ConnectionInfoNotif(int type, std::string text, int state) : IDefaultNotif(type), text_(std::move(text)), state_(state) {}
    const std::string& getText() const { return text_; }
    int getState() const { return state_; }

private:
    std::string text_;
    int state_;
};

} // namespace JOX
