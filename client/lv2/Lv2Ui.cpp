// The plug-in's X11 UI: the processor's own editor in the host's window. It reaches the processor
// through instance access; the host hears of the editor's changes through the parameter ports.

#include "Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <optional>

namespace kelderwick::lv2
{
namespace
{
    // Walks the null-terminated feature array and returns the data of the first feature whose URI
    // matches; a null array or no match gives null.
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;
        return nullptr;
    }

    // The host's ui:scaleFactor among the options, if it offers one.
    std::optional<float> scaleFactorIn (const LV2_Options_Option* options, const LV2_URID_Map* map)
    {
        // Without the options or the map, the scale-factor key cannot be resolved.
        if (options == nullptr || map == nullptr)
            return std::nullopt;
        const auto key = map->map (map->handle, LV2_UI__scaleFactor);
        const auto floatType = map->map (map->handle, LV2_ATOM__Float);
        // The options array ends at an entry whose key is 0; only a float-typed, float-sized,
        // positive value counts, so a zero or negative scale falls through to nullopt.
        for (auto* o = options; o->key != 0; ++o)
            if (o->key == key && o->type == floatType && o->size == sizeof (float))
                if (const auto scale = *static_cast<const float*> (o->value); scale > 0.0f)
                    return scale;
        return std::nullopt;
    }
} // namespace

// First base of the UI, so that the host's thread is the message thread before the UI's window is
// made and until after it is gone.
struct HostDrivenLoopHolder
{
    // Bases are built in declaration order and destroyed in reverse, so this loop exists before
    // the Component base and outlives it.
    HostDrivenLoop loop;
};

class Ui : private HostDrivenLoopHolder, private juce::Component, private juce::ComponentListener
{
public:
    // What the host gave at instantiation; resize and touch are null when the host lacks those
    // features.
    struct Host
    {
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        void* parentWindow;
        const LV2UI_Resize* resize;
        const LV2UI_Touch* touch;
    };

    // The editor is made first, then one link per parameter, then the window is put in the host's
    // parent; applyScale finally sizes the window to the scaled editor and tells the host. No
    // scale from the host means 1.
    Ui (Plugin& pluginIn, const Host& hostIn, std::optional<float> scale)
        : plugin (pluginIn), host (hostIn), scaleFactor (scale.value_or (1.0f))
    {
        auto& processor = plugin.getProcessor();
        editor.reset (processor.createEditorIfNeeded());

        for (int i = 0; i < plugin.numParameters(); ++i)
            links.push_back (std::make_unique<ParameterLink> (*this, i));

        setOpaque (true);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        addToDesktop (0, host.parentWindow);
        // From here on, any resize the editor makes of itself refits the window through
        // componentMovedOrResized.
        editor->addComponentListener (this);
        setVisible (true);
        applyScale();
    }

    ~Ui() override
    {
        // Links go first so that no parameter listener calls into a Ui being torn down; the
        // processor is told of the editor before the editor is deleted.
        links.clear();
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            plugin.getProcessor().editorBeingDeleted (editor.get());
            editor = nullptr;
        }
    }

    // The native handle of the window that addToDesktop made in the constructor.
    LV2UI_Widget widget() { return reinterpret_cast<LV2UI_Widget> (getWindowHandle()); }

    // A port's value from the host, as the plug-in will read it: the editor follows it at once.
    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        // Only float values (format 0) on parameter ports are followed; audio, event, meter and
        // fixed control ports, and indices past the parameter count, are ignored.
        if (format != 0 || size != sizeof (float) || port < firstParameter)
            return;
        const auto i = (size_t) (port - firstParameter);
        if (i >= links.size())
            return;
        const float value = *static_cast<const float*> (buffer);
        // Recorded so that the link can skip writing back a value the port already holds.
        links[i]->portValue = value;
        auto& p = links[i]->parameter;
        const float normalised = p.convertTo0to1 (value);
        // Compared in normalised form; for a linear range of -24 to 24, a port value of 12 becomes
        // 0.75. While followingHost is set, the links do not echo the value to the host; the flag
        // is restored on return.
        if (normalised != p.getValue())
        {
            const juce::ScopedValueSetter<bool> fromHost (followingHost, true);
            p.setValueNotifyingHost (normalised);
        }
    }

    void idle()
    {
        // Runs the JUCE messages pending on the host's UI thread, then lets the processor's
        // listeners hear of values that run changed.
        loop.dispatchPending();
        plugin.announceChangedValues();
    }

    int hostResize (int width, int height)
    {
        // The flag makes resized fit the editor to the host's size and keeps
        // componentMovedOrResized from sending a size back. The 0 returned reports success.
        const juce::ScopedValueSetter<bool> fromHost (hostResizing, true);
        setSize (width, height);
        return 0;
    }

