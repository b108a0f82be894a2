// The plug-in's LV2 entry points, around one Plugin per instance.

#include "Lv2Plugin.h"

#include <cstring>

namespace
{
using kelderwick::lv2::Plugin;

// The handle is the Plugin that instantiate released from its unique_ptr; every callback casts it
// back.
Plugin& pluginOf (LV2_Handle handle)
{
    return *static_cast<Plugin*> (handle);
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                            const LV2_Feature* const*)
{
    return pluginOf (handle).save (store, state);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               uint32_t, const LV2_Feature* const*)
{
    return pluginOf (handle).restore (retrieve, state);
}

// Offered to the host through extension_data; save and restore go straight to the Plugin.
const LV2_State_Interface stateInterface { saveState, restoreState };

// Fields in LV2 order: URI, instantiate, connect_port, activate, run, deactivate, cleanup,
// extension_data. instantiate gives null when Plugin::create fails, and cleanup deletes what
// instantiate released.
const LV2_Descriptor descriptor {
    kelderwick::lv2::pluginUri,
    [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    { return Plugin::create (rate, features).release(); },
    [] (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connect (port, data); },
    [] (LV2_Handle handle) { pluginOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t n) { pluginOf (handle).run (n); },
    [] (LV2_Handle handle) { pluginOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete static_cast<Plugin*> (handle); },
    [] (const char* uri) -> const void*
    { return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; },
};
} // namespace

// Only index 0 gives a descriptor; any other index gives null, ending the host's enumeration.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
