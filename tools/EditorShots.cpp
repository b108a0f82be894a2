// Paints the editor and its parts into PNG files, as a user would see them, without a window:
//   kwt7_editor_shots OUT_FOLDER
// The processor runs a loud drum-and-bass-like signal first, so meters and displays are live.
#include <client/hw/editor/HwEditor.h>
#include <client/hw/processor/HwProcessor.h>

#include "ShotSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <cmath>

namespace
{
using kelderwick::shots::save;

juce::Image paint (juce::Component& component, float scale)
{
    return kelderwick::test::paintToImage (component, scale);
}

// Kick, bass and hats at a loud mix level, so the limiter works.
void runSignal (kelderwick::hw::Processor& processor, kelderwick::hw::Editor& editor, double seconds)
{
    // These match the prepareToPlay call in main, so the processor only ever gets the rate and
    // block size it was prepared for.
    const double rate = 48000.0;
    const int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random noise (7);
    // Truncated to whole blocks: 7 s gives 7 * 48000 / 512 = 656.25, so 656 blocks, a little under
    // 7 s.
    const auto blocks = (int) (seconds * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            // Time comes from the running sample index, so the waves carry on smoothly across
            // block boundaries.
            const auto t = (double) (b * block + i) / rate;
            // Restarts every half second, so the kick and its pitch sweep retrigger twice a
            // second.
            const auto beat = std::fmod (t, 0.5);
            // The pitch starts at 50 + 90 = 140 Hz and falls toward 50 Hz as the inner exponential
            // dies, while the outer one fades the hit out.
            const auto kick = std::exp (-beat * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                  (50.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
            const auto bass =
                0.35 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) * (0.6 + 0.4 * std::sin (t * 1.3));
            // A noise burst in the first 20 ms of every eighth of a second. It is added on the
            // left and subtracted on the right, so the channels differ.
            const auto hat = std::fmod (t, 0.125) < 0.02 ? 0.15 * (noise.nextFloat() * 2.0f - 1.0f) : 0.0;
            // A slow loudness drift between 0.2 and 1.0, so the limiter's reduction rises and
            // falls during the run.
            const auto swell = 0.6 + 0.4 * std::sin (t * 0.9);
            buffer.setSample (0, i, (float) (swell * (0.9 * kick + bass + hat)));
            buffer.setSample (1, i, (float) (swell * (0.9 * kick + bass - hat)));
        }
        processor.processBlock (buffer, midi);
        // Ticks on blocks 2, 5, 8 and so on: once every 1536 samples, or 32 ms at 48 kHz, so the
        // editor updates at a steady rate while the audio runs.
        if (b % 3 == 2)
            editor.tick();
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                   : juce::File::getCurrentWorkingDirectory());
    out.createDirectory();

    // The unique_ptr owns the plugin instance that createPluginFilter returns, typed as the
    // limiter's processor.
    std::unique_ptr<kelderwick::hw::Processor> processor (
        static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
    processor->prepareToPlay (48000.0, 512);
    // Set as a normalised 0..1 value here. The later settings go through setReal, which converts
    // values in the parameter's own units.
    processor->getParameterState().getParameter ("threshold")->setValueNotifyingHost (0.7f);
    // Declared after the processor, so it is destroyed before the processor it was created from.
    std::unique_ptr<kelderwick::hw::Editor> editor (static_cast<kelderwick::hw::Editor*> (processor->createEditor()));
    // The first shots need the display's curve, so this waits for it, with 5000 as the limit,
    // before any signal runs.
    editor->displayUnit->waitForCurve (5000);
    runSignal (*processor, *editor, 7.0);

    save (paint (*editor, 1.0f), out.getChildFile ("editor-1x.png"));
    save (paint (*editor, 2.0f), out.getChildFile ("editor-2x.png"));
    save (paint (editor->menuBar, 1.0f), out.getChildFile ("menu-bar-1x.png"));
    save (paint (editor->menuBar, 2.0f), out.getChildFile ("menu-bar-2x.png"));
    save (paint (*editor->faceplate, 2.0f), out.getChildFile ("face-2x.png"));
    save (paint (*editor->displayUnit, 1.0f), out.getChildFile ("display-strip-1x.png"));
    save (paint (*editor->displayUnit, 2.0f), out.getChildFile ("display-strip-2x.png"));

    // Other settings: every control must sit on its printed legend.
    auto& state = processor->getParameterState();
    // setValueNotifyingHost takes normalised values, so the real value is converted through the
    // parameter's own range first.
    auto setReal = [&state] (const char* id, float value)
    {
        auto* parameter = state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    setReal ("inputGain", -8.0f);
    setReal ("threshold", 5.0f);
    // The same conversion that setReal performs, spelled out for the time constant.
    state.getParameter ("timeConstant")
        ->setValueNotifyingHost (state.getParameter ("timeConstant")->convertTo0to1 (3.0f));
    // For this switch, 1.0 is the on end of the normalised range, so the bypass control shows
    // engaged in the settings shot.
    state.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    // No audio runs here, so the editor is ticked by hand until the controls have moved to the new
    // values before the face is painted.
    for (int i = 0; i < 20; ++i)
        editor->tick();
    save (paint (*editor->faceplate, 2.0f), out.getChildFile ("face-settings-2x.png"));
    // Bypass is switched off again so it does not show in the editor shots that follow.
    state.getParameter ("bypass")->setValueNotifyingHost (0.0f);

    // Every card of the update checker over the editor.
    auto& checker = editor->updateChecker;
    checker.release.name = "KW-T7 Tube Bus Limiter";
    checker.release.version = *kelderwick::update::Version::parse ("1.0.3");
    checker.release.notes = "Smoother release in the two-stage time constants.\nThe meter settles faster after bypass.";
    checker.installer.size = 48200000;
    checker.receivedBytes = 20300000;
    // 20300000 / 48200000 is about 0.42, so the downloading card shows a bar a little under half
    // full.
    checker.progress = (double) checker.receivedBytes / (double) checker.installer.size;
    checker.messageTitle = "Couldn't check for updates";
    checker.messageText =
        "No answer from the update server (no answer from the update server (are you online?)). Check your "
        "internet connection and try again, or get the latest version from the download page.";
    using State = kelderwick::update::UpdateChecker::State;
    // Each state is paired with the suffix of its file name. The fields set above serve whichever
    // card uses them.
    const std::pair<State, const char*> cards[] = { { State::Checking, "checking" },
                                                    { State::Current, "current" },
                                                    { State::Available, "available" },
                                                    { State::Downloading, "downloading" },
                                                    { State::Verifying, "verifying" },
                                                    { State::ReadyToInstall, "ready" },
                                                    { State::InstallerOpen, "installer-open" },
                                                    { State::Notice, "notice" } };
    for (const auto& [cardState, name] : cards)
    {
        checker.state = cardState;
        // The state is set first, so the card that appears is the one for that state.
        checker.showCard();
        save (paint (*editor, 1.0f), out.getChildFile (juce::String ("update-") + name + ".png"));
    }
    // Closed before the notices shot, so no update card covers the notices.
    checker.close();

    // The notices card.
    editor->noticesOverlay.open();
    save (paint (*editor, 1.0f), out.getChildFile ("notices.png"));
    editor->noticesOverlay.dismiss();

    // The face without art, as a unit without images would show.
    auto layout = editor->layout;
    // Points the copy at an art file with no art behind it, so the faceplate built from it shows
    // the placeholder described above.
    layout.artFile = "none.png";
    kelderwick::hw::Faceplate placeholder (*processor, *editor, editor->lookAndFeel, processor->getSpec().face, layout);
    // The placeholder has no parent, so it takes the size of the editor's faceplate at the origin.
    placeholder.setBounds (editor->faceplate->getBounds().withZeroOrigin());
    save (paint (placeholder, 1.0f), out.getChildFile ("face-placeholder-1x.png"));
    return 0;
}
