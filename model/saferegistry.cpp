/*
 * Each reader asks for the value only when it exists and swallows whatever the check or the read
 * throws, so the one return after the try block serves both a missing value and a failed read.
 */
#include "model/saferegistry.h"

namespace vc {

bool TSafeRegistry::ReadBoolDefault(std::string_view name, bool defaultValue) const {
    try {
        if (ValueExists(name)) return ReadBool(name);
    } catch (...) {
    }
    return defaultValue;
}

std::string TSafeRegistry::ReadStringDefault(std::string_view name,
                                             std::string_view defaultValue) const {
    try {
        if (ValueExists(name)) return ReadString(name);
    } catch (...) {
    }
    return std::string(defaultValue);
}

int32_t TSafeRegistry::ReadIntegerDefault(std::string_view name, int32_t defaultValue) const {
    try {
        if (ValueExists(name)) return ReadInteger(name);
    } catch (...) {
    }
    return defaultValue;
}

}  // namespace vc
