#pragma once

#include <plugin_model/inotification.h>

namespace JOX {

/// A notification that carries only its type number (its value reads false).
class IDefaultNotif : public INotification {
public:
    explicit IDefaultNotif(int type)
        : type_(type)
    {
    }
    int getType() const override { return type_; }
    bool getValue() const override { return false; }

private:
    int type_;
};

} // namespace JOX
