#pragma once
// File modes that apply to the test as to any user: root's overrides of them
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) leave this thread's
// effective set while it lives, and threads it starts meanwhile inherit that.
// Nothing changes for a user without them.

#include <initializer_list>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tvtest {

class ModesApply {
public:
    ModesApply() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, before_) != 0) return;
        __user_cap_data_struct lowered[2] = {before_[0], before_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        }
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ModesApply() {
        if (lowered_) ::syscall(SYS_capset, &header_, before_);
    }
    ModesApply(const ModesApply&) = delete;
    ModesApply& operator=(const ModesApply&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct before_[2]{};
    bool lowered_ = false;
};

}  // namespace tvtest
