/*
 * Maps system event types to fixed names. The switch has no default, so compilers can warn about
 * an unhandled type; a value outside the enum gives an empty string.
 */
#include "engine/input/events.h"

namespace engine {

const char* systemEventName(SystemEventType type) {
    switch (type) {
        case SystemEventType::start:
            return "applicationStart";
        case SystemEventType::suspend:
            return "applicationSuspend";
        case SystemEventType::resume:
            return "applicationResume";
        case SystemEventType::exit:
            return "applicationExit";
        case SystemEventType::open:
            return "applicationOpen";
    }
    return "";
}

}  // namespace engine
