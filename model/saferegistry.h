// Settings access whose readers never fail: a missing key or value, a value of another type or an
// unreadable settings file gives the caller's default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vc {

class TSafeRegistry : public TRegistry {
public:
    bool ReadBoolDefault(std::string_view name, bool defaultValue) const;
    std::string ReadStringDefault(std::string_view name, std::string_view defaultValue) const;
    int32_t ReadIntegerDefault(std::string_view name, int32_t defaultValue) const;
};

}  // namespace vc
