#pragma once

#include "client/hw/face/HwFaceplate.h"
#include "client/hw/processor/HwProcessor.h"
#include "tests/hw/ProcessorFixture.h"
#include "tests/support/GuiTestSupport.h"

namespace kelderwick::test
{

// The editor's side of a face control, recorded.
struct StubHost : hw::FaceHost
{
    void showLearnMenu (const hw::ControlSpec& spec) override { menus.add (spec.id); }
    bool isLearnMode() const override { return learnMode; }
    void learnClicked (const hw::ControlSpec& spec) override { learnClicks.add (spec.id); }
    juce::String armedParam() const override { return armed; }
    juce::String tooltipFor (const hw::ControlSpec& spec) const override { return "tip:" + spec.id; }

    bool learnMode = false;
    juce::String armed;
    juce::StringArray menus, learnClicks;
};

// The limiter's processor with its shipped face layout, and controls made from it.
struct FaceFixture : kwt7::test::LimiterFixture
{
    FaceFixture()
    {
        hw::loadBrandTypefaces (theme);
        lookAndFeel = std::make_unique<hw::LookAndFeel> (theme);
        layout = hw::FaceLayout::forUnit (processor->getSpec());
    }

    hw::ControlSpec spec (const juce::String& id) const { return *layout.find (id); }

    // A control off the art (procedural), at art scale s, sized to its area.
    std::unique_ptr<hw::FaceControl> make (const hw::ControlSpec& controlSpec, float s = 0.5f)
    {
        auto control = std::make_unique<hw::FaceControl> (*processor, host, *lookAndFeel, controlSpec, false, nullptr);
        control->scale = s;
        const auto area = controlSpec.areaOnArt() * s;
        control->setBounds (area.getSmallestIntegerContainer());
        return control;
    }

    hw::Theme theme = hw::Theme::fromJson ({});
    std::unique_ptr<hw::LookAndFeel> lookAndFeel;
    hw::FaceLayout layout;
    StubHost host;
};

} // namespace kelderwick::test