private:
    // Tells the host of one parameter's changes in the editor, through its port.
    struct ParameterLink : private juce::AudioProcessorParameter::Listener
    {
        ParameterLink (Ui& uiIn, int indexIn)
            : ui (uiIn),
              port (uiIn.plugin.parameterPort (indexIn)),
              parameter (uiIn.plugin.parameter (indexIn)),
              portValue (parameter.convertFrom0to1 (parameter.getValue()))
        {
            parameter.addListener (this);
        }

        ~ParameterLink() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float normalised) override
        {
            // The host's own changes, a restored state's and whatever reaches a parameter away from
            // the UI's thread (the port brings those back) are not echoed.
            if (ui.followingHost || ui.plugin.isRestoring() || ! juce::MessageManager::existsAndIsCurrentThread())
                return;
            // Back in plain units, as the port carries them; a value equal to the one the port
            // holds is not written again.
            const float value = parameter.convertFrom0to1 (normalised);
            if (value == portValue)
                return;
            portValue = value;
            // Format 0 writes one float to the control port.
            ui.host.write (ui.host.controller, port, sizeof (float), 0, &value);
        }

        void parameterGestureChanged (int, bool starting) override
        {
            // Brackets the editor's gestures for the host, only when it offers touch and only on
            // the message thread.
            if (ui.host.touch != nullptr && juce::MessageManager::existsAndIsCurrentThread())
                ui.host.touch->touch (ui.host.touch->handle, port, starting);
        }

        Ui& ui;
        const uint32_t port;
        juce::RangedAudioParameter& parameter;
        float portValue;
    };

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Only a resize from the host reshapes the editor, within the editor's own constraints and in
    // its scaled coordinates; resizes made by fitEditor need nothing more.
    void resized() override
    {
        if (editor != nullptr && hostResizing)
        {
            const auto area = editor->getLocalArea (this, getLocalBounds());
            editor->setBoundsConstrained ({ area.getWidth(), area.getHeight() });
        }
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // Ignored during a host resize, since that resize started from the host.
        if (wasResized && ! hostResizing)
            fitEditor();
    }

    void applyScale()
    {
        // The window is sized after the editor's transform is set, so a 400x300 editor at scale
        // 1.5 gives a 600x450 window.
        editor->setScaleFactor (scaleFactor);
        fitEditor();
    }

    // The window takes the editor's size, and the host is asked to follow.
    void fitEditor()
    {
        const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (bounds.getWidth(), bounds.getHeight());
        // The host is asked to follow only when it provides ui:resize.
        if (host.resize != nullptr && host.resize->ui_resize != nullptr)
            host.resize->ui_resize (host.resize->handle, bounds.getWidth(), bounds.getHeight());
    }

    Plugin& plugin;
    const Host host;
    float scaleFactor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<std::unique_ptr<ParameterLink>> links;
    bool followingHost = false;
    bool hostResizing = false;
};

} // namespace kelderwick::lv2

namespace
{
using kelderwick::lv2::Ui;

Ui& uiOf (LV2UI_Handle handle)
{
    return *static_cast<Ui*> (handle);
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    using kelderwick::lv2::featureData;
    // Instance access, which gives the Plugin pointer, and a parent window are required; without
    // either the host gets no UI. The map, resize, touch and options features are optional.
    auto* plugin =
        static_cast<kelderwick::lv2::Plugin*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    if (plugin == nullptr || parent == nullptr)
        return nullptr;

    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const Ui::Host host { write, controller, parent,
                          static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                          static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)) };
    const auto scale = kelderwick::lv2::scaleFactorIn (
        static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options)), map);
    auto* ui = new Ui (*plugin, host, scale);
    *widget = ui->widget();
    return ui;
}

// Always returns 0, so the UI never asks the host to close it.
const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle handle)
                                           {
                                               uiOf (handle).idle();
                                               return 0;
                                           } };

// The host calls this with the UI's own handle, so the interface keeps no handle of its own.
const LV2UI_Resize resizeInterface { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height)
                                     { return uiOf (handle).hostResize (width, height); } };

// URI, instantiate, cleanup (which deletes the Ui), port events and extension data, in that order.
const LV2UI_Descriptor uiDescriptor {
    kelderwick::lv2::uiUri,
    instantiateUi,
    [] (LV2UI_Handle handle) { delete static_cast<Ui*> (handle); },
    [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    { uiOf (handle).portEvent (port, size, format, buffer); },
    [] (const char* uri) -> const void*
    {
        // Only the idle and resize interfaces are offered.
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;
        return nullptr;
    },
};
} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // There is one UI; any other index returns null, which ends the host's enumeration.
    return index == 0 ? &uiDescriptor : nullptr;
}
